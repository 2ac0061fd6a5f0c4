/*
 * Checks when an Event and its banner are active, and how a Badge derives its current goal,
 * progress ratio, weekday and equality. Time-dependent tests pin the process-wide platform::Clock
 * through At(), and TearDown returns it to system time so that no pinned moment leaks into a later
 * test. Badge tests build their input with G() and WithGoals() and then read the derived values,
 * including the exceptions for empty and missing goal lists.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "data/records/Event.h"
#include "platform/base/Clock.h"
#include "platform/base/Errors.h"

namespace {

using Data::Badge;
using Data::Event;
using Data::Goal;

class ManualClock : public ::testing::Test {
  protected:
    void TearDown() override { platform::Clock::Instance().UseSystemTime(); }
    static void At(double unixSeconds) { platform::Clock::Instance().SetUnixSeconds(unixSeconds); }
};

using EventTime = ManualClock;

TEST_F(EventTime, BothEndsInclusiveWithSubSecondNow) {
    Event e;
    e.StartTime = 1000;
    e.EndTime = 2000;
    e.BannerTime = 1500;
    const struct {
        double now;
        bool active, banner;
    } cases[] = {
        {999.5, false, false}, {1000.0, true, true},  {1499.9, true, true},   {1500.0, true, true},
        {1500.5, true, false}, {2000.0, true, false}, {2000.5, false, false}, {-5.0, false, false},
    };
    // The current time keeps its fraction: 2000.5 is already outside the event, although
    // truncating it would land on the inclusive end 2000. In the same way 1500.5 ends the banner
    // while the event itself stays active.
    for (const auto& c : cases) {
        At(c.now);
        EXPECT_EQ(e.IsActive(), c.active) << c.now;
        EXPECT_EQ(e.IsBanner(), c.banner) << c.now;
    }
}

Goal G(std::int64_t value, bool received = false, const char* id = "") {
    Goal g;
    g.Id = id;
    g.Value = value;
    g.IsReceived = received;
    return g;
}

Badge WithGoals(std::vector<Goal> goals, std::int64_t progress = 0) {
    Badge b;
    b.Code = "harvest";
    b.Progress = progress;
    b.Goal = Tarvel::MakeArray(std::move(goals));
    return b;
}

TEST(BadgeChallenge, SmallestUnreceivedElseLargest) {
    // With all goals open the smallest value, 10, is the challenge. Receiving it moves the
    // challenge to 20, and once nothing is open it falls back to the largest value, 30.
    Badge b = WithGoals({G(10), G(30), G(20)});
    EXPECT_EQ(b.Challenge().Value, 10);
    (*b.Goal)[0].IsReceived = true;
    EXPECT_EQ(b.Challenge().Value, 20);
    for (auto& g : *b.Goal) g.IsReceived = true;
    EXPECT_EQ(b.Challenge().Value, 30);
    EXPECT_TRUE(b.IsClear());
}

TEST(BadgeChallenge, TiesKeepListOrder) {
    // Ties resolve as if the goals were stably sorted by value: the open case takes the first of
    // the two 10s, while the fully received case takes the last of the two 30s.
    const Badge open = WithGoals({G(20, false, "x"), G(10, false, "a"), G(10, false, "b")});
    EXPECT_EQ(open.Challenge().Id, "a");
    const Badge done = WithGoals({G(30, true, "a"), G(30, true, "b"), G(10, true, "c")});
    EXPECT_EQ(done.Challenge().Id, "b");
}

TEST(BadgeValue, RatioAndAchievement) {
    // The ratio is not clamped at 1: 15 / 10 gives 1.5.
    const Badge over = WithGoals({G(10)}, 15);
    EXPECT_FLOAT_EQ(over.Value(), 1.5f);
    EXPECT_TRUE(over.IsAchievement());

    // The divisor is the challenge goal, here the smallest open one: 4 / 10 = 0.4, not 4 / 20.
    const Badge under = WithGoals({G(10), G(20)}, 4);
    EXPECT_FLOAT_EQ(under.Value(), 0.4f);
    EXPECT_FALSE(under.IsAchievement());

    // A zero goal must give 0 rather than the NaN of 0 / 0, and progress 0 already reaches it.
    const Badge zero = WithGoals({G(0)}, 0);
    EXPECT_EQ(zero.Value(), 0.0f);
    EXPECT_TRUE(zero.IsAchievement());
}

TEST(BadgeLatest, PositionIndexInValueOrder) {
    Badge b = WithGoals({G(30, false, "c"), G(10, false, "a"), G(20, false, "b")});
    // Index is a zero-based position after ordering by value (10, 20, 30), so 1 selects "b"
    // although "a" sits at that place in the list. Index 3 is one past the end.
    b.Index = 1;
    EXPECT_EQ(b.Latest().Id, "b");
    b.Index = 3;
    EXPECT_THROW(b.Latest(), platform::InvalidOperationException);
    b.Index = -1;
    EXPECT_THROW(b.Latest(), platform::InvalidOperationException);
}

TEST(BadgeGoals, EmptyOrMissingGoalList) {
    const Badge empty = WithGoals({});
    EXPECT_THROW(empty.Challenge(), platform::InvalidOperationException);
    EXPECT_THROW(empty.Value(), platform::InvalidOperationException);
    EXPECT_THROW(empty.IsAchievement(), platform::InvalidOperationException);
    // With no goal left to receive, an empty list counts as clear.
    EXPECT_TRUE(empty.IsClear());

    // A default Badge has no goal array at all, which is reported differently from an empty one,
    // even by IsClear().
    const Badge missing;
    EXPECT_THROW(missing.Challenge(), platform::ArgumentNullException);
    EXPECT_THROW(missing.IsClear(), platform::ArgumentNullException);
    EXPECT_THROW(missing.Latest(), platform::ArgumentNullException);
}

TEST(BadgeEquality, SameChallengeComparesCodeAndWeekOnly) {
    Badge a = WithGoals({G(1)}, 5);
    a.Id = "1";
    a.Week = "Monday";
    Badge b = WithGoals({G(2)}, 9);
    b.Id = "2";
    b.Week = "Monday";
    EXPECT_TRUE(a.SameChallenge(b));
    EXPECT_FALSE(a == b);  // collections compare member-wise
    b.Week = "Tuesday";
    EXPECT_FALSE(a.SameChallenge(b));
    b.Week = "Monday";
    b.Code = "sell";
    EXPECT_FALSE(a.SameChallenge(b));
}

// Day names follow the device's local clock; the test pins the zone to UTC.
class BadgeWeek : public ManualClock {
  protected:
    // The old value is copied into a string because setenv may invalidate the pointer from getenv.
    // tzset then makes the C library pick up the new zone.
    void SetUp() override {
        const char* tz = std::getenv("TZ");
        hadTz_ = tz != nullptr;
        if (hadTz_) oldTz_ = tz;
        setenv("TZ", "UTC", 1);
        tzset();
    }
    // An unset TZ and an empty one mean different things, so hadTz_ decides between restoring and
    // removing the variable.
    void TearDown() override {
        if (hadTz_) {
            setenv("TZ", oldTz_.c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
        // This override replaces the base version, so the clock is released only through this
        // explicit call.
        ManualClock::TearDown();
    }
    bool hadTz_ = false;
    std::string oldTz_;
};

TEST_F(BadgeWeek, ActiveOnItsDay) {
    At(1704067200 + 6 * 86400 + 3600);  // 2024-01-07 01:00 UTC, a Sunday
    Badge b;
    EXPECT_TRUE(b.IsActive());  // absent week: every day
    b.Week = "";
    EXPECT_TRUE(b.IsActive());
    b.Week = "Sunday";
    EXPECT_TRUE(b.IsActive());
    // Day names match exactly, including case.
    b.Week = "sunday";
    EXPECT_FALSE(b.IsActive());
    b.Week = "Monday";
    EXPECT_FALSE(b.IsActive());
    // The badge still says "Monday", so moving the clock alone turns it active.
    At(1704067200);  // 2024-01-01, a Monday
    EXPECT_TRUE(b.IsActive());
    EXPECT_EQ(b.Timer(), "");
}

}  // namespace
