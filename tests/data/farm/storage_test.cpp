// Expanding the silo and the warehouse by materials and by crystals.
#include "tests/data/farm/FarmFixture.h"

namespace TarvelTest {
namespace {

// Expands the silo and the warehouse against small tables written during setup or by the test,
// then reads back capacity, stock, crystals, badge progress and recorded notifications. Step
// builds one table row whose brick count differs from its log and nail counts, 9 by default, so
// the stock left over shows which count was charged. Passing 0 to an expansion pays in materials,
// while a non-zero argument offers that many crystals for whatever is missing. Capacities start at
// 50 unless a test sets another value.
Data::Ex Step(std::int32_t limit, std::int32_t count, std::int32_t second = 9) {
    return Data::Ex{limit, Tarvel::MakeArray<Data::Devote>({Data::Devote{"brick", count},
                                                            Data::Devote{"log", second},
                                                            Data::Devote{"nail", second}})};
}

class StorageTest : public FarmTest {
  protected:
    void SetUp() override {
        FarmTest::SetUp();
        WriteTable("boostSilo.bytes",
                   Tarvel::MakeArray<Data::Ex>({Step(50, 1), Step(75, 2), Step(100, 3)}));
        WriteTable("boostWarehouse.bytes",
                   Tarvel::MakeArray<Data::Ex>({Step(75, 2), Step(100, 3)}));
        AddBadge("spread_silo");
        AddBadge("spread_warehouse");
    }
};

// The first row above 50 asks for 2 bricks, 9 logs and 9 nails, but only the 2 is used, for all
// three: brick 3 - 2 = 1, log 2 - 2 = 0, nail 5 - 2 = 3. The warehouse then holds 1 + 0 + 3 = 4
// units.
TEST_F(StorageTest, MaterialsPayTheFirstLinesCountOfEachOfTheThree) {
    Give("brick", 3);
    Give("log", 2);
    Give("nail", 5);
    Recorder rec(*user);
    user->ExecuteSilo(0);
    EXPECT_EQ(user->MaxSilo(), 75);
    EXPECT_EQ(Count("brick"), 1);
    EXPECT_EQ(Count("log"), 0);
    EXPECT_EQ(Count("nail"), 3);
    EXPECT_EQ(user->WarehouseCount(), 4);
    EXPECT_EQ(rec.Count(Target::MaxSilo), 1u);
    EXPECT_EQ(Progress("spread_silo"), 1);
    EXPECT_EQ(Progress("spread_warehouse"), 0);
    EXPECT_TRUE(rec.behaviors.empty());
}

TEST_F(StorageTest, MissingMaterialsAreAllListedAndNothingIsTaken) {
    Give("brick", 1);
    Give("log", 2);
    try {
        user->ExecuteWarehouse(0);
        FAIL() << "expected NotItemException";
    } catch (const Tarvel::NotItemException& e) {
        ASSERT_TRUE(e.ItemList());
        // Two of each are needed, so brick is 1 short and nail 2 short; log is covered and stays
        // off the list.
        EXPECT_EQ(*e.ItemList(), (std::vector<Tarvel::NotItem>{{"brick", 1}, {"nail", 2}}));
    }
    EXPECT_EQ(user->MaxWarehouse(), 50);
    EXPECT_EQ(Count("brick"), 1);
    EXPECT_EQ(Count("log"), 2);
    EXPECT_EQ(Progress("spread_warehouse"), 0);
}

TEST_F(StorageTest, TheNextStepIsTheFirstRowAboveTheCapacityInFileOrder) {
    struct Case {
        std::vector<std::int32_t> limits;
        std::int64_t expected;
    };
    Give("brick", 5);
    Give("log", 5);
    Give("nail", 5);
    // Row order decides, not the nearest limit: from 50, {100, 75} jumps straight to 100. {40, 50}
    // has no row strictly above 50, so the capacity stays.
    for (const auto& c : {Case{{50, 75, 100}, 75}, Case{{100, 75}, 100}, Case{{40, 50}, 50}}) {
        auto rows = Tarvel::MakeArray<Data::Ex>();
        for (auto limit : c.limits) rows->push_back(Step(limit, 1));
        WriteTable("boostSilo.bytes", rows);
        // The previous case may have raised the capacity, so each one restarts from 50.
        user->SetMaxSilo(50);
        user->ExecuteSilo(0);
        EXPECT_EQ(user->MaxSilo(), c.expected);
    }
}

TEST_F(StorageTest, AFullyExpandedStorageIsLeftAlone) {
    // 100 is the highest limit in the table, so no row lies above it and neither form of payment
    // is taken.
    user->SetMaxWarehouse(100);
    Give("brick", 5);
    Give("log", 5);
    Give("nail", 5);
    user->SetGem(Amount(0, 50));
    const auto progress = Progress("spread_warehouse");
    Recorder rec(*user);
    user->ExecuteWarehouse(0);
    user->ExecuteWarehouse(20);
    EXPECT_EQ(user->MaxWarehouse(), 100);
    EXPECT_EQ(user->Gem().Value(), 50);
    EXPECT_EQ(Count("brick"), 5);
    EXPECT_TRUE(rec.topics.empty());
    EXPECT_TRUE(rec.behaviors.empty());
    EXPECT_EQ(Progress("spread_warehouse"), progress);
}

TEST_F(StorageTest, CrystalsStandInForWhatIsMissing) {
    Give("brick", 1);  // 2 required: the one unit goes
    Give("log", 5);
    // nail was never held.
    user->SetGem(Amount(4, 6));
    Recorder rec(*user);
    user->ExecuteWarehouse(8);
    EXPECT_EQ(user->MaxWarehouse(), 75);
    // The 8 crystals use up the 6 free ones and then 2 of the 4 paid ones, leaving 2.
    EXPECT_EQ(user->Gem().Value(), 2);
    EXPECT_EQ(Count("brick"), 0);
    EXPECT_EQ(Count("log"), 3);
    // Nail ends up with an entry that has an Id but a count of 0. The assertion guards the
    // dereference further down.
    ASSERT_TRUE(user->GetUserItem("nail"));
    EXPECT_EQ(Count("nail"), 0);
    EXPECT_FALSE(user->GetUserItem("nail")->Id.IsNullOrEmpty());
    EXPECT_EQ(user->WarehouseCount(), 3);
    EXPECT_EQ(Progress("spread_warehouse"), 1);
    const auto records = Actions(rec, "ExecuteWarehouse");
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].volume, 75);
    EXPECT_TRUE(records[0].code.IsNull());
    EXPECT_EQ(records[0].gem_nonpurchase, 6);
    EXPECT_EQ(records[0].gem_purchase, 2);
}

TEST_F(StorageTest, TooFewCrystalsAreThrownBeforeAnythingChanges) {
    Give("brick", 1);
    user->SetGem(Amount(0, 7));
    Recorder rec(*user);
    // The shortfall, 8 against 7, reaches the caller as an exception and is not also reported to
    // the recorder.
    EXPECT_THROW(user->ExecuteSilo(8), Tarvel::NotGemException);
    EXPECT_EQ(user->MaxSilo(), 50);
    EXPECT_EQ(user->Gem().Value(), 7);
    EXPECT_EQ(Count("brick"), 1);
    EXPECT_FALSE(user->GetUserItem("nail"));
    EXPECT_TRUE(rec.topics.empty());
    EXPECT_TRUE(rec.errors.empty());
}

}  // namespace
}  // namespace TarvelTest
