/*
 * Checks the fraction of construction time a placed item has left. SetUp() pins the clock and
 * fills the global item table, because Countdown() finds the duration there by the item's code.
 * TearDown() empties the table and frees the clock, since both outlive the test.
 */
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "data/GameState.h"
#include "data/records/UserItem.h"
#include "platform/base/Clock.h"

namespace {

// The construction countdown reads the item row through the game-state
// manager's item table.
class UserItemCountdown : public ::testing::Test {
  protected:
    static constexpr double kNow = 1700000000;
    void SetUp() override {
        platform::Clock::Instance().SetUnixSeconds(kNow);
        Data::Item barn;
        barn.Code = "barn";
        barn.FixSecond = 400;
        Data::Item instant;
        instant.Code = "instant";
        instant.FixSecond = 0;
        Tarvel::GameState::SetItems({barn, instant});
    }
    void TearDown() override {
        Tarvel::GameState::SetItems({});
        platform::Clock::Instance().UseSystemTime();
    }
    static Data::UserItem Placed(const char* code, std::int64_t fixTime) {
        Data::UserItem item;
        item.Code = code;
        item.FixTime = fixTime;
        return item;
    }
};

TEST_F(UserItemCountdown, RemainingFractionOfTheConstructionTime) {
    // 100 seconds remain of the barn's 400, so the fraction is 0.25. A finish time at or before
    // now gives exactly 0, never a negative value.
    EXPECT_NEAR(Placed("barn", 1700000100).Countdown(), 0.25, 1e-9);
    EXPECT_EQ(Placed("barn", 1700000000).Countdown(), 0.0);
    EXPECT_EQ(Placed("barn", 1600000000).Countdown(), 0.0);
}

TEST_F(UserItemCountdown, NoRowGivesZeroEvenWithTimeLeft) {
    EXPECT_FALSE(Placed("unknown", 1700000100).Item().has_value());
    // Without a row the duration is unknown, and the result is 0 even though 100 seconds remain.
    EXPECT_EQ(Placed("unknown", 1700000100).Countdown(), 0.0);
}

TEST_F(UserItemCountdown, ZeroConstructionTimeWithTimeLeftIsInfinite) {
    // Time left over a zero duration gives infinity, so callers must be ready for a value above 1.
    EXPECT_EQ(Placed("instant", 1700000100).Countdown(), std::numeric_limits<double>::infinity());
}

}  // namespace
