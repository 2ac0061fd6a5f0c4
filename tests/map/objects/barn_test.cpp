// Animal barns and their animals: stored states, construction, taps, adding
// animals, drawing order, feeding and collecting, and the bought animal that
// looks for its barn.
#include <gtest/gtest.h>

#include "map/objects/Animal.h"
#include "map/objects/Barn.h"
#include "map/objects/ObjectParts.h"
#include "platform/base/Errors.h"
#include "tests/map/objects/FarmObjectFixture.h"

namespace TarvelTest {
namespace {

using MapObjects::Animal;
using MapObjects::Barn;
using BarnState = MapObjects::Barn::State;
using AnimalState = MapObjects::Animal::State;
using Tarvel::Map::EventState;
using Tarvel::Map::MapEvent;

class BarnTest : public FarmObjectTest {
  protected:
    // Stores the entry and its slots first and makes the barn afterwards, because the barn settles
    // its state from them on entering. buildLeft counts seconds from kStart, not from the current
    // time, and a negative value means the building is finished. Every call places one more entry,
    // and index and barn then refer to the newest.
    Barn* MakeBarn(BarnState stored, double buildLeft, int animals = 0) {
        index = Place("cow_house", static_cast<std::int32_t>(stored),
                      static_cast<std::int64_t>(kStart + buildLeft));
        // One slot in the entry stands for one animal.
        for (int i = 0; i < animals; ++i) user->AddCrafting(index);
        barn = Make<Barn>("cow_house", index);
        Frames(1);  // the shown animals enter
        return barn;
    }
    // Counts by each animal's own flag, so a hidden parent would not change the result.
    std::size_t Shown() const {
        std::size_t n = 0;
        for (auto* a : barn->animal) n += a->Object().ActiveSelf() ? 1 : 0;
        return n;
    }
    // The completion keeps the pointer, so done must live until the tap has completed. Without a
    // pointer the completion does nothing.
    bool Tap(Barn& b, int* done = nullptr) {
        return b.OnEvent(MapEvent{EventState::Clicked, {}}, [done] {
            if (done) ++*done;
        });
    }

    std::int32_t index = 0;
    Barn* barn = nullptr;
};

TEST_F(BarnTest, TheStoredStateOnEntering) {
    // Time left wins over the stored number: 0, 1 and even the meaningless 9 are under
    // construction with 60 seconds to go. Once the time has passed, 2 keeps the finished building
    // waiting for its tap, while 0, 3 and 4 come back in use.
    const struct {
        std::int32_t stored;
        double buildLeft;
        BarnState state;
    } cases[] = {{0, 60, BarnState::koujichu}, {0, -1, BarnState::wait},
                 {1, 60, BarnState::koujichu}, {2, -1, BarnState::complete},
                 {3, -1, BarnState::wait},     {4, -1, BarnState::wait},
                 {9, 60, BarnState::koujichu}};
    for (const auto& c : cases) {
        auto* b = MakeBarn(static_cast<BarnState>(c.stored), c.buildLeft);
        EXPECT_EQ(b->state(), c.state) << c.stored;
        // The settled state is also written back to the entry, not just shown.
        EXPECT_EQ(Entry(index).State, static_cast<std::int32_t>(c.state)) << c.stored;
    }
    // The barn is now that of the last case, stored 9 with time left, so the construction skeleton
    // loops and the finished look is hidden.
    EXPECT_EQ(Anim(barn->init), "1koujichu3 loop");
    EXPECT_TRUE(barn->init->Object().ActiveSelf());
    EXPECT_FALSE(barn->fix->ActiveSelf());
}

TEST_F(BarnTest, BuildingOpeningAndTheTutorialSteps) {
    MakeBarn(BarnState::none, 60);
    // One second before the finish time of 60, so a frame here must not end the construction.
    At(59);
    Frames(1);
    EXPECT_EQ(barn->state(), BarnState::koujichu);
    int done = 0;
    EXPECT_TRUE(Tap(*barn, &done));
    EXPECT_EQ(screen->calls, (std::vector<std::string>{"status " + std::to_string(index)}));
    At(60);
    Frames(1);
    EXPECT_EQ(barn->state(), BarnState::complete);
    EXPECT_EQ(Anim(barn->init), "2complete3 loop");

    // Tutorial steps 1 to 3 keep it shut.
    user->SetTutorialCode(Data::TutorialCode::Tutorial2);
    // The list grows until it is cleared, so each tap starts from an empty one.
    screen->calls.clear();
    EXPECT_TRUE(Tap(*barn, &done));
    EXPECT_EQ(screen->calls, (std::vector<std::string>{"toast まだ触れないよ"}));
    EXPECT_EQ(barn->state(), BarnState::complete);

    user->SetTutorialCode(Data::TutorialCode::Tutorial4);
    screen->calls.clear();
    EXPECT_TRUE(Tap(*barn, &done));
    // Three taps, three completions: the one during construction, the refused one and the one that
    // opens.
    EXPECT_EQ(done, 3);
    EXPECT_EQ(barn->state(), BarnState::open);
    EXPECT_EQ(Anim(barn->init), "3open3");
    EXPECT_EQ(sounds, (std::vector<std::string>{"se_open"}));
    // The second line ends in a space because no code follows the number, unlike "fly 6 milk".
    EXPECT_EQ(screen->calls, (std::vector<std::string>{"hints off", "fly 3 "}));
    // The opening lasts one second. Its end does three things at once: the barn is in use, the
    // tutorial moves from step 4 to 5, and the finished look replaces the construction skeleton.
    Seconds(1.1);  // the opening ends
    EXPECT_EQ(barn->state(), BarnState::wait);
    EXPECT_EQ(user->TutorialCode(), Data::TutorialCode::Tutorial5);
    EXPECT_TRUE(barn->fix->ActiveSelf());
    EXPECT_FALSE(barn->init->Object().ActiveSelf());
}

// The construction animations loop and complete once a second: the tutorial
// waits for the end of the opening, not for any pass of the "init" skeleton.
TEST_F(BarnTest, TheTutorialStepsWaitForTheOpeningWhileTheBuildingLoops) {
    const struct {
        Data::TutorialCode before, after;
    } cases[] = {{Data::TutorialCode::Tutorial4, Data::TutorialCode::Tutorial5},
                 {Data::TutorialCode::Tutorial22, Data::TutorialCode::Tutorial23}};
    for (const auto& c : cases) {
        // The case before moved the clock to 60. Without going back, the new barn, also due at 60,
        // would be finished on entering.
        At(0);
        MakeBarn(BarnState::none, 60);
        user->SetTutorialCode(c.before);
        Seconds(2.5);  // "1koujichu3" loops twice
        EXPECT_EQ(user->TutorialCode(), c.before);
        At(60);
        Seconds(2.5);  // built: "2complete3" loops twice
        EXPECT_EQ(barn->state(), BarnState::complete);
        EXPECT_EQ(user->TutorialCode(), c.before);
        EXPECT_TRUE(Tap(*barn));
        // Halfway through the one second of opening; the next 0.6 s bring it to 1.1 s and past the
        // end.
        Seconds(0.5);
        EXPECT_EQ(user->TutorialCode(), c.before);  // still opening
        Seconds(0.6);
        EXPECT_EQ(barn->state(), BarnState::wait);
        EXPECT_EQ(user->TutorialCode(), c.after);
    }
}

TEST_F(BarnTest, TapsInUseOpenTheAnimalTabUntilTheBarnIsFull) {
    // Three animals leave one of the four places free, so the tap still offers to buy another.
    MakeBarn(BarnState::wait, -1, 3);
    EXPECT_TRUE(Tap(*barn));
    EXPECT_EQ(
        screen->calls,
        (std::vector<std::string>{
            "hints off", "nav " + std::to_string(static_cast<int>(Data::ItemCategory::Animal))}));
    // The fourth slot goes straight into the user's data and no frame runs before the tap, which
    // already counts four.
    user->AddCrafting(index);
    screen->calls.clear();
    int done = 0;
    // False passes the gesture on, yet the completion runs all the same.
    EXPECT_FALSE(Tap(*barn, &done));  // the tap goes on to the animal
    EXPECT_EQ(done, 1);
    EXPECT_TRUE(screen->calls.empty());
}

TEST_F(BarnTest, AddingAnimalsUpToFour) {
    MakeBarn(BarnState::wait, -1);
    EXPECT_EQ(Shown(), 0u);
    // The four animal objects exist from the start and are hidden; AddAnimal shows the next one
    // instead of creating it.
    ASSERT_EQ(barn->animal.size(), 4u);
    EXPECT_EQ(barn->AnimalCode(), "cow");
    user->SetTutorialCode(Data::TutorialCode::Tutorial5);
    const auto cow = *Tarvel::DataManager::GetItem("cow");
    for (int i = 1; i <= 4; ++i) {
        barn->AddAnimal(cow);
        EXPECT_EQ(Shown(), static_cast<std::size_t>(i));
        // An animal's Index is its slot in the barn: the first gets 0, the fourth 3.
        EXPECT_EQ(barn->animal[i - 1]->Index, i - 1);
    }
    // Four additions give three hints: with the barn full there is nothing left to point at, and
    // the tutorial has moved from step 5 to 6.
    EXPECT_EQ(screen->calls, (std::vector<std::string>{"finger", "finger", "finger"}));
    EXPECT_EQ(user->TutorialCode(), Data::TutorialCode::Tutorial6);
    // A fifth animal is ignored without an exception, and the slots stay at four.
    barn->AddAnimal(cow);  // no place left
    EXPECT_EQ(barn->Craftings().size(), 4u);
}

TEST_F(BarnTest, AnimalsDrawBetweenTheBackAndTheFront) {
    MakeBarn(BarnState::wait, -1, 2);
    barn->CheckOrderLayer();
    auto* back = MapObjects::Parts::FindSkeleton(*barn, "back");
    auto* front = MapObjects::Parts::FindSkeleton(*barn, "front");
    const auto b = back->SortingOrder();
    for (auto* a : barn->animal)
        EXPECT_EQ(
            a->Object().GetComponentInChildren<platform::render::Renderer>(true)->SortingOrder(),
            b + 1);
    // Counted from the back layer b: animals b + 1, front b + 3, construction skeleton b + 4. With
    // a back layer of 10 that is 11, 13 and 14.
    EXPECT_EQ(front->SortingOrder(), b + 3);
    EXPECT_EQ(barn->init->SortingOrder(), b + 4);
}

TEST_F(BarnTest, AVisitedBarnShowsButWritesNothing) {
    MakeBarn(BarnState::complete, -1);
    // Switched after the barn is made, so only the SetState below runs as a visit. Other is the
    // same user, which lets the test read the entry that must stay untouched.
    Tarvel::DataManager::IsOwner = false;
    Tarvel::DataManager::Instance().Other = user;
    barn->SetState(BarnState::wait);
    EXPECT_EQ(barn->state(), BarnState::wait);
    EXPECT_EQ(Entry(index).State, static_cast<std::int32_t>(BarnState::complete));
}

class AnimalTest : public BarnTest {
  protected:
    // One barn in use with one animal. SelectedBalloon has to be Barn, since feeding is ignored
    // while another category is selected.
    void SetUp() override {
        BarnTest::SetUp();
        MakeBarn(BarnState::wait, -1, 1);
        cow = barn->animal[0];
        map->SelectedBalloon = Data::ItemCategory::Barn;
    }
    Animal* cow = nullptr;
};

TEST_F(AnimalTest, FeedProduceCollect) {
    EXPECT_EQ(cow->state(), AnimalState::wait);
    EXPECT_EQ(Anim(cow->skeleton), "1wait loop");
    // Two portions, so that the second drag is refused because the cow is already making milk and
    // not because the feed ran out.
    Give("cow_feed", 2);
    Pass(*cow, "cow_feed");
    EXPECT_EQ(cow->state(), AnimalState::making);
    EXPECT_EQ(Count("cow_feed"), 1);
    ASSERT_TRUE(cow->userCrafting());
    EXPECT_EQ(cow->userCrafting()->Crafting().Code, "milk");
    EXPECT_TRUE(screen->Has("plant cow_feed"));
    Pass(*cow, "cow_feed");  // making: no second feeding
    EXPECT_EQ(Count("cow_feed"), 1);

    // Milk takes 3600 seconds: one second earlier the cow is still making it, at 3600 the next
    // frame turns it to harvest.
    At(3599);
    Frames(1);
    EXPECT_EQ(cow->state(), AnimalState::making);
    At(3600);
    Frames(1);
    EXPECT_EQ(cow->state(), AnimalState::harvest);
    EXPECT_EQ(Anim(cow->skeleton), "3harvest loop");

    screen->calls.clear();
    sounds.clear();
    // Collecting uses the same drag as feeding; the dragged code, "basket" here, decides which of
    // the two happens.
    Pass(*cow, "basket");
    EXPECT_EQ(cow->state(), AnimalState::wait);
    EXPECT_EQ(Count("milk"), 1);
    EXPECT_EQ(screen->calls, (std::vector<std::string>{"hints off", "fly 3 ", "fly 6 milk"}));
    EXPECT_TRUE(sounds.empty());
    ASSERT_EQ(barn->Craftings().size(), 1u);  // the slot stays, emptied
    EXPECT_TRUE(barn->Craftings()[0].Serialize.IsNullOrEmpty());
}

TEST_F(AnimalTest, FeedingWithoutFeedOffersTheRetry) {
    Pass(*cow, "cow_feed");
    // Has to hold before the test goes on, because retry is called below and would be empty
    // without it.
    ASSERT_TRUE(screen->Has("error retry"));
    EXPECT_EQ(cow->state(), AnimalState::wait);
    Give("cow_feed", 1);
    // Runs the feeding again without a new drag and uses up the one portion given in between.
    screen->retry();
    EXPECT_EQ(cow->state(), AnimalState::making);
    EXPECT_EQ(Count("cow_feed"), 0);
}

TEST_F(AnimalTest, TheLookChangesOnlyOnceTheSlotIsWritten) {
    Give("cow_feed", 1);
    cow->Index = 3;  // no such slot: the slot cannot be written
    EXPECT_THROW(Pass(*cow, "cow_feed"), platform::ArgumentOutOfRangeException);
    // Had the look changed before the slot was written, the cow would now appear to make milk that
    // no slot knows of.
    EXPECT_EQ(cow->state(), AnimalState::wait);
}

TEST_F(AnimalTest, DragsThatDoNothing) {
    // With feed in stock, each drag below is refused for its own reason and not for want of feed.
    Give("cow_feed", 1);
    Pass(*cow, "wheat");  // no recipe uses it
    map->SelectedBalloon = Data::ItemCategory::Field;
    Pass(*cow, "cow_feed");
    // Set back to Barn, so that the last drag fails only because the farm is someone else's.
    map->SelectedBalloon = Data::ItemCategory::Barn;
    Tarvel::DataManager::IsOwner = false;
    Tarvel::DataManager::Instance().Other = user;
    Pass(*cow, "cow_feed");
    EXPECT_EQ(cow->state(), AnimalState::wait);
    // One check covers all three drags: had any of them fed the cow, a portion would be gone.
    EXPECT_EQ(Count("cow_feed"), 1);
}

TEST_F(AnimalTest, TapsByState) {
    const std::string b = std::to_string(index);
    const auto tap = [&] {
        int done = 0;
        // The cow returns false but still completes. The completion refers to the local done, so
        // the wait below has to cover it before done goes out of scope.
        EXPECT_FALSE(cow->OnEvent(MapEvent{EventState::Clicked, {}}, [&done] { ++done; }));
        Seconds(0.7);
        EXPECT_EQ(done, 1);
    };
    // Before the tutorial ends a barn of three or fewer animals ignores taps.
    user->SetTutorialCode(Data::TutorialCode::Tutorial7);
    tap();
    EXPECT_TRUE(screen->calls.empty());
    user->SetTutorialCode(Data::TutorialCode::Complete);
    tap();
    EXPECT_EQ(screen->calls, (std::vector<std::string>{"hints off", "balloon " + b}));
    // Exactly one sound, which also shows that the ignored tap before it made none.
    EXPECT_EQ(sounds, (std::vector<std::string>{"se_cow"}));
    Give("cow_feed", 1);
    Pass(*cow, "cow_feed");
    screen->calls.clear();
    tap();
    // The barn's index, then the animal's slot 0.
    EXPECT_EQ(screen->calls, (std::vector<std::string>{"hints off", "status " + b + " 0"}));
    At(3600);
    Frames(1);
    screen->calls.clear();
    tap();
    EXPECT_EQ(screen->calls, (std::vector<std::string>{"hints off", "harvest " + b}));
}

TEST_F(AnimalTest, ABoughtAnimalLooksForABarnOfItsKind) {
    const auto cowItem = *Tarvel::DataManager::GetItem("cow");
    // The index -1 means it has no slot yet: it is still being bought.
    auto* dragged = Make<Animal>("cow", -1);
    dragged->SetMapState(MapObjects::MapObject::MapState::Map2Drag, cowItem);
    EXPECT_EQ(Anim(dragged->skeleton), "2making");
    EXPECT_TRUE(dragged->IsDragSmooth());
    EXPECT_THROW(dragged->CheckMap(nullptr, cowItem), Tarvel::PutAreaException);

    auto& self = *dragged->Object().GetComponent<platform::physics2d::Collider2D>();
    // Taken now, because the next MakeBarn points barn at the new one. The line after keeps the
    // first index for the same reason.
    auto& barnArea = *barn->Object().GetComponent<platform::physics2d::Collider2D>();
    const auto first = index;
    auto* other = MakeBarn(BarnState::wait, -1);
    auto& otherArea = *other->Object().GetComponent<platform::physics2d::Collider2D>();
    dragged->OnTriggerEnter2D(self, barnArea);
    dragged->OnTriggerEnter2D(self, otherArea);
    EXPECT_EQ(dragged->selectedBarn, other);  // the last one entered
    // Leaving a barn that is not the selected one changes nothing.
    dragged->OnTriggerExit2D(self, barnArea);
    EXPECT_EQ(dragged->selectedBarn, other);
    EXPECT_NO_THROW(dragged->CheckMap(nullptr, cowItem));
    // The selected barn has room, so it is the kind of item that is refused here.
    EXPECT_THROW(dragged->CheckMap(nullptr, *Tarvel::DataManager::GetItem("milk")),
                 Tarvel::PutAreaException);
    dragged->SetMapState(MapObjects::MapObject::MapState::Map2Put, cowItem);
    // The drop writes a slot into the selected barn, which had none before.
    EXPECT_EQ(other->Craftings().size(), 1u);
    EXPECT_EQ(dragged->state(), AnimalState::wait);

    // A full barn refuses the drop.
    for (int i = 0; i < 3; ++i) user->AddCrafting(index);
    EXPECT_THROW(dragged->CheckMap(nullptr, cowItem), Tarvel::PutAreaException);
    dragged->OnTriggerExit2D(self, otherArea);
    EXPECT_EQ(dragged->selectedBarn, nullptr);
    // Dropping repeats the check by itself, so it throws with no barn selected even when CheckMap
    // was not called first.
    EXPECT_THROW(dragged->SetMapState(MapObjects::MapObject::MapState::Map2Put, cowItem),
                 Tarvel::PutAreaException);
    // Still only the animal from SetUp, so no step of the drag wrote into the first barn.
    EXPECT_EQ(Entry(first).Craftings->size(), 1u);
}

}  // namespace
}  // namespace TarvelTest
