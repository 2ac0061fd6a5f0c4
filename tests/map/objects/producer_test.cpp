// Producing buildings and one-per-farm producers: stored states, opening,
// reserving, the production queue, collecting, unlocking and batches.
#include <gtest/gtest.h>

#include "map/objects/Incubator.h"
#include "map/objects/UniqueIncubator.h"
#include "platform/engine/Prefs.h"
#include "tests/map/objects/FarmObjectFixture.h"

namespace TarvelTest {
namespace {

using MapObjects::Incubator;
using MapObjects::UniqueIncubator;
using IState = MapObjects::Incubator::State;
using UState = MapObjects::UniqueIncubator::State;
using Tarvel::Map::EventState;
using Tarvel::Map::MapEvent;

// Runs two kinds of producer through their life on a controlled clock: building, opening by a tap,
// queueing products, and collecting them. Times are seconds after kStart, and a test moves the
// clock and then runs frames so the object can notice that something is due. The bakery takes
// reservations one by one and queues them, while the beach is unlocked with coins and fills a
// whole batch from one dropped material. Both keep their progress in the placed entry and its
// crafting slots, which is why tests can create an object over an existing index to imitate
// entering the farm.
class IncubatorTest : public FarmObjectTest {
  protected:
    // Stores the entry first and then creates the object over it, so the bakery works out its
    // state from the record. A negative buildLeft means building has already finished: -1 puts the
    // finish time one second before kStart.
    Incubator* MakeBakery(IState stored, double buildLeft) {
        index = Place("bakery_house", static_cast<std::int32_t>(stored),
                      static_cast<std::int64_t>(kStart + buildLeft));
        bakery = Make<Incubator>("bakery_house", index);
        return bakery;
    }
    bool Tap(int* done = nullptr) {
        // The counter may be null for tests that don't care about completion. It has to outlive
        // the event, since a completion can arrive seconds later.
        return bakery->OnEvent(MapEvent{EventState::Clicked, {}}, [done] {
            if (done) ++*done;
        });
    }
    // Goes straight to the bakery, bypassing the balloon through which a player would choose the
    // product.
    void Reserve(const char* product) { bakery->Reserve(Tarvel::DataManager::GetItem(product)); }

    std::int32_t index = 0;
    Incubator* bakery = nullptr;
};

TEST_F(IncubatorTest, TheStoredStateOnEntering) {
    const struct {
        std::int32_t stored;
        double buildLeft;
        IState state;
    } cases[] = {{0, 30, IState::koujichu}, {0, -1, IState::wait}, {2, -1, IState::complete},
                 {3, -1, IState::wait},     {5, -1, IState::wait}, {9, -1, IState::wait},
                 {4, -1, IState::wait}};
    for (const auto& c : cases) {
        // The raw integer is cast because the table also holds values that entering has to
        // replace. A stored 5 is making, for example, but with no slots in the queue it becomes
        // wait.
        MakeBakery(static_cast<IState>(c.stored), c.buildLeft);
        EXPECT_EQ(bakery->state(), c.state) << c.stored;
        // The corrected state is also written back to the entry, not just kept in the object.
        EXPECT_EQ(Entry(index).State, static_cast<std::int32_t>(c.state));
    }
    EXPECT_EQ(Anim(bakery->fix), "1wait loop");
    EXPECT_THROW(bakery->animationName(IState::none), Tarvel::NotStateException);
    EXPECT_EQ(bakery->animationName(IState::open), "3open3");
}

TEST_F(IncubatorTest, BuiltThenOpenedByATap) {
    MakeBakery(IState::none, 30);
    EXPECT_EQ(Anim(bakery->init), "1koujichu3 loop");
    EXPECT_TRUE(Tap());
    EXPECT_EQ(screen->calls.back(), "status " + std::to_string(index));
    // The finish time itself counts as finished: at exactly 30 s one frame is enough to complete
    // the building.
    At(30);
    Frames(1);
    EXPECT_EQ(bakery->state(), IState::complete);
    user->SetTutorialCode(Data::TutorialCode::Tutorial10);
    int done = 0;
    EXPECT_TRUE(Tap(&done));
    // Opening completes the event at once, without waiting for the animation.
    EXPECT_EQ(done, 1);
    EXPECT_EQ(bakery->state(), IState::open);
    EXPECT_EQ(sounds, (std::vector<std::string>{"se_open"}));
    EXPECT_TRUE(screen->Has("fly 3 "));
    // The opening animation lasts one second, so 1.1 s is just past its end, where both the state
    // and the tutorial step move on.
    Seconds(1.1);
    EXPECT_EQ(bakery->state(), IState::wait);
    EXPECT_EQ(user->TutorialCode(), Data::TutorialCode::Tutorial11);
    // While opening, and before it is built, taps pass.
    bakery->SetState(IState::open);
    EXPECT_FALSE(Tap());
}

// The construction animations loop and complete once a second: step 10 moves
// on at the end of "3open", not while the bakery is being built.
TEST_F(IncubatorTest, TheTutorialStepWaitsForTheOpeningWhileTheBuildingLoops) {
    MakeBakery(IState::none, 30);
    user->SetTutorialCode(Data::TutorialCode::Tutorial10);
    Seconds(2.5);  // "1koujichu3" loops twice
    EXPECT_EQ(user->TutorialCode(), Data::TutorialCode::Tutorial10);
    At(30);
    Seconds(2.5);  // built: "2complete3" loops twice
    EXPECT_EQ(bakery->state(), IState::complete);
    EXPECT_EQ(user->TutorialCode(), Data::TutorialCode::Tutorial10);
    EXPECT_TRUE(Tap());
    // Halfway through the opening the step must still be 10; the next 0.6 s bring the total to 1.1
    // s and pass the end.
    Seconds(0.5);
    EXPECT_EQ(user->TutorialCode(), Data::TutorialCode::Tutorial10);
    Seconds(0.6);
    EXPECT_EQ(bakery->state(), IState::wait);
    EXPECT_EQ(user->TutorialCode(), Data::TutorialCode::Tutorial11);
}

TEST_F(IncubatorTest, ReservationsQueueBehindEachOther) {
    MakeBakery(IState::wait, -1);
    // Bread takes 3 wheat, and a cookie takes 2 wheat and 1 egg. The stock therefore goes from 10
    // to 7 to 5, and the last bread leaves 2.
    Give("wheat", 10);
    Give("egg", 1);
    Reserve("bread");  // 900 s
    EXPECT_EQ(bakery->state(), IState::making);
    EXPECT_EQ(Count("wheat"), 7);
    EXPECT_EQ(screen->calls,
              (std::vector<std::string>{"plant wheat", "slot " + std::to_string(index) + " 0"}));
    EXPECT_EQ(Entry(index).FixTime, static_cast<std::int64_t>(kStart) + 900);
    Reserve("cookie");  // 1800 s, after the bread
    EXPECT_EQ(Count("wheat"), 5);
    EXPECT_EQ(Count("egg"), 0);
    auto slots = bakery->Craftings();
    ASSERT_EQ(slots.size(), 2u);
    // A slot starts when the one before it ends: the bread is due at 900, so the cookie is due at
    // 900 + 1800 = 2700.
    EXPECT_EQ(slots[1].FixTime, static_cast<std::int64_t>(kStart) + 900 + 1800);
    // The entry's finish time does not follow the queue. It is the later of its old value and the
    // new product's own duration from now, here 1800 rather than 900, while the last slot is due
    // at 2700.
    EXPECT_EQ(Entry(index).FixTime, static_cast<std::int64_t>(kStart) + 1800);
    Reserve("bread");  // a shorter product never lowers the finish time
    EXPECT_EQ(Entry(index).FixTime, static_cast<std::int64_t>(kStart) + 1800);
    // The third slot continues from the cookie's end: 2700 + 900 = 3600.
    EXPECT_EQ(bakery->Craftings()[2].FixTime, static_cast<std::int64_t>(kStart) + 2700 + 900);
    Reserve("milk");  // not a product of the bakery
    EXPECT_EQ(bakery->Craftings().size(), 3u);
}

TEST_F(IncubatorTest, AShortReservationTakesNothing) {
    MakeBakery(IState::wait, -1);
    // Five wheat would cover the cookie's two, so the missing egg alone must stop the reservation
    // before any wheat is taken.
    Give("wheat", 5);  // a cookie also needs an egg
    Tap();
    Seconds(0.7);
    // The balloon opens only after the camera glide, and its action is what turns a failed
    // reservation into an error on the screen.
    ASSERT_TRUE(screen->balloonAction);
    screen->balloonAction(Tarvel::DataManager::GetItem("cookie"));
    EXPECT_TRUE(screen->Has("error"));
    EXPECT_THROW(std::rethrow_exception(screen->lastError), Tarvel::NotItemException);
    EXPECT_EQ(Count("wheat"), 5);
    EXPECT_TRUE(bakery->Craftings().empty());
    EXPECT_EQ(bakery->state(), IState::wait);
}

TEST_F(IncubatorTest, EachTapCollectsOneFinishedProduct) {
    MakeBakery(IState::wait, -1);
    // Exactly enough for two breads, due at 900 and 1800.
    Give("wheat", 6);
    Reserve("bread");
    Reserve("bread");
    At(1799);
    Frames(1);
    // One finished product does not end the making state; the bakery leaves it when the last slot
    // is due.
    EXPECT_EQ(bakery->state(), IState::making);
    EXPECT_EQ(bakery->Craftings()[0].State, 1);  // shown as finished
    EXPECT_EQ(bakery->Craftings()[1].State, 0);
    At(1800);
    Frames(1);
    EXPECT_EQ(bakery->state(), IState::wait);
    sounds.clear();
    int done = 0;
    EXPECT_TRUE(Tap(&done));
    EXPECT_EQ(done, 1);
    EXPECT_EQ(Count("bread"), 1);
    EXPECT_EQ(bakery->Craftings().size(), 1u);
    EXPECT_TRUE(Tap());
    EXPECT_EQ(Count("bread"), 2);
    EXPECT_EQ(sounds, (std::vector<std::string>{"se_collect_goods", "se_collect_goods"}));
    EXPECT_TRUE(bakery->Craftings().empty());
    // Nothing to collect: the balloon after the glide.
    screen->calls.clear();
    EXPECT_TRUE(Tap(&done));
    // Still 1 from the first tap, as the second one passed no counter. This tap completes after
    // the glide, unlike a collecting tap, which completes at once.
    EXPECT_EQ(done, 1);
    Seconds(0.7);
    EXPECT_EQ(done, 2);
    EXPECT_EQ(sounds.back(), "se_bakery_house");
    EXPECT_TRUE(screen->Has("balloon " + std::to_string(index)));
}

TEST_F(IncubatorTest, AFullWarehouseKeepsTheProductAndOpensTheBalloon) {
    MakeBakery(IState::wait, -1);
    Give("wheat", 3);
    Reserve("bread");
    At(900);
    Frames(1);
    // With no room at all the bread cannot be taken, so the tap falls back to the balloon and the
    // slot has to survive.
    user->SetMaxWarehouse(0);
    screen->calls.clear();
    EXPECT_TRUE(Tap());
    Seconds(0.7);
    EXPECT_EQ(Count("bread"), 0);
    EXPECT_EQ(bakery->Craftings().size(), 1u);
    EXPECT_TRUE(screen->Has("balloon " + std::to_string(index)));
}

TEST_F(IncubatorTest, SlotsWithoutAProductAreDroppedOnEntering) {
    index = Place("bakery_house", static_cast<std::int32_t>(IState::making));
    user->AddCrafting(index);  // no recipe copy
    const auto bakeryItem = *Tarvel::DataManager::GetItem("bakery_house");
    user->AddCrafting(index, bakeryItem.Craftings->front(), true);
    // The object is created after both slots are stored, since the clean-up happens on entering.
    bakery = Make<Incubator>("bakery_house", index);
    ASSERT_EQ(bakery->Craftings().size(), 1u);
    EXPECT_EQ(bakery->Craftings()[0].Crafting().Code, "bread");
    // Making is kept because a slot with a recipe remains; with an empty queue the same stored
    // state turns into wait.
    EXPECT_EQ(bakery->state(), IState::making);
}

class BeachTest : public FarmObjectTest {
  protected:
    void SetUp() override {
        FarmObjectTest::SetUp();
        // The mark that the first-opening page was shown lives in the preferences. Left over from
        // another test, it would keep the page from appearing.
        platform::engine::Prefs::DeleteAll();
        index = Place("beach");
        beach = Make<UniqueIncubator>("beach", index);
    }
    // Lets 0.7 s pass after every tap, so delayed screen calls have arrived by the time it
    // returns. The clock checks that follow have to allow for that.
    bool Tap(int* done = nullptr) {
        const bool taken = beach->OnEvent(MapEvent{EventState::Clicked, {}}, [done] {
            if (done) ++*done;
        });
        Seconds(0.7);
        return taken;
    }
    void Coins(std::int64_t n) {
        Data::Property coins;
        coins.nonPurchase = n;
        // Sets the balance rather than adding to it, and fills only the non-purchased part.
        user->SetCoin(coins);
    }

    std::int32_t index = 0;
    UniqueIncubator* beach = nullptr;
};

TEST_F(BeachTest, UnlockBuildAndOpen) {
    EXPECT_EQ(beach->state(), UState::nouse);
    EXPECT_EQ(Anim(beach->skeleton), "0nouse loop");
    int done = 0;
    EXPECT_TRUE(Tap(&done));
    EXPECT_EQ(done, 1);
    EXPECT_EQ(
        screen->calls,
        (std::vector<std::string>{
            "shopUse " + std::to_string(index), "hints off",
            "confirm ビーチの解放|ビーチを解放するには、\n500コイン必要です。\n解放しますか？ "}));
    // Too few coins: the error shows and the dialog stays.
    ASSERT_TRUE(screen->submit);
    EXPECT_FALSE(screen->submit());
    EXPECT_THROW(std::rethrow_exception(screen->lastError), Tarvel::NotCoinException);
    EXPECT_EQ(beach->state(), UState::nouse);
    Coins(600);
    // The same dialog callback is tried again: 600 coins cover the price of 500, and true lets the
    // dialog close.
    EXPECT_TRUE(screen->submit());
    EXPECT_EQ(beach->state(), UState::koujichu);
    EXPECT_EQ(Anim(beach->init), "1koujichu4 loop");
    EXPECT_EQ(Entry(index).State, 1);

    At(3600);
    Frames(1);
    EXPECT_EQ(beach->state(), UState::complete);
    screen->calls.clear();
    EXPECT_TRUE(Tap());
    // The opening outlasts the 0.7 s that Tap() waits, so the state is still open here and changes
    // only during the next 1.1 s.
    EXPECT_EQ(beach->state(), UState::open);
    EXPECT_TRUE(screen->Has("dialog TutorialDialog20"));
    Seconds(1.1);
    EXPECT_EQ(beach->state(), UState::wait);
    // The first-opening page shows once per device.
    screen->calls.clear();
    beach->SetState(UState::open);
    EXPECT_FALSE(screen->Has("dialog TutorialDialog20"));
}

TEST_F(BeachTest, TheLevelGateStopsTheUnlock) {
    screen->shopUse = false;
    Tap();
    // The refused check is the only call, so neither the hints nor the confirmation are touched.
    EXPECT_EQ(screen->calls, (std::vector<std::string>{"shopUse " + std::to_string(index)}));
}

TEST_F(BeachTest, ABatchOfRandomProductsShownWhenTheFirstIsDue) {
    beach->SetState(UState::wait);
    Give("bread", 1);
    Pass(*beach, "bread");
    EXPECT_EQ(beach->state(), UState::making);
    EXPECT_EQ(Count("bread"), 0);
    ASSERT_EQ(beach->Craftings().size(), 3u);
    // The batch is shown when its first slot is due, whatever the others.
    const double first = static_cast<double>(beach->Craftings().front().FixTime) - kStart;
    EXPECT_FALSE(Tap());  // making
    At(first - 1);
    Frames(2);
    EXPECT_EQ(beach->state(), UState::making);
    At(first);
    Frames(2);
    EXPECT_EQ(sounds.back(), "se_beach_magic");
    // The template's product-hop effect plays first (0.2 s delay, 0.8 s hop).
    ASSERT_NE(beach->specialAnimation, nullptr);
    EXPECT_EQ(beach->state(), UState::making);
    // Half a second into the one-second effect the batch is not yet collectable; at 1.1 s it is.
    Seconds(0.5);
    EXPECT_EQ(beach->state(), UState::making);
    Seconds(0.6);
    EXPECT_EQ(beach->state(), UState::reward);
    // Each tap collects one, finished or not.
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(Tap());
    // The products are drawn at random, so only their sum is certain.
    EXPECT_EQ(Count("shell") + Count("pearl"), 3);
    EXPECT_EQ(beach->state(), UState::wait);
}

TEST_F(BeachTest, AMissingMaterialOffersTheRetry) {
    beach->SetState(UState::wait);
    Pass(*beach, "bread");
    ASSERT_TRUE(screen->Has("error retry"));
    EXPECT_TRUE(beach->Craftings().empty());
    Give("bread", 1);
    // The retry performs the whole drop again, taking the bread and filling all three slots.
    screen->retry();
    EXPECT_EQ(beach->Craftings().size(), 3u);
    EXPECT_EQ(beach->state(), UState::making);
    // Another farm's producer takes no drops.
    Tarvel::DataManager::IsOwner = false;
    Give("bread", 1);
    Pass(*beach, "bread");
    // The retry used up the first bread, so the one left is the one given just above.
    EXPECT_EQ(Count("bread"), 1);
}

TEST_F(BeachTest, AReloadInRewardShowsTheBatchAgain) {
    beach->SetState(UState::wait);
    Give("bread", 1);
    Pass(*beach, "bread");
    At(8000);
    // A second object over the same index stands for the reload: it has only the stored entry and
    // slots to go by.
    auto* again = Make<UniqueIncubator>("beach", index);
    Seconds(1.1);  // the due batch hops in first
    EXPECT_EQ(again->state(), UState::reward);
}

}  // namespace
}  // namespace TarvelTest
