// Byte-exact encodings of row values.
#include <gtest/gtest.h>

#include "RowSupport.h"

namespace {

using namespace rowtest;

TEST(RowBytes, SmallRecordsExactly) {
    Data::Animation a;
    a.Text = "a";
    a.FunctionID = 1;
    // The size adds up as 1 for the map header, 5 and 2 for Text and its value, 11 and 1 for
    // FunctionID and its value, 20 in all.
    const Bytes animation = Cat({{0x82}, Key("Text"), {0xA1, 'a'}, Key("FunctionID"), {0x01}});
    EXPECT_EQ(Pack(a), animation);
    EXPECT_EQ(animation.size(), 20u);

    const Data::Gift coin{"coin", 0, 300, 0};
    // Key also builds the value coin, as a short text has the same form in both places. Count and
    // Exp are zero and are still written. 300 is 0x012C and takes the 16-bit form behind 0xCD.
    EXPECT_EQ(Pack(coin), Cat({{0x84},
                               Key("Code"),
                               Key("coin"),
                               Key("Count"),
                               {0x00},
                               Key("Coin"),
                               {0xCD, 0x01, 0x2C},
                               Key("Exp"),
                               {0x00}}));

    const Data::ItemLevel level{5, 1};
    const Bytes itemLevel = Cat({{0x82}, Key("Lv"), {0x05}, Key("Grant"), {0x01}});
    EXPECT_EQ(Pack(level), itemLevel);
    EXPECT_EQ(itemLevel.size(), 12u);
}

TEST(RowBytes, FloatsAreFloat32) {
    // Both numbers used here are exact in binary, so the bytes do not depend on rounding: 1.5 is
    // 0x3FC00000 and 160.5 is 0x43208000, each behind the type byte 0xCA.
    Data::LoveBonus bonus;
    bonus.Boost = 1.5f;
    EXPECT_EQ(ValueOf(Pack(bonus), "Boost"), (Bytes{0xCA, 0x3F, 0xC0, 0x00, 0x00}));

    Data::Hero hero;
    hero.Height = 160.5f;
    EXPECT_EQ(ValueOf(Pack(hero), "Height"), (Bytes{0xCA, 0x43, 0x20, 0x80, 0x00}));
}

TEST(RowBytes, IntegersTakeTheShortestFormOfTheirWidth) {
    // The cases sit at the edges of the forms: 127 and -32 are the last values that fit one byte,
    // 128 and -33 the first that do not. Positive values take the unsigned forms even though the
    // member is signed, as 65536 behind 0xCE shows.
    const struct {
        std::int32_t v;
        Bytes bytes;
    } ints[] = {
        {127, {0x7F}},
        {128, {0xCC, 0x80}},
        {-33, {0xD0, 0xDF}},
        {-32, {0xE0}},
        {65536, {0xCE, 0x00, 0x01, 0x00, 0x00}},
        {-129, {0xD1, 0xFF, 0x7F}},
    };
    for (const auto& c : ints) {
        Data::Document d;
        d.SelectNo = c.v;
        EXPECT_EQ(ValueOf(Pack(d), "SelectNo"), c.bytes) << c.v;
    }
    Data::Chapter chapter;
    // This is 2 to the power of 32, the first value that needs the eight-byte form.
    chapter.Id = 4294967296LL;
    EXPECT_EQ(ValueOf(Pack(chapter), "Id"),
              (Bytes{0xCF, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00}));
}

TEST(RowBytes, AbsentAndEmptyListsDiffer) {
    Data::Item item;
    // A member without an array is written as nil. 0x92 below is the header for two elements, and
    // 0x90 stands for an array that exists but has none.
    EXPECT_EQ(ValueOf(Pack(item), "Tickets"), Bytes{0xC0});
    item.Tickets = Tarvel::MakeArray<std::int64_t>({0, 2});
    EXPECT_EQ(ValueOf(Pack(item), "Tickets"), (Bytes{0x92, 0x00, 0x02}));
    item.Tickets = Tarvel::MakeArray<std::int64_t>();
    EXPECT_EQ(ValueOf(Pack(item), "Tickets"), Bytes{0x90});

    Data::Store store;
    EXPECT_EQ(ValueOf(Pack(store), "Tickets"), Bytes{0xC0});
    store.Tickets = Tarvel::MakeArray<std::int64_t>({0, 0, 0, 0});
    EXPECT_EQ(ValueOf(Pack(store), "Tickets"), (Bytes{0x94, 0x00, 0x00, 0x00, 0x00}));

    Data::Chapter chapter;
    EXPECT_EQ(ValueOf(Pack(chapter), "Documents"), Bytes{0xC0});
    // Arrays of records follow the same rule as arrays of numbers.
    chapter.Documents = Tarvel::MakeArray<Data::Document>();
    EXPECT_EQ(ValueOf(Pack(chapter), "Documents"), Bytes{0x90});

    Data::Love love;
    EXPECT_EQ(ValueOf(Pack(love), "Profile"), Bytes{0xC0});
    love.Voices = Tarvel::MakeArray<Data::Voice>();
    EXPECT_EQ(ValueOf(Pack(love), "Voices"), Bytes{0x90});
}

TEST(RowBytes, ItemFieldsOnTheWire) {
    using C = Data::ItemCategory;
    Data::Item item;
    // The category is unsigned, so Deco_Event, the top bit alone, goes out as 0x80000000 behind
    // 0xCE and not as a negative number. The others show the one-byte, two-byte and five-byte
    // forms.
    const std::pair<C, Bytes> categories[] = {
        {C::Deco_Event, {0xCE, 0x80, 0x00, 0x00, 0x00}},
        {C::Animal, {0x08}},
        {C::Obstacle, {0xCC, 0x80}},
        {C::Necklace, {0xCE, 0x00, 0x01, 0x00, 0x00}},
    };
    for (const auto& [category, bytes] : categories) {
        // The same item is changed step by step through this test. Values set earlier do not
        // disturb later checks, because ValueOf picks out a single key.
        item.Category = category;
        EXPECT_EQ(ValueOf(Pack(item), "Category"), bytes) << static_cast<std::uint32_t>(category);
    }
    item.SlotCount = 300;
    EXPECT_EQ(ValueOf(Pack(item), "SlotCount"), (Bytes{0xCD, 0x01, 0x2C}));
    item.Rare = Data::ItemRare::Super;
    EXPECT_EQ(ValueOf(Pack(item), "Rare"), Bytes{0x03});
    item.SaveCategory = Data::SaveCategory::Warehouse;
    EXPECT_EQ(ValueOf(Pack(item), "SaveCategory"), Bytes{0x02});
    EXPECT_EQ(ValueOf(Pack(item), "LoveBonus"), Bytes{0xC0});
    item.LoveBonus = Data::LoveBonus{"mad", 0.5f, "x"};
    // The nested record has the same bytes as when it is packed alone, with no wrapper around it.
    EXPECT_EQ(ValueOf(Pack(item), "LoveBonus"), Pack(*item.LoveBonus));
    item.IsVisible = true;
    EXPECT_EQ(ValueOf(Pack(item), "IsVisible"), Bytes{0xC3});
}

TEST(RowBytes, NestedRecordsAreTheirOwnMaps) {
    Data::Quest q;
    q.Present = {"ticket_a", 2, 0, 0};
    EXPECT_EQ(ValueOf(Pack(q), "Present"), Pack(q.Present));
    EXPECT_EQ(ValueOf(Pack(Data::Quest{}), "Present"), Pack(Data::Gift{}));  // never nil

    Data::Event e;
    // One reward gives the array header 0x91 followed by that record's own bytes, while
    // BonusReward is left unset and stays nil.
    e.Reward = Tarvel::MakeArray<Data::EventReward>({{100, "tier", nullptr}});
    const Bytes bytes = Pack(e);
    EXPECT_EQ(ValueOf(bytes, "BonusReward"), Bytes{0xC0});
    EXPECT_EQ(ValueOf(bytes, "Reward"), Cat({{0x91}, Pack((*e.Reward)[0])}));
}

}  // namespace
