// Wish-board quests: drawing, handing in, cancelling, renewing.
#include <set>

#include "foundation/Exceptions.h"
#include "tests/data/player/UserFixture.h"

namespace TarvelTest {
namespace {

// Everything but level, title and offer is fixed, so two quests made with the same arguments hold
// the same values and a test can vary one field afterwards.
Data::Quest MakeQuest(std::int64_t lv, const char* title, std::vector<Data::Gift> offer = {}) {
    Data::Quest q;
    q.Lv = lv;
    q.Title = title;
    q.Category = Data::MissionCategory::Solo;
    q.Client = "c01";
    q.Coin = 10;
    q.Offer = Tarvel::MakeArray(offer);
    return q;
}

class UserQuestTest : public UserTest {
  protected:
    void SetUp() override {
        UserTest::SetUp();
        // Level 2 matches rows "a" and "b" below but not "old", which has level 1 and so must stay
        // out of the draws.
        user->SetLv(Data::Level{2, 100, 0, 0, 0});
        user->SetMaxSilo(100);
        user->SetMaxWarehouse(100);
        Table({MakeQuest(2, "a"), MakeQuest(2, "b"), MakeQuest(1, "old")});
    }
    void Table(std::vector<Data::Quest> rows) {
        WriteTable("Mission/Solo.bytes", Tarvel::MakeArray(rows));
    }
    // Places a wish board holding one slot per quest; returns its index.
    std::int32_t Board(std::vector<Data::Quest> quests) {
        Data::UserItem board;
        board.Code = "wish_board";
        std::vector<Data::UserCrafting> slots;
        for (std::size_t i = 0; i < quests.size(); ++i) {
            Data::UserCrafting s;
            s.Id = "slot" + std::to_string(i);
            s.Serialize = quests[i].Serialize();
            slots.push_back(s);
        }
        board.Craftings = Tarvel::MakeArray(slots);
        user->Mapping()->Add(board);
        // The board just added is the last entry, so a test that places a second board gets a
        // separate index for it.
        return user->Mapping()->Count() - 1;
    }
    Data::UserCrafting Slot(std::int32_t index, std::int32_t key) const {
        return (*user->Mapping()->Get(index).Craftings)[static_cast<std::size_t>(key)];
    }
    std::set<std::string> Titles(const std::vector<Data::UserCrafting>& slots) const {
        std::set<std::string> t;
        for (const auto& s : slots) t.insert(s.Quest().Title.str());
        return t;
    }
};

TEST_F(UserQuestTest, NewQuestDrawsOnlyCurrentLevelQuestsNotOnTheBoard) {
    // Three are asked for but two rows fit level 2, so the count is an upper limit and not a
    // promise.
    const auto three = user->NewQuest(nullptr, 3);
    EXPECT_EQ(Titles(three), (std::set<std::string>{"a", "b"}));
    for (const auto& s : three) {
        EXPECT_EQ(s.Id.size(), 36u);
        EXPECT_EQ(s.State, 0);
        EXPECT_EQ(s.FixTime, 0);
        EXPECT_FALSE(s.IsBooking);
    }
    EXPECT_TRUE(user->NewQuest(nullptr, 0).empty());

    const auto onBoard = Tarvel::MakeArray<Data::UserCrafting>(user->NewQuest(nullptr, 1));
    const auto next = user->NewQuest(onBoard, 3);
    ASSERT_EQ(next.size(), 1u);
    // The test doesn't assume which quest the first draw gave, so the titles are compared with
    // each other instead of with a literal.
    EXPECT_NE(next[0].Quest().Title, (*onBoard)[0].Quest().Title);
}

TEST_F(UserQuestTest, QuestsDifferingOnlyInPresentOrPointAreTheSame) {
    auto richer = MakeQuest(2, "a");
    richer.Point = 50;
    richer.Present = Data::Gift{"gem", 3, 0, 0};
    // The slot's "a" has 50 points and a gift that the table row lacks, yet it still blocks that
    // row; of the five asked for, "b" alone is left.
    const auto board = Tarvel::MakeArray<Data::UserCrafting>(
        {Data::UserCrafting{"s", richer.Serialize(), 0, 0, false}});
    const auto drawn = user->NewQuest(board, 5);
    EXPECT_EQ(Titles(drawn), std::set<std::string>{"b"});
}

TEST_F(UserQuestTest, DeliveryChecksThenConsumes) {
    // The middle line has an empty code and asks for 5; the hand-in succeeds without it, so such a
    // line asks for nothing.
    const std::int32_t board =
        Board({MakeQuest(2, "a", {{"wheat", 3, 0, 0}, {"", 5, 0, 0}, {"egg", 1, 0, 0}})});
    user->ExecuteItemGet("wheat", 3);
    user->ExecuteItemGet("egg", 2);
    // Wheat would go from 3 to 0, so the call with false throws. It must also leave the stock
    // alone: the call with true takes one of 2 eggs, and the count of 1 below would fail had an
    // egg gone already.
    EXPECT_THROW(user->DeliveryQuest(board, 0, false), Tarvel::LastItemException);
    user->DeliveryQuest(board, 0, true);
    EXPECT_EQ(Count("wheat"), 0);
    EXPECT_EQ(Count("egg"), 1);
    EXPECT_EQ(Slot(board, 0).State, 1);

    user->DeliveryQuest(-1, 0, true);  // nothing at all
    user->DeliveryQuest(-1, 0, false);
}

// A hand-in that failed on a later line used to keep the earlier lines consumed.
TEST_F(UserQuestTest, FailedHandInConsumesNothing) {
    const std::int32_t board = Board({MakeQuest(2, "a", {{"wheat", 2, 0, 0}, {"egg", 5, 0, 0}})});
    user->ExecuteItemGet("wheat", 4);
    user->ExecuteItemGet("egg", 1);
    try {
        user->DeliveryQuest(board, 0, true);
        FAIL() << "expected NotItemException";
    } catch (const Tarvel::NotItemException& e) {
        // The list names what is short, not what was asked: 5 eggs wanted less 1 held gives 4.
        // Wheat is covered, 4 held for 2, so egg is the first entry.
        EXPECT_EQ(e.ItemList()->at(0), (Tarvel::NotItem{"egg", 4}));
    }
    EXPECT_EQ(Count("wheat"), 4);
    EXPECT_EQ(Count("egg"), 1);
    EXPECT_EQ(Slot(board, 0).State, 0);

    // Two lines of the same item are checked together.
    const std::int32_t twice = Board({MakeQuest(2, "b", {{"wheat", 3, 0, 0}, {"wheat", 3, 0, 0}})});
    // Each line alone would pass with 4 wheat in stock, but together they need 6.
    EXPECT_THROW(user->DeliveryQuest(twice, 0, true), Tarvel::NotItemException);
    EXPECT_EQ(Count("wheat"), 4);
}

TEST_F(UserQuestTest, CancelReplacesTheQuestAndWaitsHalfAnHour) {
    const std::int32_t board = Board({MakeQuest(2, "a"), MakeQuest(2, "b")});
    user->CancelQuest(board, 0);
    const auto slot = Slot(board, 0);
    EXPECT_EQ(slot.Id, "slot0");
    EXPECT_EQ(slot.Quest().Title, "a");  // "b" is on the board: the cancelled one returns
    // The wait is stored as the moment it ends, in seconds: 1800 after the current time, giving
    // 1714555800.
    EXPECT_EQ(slot.FixTime, 1714554000 + 30 * 60);
}

TEST_F(UserQuestTest, CancelWithoutCandidatesLeavesAnEmptyQuest) {
    // Without the level 2 rows the cancelled "a" can't come back either, since a returning quest
    // is drawn from the table too.
    Table({MakeQuest(1, "old")});
    const std::int32_t board = Board({MakeQuest(2, "a")});
    user->CancelQuest(board, 0);
    const auto quest = Slot(board, 0).Quest();
    EXPECT_TRUE(quest.Title.IsNull());
    EXPECT_EQ(quest.Coin, 0);
    EXPECT_GT(Slot(board, 0).FixTime, 0);
}

TEST_F(UserQuestTest, CancelWithAnUnreadableTablePublishesBadData) {
    const std::int32_t board = Board({MakeQuest(2, "a")});
    const auto before = Slot(board, 0);
    RemoveTable("Mission/Solo.bytes");
    Recorder rec(*user);
    user->CancelQuest(board, 0);
    // CancelQuest reports the unreadable table to the record's observers and returns, while
    // NewQuest at the end of the test throws the same type to its caller.
    ASSERT_EQ(rec.ErrorsOf<Tarvel::BadDataException>(), 1u);
    try {
        std::rethrow_exception(rec.errors[0]);
    } catch (const Tarvel::BadDataException& e) {
        EXPECT_FALSE(e.sign().IsNullOrEmpty());
    }
    EXPECT_EQ(Slot(board, 0), before);
    EXPECT_THROW(user->NewQuest(nullptr, 1), Tarvel::BadDataException);
}

TEST_F(UserQuestTest, RenewalCostsOneCrystal) {
    const std::int32_t board = Board({MakeQuest(2, "a")});
    user->CancelQuest(board, 0);
    const auto waiting = Slot(board, 0);
    {
        Recorder rec(*user);
        // Without a crystal the renewal returns false, publishes the error and leaves both the log
        // and the wait as they were.
        EXPECT_FALSE(user->ExecuteRenewQuest(board, 0));
        EXPECT_EQ(rec.ErrorsOf<Tarvel::NotGemException>(), 1u);
        EXPECT_TRUE(rec.behaviors.empty());
        EXPECT_EQ(Slot(board, 0).FixTime, waiting.FixTime);
    }
    // Of 3 purchased and 1 free crystal the free one goes first, as the balances and the logged
    // split below show.
    user->SetGem(Amount(3, 1));
    Recorder rec(*user);
    EXPECT_TRUE(user->ExecuteRenewQuest(board, 0));
    EXPECT_EQ(user->Gem().NonPurchase(), 0);
    EXPECT_EQ(user->Gem().Purchase(), 3);
    ASSERT_EQ(rec.behaviors.size(), 1u);
    EXPECT_EQ(rec.behaviors[0].action, "ExecuteRenewQuest");
    EXPECT_EQ(rec.behaviors[0].code, "");
    EXPECT_EQ(rec.behaviors[0].gem_nonpurchase, 1);
    EXPECT_EQ(rec.behaviors[0].gem_purchase, 0);
    EXPECT_EQ(Slot(board, 0).FixTime, 0);
    EXPECT_EQ(Slot(board, 0).Serialize, waiting.Serialize);  // the quest stays
}

TEST_F(UserQuestTest, RenewalOfAMissingSlotChargesNothing) {
    user->SetGem(Amount(0, 5));
    // The throw must come without a charge: 5 crystals before, 5 after.
    EXPECT_THROW(user->ExecuteRenewQuest(0, 0), platform::ArgumentOutOfRangeException);
    EXPECT_EQ(user->Gem().Value(), 5);
}

}  // namespace
}  // namespace TarvelTest
