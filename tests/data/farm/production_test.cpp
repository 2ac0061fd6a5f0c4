// Growing, queueing, feeding, harvesting, clearing and finishing early.
#include <algorithm>

#include "platform/base/Numeric.h"
#include "tests/data/farm/FarmFixture.h"

namespace TarvelTest {
namespace {

using Data::HarvestResult;

class ProductionTest : public FarmTest {};

// The bonus is picked at random, so the tests check that it belongs to the list instead of
// expecting one code.
bool IsBonusItem(const Tarvel::String& code) {
    const auto& items = Tarvel::Define::BonusItems;
    return std::find(items.begin(), items.end(), code.view()) != items.end();
}

// ---- Queueing and refilling slots -------------------------------------------

TEST_F(ProductionTest, QueuedRecipeFinishesAfterTheLaterOfNowAndTheLastSlot) {
    // Times are offsets from kNow, which keeps the cases free of absolute dates; a negative entry
    // is a slot that has already finished.
    struct Case {
        const char* name;
        std::vector<std::int64_t> existing;  // seconds left of the slots already there
        bool isBooking;
        std::int64_t expected;  // seconds from now
    };
    // A booking starts when the last slot ends, but not in the past: 300 left + 600 = 900, while a
    // slot finished 50 seconds ago gives 600, not 550. Without booking the last slot is ignored
    // and the 600 count from now.
    const Case cases[] = {
        {"booking after a running slot", {300}, true, 900},
        {"booking after a finished slot", {-50}, true, 600},
        {"booking on an empty producer", {}, true, 600},
        {"field planting ignores the last slot", {300}, false, 600},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto slots = Tarvel::MakeArray<Data::UserCrafting>();
        for (auto left : c.existing) slots->push_back(Growing(Recipe("bread", 300), left));
        const auto index = Place("bakery", slots);
        Recorder rec(*user);
        const auto pos = user->AddCrafting(index, Recipe("bread", 600), c.isBooking);
        // The returned position is the old length of the list, since new slots are appended.
        EXPECT_EQ(pos, static_cast<std::int32_t>(c.existing.size()));
        const auto added = Slot(index, static_cast<std::size_t>(pos));
        EXPECT_EQ(added.FixTime, kNow + c.expected);
        // The booking argument affects just the finish time; the slot's own IsBooking stays false
        // even when it was booked.
        EXPECT_FALSE(added.IsBooking);
        EXPECT_EQ(added.State, 0);
        EXPECT_EQ(added.Crafting().Code, "bread");
        EXPECT_EQ(rec.Count(Target::Mapping), 1u);
    }
}

TEST_F(ProductionTest, AddCraftingReturnsEachNewPositionAndIgnoresNoObject) {
    const auto index = Place("field");
    EXPECT_EQ(user->AddCrafting(index, Recipe("wheat", 60), false), 0);
    EXPECT_EQ(user->AddCrafting(index, Recipe("wheat", 60), false), 1);
    EXPECT_EQ(user->AddCrafting(index, Recipe("wheat", 60), false), 2);
    // Equal recipes planted at the same second still get distinct ids, which is what keeps their
    // slots apart when one is removed by comparison.
    EXPECT_NE(Slot(index, 0).Id, Slot(index, 1).Id);
    // Index -1 means no object. The recipe overload answers with -1, the one without a recipe with
    // an empty optional.
    EXPECT_EQ(user->AddCrafting(-1, Recipe("wheat", 60), false), -1);
    EXPECT_FALSE(user->AddCrafting(-1));
}

TEST_F(ProductionTest, AnEmptyAnimalSlotPublishesOnlyWhenTheListIsNew) {
    // The barn starts with a null list rather than an empty one, so the first call has to create
    // the list, and that is what gets published.
    const auto barn = Place("cow_barn", nullptr);
    Recorder rec(*user);
    const auto first = user->AddCrafting(barn);
    ASSERT_TRUE(first);
    // A null Serialize together with a zero FixTime is how a slot without a recipe looks.
    EXPECT_TRUE(first->Serialize.IsNull());
    EXPECT_EQ(first->FixTime, 0);
    EXPECT_EQ(rec.Count(Target::Mapping), 1u);
    rec.Clear();
    const auto second = user->AddCrafting(barn);
    ASSERT_TRUE(second);
    // The second slot joins the existing list without a Mapping topic, so code that must react to
    // it has to use the returned slot.
    EXPECT_EQ(rec.Count(Target::Mapping), 0u);
    EXPECT_EQ(SlotCount(barn), 2u);
    EXPECT_EQ(Slot(barn, 1), *second);
}

TEST_F(ProductionTest, FeedingRefillsTheSlotAndKeepsItsIdentity) {
    // State 3 and IsBooking true are unlike the values of a fresh slot, so feeding that rebuilt
    // the slot instead of refilling it would be noticed.
    auto slots = Tarvel::MakeArray<Data::UserCrafting>({Data::UserCrafting{"a1", {}, 0, 3, true}});
    const auto barn = Place("cow_barn", slots);
    Recorder rec(*user);
    const auto fed = user->UpdateCrafting(barn, 0, Recipe("milk", 1200));
    ASSERT_TRUE(fed);
    EXPECT_EQ(fed->Id, "a1");
    EXPECT_EQ(fed->State, 3);
    EXPECT_TRUE(fed->IsBooking);
    EXPECT_EQ(fed->FixTime, kNow + 1200);
    EXPECT_EQ(Slot(barn, 0), *fed);
    EXPECT_EQ(rec.Count(Target::Mapping), 1u);
    EXPECT_FALSE(user->UpdateCrafting(-1, 0, Recipe("milk", 1)));
    // The barn has one slot, so position 1 throws, whereas the missing object above quietly
    // returns nothing.
    EXPECT_THROW(user->UpdateCrafting(barn, 1, Recipe("milk", 1)),
                 platform::ArgumentOutOfRangeException);
}

// ---- Taking the materials of a recipe -----------------------------------------

TEST_F(ProductionTest, MaterialLinesAreAllCheckedBeforeAnyIsTaken) {
    Give("egg", 3);
    Give("milk", 1);
    const auto lines = Tarvel::MakeArray<Data::Material>(
        {Data::Material{"egg", 2, 0}, Data::Material{"milk", 2, 0}, Data::Material{"log", 1, 0}});
    // Caught by hand because the list inside the exception is checked as well as its type.
    try {
        user->ExecuteItemUse(lines, false);
        FAIL() << "expected NotItemException";
    } catch (const Tarvel::NotItemException& e) {
        ASSERT_TRUE(e.ItemList());
        // The list holds the shortfall, not the amount needed: milk needs 2 and has 1, log needs 1
        // and has 0. Egg has enough and is left out.
        EXPECT_EQ(*e.ItemList(), (std::vector<Tarvel::NotItem>{{"milk", 1}, {"log", 1}}));
    }
    EXPECT_EQ(Count("egg"), 3);
    EXPECT_EQ(Count("milk"), 1);
}

TEST_F(ProductionTest, MaterialLinesOfOneCodeAreTakenTogether) {
    Give("egg", 3);
    // Either line alone is covered by 3 eggs, but together they need 4, so checking line by line
    // would let the recipe through.
    const auto twice = Tarvel::MakeArray<Data::Material>(
        {Data::Material{"egg", 2, 0}, Data::Material{"egg", 2, 0}});
    EXPECT_THROW(user->ExecuteItemUse(twice, false), Tarvel::NotItemException);
    EXPECT_EQ(Count("egg"), 3);

    Give("milk", 2);
    // The two egg lines are split by milk, so equal codes must be summed wherever they stand: 3 -
    // 2 leaves 1 egg.
    const auto ok = Tarvel::MakeArray<Data::Material>(
        {Data::Material{"egg", 1, 0}, Data::Material{"milk", 2, 0}, Data::Material{"egg", 1, 0}});
    user->ExecuteItemUse(ok, false);
    EXPECT_EQ(Count("egg"), 1);
    EXPECT_EQ(Count("milk"), 0);
    EXPECT_EQ(user->WarehouseCount(), 1);
}

TEST_F(ProductionTest, LastUnitsOfACropStopEveryLineWhenAsked) {
    Give("wheat", 2);
    Give("egg", 5);
    // Egg comes first and could be taken; its unchanged count shows that the last-unit check runs
    // over the whole recipe before anything is removed.
    const auto lines = Tarvel::MakeArray<Data::Material>(
        {Data::Material{"egg", 1, 0}, Data::Material{"wheat", 2, 0}});
    EXPECT_THROW(user->ExecuteItemUse(lines, true), Tarvel::LastItemException);
    EXPECT_EQ(Count("egg"), 5);
    EXPECT_EQ(Count("wheat"), 2);
    // With false the same recipe goes through and may bring the wheat down to 0.
    user->ExecuteItemUse(lines, false);
    EXPECT_EQ(Count("egg"), 4);
    EXPECT_EQ(Count("wheat"), 0);
}

// ---- Opening and harvesting ---------------------------------------------------

TEST_F(ProductionTest, OpeningAFinishedBuildingGrantsItsExperience) {
    const auto bakery = Place("bakery");
    user->OpenShop(bakery);
    EXPECT_EQ(user->Exp(), 20);
    user->OpenShop(-1);
    EXPECT_EQ(user->Exp(), 20);
    // An object whose code has no item row throws, unlike index -1, which is ignored.
    const auto unknown = Place("no_such_item");
    EXPECT_THROW(user->OpenShop(unknown), platform::InvalidOperationException);
}

TEST_F(ProductionTest, AFieldYieldsTheFirstMaterialsCountAndTheRecipesExperience) {
    const auto field = Place("field");
    // After code and seconds the helper takes experience 7, bonus rate 0 and count 2.
    user->AddCrafting(field, Recipe("wheat", 60, 7, 0, 2), false);
    Recorder rec(*user);
    const auto results = user->Harvest(field);
    EXPECT_EQ(results, (std::vector<HarvestResult>{{"", 7}}));
    EXPECT_EQ(Count("wheat"), 2);
    // The crop is counted in the silo, which has a limit separate from the warehouse.
    EXPECT_EQ(user->SiloCount(), 2);
    EXPECT_EQ(user->Exp(), 7);
    EXPECT_EQ(SlotCount(field), 0u);
    EXPECT_EQ(rec.Count(Target::Mapping), 1u);
    ASSERT_EQ(Actions(rec, "userItemUpdate").size(), 1u);
    EXPECT_EQ(Actions(rec, "userItemUpdate")[0].volume, 2);
}

TEST_F(ProductionTest, ATreeStopsAtTheFirstHarvestThatDoesNotFit) {
    auto slots = Tarvel::MakeArray<Data::UserCrafting>();
    // The slots are alike except for their identity, so comparing the one left over with the first
    // shows which were harvested.
    for (int i = 0; i < 3; ++i) slots->push_back(Growing(Recipe("apple", 60, 1, 0, 10), 0));
    const auto first = (*slots)[0];
    const auto tree = Place("apple_tree", slots);
    // 25 wheat and two harvests of 10 make 45; a third would bring the silo to 55.
    Give("wheat", 25);  // room for two harvests of 10
    Recorder rec(*user);
    const auto results = user->Harvest(tree);
    EXPECT_EQ(results.size(), 2u);
    ASSERT_EQ(SlotCount(tree), 1u);
    // Slots are taken from the end of the list, so the one that did not fit is the first, and it
    // stays whole for a later try.
    EXPECT_EQ(Slot(tree, 0), first);
    EXPECT_EQ(Count("apple"), 20);
    EXPECT_EQ(user->Exp(), 2);
    // One topic covers the whole batch, even though it was cut short by the full silo.
    EXPECT_EQ(rec.Count(Target::Mapping), 1u);
    EXPECT_EQ(rec.ErrorsOf<Tarvel::MaxSiloException>(), 1u);
}

TEST_F(ProductionTest, NothingIsHarvestedFromAnEmptySlotOrIntoAFullStorage) {
    const auto barn = Place("cow_barn");
    user->AddCrafting(barn);
    Recorder rec(*user);
    // A slot without a recipe has nothing to give and returns an empty result.
    EXPECT_FALSE(user->Harvest(barn, 0));
    user->UpdateCrafting(barn, 0, Recipe("milk", 60, 5));
    // Fills the warehouse to its limit of 50, so the single milk has no room.
    Give("egg", 50);
    const auto before = Slot(barn, 0);
    // Feeding the animal published a Mapping topic; clearing keeps it out of the count below.
    rec.Clear();
    EXPECT_FALSE(user->Harvest(barn, 0));
    EXPECT_EQ(Slot(barn, 0), before);
    EXPECT_EQ(user->Exp(), 0);
    EXPECT_EQ(rec.Count(Target::Mapping), 0u);
    EXPECT_EQ(rec.ErrorsOf<Tarvel::MaxWarehouseException>(), 1u);
}

TEST_F(ProductionTest, AnAnimalWaitsInTheSameSlotToBeFedAgain) {
    const auto barn = Place("cow_barn");
    const auto slot = *user->AddCrafting(barn);
    user->UpdateCrafting(barn, 0, Recipe("milk", 60, 5));
    Recorder rec(*user);
    const auto result = user->Harvest(barn, 0);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->exp, 5);
    EXPECT_EQ(Count("milk"), 1);
    // The slot survives with its id while recipe and time are wiped, ready for UpdateCrafting. A
    // field's slot is removed instead.
    EXPECT_EQ(Slot(barn, 0), (Data::UserCrafting{slot.Id, {}, 0, 0, false}));
    EXPECT_EQ(rec.Count(Target::Mapping), 1u);
}

TEST_F(ProductionTest, AProducerHandsOverTheEqualSlotOnly) {
    const auto bakery = Place("bakery");
    user->AddCrafting(bakery, Recipe("bread", 60, 3, 0, 2), true);
    user->AddCrafting(bakery, Recipe("bread", 60, 3, 0, 2), true);
    // Both slots hold the same recipe, but id and finish time differ (60 and 120 seconds), so the
    // right one can be found by comparing the whole slot.
    const auto second = Slot(bakery, 1);
    const auto result = user->Harvest(bakery, second, 0);
    ASSERT_TRUE(result);
    EXPECT_EQ(Count("bread"), 2);
    ASSERT_EQ(SlotCount(bakery), 1u);
    // The first slot must remain: taking the head of the queue, whatever slot was passed, would
    // fail here.
    EXPECT_NE(Slot(bakery, 0).Id, second.Id);

    // A one-per-farm producer hands over one unit.
    const auto juicer = Place("juicer");
    user->AddCrafting(juicer, Recipe("milk", 60, 0, 0, 4), false);
    ASSERT_TRUE(user->Harvest(juicer, Slot(juicer, 0), 1));
    EXPECT_EQ(Count("milk"), 1);
    EXPECT_EQ(SlotCount(juicer), 0u);
}

TEST_F(ProductionTest, BonusItemsNeedARateAndRoomForOneMoreUnit) {
    const auto field = Place("field");
    // With rate 100 no draw from 0 to 100 can miss, so the bonus is certain without a fixed seed.
    user->AddCrafting(field, Recipe("wheat", 60, 0, 100, 2), false);
    auto results = user->Harvest(field);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_TRUE(IsBonusItem(results[0].bonusItem)) << results[0].bonusItem;
    // A bonus brings 2 units of the chosen item.
    EXPECT_EQ(Count(results[0].bonusItem.c_str()), 2);

    // A rate of 0 never rolls.
    user->AddCrafting(field, Recipe("wheat", 60, 0, 0), false);
    EXPECT_EQ(user->Harvest(field)[0].bonusItem, "");

    // With the warehouse one unit short of full no bonus is rolled.
    Give("egg", static_cast<std::int32_t>(49 - user->WarehouseCount()));
    ASSERT_EQ(user->WarehouseCount(), 49);
    // Rate 100 would be sure to win, so an empty bonus here can only come from the lack of room.
    user->AddCrafting(field, Recipe("wheat", 60, 0, 100), false);
    EXPECT_EQ(user->Harvest(field)[0].bonusItem, "");
}

TEST_F(ProductionTest, ABonusRateIsReachedByDrawsUpToAndIncludingIt) {
    const auto field = Place("field");
    int bonuses = 0;
    for (std::uint64_t seed = 1; seed <= 40; ++seed) {
        // The generator is seeded, its first draw is read, and the same seed is set again so that
        // the harvest meets the same number. This relies on the bonus roll being the first draw
        // taken after the second seeding.
        platform::Random::Instance().Seed(seed);
        const int d = platform::Random::Instance().Next(0, 100);
        platform::Random::Instance().Seed(seed);
        user->AddCrafting(field, Recipe("wheat", 60, 0, 10), false);
        const auto results = user->Harvest(field);
        ASSERT_EQ(results.size(), 1u);
        // The boundary counts as a win: at rate 10 a draw of 10 gives a bonus and 11 does not.
        EXPECT_EQ(!results[0].bonusItem.empty(), d <= 10) << "seed " << seed << " d " << d;
        bonuses += results[0].bonusItem.empty() ? 0 : 1;
        // Keeps room for the bonuses as they pile up; otherwise a full warehouse would suppress
        // them and look like a lost roll.
        user->SetMaxWarehouse(user->MaxWarehouse() + 10);
    }
    // Guards against seeds that all miss, with which the comparison above would say nothing about
    // winning.
    EXPECT_GT(bonuses, 0);
}

TEST_F(ProductionTest, AFailingLevelUpNeverLeavesTheCropToBeHarvestedAgain) {
    const auto field = Place("field");
    // 150 experience is enough to start a level-up, which then fails on the missing table.
    user->AddCrafting(field, Recipe("wheat", 60, 150), false);
    RemoveTable("levels.bytes");  // the level-up cannot read its table
    Recorder rec(*user);
    EXPECT_ANY_THROW(user->Harvest(field));
    EXPECT_EQ(Count("wheat"), 1);
    // Crop and slot are settled before the experience is added, so the exception leaves one wheat
    // in store and nothing to harvest twice.
    EXPECT_EQ(SlotCount(field), 0u);
    // The change is published even though the call throws, so observers do not keep showing the
    // removed crop.
    EXPECT_EQ(rec.Count(Target::Mapping), 1u);
    EXPECT_TRUE(user->Harvest(field).empty());
    EXPECT_EQ(Count("wheat"), 1);
}

TEST_F(ProductionTest, ClearingSlotsIsForTheOwnFarmOnly) {
    const auto field = Place("field");
    user->AddCrafting(field, Recipe("wheat", 60), false);
    user->AddCrafting(field, Recipe("corn", 60), false);
    const auto corn = Slot(field, 1);
    Recorder rec(*user);

    // The flag is global state. It is put back below, both for the rest of this test and so that
    // later tests do not run as a visitor.
    Tarvel::GameState::IsOwner = false;
    user->CraftingClear(field);
    user->CraftingRemove(field, corn);
    EXPECT_EQ(SlotCount(field), 2u);
    EXPECT_TRUE(rec.topics.empty());
    Tarvel::GameState::IsOwner = true;

    user->CraftingRemove(field, corn);
    EXPECT_EQ(SlotCount(field), 1u);
    user->CraftingRemove(field, corn);  // nothing equal: still published
    user->CraftingClear(field);
    EXPECT_EQ(SlotCount(field), 0u);
    // Clearing an empty field still publishes, so the two removals and two clears add up to the
    // four topics checked next.
    user->CraftingClear(field);
    EXPECT_EQ(rec.Count(Target::Mapping), 4u);
}

// ---- Finishing early ----------------------------------------------------------

class FinishNowTest : public FarmTest {
  protected:
    // A bakery whose construction ends `secondsLeft` from now.
    std::int32_t Building(std::int64_t secondsLeft) {
        const auto index = Place("bakery");
        // The placed object is edited as a copy, so the new time takes effect only once Set writes
        // it back.
        auto placed = Placed(index);
        placed.FixTime = kNow + secondsLeft;
        user->Mapping()->Set(index, placed);
        return index;
    }
};

TEST_F(FinishNowTest, AConstructionCostsItsRemainingShareOfTheRateRoundedUp) {
    struct Case {
        std::int64_t secondsLeft;
        std::int32_t price;
    };
    // The rate is 30 crystals for 600 seconds: 300 left cost 15, 301 give 15.05 and round up to
    // 16, and the full time costs 30. With no time left, or less than none, the price is 0.
    for (const Case c : {Case{300, 15}, Case{301, 16}, Case{600, 30}, Case{0, 0}, Case{-60, 0}}) {
        SCOPED_TRACE(c.secondsLeft);
        user->SetGem(Amount(10, 20));
        const auto index = Building(c.secondsLeft);
        Recorder rec(*user);
        const auto result = user->ExecuteAbbreviated(index);
        ASSERT_TRUE(result);
        EXPECT_EQ(*result, (Data::CostResult{Cost::GEM, c.price, 0}));
        EXPECT_EQ(user->Gem().Value(), 30 - c.price);
        // The finish time becomes now in every case, even for the building that was done 60
        // seconds ago.
        EXPECT_EQ(Placed(index).FixTime, kNow);
        const auto records = Actions(rec, "ExecuteAbbreviated");
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].code, "bakery");
        // Free crystals go first: a price of 30 takes the 20 free ones and 10 purchased.
        EXPECT_EQ(records[0].gem_nonpurchase, std::min(c.price, 20));
        EXPECT_EQ(records[0].gem_purchase, std::max(0, c.price - 20));
    }
}

TEST_F(FinishNowTest, TooFewCrystalsChangeNothingAndArePublished) {
    // One short of the price of 15.
    user->SetGem(Amount(0, 14));
    const auto index = Building(300);
    const auto before = Placed(index);
    Recorder rec(*user);
    EXPECT_FALSE(user->ExecuteAbbreviated(index));
    EXPECT_EQ(user->Gem().Value(), 14);
    EXPECT_EQ(Placed(index), before);
    EXPECT_TRUE(rec.behaviors.empty());
    EXPECT_EQ(rec.ErrorsOf<Tarvel::NotGemException>(), 1u);
    // A refused payment reaches observers as an error alone, with no topic that would make them
    // redraw.
    EXPECT_TRUE(rec.topics.empty());
}

TEST_F(FinishNowTest, PricesWithoutDurationOrWithANegativeRateCostNothing) {
    auto rows = FarmItems();
    for (auto& row : rows) {
        // The price divides the time left by the duration, so a zero duration needs its own
        // answer: free, even with 300 seconds to go.
        if (row.Code == "bakery") row.FixSecond = 0;  // time left, but no duration
        // A negative rate must not turn into a refund; the balance of 10 at the end confirms that
        // nothing was credited.
        if (row.Code == "juicer") row.FixGem = -40;
        if (row.Code == "bread") row.FixGem = -5;
    }
    Tarvel::GameState::SetItems(rows);
    user->SetGem(Amount(0, 10));

    const auto bakery = Building(300);
    EXPECT_EQ(user->ExecuteAbbreviated(bakery), (Data::CostResult{Cost::GEM, 0, 0}));
    const auto juicer = Place("juicer");
    auto placed = Placed(juicer);
    placed.FixTime = kNow + 1800;
    user->Mapping()->Set(juicer, placed);
    EXPECT_EQ(user->ExecuteAbbreviated(juicer), (Data::CostResult{Cost::GEM, 0, 0}));

    const auto oven = Place("bakery");
    user->AddCrafting(oven, Recipe("bread", 600), false);
    // A slot is priced by the row of the item it makes, here bread, not by that of the building.
    EXPECT_EQ(user->ExecuteAbbreviated(oven, 0, false, true), (Data::CostResult{Cost::GEM, 0, 0}));
    // The duration comes from the slot's recipe, so the zero case is repeated here with 100
    // seconds left.
    auto zero = Recipe("bread", 0);
    auto slots = Tarvel::MakeArray<Data::UserCrafting>({Growing(zero, 100)});
    const auto stuck = Place("bakery", slots);
    EXPECT_EQ(user->ExecuteAbbreviated(stuck, 0, false, true), (Data::CostResult{Cost::GEM, 0, 0}));
    EXPECT_EQ(user->Gem().Value(), 10);
}

TEST_F(FinishNowTest, APriceBeyondTheIntegerRangeIsRefusedUnpaid) {
    auto rows = FarmItems();
    // Half the duration at a rate of 2^40 gives 2^39 crystals, far above the 32-bit maximum of
    // 2147483647. The conversion must fail before anything is charged or finished.
    for (auto& row : rows)
        if (row.Code == "bakery") row.FixGem = std::int64_t{1} << 40;
    Tarvel::GameState::SetItems(rows);
    user->SetGem(Amount(0, 10));
    const auto index = Building(300);
    const auto before = Placed(index);
    EXPECT_THROW(user->ExecuteAbbreviated(index), platform::OverflowException);
    EXPECT_EQ(user->Gem().Value(), 10);
    EXPECT_EQ(Placed(index), before);
}

TEST_F(FinishNowTest, FinishingASlotMovesTheQueueAsAsked) {
    struct Case {
        const char* name;
        bool isAll, isOnly;
        std::int64_t expected[3];
    };
    // The slots start with 100, 400 and 700 seconds left. Moving the queue takes the 100 saved off
    // each later slot, giving 300 and 600; isOnly leaves those alone, and isAll ends all three
    // now.
    const Case cases[] = {
        {"queue moves forward", false, false, {0, 300, 600}},
        {"only this slot", false, true, {0, 400, 700}},
        {"every slot", true, false, {0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        user->SetGem(Amount(0, 100));
        auto slots = Tarvel::MakeArray<Data::UserCrafting>();
        for (std::int64_t left : {100, 400, 700})
            slots->push_back(Growing(Recipe("bread", 400), left));
        const auto index = Place("bakery", slots);
        Recorder rec(*user);
        const auto result = user->ExecuteAbbreviated(index, 0, c.isAll, c.isOnly);
        // 100 of 400 seconds left at 12 crystals: 3.
        EXPECT_EQ(result, (Data::CostResult{Cost::GEM, 3, 0}));
        // The charge is the same in all three cases, as it is based on the chosen slot even when
        // isAll finishes the others too.
        EXPECT_EQ(user->Gem().Value(), 97);
        for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(Slot(index, i).FixTime, kNow + c.expected[i]);
        EXPECT_EQ(Slot(index, 1).Id, (*slots)[1].Id);
        EXPECT_EQ(rec.Count(Target::Mapping), 1u);
        const auto records = Actions(rec, "ExecuteAbbreviated");
        ASSERT_EQ(records.size(), 1u);
        // Finishing a slot records a null code, while finishing a construction records the
        // building's code.
        EXPECT_TRUE(records[0].code.IsNull());
        EXPECT_EQ(records[0].gem_nonpurchase, 3);
    }
}

TEST_F(FinishNowTest, AFinishedSlotCostsNothingYetIsLoggedAndPublished) {
    user->SetGem(Amount(0, 5));
    auto slots = Tarvel::MakeArray<Data::UserCrafting>(
        {Growing(Recipe("bread", 400), -10), Growing(Recipe("bread", 400), 300)});
    const auto index = Place("bakery", slots);
    // Copies the elements, not the array handle, so later changes to a shared list cannot alter
    // the expected values.
    const auto before = *slots;
    Recorder rec(*user);
    EXPECT_EQ(user->ExecuteAbbreviated(index, 0, false, false),
              (Data::CostResult{Cost::GEM, 0, 0}));
    // A slot that ended 10 seconds ago is not moved up to now, and the one behind it keeps its 300
    // seconds.
    EXPECT_EQ(*Placed(index).Craftings, before);
    EXPECT_EQ(Actions(rec, "ExecuteAbbreviated").size(), 1u);
    EXPECT_EQ(rec.Count(Target::Mapping), 1u);

    // The second slot has 300 of 400 seconds left at 12 crystals, which makes 9, more than the 2
    // available.
    user->SetGem(Amount(0, 2));
    rec.Clear();
    EXPECT_FALSE(user->ExecuteAbbreviated(index, 1, false, false));
    EXPECT_EQ(*Placed(index).Craftings, before);
    EXPECT_EQ(rec.ErrorsOf<Tarvel::NotGemException>(), 1u);
    EXPECT_TRUE(rec.behaviors.empty());
}

TEST_F(FinishNowTest, StartingAUniqueProducerChargesItsCoinsOrNothing) {
    const auto juicer = Place("juicer");
    // One coin short of the price of 500. Unlike ExecuteAbbreviated, which publishes its refusal,
    // StartUnique throws.
    user->SetCoin(Amount(0, 499));
    const auto before = Placed(juicer);
    Recorder rec(*user);
    EXPECT_THROW(user->StartUnique(juicer, 1), Tarvel::NotCoinException);
    EXPECT_EQ(user->Coin().Value(), 499);
    EXPECT_EQ(Placed(juicer), before);
    EXPECT_TRUE(rec.behaviors.empty());

    // Free coins are used up first: 450 of them and 50 purchased pay the 500, leaving 50
    // purchased.
    user->SetCoin(Amount(100, 450));
    rec.Clear();
    user->StartUnique(juicer, 1);
    EXPECT_EQ(user->Coin().Purchase(), 50);
    EXPECT_EQ(user->Coin().NonPurchase(), 0);
    EXPECT_EQ(Placed(juicer).State, 1);
    EXPECT_EQ(Placed(juicer).FixTime, kNow + 3600);
    const auto records = Actions(rec, "StartUnique");
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].code, "juicer");
    EXPECT_EQ(records[0].coin_nonpurchase, 450);
    EXPECT_EQ(records[0].coin_purchase, 50);
}

}  // namespace
}  // namespace TarvelTest
