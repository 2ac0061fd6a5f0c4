/*
 * Pins the MessagePack bytes and the reading rules of the payload and player-state records. Pack
 * encodes a record through the resolver chain, ValueOf cuts the value of one key out of the
 * resulting map, and Unpack decodes it again. Cat and MapBuilder make input by hand where the
 * writer would not produce it, such as a wrong type, a wider integer form or another key order. In
 * these tests a value of the wrong kind or width ends in FormatException, and nil in place of a
 * record in InvalidOperationException.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "StateSupport.h"
#include "platform/base/Errors.h"

namespace {

using statetest::Bytes;
using statetest::Cat;
using statetest::MapBuilder;
using statetest::Pack;
using statetest::Str;
using statetest::Unpack;
using statetest::ValueOf;

TEST(AudioLayout, FlagIsWrittenFromTheVolume) {
    Data::Audio half;
    half.Volume = 0.5f;
    // 0x82 opens a map of two entries, 0xC3 is true, and 0xCA introduces a 32-bit float,
    // big-endian: 0.5 is 3F 00 00 00.
    EXPECT_EQ(Pack(half),
              Cat({{0x82}, Str("Flag"), {0xC3}, Str("Volume"), {0xCA, 0x3F, 0x00, 0x00, 0x00}}));
    // 1 header byte, 5 for the key Flag, 1 for the boolean, 7 for the key Volume and 5 for the
    // float make 19.
    EXPECT_EQ(Pack(half).size(), 19u);

    Data::Audio off;
    EXPECT_EQ(ValueOf(Pack(off), "Flag"), Bytes{0xC2});
    // NaN and -1 both differ from 0, so a test for "not zero" would write true here; a "greater
    // than zero" test gives false for both.
    off.Volume = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(ValueOf(Pack(off), "Flag"), Bytes{0xC2});
    off.Volume = -1;
    EXPECT_EQ(ValueOf(Pack(off), "Flag"), Bytes{0xC2});
}

TEST(AudioLayout, ReadFlagIsDroppedButMustBeABoolean) {
    // Flag says true while Volume is 0. After reading, Flag() follows the volume and the stored
    // boolean has no effect.
    const Bytes disagreeing =
        Cat({{0x82}, Str("Flag"), {0xC3}, Str("Volume"), {0xCA, 0x00, 0x00, 0x00, 0x00}});
    const auto a = Unpack<Data::Audio>(disagreeing);
    EXPECT_EQ(a.Volume, 0.0f);
    EXPECT_FALSE(a.Flag());

    // The value is dropped, but its type is still checked: the integer 1 is not taken as true.
    const Bytes notBool = MapBuilder().Int("Flag", 1).Build();
    EXPECT_THROW(Unpack<Data::Audio>(notBool), platform::FormatException);
}

TEST(BonusLayout, OptionalPoseIsNilOrTheCharMotionMap) {
    Data::Bonus b;
    EXPECT_EQ(ValueOf(Pack(b), "Hero"), Bytes{0xC0});

    Data::CharMotion pose;
    pose.Char = "hina";
    b.Hero = pose;
    const Bytes hero = ValueOf(Pack(b), "Hero");
    ASSERT_FALSE(hero.empty());
    // 0x83 is a map of three entries, so the pose is nested directly, with no wrapper that marks
    // it as present.
    EXPECT_EQ(hero[0], 0x83);
    EXPECT_EQ(statetest::KeysOf(hero), (std::vector<std::string>{"Char", "Motion", "Face"}));
    const auto back = Unpack<Data::Bonus>(Pack(b));
    ASSERT_TRUE(back.Hero.has_value());
    EXPECT_EQ(back.Hero->Char, Tarvel::String("hina"));
}

TEST(GachaResultLayout, MissingBalanceIsNil) {
    Data::GachaResult r;
    EXPECT_EQ(ValueOf(Pack(r), "Gem"), Bytes{0xC0});
    EXPECT_FALSE(Unpack<Data::GachaResult>(Pack(r)).Gem.has_value());

    Data::Property gem;
    // Purchase is set first because the free part is capped against it; 3 and 4 are far below the
    // cap.
    gem.SetPurchase(3);
    gem.SetNonPurchase(4);
    r.Gem = gem;
    const auto back = Unpack<Data::GachaResult>(Pack(r));
    ASSERT_TRUE(back.Gem.has_value());
    EXPECT_EQ(back.Gem->Purchase(), 3);
    EXPECT_EQ(back.Gem->NonPurchase(), 4);
}

TEST(GachaLayout, SubIsAlwaysAMap) {
    const Bytes nilSub = MapBuilder().Int("Rate", 1).Raw("Sub", {0xC0}).Build();
    // The message is part of what is checked, which EXPECT_THROW alone could not do.
    try {
        Unpack<Data::Gacha>(nilSub);
        FAIL() << "nil Sub was read";
    } catch (const platform::InvalidOperationException& e) {
        EXPECT_STREQ(e.what(), "typecode is null, struct not supported");
    }

    // A missing key is not the same as nil: Sub keeps its default value and the read succeeds.
    const auto noSub = Unpack<Data::Gacha>(MapBuilder().Int("Rate", 9).Build());
    EXPECT_EQ(noSub.Rate, 9);
    EXPECT_EQ(noSub.Sub, Data::Gift{});
}

TEST(BannerLayout, CategoryIsSixteenBits) {
    Data::Banner b;
    b.Category = Data::BannerCategory::Event;
    EXPECT_EQ(ValueOf(Pack(b), "Category"), Bytes{0x04});
    // 0xD2 marks a 32-bit integer. The value 4 would fit into 16 bits, but the form decides, so it
    // is refused.
    const Bytes int32Form = MapBuilder().Raw("Category", {0xD2, 0x00, 0x00, 0x00, 0x04}).Build();
    EXPECT_THROW(Unpack<Data::Banner>(int32Form), platform::FormatException);
}

TEST(DummyGenerationLayout, KeyNineteenInTheInputIsSkipped) {
    // The skipped value is an array holding an empty map. Both bytes must be passed over, or the
    // key Dummy1 after it would be misread.
    const Bytes input = MapBuilder().Raw("Dummy19", {0x91, 0x80}).Raw("Dummy1", {0x90}).Build();
    const auto d = Unpack<Data::DummyGeneration>(input);
    EXPECT_EQ(d.Dummy19, nullptr);
    ASSERT_NE(d.Dummy1, nullptr);
    EXPECT_TRUE(d.Dummy1->empty());
    const Bytes out = Pack(d);
    // The names are searched for in the raw output, so a key written at any depth would be found.
    EXPECT_EQ(std::string(out.begin(), out.end()).find("Dummy19"), std::string::npos);
    EXPECT_EQ(std::string(out.begin(), out.end()).find("Dummy11"), std::string::npos);
}

TEST(PropertyLayout, ReadingRunsTheCappedSetters) {
    const auto read = [](std::int64_t paid, std::int64_t free) {
        return Unpack<Data::Property>(
            MapBuilder().Int("Purchase", paid).Int("NonPurchase", free).Build());
    };
    // Purchase alone uses up the cap of 9999999, which leaves 0 of the 5 free units.
    const auto capped = read(9999999, 5);
    EXPECT_EQ(capped.Purchase(), 9999999);
    EXPECT_EQ(capped.NonPurchase(), 0);

    // Written as it is, read back with the free part cut.
    Data::Property p;
    // The fields are assigned directly, since the setters would cut the sum at once: 9999990 + 20
    // is 11 over the cap. Reading leaves 9999999 - 9999990 = 9.
    p.purchase = 9999999 - 9;
    p.nonPurchase = 20;
    const Bytes bytes = Pack(p);
    EXPECT_EQ(ValueOf(bytes, "NonPurchase"), Bytes{20});
    const auto back = Unpack<Data::Property>(bytes);
    EXPECT_EQ(back.Purchase(), 9999999 - 9);
    EXPECT_EQ(back.NonPurchase(), 9);

    // The cap works upwards only; negative amounts pass through and are not raised to 0.
    const auto negative = read(-4, -6);
    EXPECT_EQ(negative.Purchase(), -4);
    EXPECT_EQ(negative.NonPurchase(), -6);

    // Keys in the other order still set Purchase first.
    const auto reordered = Unpack<Data::Property>(
        MapBuilder().Int("NonPurchase", 9999999).Int("Purchase", 9999999).Build());
    EXPECT_EQ(reordered.Purchase(), 9999999);
    // Had the free part been set as it arrived, with Purchase still 0, it would have fitted under
    // the cap and stayed 9999999.
    EXPECT_EQ(reordered.NonPurchase(), 0);
}

TEST(PresentLayout, StateIsReadWithoutRangeCheck) {
    // -1 stands for a value outside the small range; it must come back unchanged, neither clamped
    // nor refused.
    for (std::int32_t state : {0, 1, 2, -1}) {
        Data::Present p;
        p.State = state;
        EXPECT_EQ(Unpack<Data::Present>(Pack(p)).State, state);
    }
}

TEST(WagonLayout, StateIsA32BitInteger) {
    Data::Wagon w;
    w.State = Data::WagonState::Sold;
    EXPECT_EQ(ValueOf(Pack(w), "State"), Bytes{0x02});
    // 0xD3 is the 64-bit form. As with the banner category, the width is refused although the
    // value 2 is small.
    const Bytes int64Form = MapBuilder().Raw("State", {0xD3, 0, 0, 0, 0, 0, 0, 0, 0x02}).Build();
    EXPECT_THROW(Unpack<Data::Wagon>(int64Form), platform::FormatException);
}

TEST(UserItemLayout, InventoryEntryHasNilPositionAndSlots) {
    Data::UserItem entry;
    entry.Code = "wheat";
    entry.Count = 3;
    const Bytes bytes = Pack(entry);
    // A null string and a null list are both written as nil, so the keys stay in the map, and
    // reading restores null, not empty.
    EXPECT_EQ(ValueOf(bytes, "Position"), Bytes{0xC0});
    EXPECT_EQ(ValueOf(bytes, "Craftings"), Bytes{0xC0});
    const auto back = Unpack<Data::UserItem>(bytes);
    EXPECT_TRUE(back.Position.IsNull());
    EXPECT_EQ(back.Craftings, nullptr);
}

TEST(UserItemLayout, SlotsAreAnArrayOfFiveKeyMapsInOrder) {
    Data::UserItem placed;
    placed.Code = "field";
    placed.Position = "1x2x0";
    std::vector<Data::UserCrafting> slots(3);
    for (int i = 0; i < 3; ++i) slots[i].Id = "slot" + std::to_string(i);
    placed.Craftings = Tarvel::MakeArray(slots);
    const Bytes craftings = ValueOf(Pack(placed), "Craftings");
    ASSERT_FALSE(craftings.empty());
    // 0x93 is an array of three and takes one byte, so the next byte is the header of the first
    // slot: 0x85, a map of five.
    EXPECT_EQ(craftings[0], 0x93);
    EXPECT_EQ(craftings[1], 0x85);

    const auto back = Unpack<Data::UserItem>(Pack(placed));
    ASSERT_NE(back.Craftings, nullptr);
    ASSERT_EQ(back.Craftings->size(), 3u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ((*back.Craftings)[i].Id, Tarvel::String("slot" + std::to_string(i)));
}

TEST(UserCraftingLayout, EmptyCopyDiffersFromMissingCopy) {
    Data::UserCrafting slot;
    // 0xA0 is a string of length 0 and 0xC0 is nil. The difference must survive, because decoding
    // a null copy throws ArgumentNullException.
    slot.Serialize = "";
    EXPECT_EQ(ValueOf(Pack(slot), "Serialize"), Bytes{0xA0});
    EXPECT_FALSE(Unpack<Data::UserCrafting>(Pack(slot)).Serialize.IsNull());
    slot.Serialize = Tarvel::String();
    EXPECT_EQ(ValueOf(Pack(slot), "Serialize"), Bytes{0xC0});
    EXPECT_TRUE(Unpack<Data::UserCrafting>(Pack(slot)).Serialize.IsNull());
}

TEST(StateLayouts, NegativeTimesAndPointsUseSignedForms) {
    Data::UserCrafting slot;
    slot.FixTime = -5;
    // -5 fits the one-byte negative form: 256 - 5 = 251 = 0xFB.
    EXPECT_EQ(ValueOf(Pack(slot), "FixTime"), Bytes{0xFB});
    EXPECT_EQ(Unpack<Data::UserCrafting>(Pack(slot)).FixTime, -5);

    Data::UserEvent ev;
    ev.Point = -40000;
    // -40000 is below -32768, the lowest 16-bit value, so it takes the 32-bit form; its low half
    // is 65536 - 40000 = 25536 = 0x63C0.
    EXPECT_EQ(ValueOf(Pack(ev), "Point"), (Bytes{0xD2, 0xFF, 0xFF, 0x63, 0xC0}));
    EXPECT_EQ(Unpack<Data::UserEvent>(Pack(ev)).Point, -40000);
}

TEST(PayloadLayout, AllFifteenKeysAreWritten) {
    Data::Payload p;
    p.action = "login";
    const Bytes bytes = Pack(p);
    // 0x8F is a map of 15, the most a one-byte header can hold. A sixteenth key would change the
    // header to three bytes.
    EXPECT_EQ(bytes[0], 0x8F);
    EXPECT_EQ(ValueOf(bytes, "code"), Bytes{0xC0});
    // Amounts of zero are written out and not omitted.
    for (const char* key :
         {"gem_purchase", "gem_nonpurchase", "coin_purchase", "coin_nonpurchase",
          "ticket_a_purchase", "ticket_a_nonpurchase", "ticket_b_purchase", "ticket_b_nonpurchase",
          "ticket_c_purchase", "ticket_c_nonpurchase", "ticket_d_purchase", "ticket_d_nonpurchase"})
        EXPECT_EQ(ValueOf(bytes, key), Bytes{0x00}) << key;
}

TEST(PostLayout, ContentIsNilOrBinary) {
    Data::Post post;
    post.UserId = 42;
    post.Index = 3;
    EXPECT_EQ(ValueOf(Pack(post), "Serialize"), Bytes{0xC0});
    EXPECT_FALSE(Unpack<Data::Post>(Pack(post)).Serialize.has_value());

    post.Serialize = std::vector<std::uint8_t>{};
    // 0xC4 is binary data with a one-byte length, here 0, so empty content stays distinct from no
    // content.
    EXPECT_EQ(ValueOf(Pack(post), "Serialize"), (Bytes{0xC4, 0x00}));
    const auto back = Unpack<Data::Post>(Pack(post));
    ASSERT_TRUE(back.Serialize.has_value());
    EXPECT_TRUE(back.Serialize->empty());
    EXPECT_EQ(back.UserId, 42);
    EXPECT_EQ(back.Index, 3);
}

TEST(StateLayouts, NilInPlaceOfARecordFails) {
    const Bytes nil{0xC0};
    EXPECT_THROW(Unpack<Data::Wagon>(nil), platform::InvalidOperationException);
    EXPECT_THROW(Unpack<Data::UserItem>(nil), platform::InvalidOperationException);
    EXPECT_THROW(Unpack<Data::Property>(nil), platform::InvalidOperationException);
    // Inside the slot list it fails the whole entry.
    const Bytes nilSlot = MapBuilder().Raw("Craftings", {0x91, 0xC0}).Build();
    EXPECT_THROW(Unpack<Data::UserItem>(nilSlot), platform::InvalidOperationException);
}

}  // namespace
