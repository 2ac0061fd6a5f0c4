// The generated registry table as a whole: entry numbers in table order, the
// formatters behind them, and what the layout files register.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <typeindex>

#include "core/CameraFade.h"
#include "core/SceneName.h"
#include "map/objects/Animal.h"
#include "map/objects/Warehouse.h"
#include "serialization/GeneratedResolver.h"
#include "serialization/SelectableFormatters.h"
#include "serialization/Serializer.h"
#include "serialization/layouts/RowLayouts.h"
#include "serialization/layouts/StateEnumFormatters.h"
#include "serialization/layouts/StateLayouts.h"
#include "serialization/layouts/UserLayout.h"
#include "ui/story/rewards/GachaAnimationRoot.h"

namespace coretest {
namespace {

namespace D = ::Data;
namespace F = ::Tarvel::Formatters::Data;
using Tarvel::Array;
using Tarvel::Formatters::IFormatterBase;
using Tarvel::Formatters::IMessagePackFormatter;
using Tarvel::Resolvers::GeneratedResolver;
using Tarvel::Resolvers::GeneratedResolverGetFormatterHelper;
using Tarvel::Resolvers::RegistryTable;
using U = ::Data::User;

// Hands out a reference to the one generated table, so the tests below look at the same entries
// the resolver helper uses.
const RegistryTable& Table() {
    return GeneratedResolverGetFormatterHelper::Table();
}

// The number found for a type is its position, and the same number is what Create takes. Inserting
// or removing an entry shifts all those after it, so the count and a spread of positions are
// pinned together; with 254 entries the last valid number is 253.
TEST(RegistryTable, EntriesAreNumberedInTableOrder) {
    EXPECT_EQ(Table().Count(), 254u);
    const struct {
        std::type_index type;
        int entry;
    } cases[] = {
        {typeid(Array<D::Gift>), 0},
        {typeid(std::optional<D::CharMotion>), 2},
        {typeid(Array<D::Chapter>), 11},
        {typeid(Array<D::Hero>), 18},
        {typeid(Array<std::int64_t>), 19},
        {typeid(Array<D::Gacha>), 33},
        {typeid(Array<D::Property>), 37},
        {typeid(Tarvel::CameraFade::FadeState), 38},
        {typeid(D::ItemCategory), 44},
        {typeid(U::Target), 52},
        {typeid(Tarvel::SceneName), 54},
        {typeid(MapObjects::Animal::State), 64},
        {typeid(MapObjects::Warehouse::State), 81},
        {typeid(Tarvel::UI::GachaAnimationRoot::GachaType), 85},
        {typeid(D::Animation), 197},
        {typeid(D::Item), 219},
        {typeid(D::DummyGeneration), 228},
        {typeid(std::shared_ptr<U>), 238},
        {typeid(D::Wagon), 241},
        {typeid(std::shared_ptr<U::BadgeList>), 242},
        {typeid(std::shared_ptr<U::ReaderDictionary>), 246},
        {typeid(std::shared_ptr<U::FriendList>), 251},
        {typeid(Array<std::shared_ptr<U>>), 252},
    };
    // The type's name is added to the message because the loop would otherwise not tell which row
    // failed.
    for (const auto& c : cases) EXPECT_EQ(Table().Find(c.type), c.entry) << c.type.name();
}

// Lookup goes by the exact type and does not unwrap or wrap. Item has entry 219, yet an optional
// Item has none; the shared pointer to a user is entry 238, yet the bare user is not found.
TEST(RegistryTable, TypesOutsideTheTableHaveNoFormatter) {
    struct NotARecord {};
    for (const std::type_index type :
         {std::type_index(typeid(NotARecord)), std::type_index(typeid(std::int32_t)),
          std::type_index(typeid(Tarvel::String)), std::type_index(typeid(Array<Array<D::Item>>)),
          std::type_index(typeid(U)), std::type_index(typeid(std::optional<D::Item>))}) {
        // Not found is -1 in the table and must come out as a null formatter from both the helper
        // and the resolver, not as an exception.
        EXPECT_EQ(Table().Find(type), -1) << type.name();
        EXPECT_EQ(GeneratedResolverGetFormatterHelper::GetFormatter(type), nullptr);
        EXPECT_EQ(GeneratedResolver::Instance().GetFormatterDynamic(type), nullptr);
    }
}

TEST(RegistryTable, EveryEntryMakesAFormatter) {
    // Walks the numbers instead of the types, so an entry that can be looked up but has nothing to
    // build it is caught too.
    for (int i = 0; i < static_cast<int>(Table().Count()); ++i)
        EXPECT_NE(Table().Create(i), nullptr) << "entry " << i;
}

TEST(RegistryTable, EntriesAreServedByTheNamedFormatters) {
    // The second argument is always a null pointer and serves only to carry the expected class. A
    // missing formatter fails as well, because a dynamic_cast of null gives null.
    const auto is = [](std::type_index type, auto* expected) {
        const auto f = GeneratedResolverGetFormatterHelper::GetFormatter(type);
        return dynamic_cast<decltype(expected)>(f.get()) != nullptr;
    };
    EXPECT_TRUE(is(typeid(D::Item), static_cast<F::ItemFormatter*>(nullptr)));
    EXPECT_TRUE(is(typeid(std::shared_ptr<U>), static_cast<F::UserFormatter*>(nullptr)));
    EXPECT_TRUE(is(typeid(U::Target), static_cast<F::TargetFormatter*>(nullptr)));
    EXPECT_TRUE(is(typeid(D::ItemRare), static_cast<F::ItemRareFormatter*>(nullptr)));
    EXPECT_TRUE(is(typeid(std::shared_ptr<U::MappingList>),
                   static_cast<Tarvel::SelectableListFormatter<D::UserItem>*>(nullptr)));
    // Checks only the interface here, so the array's concrete formatter class can change without
    // breaking the test.
    EXPECT_TRUE(
        is(typeid(Array<D::Quest>), static_cast<IMessagePackFormatter<Array<D::Quest>>*>(nullptr)));
}

TEST(RegistryTable, HelperMakesANewObjectPerCallAndTheResolverKeepsOne) {
    const auto a = GeneratedResolverGetFormatterHelper::GetFormatter(typeid(D::Store));
    const auto b = GeneratedResolverGetFormatterHelper::GetFormatter(typeid(D::Store));
    // Both objects must still be alive when compared; had the first been released, the second
    // could have been given the same address.
    ASSERT_TRUE(a && b);
    EXPECT_NE(a.get(), b.get());

    auto& resolver = GeneratedResolver::Instance();
    const auto* first = resolver.GetFormatter<D::Store>();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(resolver.GetFormatter<D::Store>(), first);
    // The typed call, the call by type index and the static cache must all lead to one object, so
    // code that keeps the pointer sees the same formatter whichever way it asked.
    EXPECT_EQ(resolver.GetFormatterDynamic(typeid(D::Store)), first);
    EXPECT_EQ(GeneratedResolver::FormatterCache<D::Store>::Formatter(), first);
    // The cast brings the typed pointer to the common base, so that the two addresses can be
    // compared.
    EXPECT_NE(static_cast<const IFormatterBase*>(first), a.get());
}

// The layout files register their own entries for their tests; every type they
// know must be in the generated table too.
TEST(RegistryTable, HoldsEveryTypeTheLayoutsRegister) {
    // Three separate tables keep each layout's registrations apart. Only presence in the generated
    // table is required; an entry's number may differ from the one it has here.
    RegistryTable rows, state, user;
    Tarvel::Resolvers::RegisterRowFormatters(rows);
    Tarvel::Resolvers::RegisterStateFormatters(state);
    Tarvel::Resolvers::RegisterUserFormatters(user);
    for (const RegistryTable* t : {&rows, &state, &user})
        for (const auto& [type, entry] : t->lookup)
            EXPECT_GE(Table().Find(type), 0) << type.name() << " (entry " << entry << ")";
}

// The default serialiser chain reaches every record through the table.
TEST(RegistryTable, DefaultChainEncodesRecordsThroughIt) {
    // The quest sits in an array and holds an array of gifts, so one round trip needs the
    // formatters of the outer array, the record and the nested array.
    D::Quest q;
    q.Title = "t";
    q.Offer = Tarvel::MakeArray<D::Gift>({D::Gift{"wheat", 2, 0, 0}});
    const auto bytes = Tarvel::MessagePackSerializer::Serialize(Tarvel::MakeArray<D::Quest>({q}));
    const auto back = Tarvel::MessagePackSerializer::Deserialize<Array<D::Quest>>(bytes);
    // Stops the test here when the array came back with another size, before the element is read.
    ASSERT_EQ(back->size(), 1u);
    EXPECT_EQ(back->at(0).Title, "t");
    EXPECT_EQ(back->at(0).Offer->at(0).Code, "wheat");
}

}  // namespace
}  // namespace coretest
