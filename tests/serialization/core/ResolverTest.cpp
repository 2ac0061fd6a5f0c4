/*
 * Checks how formatters are found, shared and used. A composite resolver asks its links in order
 * and keeps what it finds, the builtin link covers scalars, arrays and optionals, and the
 * generated link draws on a registry table whose helper makes new formatters that the resolver
 * then holds on to. Pointer equality is the main tool: the same address means a cached formatter.
 * The default resolver is shared by the whole process and can no longer be replaced once it has
 * served a lookup, so the order of calls matters in its test.
 */
#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

#include "platform/base/Errors.h"
#include "serialization/GeneratedResolver.h"
#include "serialization/Resolvers.h"
#include "serialization/Serializer.h"
#include "tests/serialization/core/TestRecords.h"

namespace serialization_test {
namespace {

using Tarvel::Formatters::Bytes;
using Tarvel::Formatters::IMessagePackFormatter;
using Tarvel::Formatters::MessagePackSerializer;
using Tarvel::Resolvers::BuiltinResolver;
using Tarvel::Resolvers::CompositeResolver;
using Tarvel::Resolvers::GeneratedResolver;
using Tarvel::Resolvers::GeneratedResolverGetFormatterHelper;

using Int64List = Array<std::int64_t>;

TEST(Resolvers, ChainLookupsAreCachedAndStable) {
    auto& chain = Chain();
    const auto* first = chain.GetFormatter<Anim>();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(chain.GetFormatter<Anim>(), first);
    // A lookup by type id must share the formatter of the typed lookup, not make a second one.
    EXPECT_EQ(chain.GetFormatterDynamic(typeid(Anim)), first);
    // The builtin link answers for arrays and optionals of any element type...
    const auto* arrays = chain.GetFormatter<Array<Array<Inner>>>();
    ASSERT_NE(arrays, nullptr);
    EXPECT_EQ(chain.GetFormatter<Array<Array<Inner>>>(), arrays);
    EXPECT_NE(chain.GetFormatter<std::optional<Anim>>(), nullptr);
    // ...but only the chain knows their elements: the builtin link alone cannot
    // encode an array of records.
    const auto nested = Tarvel::MakeArray<Array<Inner>>({Tarvel::MakeArray<Inner>({{1, "x"}})});
    const Bytes enc = MessagePackSerializer::Serialize(nested, chain);
    EXPECT_EQ(enc[0], 0x91);
    EXPECT_THROW(MessagePackSerializer::Serialize(nested, BuiltinResolver::Instance()),
                 Tarvel::Formatters::FormatterNotRegisteredException);
    // A type no link knows.
    struct Unknown {};
    EXPECT_EQ(chain.GetFormatter<Unknown>(), nullptr);
    // Asked again on purpose: a failed lookup must give null the second time too.
    EXPECT_EQ(chain.GetFormatter<Unknown>(), nullptr);
    // The verifying form throws where the plain one returns null.
    EXPECT_THROW(chain.GetFormatterWithVerify<Unknown>(),
                 Tarvel::Formatters::FormatterNotRegisteredException);
}

TEST(Resolvers, BuiltinLookupByTypeKnowsTheScalars) {
    auto& b = BuiltinResolver::Instance();
    EXPECT_NE(b.GetFormatterDynamic(typeid(std::int32_t)), nullptr);
    EXPECT_NE(b.GetFormatterDynamic(typeid(String)), nullptr);
    EXPECT_EQ(b.GetFormatterDynamic(typeid(String)), b.GetFormatter<String>());
    EXPECT_EQ(b.GetFormatterDynamic(typeid(Anim)), nullptr);
}

TEST(Resolvers, CompositeAsksItsLinksInOrder) {
    TestResolver first;
    TestResolver second;
    CompositeResolver chain{&first, &second};
    // Both links can answer and each has its own formatter, so the address tells which one was
    // asked first.
    EXPECT_EQ(chain.GetFormatter<Anim>(), first.GetFormatter<Anim>());
    EXPECT_NE(chain.GetFormatter<Anim>(), second.GetFormatter<Anim>());
}

TEST(GeneratedResolver, HelperCreatesANewFormatterOnEveryCall) {
    const auto a = GeneratedResolverGetFormatterHelper::GetFormatter(typeid(Int64List));
    const auto b = GeneratedResolverGetFormatterHelper::GetFormatter(typeid(Int64List));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // Both formatters are alive here, so different addresses prove two separate objects.
    EXPECT_NE(a.get(), b.get());
    EXPECT_NE(dynamic_cast<const IMessagePackFormatter<Int64List>*>(a.get()), nullptr);
    EXPECT_EQ(GeneratedResolverGetFormatterHelper::GetFormatter(typeid(Anim)), nullptr);
    // Find returns an index, and 0 is a valid one; only -1 means that the type is not registered.
    EXPECT_GE(GeneratedResolverGetFormatterHelper::Table().Find(typeid(Int64List)), 0);
    EXPECT_EQ(GeneratedResolverGetFormatterHelper::Table().Find(typeid(Anim)), -1);
}

TEST(GeneratedResolver, HandsOutTheSameFormatterEveryTime) {
    auto& g = GeneratedResolver::Instance();
    const auto* f = g.GetFormatter<Int64List>();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(g.GetFormatter<Int64List>(), f);
    EXPECT_EQ(g.GetFormatterDynamic(typeid(Int64List)), f);
    // Typed lookup, lookup by type id and the per-type cache must all lead to one formatter. For
    // an unregistered type the cache holds null.
    EXPECT_EQ(GeneratedResolver::FormatterCache<Int64List>::Formatter(), f);
    EXPECT_EQ(g.GetFormatter<Anim>(), nullptr);
    EXPECT_EQ(GeneratedResolver::FormatterCache<Anim>::Formatter(), nullptr);
}

TEST(GeneratedResolver, ConcurrentFirstRequestsAgree) {
    using Fresh = std::optional<Array<std::int64_t>>;  // not looked up elsewhere
    // A new chain starts with no cached lookups, so the threads below race for its first one.
    CompositeResolver chain{&GeneratedResolver::Instance()};
    std::vector<const void*> seen(8);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&, i] {
            // Each thread writes only its own element and the vector is not resized meanwhile, so
            // no lock is needed.
            seen[i] = GeneratedResolver::Instance().GetFormatterDynamic(typeid(Int64List));
            (void)chain.GetFormatter<Fresh>();
        });
    // The results may be read only after all threads have ended; destroying a thread that was not
    // joined would also end the program.
    for (auto& t : threads) t.join();
    for (const void* p : seen) EXPECT_EQ(p, seen[0]);
}

TEST(GeneratedResolver, RegistryRefusesATypeTwice) {
    // A local table, so the entries added here do not reach the shared one.
    Tarvel::Resolvers::RegistryTable t;
    t.AddStandard<Int64List>();
    t.Add<Anim, AnimFormatter>();
    EXPECT_EQ(t.Count(), 2u);
    // Indexes follow the order of adding: the list is 0 and Anim is 1.
    EXPECT_EQ(t.Find(typeid(Anim)), 1);
    EXPECT_THROW(t.AddStandard<Int64List>(), platform::InvalidOperationException);
}

TEST(Serializer, DefaultResolverServesTheTableAndIsThenFixed) {
    const auto list = Tarvel::MakeArray<std::int64_t>({1, 5000000000LL});
    const Bytes enc = MessagePackSerializer::Serialize(list);
    // 92 opens an array of two and 01 is the first number. 5000000000 is 0x12A05F200, above the
    // uint 32 range, so it takes CF and eight bytes.
    EXPECT_EQ(enc, B({0x92, 0x01, 0xCF, 0, 0, 0, 1, 0x2A, 0x05, 0xF2, 0x00}));
    EXPECT_EQ(*MessagePackSerializer::Deserialize<Int64List>(enc), *list);
    // With no resolver passed the default is used, and it does not know this record, although
    // Chain() does.
    EXPECT_THROW(MessagePackSerializer::Serialize(Anim{}),
                 Tarvel::Formatters::FormatterNotRegisteredException);
    // A lookup has been served: the default can no longer be replaced.
    EXPECT_THROW(
        MessagePackSerializer::SetDefaultResolver(std::make_shared<CompositeResolver>(
            std::vector<Tarvel::Formatters::IFormatterResolver*>{&BuiltinResolver::Instance()})),
        platform::InvalidOperationException);
    // The default is already fixed at this point, so this error shows that the null argument is
    // checked first.
    EXPECT_THROW(MessagePackSerializer::SetDefaultResolver(nullptr),
                 platform::ArgumentNullException);
}

TEST(Formatter, OffsetFormsWriteAndReadInPlace) {
    const AnimFormatter f;
    Bytes buffer = B({0xEE, 0xEE, 0xEE});
    const int written = f.Serialize(buffer, 2, Anim{"a", 1}, Chain());
    // The record takes 20 bytes from offset 2, so the buffer of 3 grows to 22 and the two bytes
    // before the offset keep their value.
    EXPECT_EQ(written, 20);
    ASSERT_EQ(buffer.size(), 22u);
    EXPECT_EQ(buffer[0], 0xEE);
    EXPECT_EQ(buffer[1], 0xEE);
    EXPECT_EQ(buffer[2], 0x82);

    // Growing is only needed when the buffer is too short.
    Bytes roomy(40, 0xEE);
    EXPECT_EQ(f.Serialize(roomy, 1, Anim{"a", 1}, Chain()), 20);
    EXPECT_EQ(roomy.size(), 40u);
    // The record fills 1 to 20; index 21 is the first byte after it and must stay untouched.
    EXPECT_EQ(roomy[21], 0xEE);

    int readSize = 0;
    EXPECT_EQ(f.Deserialize(buffer, 2, Chain(), readSize), (Anim{"a", 1}));
    EXPECT_EQ(readSize, 20);
    // The buffer holds 22 bytes, so offset 23 lies beyond its end. Writing there is refused
    // instead of growing the buffer over a gap.
    EXPECT_THROW(f.Serialize(buffer, 23, Anim{}, Chain()), platform::ArgumentOutOfRangeException);
    EXPECT_THROW(f.Serialize(buffer, -1, Anim{}, Chain()), platform::ArgumentOutOfRangeException);
    EXPECT_THROW(f.Deserialize(buffer, 23, Chain(), readSize),
                 platform::ArgumentOutOfRangeException);
}

}  // namespace
}  // namespace serialization_test
