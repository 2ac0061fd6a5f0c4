// Challenges: progress, announced goals and collected rewards.
#include "tests/data/player/UserFixture.h"

namespace TarvelTest {
namespace {

using Data::Badge;
using Data::Goal;
using Data::UserAccess;

// Fills Goal by position, so the order here must follow the member order of Data::Goal. The goal
// starts as not yet received, and without gifts it gets an empty array.
Goal MakeGoal(const char* id, std::int64_t value, std::vector<Data::Gift> gifts = {}) {
    return Goal{id, "", value, false, Tarvel::MakeArray(gifts), ""};
}

// Id repeats the code, so badges of one code share an Id too and only Week tells them apart.
// Progress and Index stay at their defaults.
Badge MakeBadge(const char* code, std::vector<Goal> goals, const char* week = "") {
    Badge b;
    b.Id = code;
    b.Code = code;
    b.Week = week;
    b.Goal = Tarvel::MakeArray(goals);
    return b;
}

class UserChallengeTest : public UserTest {
  protected:
    void SetUp() override {
        UserTest::SetUp();
        // Must follow the base SetUp, which creates user. Ten places let a gain of 5 wheat in,
        // while a reward of 20 wheat fits only when forced.
        user->SetMaxSilo(10);
    }
    // Returns a copy: a badge kept across an update still shows the old Progress, so ask again
    // after a change.
    Badge At(std::int32_t i) const { return user->Badges()->Get(i); }
};

TEST_F(UserChallengeTest, GainReachesAGoalAndAnnouncesIt) {
    auto b = MakeBadge("get_wheat", {MakeGoal("g10", 10), MakeGoal("g30", 30)});
    // One below the first goal. A gain of 5 wheat counts as a single step, so 9 + 1 = 10 reaches
    // it exactly; adding the quantity would give 14.
    b.Progress = 9;
    user->Badges()->Add(b);
    Recorder rec(*user);
    ASSERT_TRUE(UserAccess::userItemUpdate(*user, "wheat", 5, false));
    EXPECT_EQ(At(0).Progress, 10);
    EXPECT_EQ(At(0).Index, 1);
    ASSERT_EQ(rec.goals.size(), 1u);
    EXPECT_EQ(rec.goals[0].Id, "g10");
    EXPECT_GE(rec.Count(Target::Badges), 1u);
}

TEST_F(UserChallengeTest, OneStepAnnouncedPerUpdate) {
    user->Badges()->Add(MakeBadge("build", {MakeGoal("g30", 30), MakeGoal("g10", 10)}));
    Recorder rec(*user);
    // 40 passes both goals at once, yet one call announces one goal. The 30 waits for the next
    // update, although the progress has already passed it.
    user->BadgeUpdate("build", 40);
    ASSERT_EQ(rec.goals.size(), 1u);
    EXPECT_EQ(rec.goals[0].Id, "g10");  // goals are taken in ascending Value
    EXPECT_EQ(At(0).Index, 1);
    user->BadgeUpdate("build", 1);
    ASSERT_EQ(rec.goals.size(), 2u);
    EXPECT_EQ(rec.goals[1].Id, "g30");
    EXPECT_EQ(At(0).Index, 2);
    user->BadgeUpdate("build", 1);  // every step announced: only progress grows
    EXPECT_EQ(rec.goals.size(), 2u);
    EXPECT_EQ(At(0).Progress, 42);
}

TEST_F(UserChallengeTest, WeeklyChallengeCountsOnItsDayAndRaisesTheDailyChallenge) {
    // The fixture's clock reads Wednesday (also in the device's time zone for
    // any offset below 15 hours).
    user->Badges()->Add(MakeBadge("build", {MakeGoal("w", 1)}, "Tuesday"));
    user->Badges()->Add(MakeBadge("build", {MakeGoal("w", 1)}, "Wednesday"));
    user->Badges()->Add(MakeBadge("clear_dailychallenge", {MakeGoal("d", 5)}));
    Recorder rec(*user);
    // The Tuesday badge is skipped. The Wednesday one goes from 0 to 1 and reaches its goal, and
    // that success adds 1 to the daily badge, whose own goal of 5 stays out of reach, so one goal
    // is announced.
    user->BadgeUpdate("build", 1);
    EXPECT_EQ(At(0).Progress, 0);
    EXPECT_EQ(At(1).Progress, 1);
    EXPECT_EQ(At(2).Progress, 1);
    EXPECT_EQ(rec.goals.size(), 1u);
}

TEST_F(UserChallengeTest, RaisingProgressOnlyMovesItUp) {
    auto b = MakeBadge("get_coin", {MakeGoal("g", 1000)});
    b.Progress = 800;
    user->Badges()->Add(b);
    Recorder rec(*user);
    // badgeUpdate takes a total, where BadgeUpdate takes an amount to add. 500 is below the held
    // 800 and changes nothing; 900 replaces 800 and does not make 1700.
    UserAccess::badgeUpdate(*user, "get_coin", 500);
    EXPECT_EQ(At(0).Progress, 800);
    EXPECT_TRUE(rec.topics.empty());
    UserAccess::badgeUpdate(*user, "get_coin", 900);
    EXPECT_EQ(At(0).Progress, 900);
    EXPECT_EQ(rec.Count(Target::Badges), 1u);
}

TEST_F(UserChallengeTest, SameCodeDifferentWeekAdvanceIndependently) {
    user->Badges()->Add(MakeBadge("build", {MakeGoal("a", 100)}, "Wednesday"));
    user->Badges()->Add(MakeBadge("build", {MakeGoal("b", 100)}));
    // Both badges have the Id "build", so a lookup that stopped at the first match would miss one
    // of them.
    user->BadgeUpdate("build", 3);
    EXPECT_EQ(At(0).Progress, 3);
    EXPECT_EQ(At(1).Progress, 3);
    EXPECT_EQ(At(0).Id, "build");
}

TEST_F(UserChallengeTest, RewardCollectsEveryReachedStepOnce) {
    user->Badges()->Add(MakeBadge("build", {MakeGoal("g10", 10, {{"gem", 5, 0, 0}}),
                                            MakeGoal("g30", 30, {{"wheat", 20, 0, 0}}),
                                            MakeGoal("g50", 50, {{"coin", 1, 0, 0}})}));
    // Already past its goal of 1 with 100 gems unpaid, so a reward that ignored Week would leave
    // 105 gems and not 5.
    auto other = MakeBadge("build", {MakeGoal("x", 1, {{"gem", 100, 0, 0}})}, "Wednesday");
    other.Progress = 5;
    user->Badges()->Add(other);
    user->BadgeUpdate("build", 35);  // both badges; the first announces 10 only
    Recorder rec(*user);
    // The argument only names the badge: its goal list is empty, and the gifts come from the list
    // user holds. Goal 30 is paid although it was never announced, so Progress decides and not
    // Index.
    user->ExecuteBadgeReward(MakeBadge("build", {}));
    EXPECT_EQ(user->Gem().NonPurchase(), 5);
    EXPECT_EQ(Count("wheat"), 20);  // forced: a full silo does not refuse
    EXPECT_EQ(user->Coin().Value(), 0);
    const auto goals = At(0).Goal;
    EXPECT_TRUE((*goals)[0].IsReceived);
    EXPECT_TRUE((*goals)[1].IsReceived);
    EXPECT_FALSE((*goals)[2].IsReceived);
    EXPECT_FALSE((*At(1).Goal)[0].IsReceived);  // another Week: not equal
    EXPECT_GE(rec.Count(Target::Badges), 1u);

    rec.Clear();
    user->ExecuteBadgeReward(MakeBadge("build", {}));
    EXPECT_EQ(user->Gem().NonPurchase(), 5);
}

TEST_F(UserChallengeTest, NothingHappensWithoutAChallengeList) {
    // Without a list the challenge calls below must do nothing and must not create one, while the
    // coin setter still has to store its amount.
    user->SetBadges(nullptr);
    Recorder rec(*user);
    user->BadgeUpdate("build", 1);
    UserAccess::badgeUpdate(*user, "get_coin", 5);
    user->ExecuteBadgeReward(MakeBadge("build", {}));
    user->SetCoin(Amount(0, 5));  // the coin setter counts "get_coin"
    EXPECT_FALSE(user->Badges());
    EXPECT_EQ(user->Coin().Value(), 5);
    EXPECT_TRUE(rec.goals.empty());
    EXPECT_TRUE(rec.errors.empty());
    EXPECT_EQ(rec.Count(Target::Badges), 0u);
}

TEST_F(UserChallengeTest, ChallengeWithoutGoalListStillCounts) {
    // Goal stays unset here, unlike in MakeBadge, which stores at least an empty array.
    Badge b;
    b.Code = "build";
    user->Badges()->Add(b);
    user->BadgeUpdate("build", 2);
    EXPECT_EQ(At(0).Progress, 2);
}

}  // namespace
}  // namespace TarvelTest
