/*
 * Checks that a crafting slot can decode the record copy it keeps as text, and how a present
 * encodes itself. The fixture holds the process-wide clock at kNow, so the time left in a slot is
 * an exact number of seconds. Recipe and SomeQuest build filled records, and Slot wraps their
 * serialised text, or none, in a Data::UserCrafting that is then read. The present test needs no
 * clock and stands outside the fixture.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "StateSupport.h"
#include "platform/base/Clock.h"
#include "platform/base/Errors.h"
#include "platform/codec/Base64.h"
#include "platform/codec/Lz4Container.h"

// The slot copies and the present bytes go through the default resolver chain,
// as the game's own calls do.
namespace {

class SlotCopy : public ::testing::Test {
  protected:
    static constexpr std::int64_t kNow = 1700000000;
    void SetUp() override { platform::Clock::Instance().SetUnixSeconds(kNow); }
    // The clock is a shared instance, so a fixed time left in place would leak into later tests.
    void TearDown() override { platform::Clock::Instance().UseSystemTime(); }

    static Data::Crafting Recipe(std::int32_t fixSecond) {
        Data::Crafting c;
        c.Id = 99;
        c.Code = "bread";
        c.Lv = 4;
        c.FixSecond = fixSecond;
        c.FixExp = 12;
        c.FixGem = 3;
        c.BonusRate = 2.5f;
        Data::Material m;
        m.Code = "wheat";
        m.Count = 3;
        c.Materials = Tarvel::MakeArray({m});
        return c;
    }

    static Data::Quest SomeQuest() {
        Data::Quest q;
        q.Lv = 3;
        q.Title = "お願い";
        q.Category = Data::MissionCategory::Solo;
        q.Client = "hina";
        q.Coin = 100;
        q.Exp = 20;
        q.Love = 5;
        Data::Gift line;
        line.Code = "egg";
        line.Count = 2;
        q.Offer = Tarvel::MakeArray({line});
        q.Present.Code = "ticket_a";
        q.Present.Count = 1;
        q.Point = 7;
        return q;
    }

    // fixTime is a point in Unix seconds, like kNow, not a duration.
    static Data::UserCrafting Slot(Tarvel::String copy, std::int64_t fixTime) {
        Data::UserCrafting slot;
        slot.Id = "slot";
        slot.Serialize = std::move(copy);
        slot.FixTime = fixTime;
        return slot;
    }
};

TEST_F(SlotCopy, RecipeComesBackWithoutItsId) {
    const Data::Crafting recipe = Recipe(400);
    const Data::Crafting back = Slot(recipe.Serialize(), kNow).Crafting();
    // The source record had Id 99. The copy does not carry it, so the records cannot be compared
    // as a whole.
    EXPECT_EQ(back.Id, 0);
    EXPECT_EQ(back.Code, recipe.Code);
    EXPECT_EQ(back.Lv, recipe.Lv);
    EXPECT_EQ(back.FixSecond, recipe.FixSecond);
    EXPECT_EQ(back.FixExp, recipe.FixExp);
    EXPECT_EQ(back.FixGem, recipe.FixGem);
    EXPECT_EQ(back.BonusRate, recipe.BonusRate);
    ASSERT_NE(back.Materials, nullptr);
    EXPECT_EQ(*back.Materials, *recipe.Materials);
}

TEST_F(SlotCopy, QuestComesBackWhole) {
    const Data::Quest quest = SomeQuest();
    const Data::Quest back = Slot(quest.Serialize(), kNow).Quest();
    ASSERT_NE(back.Offer, nullptr);
    EXPECT_EQ(*back.Offer, *quest.Offer);
    Data::Quest same = back;
    // The decoded list is another object. Its contents were compared above, and sharing the
    // pointer leaves this check to the other fields.
    same.Offer = quest.Offer;
    EXPECT_EQ(same, quest);  // Present and Point included
}

TEST_F(SlotCopy, CountdownIsTheRemainingFractionOfTheRecipe) {
    const Tarvel::String copy = Recipe(400).Serialize();
    // 100 seconds left of 400 give 0.25. A time already past gives 0, not -50 / 400 = -0.125.
    EXPECT_NEAR(Slot(copy, kNow + 100).Countdown(), 0.25, 1e-9);
    EXPECT_EQ(Slot(copy, kNow).Countdown(), 0.0);
    EXPECT_EQ(Slot(copy, kNow - 50).Countdown(), 0.0);
}

TEST_F(SlotCopy, EmptySlotIsNotDecoded) {
    // No copy at all: nothing to decode while no time remains.
    EXPECT_EQ(Slot(Tarvel::String(), 0).Countdown(), 0.0);
    // A null copy and a malformed one fail with different exceptions; '!' is outside the Base64
    // alphabet.
    EXPECT_THROW(Slot(Tarvel::String(), 0).Crafting(), platform::ArgumentNullException);
    EXPECT_THROW(Slot("not base64!", 0).Crafting(), platform::FormatException);
}

TEST_F(SlotCopy, QuestSlotWithTimeLeftCountsDownToInfinity) {
    // A quest copy read as a recipe has no production time.
    const Data::UserCrafting slot = Slot(SomeQuest().Serialize(), kNow + 30);
    // 30 seconds left over a production time of 0 is a floating-point division, so it gives
    // infinity and does not throw.
    EXPECT_EQ(slot.Countdown(), std::numeric_limits<double>::infinity());
    EXPECT_EQ(Slot(Recipe(0).Serialize(), kNow + 30).Countdown(),
              std::numeric_limits<double>::infinity());
}

TEST(PresentBytes, SizedByteArrayIsTheLz4Encoding) {
    // Under 64 bytes the plain encoding is kept.
    const Data::Present small;
    const auto bytes = small.SizedByteArray();
    EXPECT_LT(bytes.size(), 64u);
    EXPECT_FALSE(platform::codec::IsLz4Container(bytes));
    EXPECT_EQ(bytes, Tarvel::MessagePackSerializer::Serialize(small));

    // 200 repeated characters take the plain encoding past 64 bytes and compress well, so this one
    // is packed.
    Data::Present large{"p", "t", std::string(200, 'x'), "coin", 1, 0, 1};
    const auto packed = large.SizedByteArray();
    EXPECT_TRUE(platform::codec::IsLz4Container(packed));
    EXPECT_EQ(Tarvel::LZ4MessagePackSerializer::Deserialize<Data::Present>(packed), large);
}

}  // namespace
