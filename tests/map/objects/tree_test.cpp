// Fruit trees: the cycle counter and its fruit slots, growth, taps, harvesting
// and clearing.
#include <gtest/gtest.h>

#include "map/objects/FarmTree.h"
#include "platform/engine/Ref.h"
#include "tests/map/objects/FarmObjectFixture.h"

namespace TarvelTest {
namespace {

using MapObjects::FarmTree;
using State = MapObjects::FarmTree::State;
using Tarvel::Map::EventState;
using Tarvel::Map::MapEvent;

// Takes a fruit tree through its cycles on a controlled clock, from planting to the bare tree that
// a scoop clears. Each cycle has its own crafting slots, one per fruit; emptying them with the
// basket advances the entry's operation counter and fills the slots for the next cycle. Growth is
// noticed frame by frame, so a test first moves the clock and then runs as many frames as there
// are stages to pass.
class TreeTest : public FarmObjectTest {
  protected:
    void SetUp() override {
        FarmObjectTest::SetUp();
        index = Place("apple_tree");
        tree = Make<FarmTree>("apple_tree", index);
        tree->SetMapState(MapObjects::MapObject::MapState::Map2Put,
                          *Tarvel::DataManager::GetItem("apple_tree"));
        // The basket works only while the tree balloon is selected, so without this the harvest
        // tests would collect nothing.
        map->SelectedBalloon = Data::ItemCategory::Tree;
    }
    // Runs the clock to t seconds and one frame.
    void Until(double t) {
        At(t);
        Frames(1);
    }

    std::int32_t index = 0;
    FarmTree* tree = nullptr;
};

TEST_F(TreeTest, AnimationNames) {
    // Waiting and ripe trees share "4harvest"; only the ripe one plays it in a loop, which the
    // last checks rely on.
    const std::pair<State, const char*> names[] = {
        {State::nil, "0null"},      {State::plant, "1plant"},  {State::bud, "2bud"},
        {State::grow, "3grow"},     {State::wait, "4harvest"}, {State::harvest, "4harvest"},
        {State::wither, "5wither"}, {State::none, "6none"},    {State::remove, "7remove"}};
    for (const auto& [state, name] : names) EXPECT_EQ(FarmTree::animationName(state), name);
    EXPECT_THROW(FarmTree::animationName(static_cast<State>(9)), Tarvel::NotStateException);
    tree->SetState(State::harvest);
    EXPECT_EQ(Anim(tree->skeleton), "4harvest loop");
    tree->SetState(State::wait);
    EXPECT_EQ(Anim(tree->skeleton), "4harvest");
}

TEST_F(TreeTest, FourCyclesBearThirteenFruitsThenTheTreeIsBare) {
    // The counter starts at 1, so after the first harvest it is 2 and after the fourth it is 5.
    EXPECT_EQ(Entry(index).OperationCount, 1);
    double t = 0;
    // The total is 2 + 3 + 4 + 4 = 13 apples.
    const std::size_t fruits[] = {2, 3, 4, 4};
    for (std::size_t cycle = 0; cycle < 4; ++cycle) {
        ASSERT_EQ(tree->Craftings().size(), fruits[cycle]) << cycle;
        // Each cycle takes another 1800 s, because its slots are made when the previous harvest
        // ends.
        t += 1800;
        Until(t);
        Frames(3);  // plant -> bud -> grow -> ripe, one step a frame
        ASSERT_EQ(tree->state(), State::harvest) << cycle;
        Pass(*tree, "basket");
        EXPECT_EQ(Entry(index).OperationCount, static_cast<std::int64_t>(cycle) + 2);
    }
    EXPECT_EQ(tree->state(), State::none);
    EXPECT_TRUE(tree->Craftings().empty());
    EXPECT_EQ(Count("apple"), 13);
}

TEST_F(TreeTest, GrowthThresholds) {
    // The times close in on each change from both sides: bud comes between 700 and 730 s, grow
    // between 1070 and 1090 s. They must stay in rising order, with at most one change between
    // rows, because each row runs a single frame.
    const struct {
        double at;
        State state;
    } steps[] = {{700, State::plant}, {730, State::bud},   {1070, State::bud},
                 {1090, State::grow}, {1799, State::grow}, {1800, State::harvest}};
    for (const auto& step : steps) {
        Until(step.at);
        EXPECT_EQ(tree->state(), step.state) << step.at;
    }
}

TEST_F(TreeTest, AReloadedTreeWaitsForItsFruit) {
    Until(300);
    auto* again = Make<FarmTree>("apple_tree", index);
    EXPECT_EQ(again->state(), State::wait);
    Until(1000);
    // A reloaded tree skips the growing stages: at 1000 s a tree that was never reloaded would
    // show bud.
    EXPECT_EQ(again->state(), State::wait);
    Until(1800);
    EXPECT_EQ(again->state(), State::harvest);
    // A visited farm shows ripe fruit at once but does not grow.
    Tarvel::DataManager::IsOwner = false;
    // A visited farm is read from Other, so the same user record is put there.
    Tarvel::DataManager::Instance().Other = user;
    auto* visited = Make<FarmTree>("apple_tree", index);
    EXPECT_EQ(visited->state(), State::harvest);
}

TEST_F(TreeTest, TapsByState) {
    const auto tap = [&] {
        int done = 0;
        EXPECT_TRUE(tree->OnEvent(MapEvent{EventState::Clicked, {}}, [&done] { ++done; }));
        // A tap is accepted at once but completes only after the glide, within 0.7 s.
        EXPECT_EQ(done, 0);
        Seconds(0.7);
        EXPECT_EQ(done, 1);
    };
    const std::string i = std::to_string(index);
    tap();  // growing: the status of all slots
    EXPECT_EQ(screen->calls, (std::vector<std::string>{"status " + i + " 0 all"}));
    EXPECT_EQ(sounds, (std::vector<std::string>{"se_field_tap"}));
    screen->statusFails = true;
    tap();
    // A failing status leaves the tree in none, yet its slots remain, and so it still ripens at
    // 1800 s.
    EXPECT_EQ(tree->state(), State::none);
    screen->statusFails = false;
    Until(1800);
    ASSERT_EQ(tree->state(), State::harvest);
    screen->calls.clear();
    tap();
    EXPECT_EQ(screen->calls, (std::vector<std::string>{"harvest " + i}));
    // The slots go too, because a tree in none that still has them ripens again, as the step above
    // shows.
    user->CraftingClear(index);  // a bare tree
    tree->SetState(State::none);
    screen->calls.clear();
    tap();
    EXPECT_EQ(screen->calls, (std::vector<std::string>{"balloon " + i}));
}

TEST_F(TreeTest, TheBasketNeedsARipeTreeAndTheTreeBalloon) {
    Pass(*tree, "basket");
    EXPECT_EQ(tree->Craftings().size(), 2u);
    Until(1800);
    Frames(3);
    map->SelectedBalloon = Data::ItemCategory::Field;
    Pass(*tree, "basket");
    // The tree is ripe by now, so only the wrong balloon can be holding the basket back.
    EXPECT_EQ(tree->Craftings().size(), 2u);
    map->SelectedBalloon = Data::ItemCategory::Tree;
    Pass(*tree, "basket");
    EXPECT_EQ(sounds, (std::vector<std::string>{"se_collect"}));
    EXPECT_TRUE(screen->Has("fly 5 apple"));
    EXPECT_EQ(tree->state(), State::wait);
    // The two fruits are gone and the three of the second cycle have taken their place.
    EXPECT_EQ(tree->Craftings().size(), 3u);
}

TEST_F(TreeTest, APartialHarvestKeepsTheRestRipe) {
    Until(1800);
    Frames(3);
    user->SetMaxSilo(1);  // one apple fits
    Pass(*tree, "basket");
    EXPECT_EQ(Count("apple"), 1);
    EXPECT_EQ(tree->state(), State::harvest);
    EXPECT_EQ(tree->Craftings().size(), 1u);
    // The cycle is not over while a fruit hangs, so the counter stays at 1 and no new slots are
    // added.
    EXPECT_EQ(Entry(index).OperationCount, 1);
    user->SetMaxSilo(50);
    Pass(*tree, "basket");  // the rest, then the next cycle
    EXPECT_EQ(Count("apple"), 2);
    EXPECT_EQ(tree->state(), State::wait);
    EXPECT_EQ(tree->Craftings().size(), 3u);
}

TEST_F(TreeTest, TheScoopClearsABareTree) {
    Give("scoop", 1);
    // The scoop is in stock, so it is the tree's state that makes this drop do nothing.
    Pass(*tree, "scoop");  // still bearing
    EXPECT_FALSE(Entry(index).IsDeleted);
    tree->SetState(State::none);
    Pass(*tree, "basket");  // not the clearing tool
    EXPECT_FALSE(Entry(index).IsDeleted);
    Pass(*tree, "scoop");
    // The entry is marked deleted and the scoop spent at once, while the object stays until its
    // animation has ended.
    EXPECT_TRUE(Entry(index).IsDeleted);
    EXPECT_EQ(Count("scoop"), 0);
    EXPECT_EQ(tree->state(), State::remove);
    EXPECT_EQ(sounds, (std::vector<std::string>{"se_scoop"}));
    platform::engine::Ref<FarmTree> ref(tree);
    Seconds(1.2);  // "7remove" ends: the tree goes
    EXPECT_EQ(ref.Get(), nullptr);
}

TEST_F(TreeTest, WithoutAScoopTheRetryClearsAfterBuying) {
    tree->SetState(State::none);
    Pass(*tree, "scoop");
    ASSERT_TRUE(screen->Has("error retry"));
    // The sound plays even though no scoop is in stock; the entry is left alone until the retry
    // succeeds.
    EXPECT_EQ(sounds, (std::vector<std::string>{"se_scoop"}));
    EXPECT_FALSE(Entry(index).IsDeleted);
    Give("scoop", 1);
    screen->retry();
    EXPECT_TRUE(Entry(index).IsDeleted);
    EXPECT_EQ(tree->state(), State::remove);
}

}  // namespace
}  // namespace TarvelTest
