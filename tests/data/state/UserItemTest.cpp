/*
 * Checks the arithmetic of finish times: the remaining fraction, the time left on items and
 * crafting slots, and the finish moments DataEx computes from a duration. FixedClock supplies a
 * current time with a fraction, so lost or kept sub-second parts show up in the results.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "data/DataExRecords.h"
#include "data/records/UserItem.h"
#include "foundation/CoreEx.h"
#include "foundation/Exceptions.h"
#include "platform/base/Clock.h"

namespace {

// Pins the clock at a fixed moment for the test and frees it afterwards.
class FixedClock : public ::testing::Test {
  protected:
    // The quarter second is exactly representable in binary, which keeps the expected differences
    // exact.
    static constexpr double kNow = 1700000000.25;
    void SetUp() override { platform::Clock::Instance().SetUnixSeconds(kNow); }
    void TearDown() override { platform::Clock::Instance().UseSystemTime(); }
};

TEST(RemainingFraction, FractionOfTheDuration) {
    EXPECT_DOUBLE_EQ(Data::RemainingFraction(100, 400), 0.25);
    EXPECT_EQ(Data::RemainingFraction(0, 400), 0.0);
    EXPECT_EQ(Data::RemainingFraction(-3, 400), 0.0);
    // NaN is treated as nothing remaining instead of spreading into the result.
    EXPECT_EQ(Data::RemainingFraction(std::nan(""), 400), 0.0);
    // No duration with time remaining: +infinity, never a division error.
    EXPECT_EQ(Data::RemainingFraction(5, 0), std::numeric_limits<double>::infinity());
    EXPECT_EQ(Data::RemainingFraction(0, 0), 0.0);
}

TEST_F(FixedClock, TimeLimitIsTheFinishMomentMinusNow) {
    Data::UserItem item;
    item.FixTime = 1700000100;
    // 1700000100 - 1700000000.25 = 99.75: the limit keeps its fraction.
    EXPECT_DOUBLE_EQ(item.TimeLimit().TotalSeconds(), 99.75);
    item.FixTime = 1700000000;
    // A passed moment gives a negative span; it is not clamped to zero.
    EXPECT_DOUBLE_EQ(item.TimeLimit().TotalSeconds(), -0.25);

    Data::UserCrafting slot;
    slot.FixTime = 0;
    EXPECT_LT(slot.TimeLimit().TotalSeconds(), 0);
    slot.FixTime = 1700000010;
    EXPECT_DOUBLE_EQ(slot.TimeLimit().TotalSeconds(), 9.75);
}

TEST_F(FixedClock, DataExFinishMomentsAndDurations) {
    Data::Crafting recipe;
    recipe.FixSecond = 90;
    Data::Item item;
    item.FixSecond = 3600;
    // The finish moment is now plus 90 seconds, 1700000090.25, and UnixTime() drops the fraction.
    EXPECT_EQ(Tarvel::CoreEx::UnixTime(Tarvel::DataEx::FixTime(recipe)), 1700000090);
    EXPECT_EQ(Tarvel::CoreEx::UnixTime(Tarvel::DataEx::FixTime(item)), 1700003600);
    EXPECT_EQ(Tarvel::DataEx::TimeLimit(item), Tarvel::TimeSpan::FromHours(1));
    item.FixSecond = 0;
    EXPECT_EQ(Tarvel::DataEx::TimeLimit(item), Tarvel::TimeSpan::Zero());
}

}  // namespace
