// The mission board's cycle: opened, lines fulfilled, departure, renewal.
#include "foundation/CacheKey.h"
#include "tests/data/farm/FarmFixture.h"

namespace TarvelTest {
namespace {

// Gives three real lines and an empty fourth, which need not be fulfilled for the mission to pay.
// A line holds code, count, coins and experience: the three together pay 60 coins and 18
// experience, apart from the mission's own 300 and 40.
Data::Quest Mission(const char* title, std::int64_t lv = 1) {
    Data::Quest q;
    q.Lv = lv;
    q.Title = title;
    q.Category = Data::MissionCategory::Multi;
    q.Client = "c01";
    q.Coin = 300;
    q.Exp = 40;
    q.Offer =
        Tarvel::MakeArray<Data::Gift>({Data::Gift{"wheat", 2, 10, 5}, Data::Gift{"egg", 1, 20, 6},
                                       Data::Gift{"milk", 1, 30, 7}, Data::Gift{"", 0, 0, 0}});
    q.Present = Data::Gift{"bread", 3, 0, 0};
    return q;
}

// A BadDataException for the mission table carries this key as its sign, so the tests can tell
// which table failed.
std::string MultiSign() {
    return Tarvel::CacheKey(std::string("Mission/Multi.bytes"));
}

class MissionTest : public FarmTest {
  protected:
    void SetUp() override {
        FarmTest::SetUp();
        // One mission for level 1 and one for level 2, so the title of a drawn mission reveals the
        // level it was drawn for.
        WriteTable("Mission/Multi.bytes",
                   Tarvel::MakeArray<Data::Quest>({Mission("level one"), Mission("level two", 2)}));
        board = Place("multi_board");
        Give("wheat", 10);
        Give("egg", 10);
        Give("milk", 10);
    }
    Data::Quest Current() const { return Slot(board, 0).Quest(); }
    // Passing false lets the last units of a crop go. The stock of 10 covers the 2 wheat, 1 egg
    // and 1 milk taken, and the mask ends at 1 + 2 + 4 = 7.
    void FulfilAll() {
        for (std::int32_t k = 0; k < 3; ++k) user->ExecuteOffer(board, k, false);
    }
    // Returns the sign of the first bad-data error recorded, or an empty string. A stored
    // exception can be told by type only by rethrowing it; the catch-all swallows other types so
    // the search goes on.
    std::string PublishedSign(const Recorder& rec) const {
        for (const auto& e : rec.errors) {
            try {
                std::rethrow_exception(e);
            } catch (const Tarvel::BadDataException& b) {
                return b.sign().str();
            } catch (...) {
            }
        }
        return "";
    }
    std::int32_t board = -1;
};

TEST_F(MissionTest, OpeningTheBoardGrantsItsExperienceAndAFirstMission) {
    Recorder rec(*user);
    user->OpenMission(board);
    // The 15 come from opening the board and are the base for later sums in these tests.
    EXPECT_EQ(user->Exp(), 15);
    ASSERT_EQ(SlotCount(board), 1u);
    const auto slot = Slot(board, 0);
    EXPECT_EQ(slot.Quest().Title, "level one");
    EXPECT_EQ(slot.FixTime, kNow + 57600);
    EXPECT_EQ(slot.State, 0);
    EXPECT_FALSE(slot.IsBooking);

    user->OpenMission(-1);
    EXPECT_EQ(SlotCount(board), 1u);
    EXPECT_EQ(user->Exp(), 15);
}

TEST_F(MissionTest, AnUnreadableTableLeavesTheBoardWithoutAMission) {
    // The failed draw is published as an error instead of thrown, and the experience for opening
    // is kept.
    RemoveTable("Mission/Multi.bytes");
    Recorder rec(*user);
    user->OpenMission(board);
    EXPECT_EQ(SlotCount(board), 0u);
    EXPECT_EQ(user->Exp(), 15);
    EXPECT_EQ(PublishedSign(rec), MultiSign());
}

TEST_F(MissionTest, WithoutAMissionOfThePlayersLevelTheBoardGetsAnEmptyOne) {
    // The table has rows for levels 1 and 2, so level 3 matches none; the board still gets a slot,
    // holding a default quest.
    user->SetLv(Lv(3, 1000));
    user->SetNextLv(std::nullopt);
    user->OpenMission(board);
    EXPECT_EQ(Current(), Data::Quest{});
    user->SetCoin(Amount(0, 7));
    // No lines: fulfilled, paying nothing.
    EXPECT_EQ(user->DeliveryMission(board, 10800), (Data::MissionResult{"", 0, 0}));
    EXPECT_EQ(user->Coin().Value(), 7);
}

TEST_F(MissionTest, EachLineIsFulfilledOncePayingItsOwnReward) {
    user->OpenMission(board);
    Recorder rec(*user);
    user->ExecuteOffer(board, 2, true);
    EXPECT_EQ(Count("milk"), 9);
    EXPECT_EQ(Placed(board).OperationCount, 4);
    EXPECT_EQ(user->Coin().Value(), 30);
    EXPECT_EQ(user->Exp(), 15 + 7);
    EXPECT_EQ(rec.Count(Target::Mapping), 1u);

    rec.Clear();
    // The bit is already set, so the call ends before it takes milk, pays or publishes.
    user->ExecuteOffer(board, 2, true);
    EXPECT_EQ(Count("milk"), 9);
    EXPECT_EQ(user->Coin().Value(), 30);
    EXPECT_TRUE(rec.topics.empty());
}

TEST_F(MissionTest, MissingItemsFulfilNothing) {
    user->OpenMission(board);
    user->ExecuteItemUse("egg", 10, false);
    EXPECT_THROW(user->ExecuteOffer(board, 1, false), Tarvel::NotItemException);
    user->ExecuteItemUse("wheat", 8, false);
    EXPECT_THROW(user->ExecuteOffer(board, 0, true), Tarvel::LastItemException);
    EXPECT_EQ(Placed(board).OperationCount, 0);
    EXPECT_EQ(Count("wheat"), 2);
    EXPECT_EQ(user->Coin().Value(), 0);
}

TEST_F(MissionTest, LineMasksRepeatEveryThirtyTwoLines) {
    user->OpenMission(board);
    auto placed = Placed(board);
    placed.OperationCount = 1;  // line 0
    user->Mapping()->Set(board, placed);
    // Line 32 uses line 0's bits: already fulfilled, so the line (which does
    // not exist) is never read.
    EXPECT_NO_THROW(user->ExecuteOffer(board, 32, false));
    EXPECT_THROW(user->ExecuteOffer(board, 33, false), platform::ArgumentOutOfRangeException);
    EXPECT_EQ(Count("egg"), 10);
}

TEST_F(MissionTest, AFulfilledDeparturePaysAndTheNextMissionFollows) {
    user->OpenMission(board);
    FulfilAll();
    // After the lines are fulfilled 9 eggs and 9 milk remain, so 32 more eggs reach the limit of
    // 50.
    Give("egg", 50 - static_cast<std::int32_t>(user->WarehouseCount()));  // warehouse full
    // Taken after the lines have paid, so the differences below hold just the mission's own
    // reward.
    const auto coins = user->Coin().Value();
    const auto exp = user->Exp();
    const auto id = Slot(board, 0).Id;
    Recorder rec(*user);
    const auto result = user->DeliveryMission(board, 10800);
    EXPECT_EQ(rec.Count(Target::Mapping), 1u);  // one snapshot per departure
    EXPECT_EQ(result, (Data::MissionResult{"bread", 40, 300}));
    EXPECT_EQ(user->Coin().Value(), coins + 300);
    EXPECT_EQ(user->Exp(), exp + 40);
    EXPECT_EQ(Count("bread"), 3);  // a forced gain: no storage check
    EXPECT_EQ(Placed(board).FixTime, kNow + 10800);
    EXPECT_EQ(Placed(board).OperationCount, 0);
    // The new deadline counts from the board's return, not from the departure: 10800 + 57600 =
    // 68400.
    EXPECT_EQ(Slot(board, 0).FixTime, kNow + 68400);
    // The same level one mission is drawn again, so the new id is what shows that the slot was
    // replaced.
    EXPECT_NE(Slot(board, 0).Id, id);
    EXPECT_EQ(user->DeliveryMission(-1, 10800), std::nullopt);
}

TEST_F(MissionTest, AnUnfulfilledDeparturePaysNothingAndClearsTheMask) {
    user->OpenMission(board);
    user->ExecuteOffer(board, 0, false);
    user->ExecuteOffer(board, 1, false);
    const auto coins = user->Coin().Value();
    const auto exp = user->Exp();
    // Two of three lines give mask 3 instead of 7, so nothing is paid, yet the board leaves and a
    // new mission is drawn. The shorter trip of 10200 seconds moves both the return and the next
    // deadline.
    EXPECT_FALSE(user->DeliveryMission(board, 10800 - 600.0));
    EXPECT_EQ(user->Coin().Value(), coins);
    EXPECT_EQ(user->Exp(), exp);
    EXPECT_EQ(Count("bread"), 0);
    EXPECT_EQ(Placed(board).OperationCount, 0);
    EXPECT_EQ(Placed(board).FixTime, kNow + 10200);
    EXPECT_EQ(Slot(board, 0).FixTime, kNow + 57600 + 10200);
}

TEST_F(MissionTest, ADepartureWithoutANewMissionKeepsTheOldOne) {
    user->OpenMission(board);
    const auto old = Slot(board, 0);
    RemoveTable("Mission/Multi.bytes");
    Recorder rec(*user);
    EXPECT_FALSE(user->DeliveryMission(board, 10800));
    // The comparison covers id and deadline too: a failed draw leaves the slot as it was, while
    // the board itself still departs.
    EXPECT_EQ(Slot(board, 0), old);
    EXPECT_EQ(PublishedSign(rec), MultiSign());
    EXPECT_EQ(rec.Count(Target::Mapping), 1u);
    EXPECT_EQ(Placed(board).FixTime, kNow + 10800);
}

TEST_F(MissionTest, CoinsGrantedByALevelUpDuringADepartureAreKept) {
    auto rows = FarmItems();
    auto coin = MakeItem("coin", Data::ItemCategory::Component);
    // Reaching level 2 grants 1000 coins through this row, in the middle of the delivery.
    coin.Levels = Tarvel::MakeArray<Data::ItemLevel>({Data::ItemLevel{2, 1000}});
    rows.push_back(coin);
    Tarvel::GameState::SetItems(rows);
    user->OpenMission(board);
    FulfilAll();
    user->SetExp(90);  // the mission's 40 reach level 2, which grants 1000 coins
    const auto coins = user->Coin().Value();
    user->DeliveryMission(board, 10800);
    EXPECT_EQ(user->Lv().Lv, 2);
    // Holds only if the mission's 300 are added to the balance as it stands after the level-up; a
    // balance read earlier and written back would lose the 1000.
    EXPECT_EQ(user->Coin().Value(), coins + 1000 + 300);
}

// The next mission is drawn after the rewards, at the level they reach; a
// level-up that fails leaves the mission unpayable (its mask is cleared).
TEST_F(MissionTest, TheNextMissionComesFromTheLevelTheRewardsReach) {
    // Level 2 needs 100 experience and the mission gives 40: 59 ends at 99 and stays on level 1,
    // while 60 ends at exactly 100 and reaches level 2.
    const struct {
        std::int64_t expBefore;
        const char* next;
    } cases[] = {{0, "level one"}, {59, "level one"}, {60, "level two"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expBefore);
        user->SetLv(Lv(1, 0));
        user->SetNextLv(Lv(2, 100));
        user->SetExp(c.expBefore);
        const auto b = Place("multi_board");
        user->OpenMission(b);  // no experience: the board has no row of its own
        ASSERT_EQ(Slot(b, 0).Quest().Title, "level one");
        for (std::int32_t k = 0; k < 3; ++k) user->ExecuteOffer(b, k, false);
        user->SetExp(c.expBefore);        // the lines' own experience left out
        user->DeliveryMission(b, 10800);  // 40 experience
        EXPECT_EQ(Slot(b, 0).Quest().Title, c.next);
    }
}

TEST_F(MissionTest, AFailingLevelUpNeverPaysTheMissionTwice) {
    user->OpenMission(board);
    FulfilAll();
    user->SetExp(90);
    RemoveTable("levels.bytes");
    Recorder rec(*user);
    EXPECT_ANY_THROW(user->DeliveryMission(board, 10800));
    // The mask has to be cleared before the rewards are granted, or the exception would leave a
    // fulfilled mission to be delivered again.
    EXPECT_EQ(Placed(board).OperationCount, 0);
    EXPECT_EQ(rec.Count(Target::Mapping), 1u);  // the cleared mask is snapshotted
    // Read after the failure, because the first attempt may already have paid part of the reward;
    // what matters is that the second adds nothing.
    const auto coins = user->Coin().Value();
    const auto exp = user->Exp();
    EXPECT_EQ(user->DeliveryMission(board, 10800), std::nullopt);
    EXPECT_EQ(user->Coin().Value(), coins);
    EXPECT_EQ(user->Exp(), exp);
}

TEST_F(MissionTest, ARenewalCostsFourCrystalsAndRestartsTheDeadline) {
    user->OpenMission(board);
    user->ExecuteOffer(board, 0, false);
    auto placed = Placed(board);
    // A non-zero time makes the reset to 0 by the renewal visible, and its survival when the
    // renewal is refused.
    placed.FixTime = kNow + 99;
    user->Mapping()->Set(board, placed);
    // An hour passes, so a deadline restarted from now differs from one counted from the opening.
    platform::Clock::Instance().SetUnixSeconds(static_cast<double>(kNow + 3600));

    user->SetGem(Amount(0, 3));
    const auto before = Slot(board, 0);
    Recorder rec(*user);
    EXPECT_FALSE(user->ExecuteRenewMission(board));
    EXPECT_EQ(rec.ErrorsOf<Tarvel::NotGemException>(), 1u);
    EXPECT_EQ(Slot(board, 0), before);
    EXPECT_EQ(Placed(board).FixTime, kNow + 99);
    EXPECT_TRUE(rec.behaviors.empty());

    // The price of 4 takes the 3 free crystals first and then 1 of the 2 purchased, leaving 1.
    user->SetGem(Amount(2, 3));
    rec.Clear();
    EXPECT_TRUE(user->ExecuteRenewMission(board));
    EXPECT_EQ(user->Gem().Value(), 1);
    auto renewed = before;
    renewed.FixTime = kNow + 3600 + 57600;
    EXPECT_EQ(Slot(board, 0), renewed);
    EXPECT_EQ(Placed(board).FixTime, 0);
    EXPECT_EQ(Placed(board).OperationCount, 1);
    const auto records = Actions(rec, "ExecuteRenewMission");
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].code, "");
    EXPECT_EQ(records[0].gem_nonpurchase, 3);
    EXPECT_EQ(records[0].gem_purchase, 1);
}

TEST_F(MissionTest, ABoardWithoutAMissionIsRefusedBeforeAnyCharge) {
    // The balance would cover a renewal, so an unchanged 10 proves that the missing slot is
    // noticed before the charge.
    user->SetGem(Amount(0, 10));
    EXPECT_THROW(user->ExecuteRenewMission(board), platform::InvalidOperationException);
    EXPECT_THROW(user->DeliveryMission(board, 10800), platform::InvalidOperationException);
    EXPECT_THROW(user->ExecuteOffer(board, 0, false), platform::InvalidOperationException);
    EXPECT_EQ(user->Gem().Value(), 10);
}

}  // namespace
}  // namespace TarvelTest
