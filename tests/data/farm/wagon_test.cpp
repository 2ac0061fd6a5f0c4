// A wagon slot's cycle: loaded, sold by the server, collected.
#include "tests/data/farm/FarmFixture.h"

namespace TarvelTest {
namespace {

// Takes wagon slots through loading, sale and collection, checking the slot, the bread stock and
// the coins at each stage. Setup gives the player two empty slots and 12 bread. ExecuteWagon moves
// units from stock into a slot and sets it to Shipping, MarkSold plays the server's part, and
// ExecuteWagonSold pays out and returns the slot to None. The state alone decides which call is
// accepted, so the order matters.
class WagonTest : public FarmTest {
  protected:
    void SetUp() override {
        FarmTest::SetUp();
        for (const char* id : {"w1", "w2"}) {
            Data::Wagon w;
            w.Id = id;
            user->Wagon()->Add(w);
        }
        Give("bread", 12);
    }
    Data::UserItem Bread() const { return *user->GetUserItem("bread"); }
    // Changes a local copy of the slot, which has to be written back with Set for the sale to take
    // effect.
    void MarkSold(std::int32_t i) {
        auto w = user->Wagon()->Get(i);
        w.State = Data::WagonState::Sold;
        user->Wagon()->Set(i, w);
    }
};

TEST_F(WagonTest, ACycleLoadsSellsAndCollects) {
    Recorder rec(*user);
    user->ExecuteWagon(0, Bread(), 10, true);
    const auto loaded = user->Wagon()->Get(0);
    EXPECT_EQ(loaded, (Data::Wagon{"w1", "bread", 10, 12, kNow, Data::WagonState::Shipping}));
    // 10 units at 12 each make 120, and 12 - 10 leaves 2 bread in stock.
    EXPECT_EQ(loaded.Sale(), 120);
    EXPECT_EQ(Count("bread"), 2);
    EXPECT_EQ(user->WarehouseCount(), 2);
    EXPECT_EQ(rec.Count(Target::Wagon), 1u);
    EXPECT_TRUE(rec.behaviors.empty());

    // Not sold yet: nothing to collect.
    EXPECT_FALSE(user->ExecuteWagonSold(0));
    EXPECT_FALSE(user->ExecuteWagonSold(1));

    MarkSold(0);
    user->SetCoin(Amount(5, 10));
    rec.Clear();
    const auto proceeds = user->ExecuteWagonSold(0);
    EXPECT_EQ(proceeds, (Data::PresentResult{"coin", 120}));
    // Proceeds go to the free part, 10 + 120 = 130, while the 5 paid coins stay as they were.
    EXPECT_EQ(user->Coin().NonPurchase(), 130);
    EXPECT_EQ(user->Coin().Purchase(), 5);
    // Collecting resets only the state. The old code, count and price remain in the slot, so a
    // filled-in code does not mean that it is loaded.
    auto collected = loaded;
    collected.State = Data::WagonState::None;
    EXPECT_EQ(user->Wagon()->Get(0), collected);
    EXPECT_EQ(rec.Count(Target::Wagon), 1u);
    EXPECT_EQ(rec.Count(Target::Coin), 1u);
    EXPECT_TRUE(rec.behaviors.empty());
    EXPECT_FALSE(user->ExecuteWagonSold(0));
    EXPECT_EQ(user->Coin().Value(), 135);
}

TEST_F(WagonTest, TooFewUnitsLeaveTheSlotUntouched) {
    try {
        user->ExecuteWagon(1, Bread(), 15, false);
        FAIL() << "expected NotItemException";
    } catch (const Tarvel::NotItemException& e) {
        ASSERT_TRUE(e.ItemList());
        // 15 asked for and 12 held: the list names the 3 missing units, not the full request.
        EXPECT_EQ(*e.ItemList(), (std::vector<Tarvel::NotItem>{{"bread", 3}}));
    }
    EXPECT_EQ(user->Wagon()->Get(1).State, Data::WagonState::None);
    EXPECT_TRUE(user->Wagon()->Get(1).Code.IsNull());
    EXPECT_EQ(Count("bread"), 12);
}

TEST_F(WagonTest, OnlyAnEmptySlotCanBeLoaded) {
    user->ExecuteWagon(0, Bread(), 4, false);
    const auto shipping = user->Wagon()->Get(0);
    EXPECT_THROW(user->ExecuteWagon(0, Bread(), 4, false), Tarvel::NotStateException);
    EXPECT_EQ(user->Wagon()->Get(0), shipping);
    EXPECT_EQ(Count("bread"), 8);

    MarkSold(0);
    // A sold slot still holds uncollected proceeds, here 4 x 12 = 48, so loading over it is
    // refused just as it is during shipping.
    const auto sold = user->Wagon()->Get(0);
    EXPECT_THROW(user->ExecuteWagon(0, Bread(), 4, false), Tarvel::NotStateException);
    EXPECT_EQ(user->Wagon()->Get(0), sold);
    EXPECT_EQ(Count("bread"), 8);
    // The proceeds are still there to collect.
    EXPECT_EQ(user->ExecuteWagonSold(0), (Data::PresentResult{"coin", 48}));
}

}  // namespace
}  // namespace TarvelTest
