// Inventory gains and uses, storage totals and capacity.
#include "foundation/Exceptions.h"
#include "tests/data/player/UserFixture.h"

namespace TarvelTest {
namespace {

using Data::UserAccess;

class UserInventoryTest : public UserTest {
  protected:
    void SetUp() override {
        UserTest::SetUp();
        // Room for 100 in each storage, so small gains pass and the tests for a full store can
        // work with round numbers.
        user->SetMaxSilo(100);
        user->SetMaxWarehouse(100);
    }
    bool Gain(const char* code, std::int32_t count, bool force = false) {
        return UserAccess::userItemUpdate(*user, code, count, force);
    }
    // Stocks up without regard to capacity and then recounts the totals from the entries. A failed
    // ASSERT leaves only this helper, not the test that called it.
    void Hold(const char* code, std::int32_t count) {
        ASSERT_TRUE(Gain(code, count, true));
        user->Relation();
    }
    void AddBadge(const char* code, std::vector<std::int64_t> goals = {}) {
        Data::Badge b;
        b.Code = code;
        std::vector<Data::Goal> g;
        for (auto v : goals) g.push_back(Data::Goal{"g", "", v, false, nullptr, ""});
        b.Goal = Tarvel::MakeArray(g);
        user->Badges()->Add(b);
    }
    // A field whose first slot grows the crop `code`.
    void PlaceField(const char* crop) {
        Data::Crafting recipe;
        recipe.Code = crop;
        Data::UserCrafting slot;
        // The crop's code reaches the slot only inside the serialized recipe, so a check for
        // growing crops has to read that text. The field goes into Mapping, the placed objects,
        // and not into the inventory.
        slot.Serialize = recipe.Serialize();
        Data::UserItem field;
        field.Code = "field";
        field.Craftings = Tarvel::MakeArray<Data::UserCrafting>({slot});
        user->Mapping()->Add(field);
    }
};

TEST_F(UserInventoryTest, EmptyCodeGainsNothingAndPublishesNothing) {
    Recorder rec(*user);
    EXPECT_TRUE(Gain("", 3));
    // A null String is treated like the empty one above: the gain reports success and does
    // nothing.
    EXPECT_TRUE(UserAccess::userItemUpdate(*user, Tarvel::String(), 3, false));
    EXPECT_TRUE(rec.behaviors.empty());
    EXPECT_TRUE(rec.topics.empty());
    EXPECT_EQ(user->Item()->Count(), 0);
}

TEST_F(UserInventoryTest, GainLogsFirstThenAddsAndAdvancesGetChallengeByOne) {
    AddBadge("get_wheat");
    Recorder rec(*user);
    ASSERT_TRUE(Gain("wheat", 10));
    ASSERT_EQ(rec.behaviors.size(), 1u);
    EXPECT_EQ(rec.behaviors[0].action, "userItemUpdate");
    EXPECT_EQ(rec.behaviors[0].code, "wheat");
    EXPECT_EQ(rec.behaviors[0].volume, 10);
    EXPECT_EQ(Count("wheat"), 10);
    EXPECT_EQ(user->GetItemLimit("wheat"), 0);  // not forced
    EXPECT_EQ(user->SiloCount(), 10);
    // The badge moves by 1 per gain, not by the 10 units gained.
    EXPECT_EQ(user->Badges()->Get(0).Progress, 1);
    EXPECT_GE(rec.Count(Target::Item), 1u);
    EXPECT_EQ(user->GetUserItem("wheat")->Id.size(), 36u);
}

TEST_F(UserInventoryTest, CurrencyCodesRaiseTheFreePartOnly) {
    AddBadge("get_coin");
    AddBadge("get_gem");
    // Leaves a coin total of 6, so the gain of 10 below takes the free part from 1 to 11 and the
    // total to 16, the number the coin badge ends on.
    user->SetCoin(Amount(5, 1));
    Recorder rec(*user);
    ASSERT_TRUE(Gain("coin", 10));
    EXPECT_EQ(user->Coin().Purchase(), 5);
    EXPECT_EQ(user->Coin().NonPurchase(), 11);
    EXPECT_EQ(rec.Count(Target::Coin), 1u);
    ASSERT_TRUE(Gain("gem", 4));
    EXPECT_EQ(user->Gem().NonPurchase(), 4);
    ASSERT_TRUE(Gain("ticket_c", 2));
    EXPECT_EQ(user->TicketC().NonPurchase(), 2);
    EXPECT_EQ(rec.Count(Target::Ticket), 1u);
    EXPECT_EQ(user->Item()->Count(), 0);
    // "get_coin" follows the coin total; no "get_{code}" step for currencies.
    EXPECT_EQ(user->Badges()->Get(0).Progress, 16);
    EXPECT_EQ(user->Badges()->Get(1).Progress, 0);
}

TEST_F(UserInventoryTest, SiloCapacityBoundary) {
    Hold("wheat", 95);
    EXPECT_TRUE(Gain("wheat", 5));  // exactly full is allowed
    EXPECT_EQ(user->SiloCount(), 100);

    // Sets the total by hand so that 96 + 5 = 101 misses the capacity by one. The refusal then
    // leaves the 100 units held and the total of 96 as they were, with no recount on the way.
    user->SetSiloCount(96);
    Recorder rec(*user);
    EXPECT_FALSE(Gain("wheat", 5));
    EXPECT_EQ(rec.ErrorsOf<Tarvel::MaxSiloException>(), 1u);
    EXPECT_EQ(rec.behaviors.size(), 1u);  // logged before the check
    EXPECT_EQ(Count("wheat"), 100);
    EXPECT_EQ(user->SiloCount(), 96);
}

TEST_F(UserInventoryTest, WarehouseFullRefusalLeavesAnEmptyEntry) {
    AddBadge("get_egg");
    user->SetMaxWarehouse(1);
    Recorder rec(*user);
    EXPECT_FALSE(Gain("egg", 2));
    EXPECT_EQ(rec.ErrorsOf<Tarvel::MaxWarehouseException>(), 1u);
    // The entry is created before the capacity check, so finding an entry does not prove that the
    // player holds a unit: look at Count.
    ASSERT_TRUE(user->GetUserItem("egg"));
    EXPECT_EQ(Count("egg"), 0);
    EXPECT_EQ(user->Badges()->Get(0).Progress, 0);
}

TEST_F(UserInventoryTest, ForcedGainIgnoresCapacityAndRaisesLimit) {
    const auto result = user->ExecuteItemGet("wheat", 150);
    EXPECT_EQ(result, (Data::PresentResult{"wheat", 150}));
    EXPECT_EQ(Count("wheat"), 150);
    EXPECT_EQ(user->GetItemLimit("wheat"), 150);
    EXPECT_EQ(user->SiloCount(), 150);
    // 150 units in a silo for 100 give 1.5: the progress is not capped at 1, and a bar drawn from
    // it has to cope with that.
    EXPECT_FLOAT_EQ(user->SiloProgress(), 1.5f);
}

TEST_F(UserInventoryTest, CheckAndUseRules) {
    struct Case {
        const char* name;
        std::int32_t held;  // -1: no entry
        std::int32_t use;
        bool lastItem;
        bool fieldGrowsWheat;
        int expected;  // 0 taken, 1 NotItem, 2 LastItem
        // What the exception names: the units missing, so 5 wanted with 2 held reports 3, and with
        // no entry all 5. A last-item refusal reports 0.
        std::int32_t reported;
    } cases[] = {
        {"no entry", -1, 5, false, false, 1, 5},
        {"short", 2, 5, false, false, 1, 3},
        {"last units, nothing growing", 3, 3, true, false, 2, 0},
        {"last units, field grows wheat", 3, 3, true, true, 0, 0},
        {"last units, confirmed", 3, 3, false, false, 0, 0},
        {"enough", 5, 3, true, false, 0, 0},
    };
    for (const auto& c : cases) {
        // Gives each case a record of its own. The framework has already run SetUp once and will
        // run TearDown once more, which is why the loop ends each case with TearDown and the test
        // ends with another SetUp.
        SetUp();
        if (c.held >= 0) Hold("wheat", c.held);
        if (c.fieldGrowsWheat) PlaceField("wheat");
        // A corn field stands in each case, including the one where nothing is said to grow, so a
        // field with another crop must not lift the refusal for the last wheat.
        PlaceField("corn");
        int got = 0;
        std::int32_t reported = 0;
        try {
            user->ExecuteItemUse("wheat", c.use, c.lastItem);
        } catch (const Tarvel::NotItemException& e) {
            got = 1;
            reported = e.ItemList()->at(0).Count;
        } catch (const Tarvel::LastItemException& e) {
            got = 2;
            reported = e.ItemList()->at(0).Count;
        }
        EXPECT_EQ(got, c.expected) << c.name;
        EXPECT_EQ(reported, c.reported) << c.name;
        // A refused use takes nothing, so the count must be what it was. The case without an entry
        // has held at -1 and is left out of the count check.
        const std::int64_t left = c.expected == 0 ? c.held - c.use : c.held;
        if (c.held >= 0) {
            EXPECT_EQ(Count("wheat"), left) << c.name;
        }
        TearDown();
    }
    SetUp();
}

TEST_F(UserInventoryTest, UseOfANonCropNeverRaisesLastItem) {
    Hold("egg", 2);
    // Takes 2 of 2 with the last-item check switched on. That check guards crops, which could not
    // be sown again, so the eggs go without an exception.
    user->ExecuteItemUse("egg", 2, true);
    EXPECT_EQ(Count("egg"), 0);
    EXPECT_EQ(user->WarehouseCount(), 0);
    ASSERT_TRUE(user->GetUserItem("egg"));  // a used-up entry stays
}

TEST_F(UserInventoryTest, SeveralKindsAreTakenAllOrNothing) {
    Hold("wheat", 5);
    Hold("egg", 1);
    try {
        // Asks for 3 of each kind. Wheat has 5 and is enough, egg lacks 2 and corn lacks 3, so the
        // list names only those two, in the order asked. Wheat comes first and still must not be
        // taken.
        UserAccess::itemUse(*user, {"wheat", "egg", "corn"}, 3);
        FAIL() << "expected NotItemException";
    } catch (const Tarvel::NotItemException& e) {
        ASSERT_EQ(e.ItemList()->size(), 2u);
        EXPECT_EQ(e.ItemList()->at(0), (Tarvel::NotItem{"egg", 2}));
        EXPECT_EQ(e.ItemList()->at(1), (Tarvel::NotItem{"corn", 3}));
    }
    EXPECT_EQ(Count("wheat"), 5);
    EXPECT_EQ(Count("egg"), 1);
    UserAccess::itemUse(*user, {"wheat"}, 3);
    EXPECT_EQ(Count("wheat"), 2);
    EXPECT_EQ(user->SiloCount(), 2);
}

TEST_F(UserInventoryTest, StorageTotalNeverGoesBelowZero) {
    Hold("wheat", 5);
    user->SetSiloCount(1);  // out of step with the inventory
    user->ExecuteItemUse("wheat", 3, false);
    // 1 - 3 would be -2, and the total stops at 0 while the entry itself correctly keeps 2 units.
    EXPECT_EQ(user->SiloCount(), 0);
}

TEST_F(UserInventoryTest, StorageViewsAndRecount) {
    Hold("wheat", 4);
    Hold("egg", 3);
    Hold("bench", 1);
    Gain("nothing_row", 2, true);  // no item row: in neither storage
    user->ExecuteItemUse("wheat", 4, false);
    // Wrong on purpose: Relation must count the entries anew and not adjust the old totals. The
    // used-up wheat adds 0, the eggs add 3, and the bench and the unknown code add nothing.
    user->SetSiloCount(77);
    user->SetWarehouseCount(77);
    user->Relation();
    EXPECT_EQ(user->SiloCount(), 0);
    EXPECT_EQ(user->WarehouseCount(), 3);
    ASSERT_EQ(user->SiloItem().size(), 1u);  // entries with Count 0 included
    EXPECT_EQ(user->SiloItem()[0].Code, "wheat");
    ASSERT_EQ(user->WarehouseItem().size(), 1u);
    EXPECT_EQ(user->GetItemCount("missing"), 0);
    EXPECT_EQ(user->GetItemLimit("missing"), 0);
    EXPECT_FALSE(user->GetUserItem("missing"));
}

TEST_F(UserInventoryTest, ProgressWithZeroCapacityFollowsFloatDivision) {
    user->SetMaxSilo(0);
    user->SetSiloCount(0);
    // 0 / 0 gives NaN and 3 / 0 gives infinity, without an exception, so a caller that shows the
    // progress has to expect both.
    EXPECT_TRUE(std::isnan(user->SiloProgress()));
    user->SetSiloCount(3);
    EXPECT_TRUE(std::isinf(user->SiloProgress()));
}

}  // namespace
}  // namespace TarvelTest
