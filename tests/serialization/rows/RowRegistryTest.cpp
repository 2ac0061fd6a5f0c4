// The rows' entries of the generated registry, and the text copies of a recipe
// and a quest that production and board slots keep.
#include <gtest/gtest.h>

#include <typeindex>

#include "RowSupport.h"
#include "platform/codec/Base64.h"

namespace {

using namespace rowtest;

// Type lookup and formatter creation are checked first, on the bare registry table and then
// through the shared GeneratedResolver. The table maps a type to an entry number and builds a new
// object per call, while the resolver hands out one object per type. The slot copy tests then send
// records through their own Serialize() and back through FromCopy, which undoes the two layers of
// that text.
TEST(RowRegistry, EveryRowTypeHasItsFormatter) {
    const auto& table = Rows().Table();
    const std::type_index records[] = {
        typeid(Data::Animation), typeid(Data::Gift),        typeid(Data::Goal),
        typeid(Data::Badge),     typeid(Data::CharMotion),  typeid(Data::Document),
        typeid(Data::Chapter),   typeid(Data::Material),    typeid(Data::Crafting),
        typeid(Data::Devote),    typeid(Data::EventReward), typeid(Data::Event),
        typeid(Data::Ex),        typeid(Data::Hero),        typeid(Data::ItemLevel),
        typeid(Data::LoveBonus), typeid(Data::Item),        typeid(Data::Level),
        typeid(Data::Voice),     typeid(Data::Love),        typeid(Data::Quest),
        typeid(Data::Store),     typeid(Data::Reader),      typeid(Data::Section),
        typeid(Data::Story),
    };
    for (const auto& t : records) EXPECT_GE(table.Find(t), 0) << t.name();
    // Members that are arrays, optionals or enums are looked up under their own types, so an entry
    // for the record alone would not be enough.
    EXPECT_GE(table.Find(typeid(Tarvel::Array<Data::Item>)), 0);
    EXPECT_GE(table.Find(typeid(std::optional<Data::LoveBonus>)), 0);
    EXPECT_GE(table.Find(typeid(Tarvel::SeType)), 0);

    // A new formatter object on each creation, of the named class.
    const int entry = table.Find(typeid(Data::Item));
    const auto a = table.Create(entry);
    const auto b = table.Create(entry);
    // Both objects are still held here, so different addresses do mean two objects. Keeping one
    // per type is left to the caller, as RowRegistry does with its map.
    EXPECT_NE(a.get(), b.get());
    EXPECT_NE(dynamic_cast<const Tarvel::Formatters::Data::ItemFormatter*>(a.get()), nullptr);
}

TEST(RowRegistry, GeneratedResolverServesTheRows) {
    auto& resolver = Tarvel::Resolvers::GeneratedResolver::Instance();
    const auto* item = resolver.GetFormatter<Data::Item>();
    // Stops the test on null, since two failed lookups would compare equal in the next check.
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item, resolver.GetFormatter<Data::Item>());
    EXPECT_NE(resolver.GetFormatter<Data::StoryCategory>(), nullptr);
    EXPECT_NE(resolver.GetFormatter<Tarvel::Array<Data::Quest>>(), nullptr);
}

template <class T>
T FromCopy(const Tarvel::String& text) {
    // The bytes need a named variable because the ByteView passed on does not own them.
    const Bytes bytes = platform::codec::Base64Decode(text.view());
    return Tarvel::LZ4MessagePackSerializer::Deserialize<T>(ByteView(bytes), Resolver());
}

TEST(RowSlotCopy, RecipeCopyDropsOnlyTheId) {
    Data::Crafting c;
    c.Id = 42;
    c.Code = "butter";
    c.Lv = 3;
    c.FixSecond = 600;
    c.FixExp = 8;
    c.FixGem = 2;
    c.BonusRate = 12.5f;
    c.Materials = Tarvel::MakeArray<Data::Material>({{"milk", 2, 1}});
    const Tarvel::String text = c.Serialize();
    const auto back = FromCopy<Data::Crafting>(text);
    // Checked on its own because Pack leaves Id out, so the comparison of encodings below cannot
    // see it.
    EXPECT_EQ(back.Id, 0);
    Data::Crafting expected = c;
    expected.Id = 0;
    EXPECT_EQ(Pack(back), Pack(expected));
    // Long enough for the LZ4 container, which Base64 shows as its first byte.
    EXPECT_EQ(platform::codec::Base64Decode(text.view())[0], 0xC9);
}

TEST(RowSlotCopy, QuestCopyKeepsEveryKey) {
    Data::Quest q;
    q.Title = "t";
    q.Present = {"ticket_a", 1, 0, 0};
    q.Point = 9;
    // An empty array, not a null one; the two encode differently, so the byte comparison catches a
    // copy that turns one into the other.
    q.Offer = Tarvel::MakeArray<Data::Gift>();
    const auto back = FromCopy<Data::Quest>(q.Serialize());
    EXPECT_EQ(Pack(back), Pack(q));
    EXPECT_EQ(back.Present, q.Present);
    EXPECT_EQ(back.Point, 9);
    EXPECT_TRUE(back.Equal(q));
}

}  // namespace
