// Committing the wardrobe's pending item, and following other players.
#include "tests/data/farm/FarmFixture.h"

namespace TarvelTest {
namespace {

// Covers two separate features of the player record: wearing wardrobe items and following other
// players. BeginAvatar sets the pending item, and CommitAvatar then charges for it if it is not
// yet held, stores it in its avatar part and adds one unit to the inventory. The commit returns
// the cost, or an empty result when nothing was charged. Follow works as a toggle on the other
// player's id, with a limit taken from the level.
class WardrobeTest : public FarmTest {
  protected:
    Data::Item Row(const char* code) const { return *Tarvel::GameState::GetItem(code); }
};

TEST_F(WardrobeTest, NothingPendingCommitsNothing) {
    const auto before = user->Avatar();
    Recorder rec(*user);
    // An empty result alone does not prove that nothing was pending, since wearing an owned part
    // returns the same. The checks on the avatar and the recorder tell the two apart.
    EXPECT_FALSE(user->CommitAvatar());
    EXPECT_EQ(user->Avatar(), before);
    EXPECT_TRUE(rec.topics.empty());
    EXPECT_TRUE(rec.behaviors.empty());
}

// A commit of a part already held charges nothing and returns none, but still
// gains one unit, logs it and counts the "get_" challenge.
TEST_F(WardrobeTest, AnOwnedPartIsWornWithoutChargeAndStillGainsAUnit) {
    Give("hat_a", 1);
    AddBadge("get_hat_a");
    user->SetGem(Amount(0, 100));
    Recorder rec(*user);
    user->BeginAvatar(Row("hat_a"));
    EXPECT_FALSE(user->CommitAvatar());
    EXPECT_EQ(user->Avatar().Hat, "hat_a");
    EXPECT_EQ(user->Gem().Value(), 100);
    EXPECT_EQ(Count("hat_a"), 2);
    EXPECT_TRUE(Actions(rec, "execItem").empty());
    EXPECT_EQ(Actions(rec, "userItemUpdate").size(), 1u);
    EXPECT_EQ(Progress("get_hat_a"), 1);
    // The recorder was already listening at BeginAvatar, so this is one avatar notification for
    // begin and commit together.
    EXPECT_EQ(rec.Count(Target::Avatar), 1u);
}

// Committing twice commits the same pending item twice: bought once, then worn
// again, one unit each time.
TEST_F(WardrobeTest, EachCommitOfThePendingItemGainsAUnit) {
    user->SetGem(Amount(0, 120));
    user->BeginAvatar(Row("dress_b"));
    Recorder rec(*user);
    // The price is 50 crystals, so 120 drops to 70. The pending item survives the commit, which is
    // why a second commit without another BeginAvatar still acts on it.
    EXPECT_EQ(user->CommitAvatar(), (Data::CostResult{Cost::GEM, 50, -1}));
    EXPECT_EQ(user->Avatar().Dress, "dress_b");
    EXPECT_EQ(Count("dress_b"), 1);
    EXPECT_EQ(user->Gem().Value(), 70);
    EXPECT_EQ(Actions(rec, "execItem").size(), 1u);
    EXPECT_EQ(Actions(rec, "userItemUpdate").size(), 1u);

    // The same pending item again: held now, so no charge, one more unit.
    rec.Clear();
    EXPECT_FALSE(user->CommitAvatar());
    EXPECT_EQ(Count("dress_b"), 2);
    EXPECT_EQ(user->Gem().Value(), 70);
    EXPECT_TRUE(Actions(rec, "execItem").empty());
    EXPECT_EQ(Actions(rec, "userItemUpdate").size(), 1u);
}

TEST_F(WardrobeTest, AShortBalanceChangesNeitherPartsNorInventory) {
    user->SetGem(Amount(0, 40));
    user->BeginAvatar(Row("dress_b"));
    // Taken after BeginAvatar, so the comparison isolates what the failed commit does. With 40
    // crystals against a price of 50, the exception comes before the part or the unit is stored.
    const auto before = user->Avatar();
    EXPECT_THROW(user->CommitAvatar(), Tarvel::NotGemException);
    EXPECT_EQ(user->Avatar(), before);
    EXPECT_FALSE(user->GetUserItem("dress_b"));
    EXPECT_EQ(user->Gem().Value(), 40);
}

// The cape goes through the same charge and gain as other items, 150 - 100 = 50 coins and one
// unit, but the avatar compares equal before and after.
TEST_F(WardrobeTest, ACapeIsPaidAndKeptButSetsNoPart) {
    user->SetCoin(Amount(0, 150));
    user->BeginAvatar(Row("cape_c"));
    const auto before = user->Avatar();
    EXPECT_EQ(user->CommitAvatar(), (Data::CostResult{Cost::COIN, 100, -1}));
    EXPECT_EQ(user->Avatar(), before);
    EXPECT_EQ(Count("cape_c"), 1);
    EXPECT_EQ(user->Coin().Value(), 50);
}

TEST_F(WardrobeTest, ARemovalEntryIsStoredInItsPart) {
    Give("hat_a", 1);
    user->BeginAvatar(Row("hat_a"));
    user->CommitAvatar();
    user->BeginAvatar(Row("hat_remove"));
    user->CommitAvatar();
    // Taking a hat off stores the removal entry's own code, so code that reads the part must not
    // expect an empty value here.
    EXPECT_EQ(user->Avatar().Hat, "hat_remove");
}

// ---- Follows ------------------------------------------------------------------

class FollowTest : public FarmTest {
  protected:
    // Builds a separate player with just an id, a name and a tutorial state, the last of which
    // decides whether a follow counts towards the limit.
    static std::shared_ptr<User> Player(std::int64_t id, bool tutorialDone) {
        auto other = std::make_shared<User>();
        other->SetId(id);
        other->SetName("player" + std::to_string(id));
        other->SetTutorialCode(tutorialDone ? Data::TutorialCode::Complete
                                            : Data::TutorialCode::None);
        return other;
    }
    std::vector<std::int64_t> Followed() const {
        std::vector<std::int64_t> ids;
        for (const auto& f : *user->Follows()) ids.push_back(f.FriendUserId);
        return ids;
    }
};

TEST_F(FollowTest, FollowingStopsAtTheLevelsLimitOfPlayersPastTheTutorial) {
    AddBadge("follow");
    // The numbers below rest on a limit of 2, so the test stops here if the level table gives
    // another.
    ASSERT_EQ(user->Lv().Follow, 2);
    EXPECT_TRUE(user->Follow(*Player(11, true)));
    EXPECT_EQ(Progress("follow"), 1);
    EXPECT_TRUE(user->Follow(*Player(12, false)));  // still in the tutorial: not counted
    EXPECT_EQ(Progress("follow"), 1);
    EXPECT_TRUE(user->Follow(*Player(13, true)));
    EXPECT_EQ(Progress("follow"), 2);

    Recorder rec(*user);
    // Three players are followed, but only 11 and 13 count, which already fills the limit of 2.
    // The refusal returns false and reports the error to the recorder instead of throwing.
    EXPECT_FALSE(user->Follow(*Player(14, true)));
    EXPECT_EQ(rec.ErrorsOf<Tarvel::MaxFriendException>(), 1u);
    EXPECT_EQ(Followed(), (std::vector<std::int64_t>{11, 12, 13}));
    EXPECT_EQ(rec.Count(Target::Follows), 0u);

    // Unfollowing is never limited.
    EXPECT_TRUE(user->Follow(*Player(12, false)));
    EXPECT_EQ(Followed(), (std::vector<std::int64_t>{11, 13}));
    EXPECT_EQ(rec.Count(Target::Follows), 1u);
}

TEST_F(FollowTest, AFollowKeepsTheOtherPlayersSnapshot) {
    const auto other = Player(21, true);
    EXPECT_TRUE(user->Follow(*other));
    const auto entry = user->Follows()->Get(0);
    EXPECT_FALSE(entry.Id.IsNullOrEmpty());
    // The entry carries the other player's whole serialized record, from which User() rebuilds a
    // player without needing the original object.
    EXPECT_EQ(entry.Serialize, other->Serialize());
    const auto decoded = entry.User();
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->Id(), 21);
    EXPECT_EQ(decoded->Name(), "player21");
}

}  // namespace
}  // namespace TarvelTest
