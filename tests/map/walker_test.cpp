// Walkers: route corners, steps, detours and the give-up rule, the obstacle
// and passability tests, the walking area, the screen-edge re-entry, the
// avatar's tap and its frame-by-frame arrival.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/DataManager.h"
#include "map/Area.h"
#include "map/Map.h"
#include "map/Registration.h"
#include "map/actors/Hero.h"
#include "map/actors/Player.h"
#include "platform/engine/Application.h"
#include "platform/engine/Camera.h"
#include "platform/engine/Engine.h"
#include "tests/data/player/UserFixture.h"

namespace TarvelTest {
namespace {

using platform::engine::Engine;
using platform::engine::SceneObject;
using platform::engine::Vector3;
using State = MapObjects::BaseActor::State;
using Tarvel::Map::MapData;
using Cells = std::vector<std::pair<int, int>>;

// The walking operations opened up for the tests.
template <class Base>
class Open : public Base {
  public:
    using Base::CanMoveCheck;
    using Base::checkTarget;
    using Base::MapGridCodeCheck;
    using Base::MapGridObstacleCheck;
    using Base::MapGridPassCheck;
    using Base::PlayerScreenOutCheck;
    using Base::routeCal;
    using Base::WarpMapGridFourCorners;
};
using Avatar = Open<MapObjects::Player>;
using Character = Open<MapObjects::Hero>;

// An index of -1 names no placed item, so a plain Cell serves as a position or a goal; cells meant
// to block carry an index into the user's mapping.
MapData Cell(int x, int y, int index = -1) {
    MapData m;
    m.X = x;
    m.Y = y;
    m.Index = index;
    return m;
}

// Puts one map with a camera and a foreground area into a fresh engine, owned by the fixture's
// user. Walk and Follow move a walker from cell to cell by hand, so the choice of steps can be
// checked apart from the frame-by-frame travel that TheAvatarRunsToATappedCell covers.
class WalkerTest : public UserTest {
  protected:
    void SetUp() override {
        UserTest::SetUp();
        Engine::Reset();
        platform::engine::Application::SetScreenSize(1334, 750);
        Tarvel::Map::RegisterComponents();
        auto& manager = Tarvel::DataManager::Instance();
        // DataManager is a singleton, so the owner replaced here has to be put back in TearDown.
        savedOwner = manager.Owner;
        manager.Owner = user;
        auto rock = MakeItem("rock", Data::ItemCategory::Obstacle);
        auto flower = MakeItem("flower", Data::ItemCategory::Deco_Default);
        flower.PassingType = 1;
        Tarvel::DataManager::SetItems({rock, flower});
        // The order of adding fixes the indexes the tests put into LockField: rock becomes 0 and
        // flower 1. The rock blocks, while the flower's PassingType of 1 lets a walker through.
        for (const char* code : {"rock", "flower"}) {
            Data::UserItem placed;
            placed.Code = code;
            user->Mapping()->Add(placed);
        }
        root = Engine::CreateObject("map");
        Engine::CreateObject("Camera", root)->AddComponent<platform::engine::Camera>();
        Engine::CreateObject("Foreground", root)->AddComponent<Tarvel::Map::Area>()->category =
            Tarvel::Map::Area::Category::Foreground;
        map = root->AddComponent<Tarvel::Map::Map>();
        Engine::Frame();
    }
    void TearDown() override {
        // Undoes SetUp in reverse order: the owner first, then the engine's objects, and the base
        // fixture last.
        Tarvel::DataManager::Instance().Owner = savedOwner;
        Engine::Reset();
        UserTest::TearDown();
    }
    template <class W>
    W* Make(int x, int y) {
        auto* w = Engine::CreateObject("walker", root)->AddComponent<W>();
        Place(w, x, y);
        return w;
    }
    // A walker keeps its cell apart from its transform, so both are set together. Setting only one
    // would leave the drawn place and the cell that routes start from in disagreement.
    template <class W>
    static void Place(W* w, int x, int y) {
        w->GetTransform().SetPosition(Cell(x, y).Position());
        w->set_data(Cell(x, y));
    }
    // Starts a walk and follows it as the per-frame step does, without the
    // travel between cells; the cells stepped on.
    template <class W>
    Cells Walk(W* w, MapData goal, bool recompute = false, int limit = 200) {
        // The goal has to be set before the request, because checkTarget chooses the first step
        // towards goalData and leaves it in targetData.
        w->goalData = goal;
        w->checkTarget(false, true);
        return Follow(w, recompute, limit);
    }
    template <class W>
    Cells Follow(W* w, bool recompute = false, int limit = 200) {
        Cells steps;
        // Ends when the walker drops its goal or its target, which covers both arrival and giving
        // up. The limit keeps a walker that never stops from hanging the test.
        while (w->goalData && w->targetData && limit-- > 0) {
            const MapData t = *w->targetData;
            steps.emplace_back(t.X, t.Y);
            w->GetTransform().SetPosition(t.Position());
            w->set_data(t);
            w->checkTarget(false, recompute);
        }
        return steps;
    }
    // The default index 0 is the rock, so the cells given are impassable for the avatar. They are
    // added to those already in LockField.
    void Block(Cells cells, int index = 0) {
        for (auto [x, y] : cells) map->LockField.push_back(Cell(x, y, index));
    }

    std::shared_ptr<Data::User> savedOwner;
    SceneObject* root = nullptr;
    Tarvel::Map::Map* map = nullptr;
};

// A route has at most one corner, where the walker changes direction. For the goal (8, 2) the
// avatar goes five cells along (1, 1) to (5, 5), then three along (1, -1), which ends at (8, 2).
// The goal (2, -6) is listed twice because the avatar and the character get different corners for
// it.
TEST_F(WalkerTest, RouteCorners) {
    struct Case {
        bool character;
        MapData goal;
        std::pair<int, int> corner;
    };
    for (const auto& c : std::vector<Case>{{false, Cell(8, 2), {5, 5}},
                                           {false, Cell(-2, 6), {-4, 4}},
                                           {false, Cell(2, -6), {4, -4}},
                                           {true, Cell(2, -6), {-2, -4}},
                                           {false, Cell(-6, -2), {-4, -4}}}) {
        // routeCal is opened up only in the derived test types, so each branch calls it on its own
        // type; the result is then read through the common base.
        MapObjects::BaseActor* w = nullptr;
        if (c.character) {
            auto* h = Make<Character>(0, 0);
            h->goalData = c.goal;
            h->routeCal(false);
            w = h;
        } else {
            auto* p = Make<Avatar>(0, 0);
            p->goalData = c.goal;
            p->routeCal(false);
            w = p;
        }
        ASSERT_TRUE(w->routeData);
        EXPECT_EQ(std::make_pair(w->routeData->X, w->routeData->Y), c.corner)
            << c.goal.X << "," << c.goal.Y;
    }
}

TEST_F(WalkerTest, TwoDiagonalRunsToTheGoal) {
    auto* w = Make<Avatar>(0, 0);
    EXPECT_EQ(Walk(w, Cell(8, 2)),
              (Cells{{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 4}, {7, 3}, {8, 2}}));
    EXPECT_EQ(w->state(), State::wait);
    EXPECT_FALSE(w->goalData);
    EXPECT_FALSE(w->targetData);
    EXPECT_EQ(w->moveActionCnt, 0);
    // Facing: right while the aim lies right, else left.
    EXPECT_EQ(w->GetTransform().LocalEulerAngles(), (Vector3{0, 180, 0}));

    // Aiming straight up (no corner) zigzags left-up, right-up.
    auto* up = Make<Avatar>(0, 0);
    // Walk would begin with checkTarget(false, true), so the first request is made by hand with
    // other arguments and Follow takes over from there.
    up->goalData = Cell(0, 4);
    up->checkTarget(true, true);
    EXPECT_EQ(Follow(up), (Cells{{-1, 1}, {0, 2}, {-1, 3}, {0, 4}}));
}

// The goal (4, 4) lies straight along the diagonal, so the rock on (1, 1) blocks the very first
// step and forces the turn to (-1, 1).
TEST_F(WalkerTest, ABlockedStepTurnsAwayOnceAndTheFormerPlaceStaysBlocked) {
    Block({{1, 1}});
    auto* w = Make<Avatar>(0, 0);
    w->goalData = Cell(4, 4);
    w->checkTarget(false, true);
    ASSERT_TRUE(w->targetData);
    EXPECT_EQ(std::make_pair(w->targetData->X, w->targetData->Y), std::make_pair(-1, 1));
    ASSERT_TRUE(w->beforeMapData);
    EXPECT_EQ(std::make_pair(w->beforeMapData->X, w->beforeMapData->Y), std::make_pair(0, 0));
    EXPECT_EQ(w->moveActionCnt, 2);  // the detour asked once more
    // The cell just left counts as blocked only when the third argument is true, which keeps a
    // detour from stepping straight back. With false the same cell is free and gives -1.
    EXPECT_EQ(w->MapGridObstacleCheck(0, 0, true), MapObjects::BaseActor::kPreviousPlace);
    EXPECT_EQ(w->MapGridObstacleCheck(0, 0, false), -1);
    // From the detour it aims at the goal itself and gets there.
    const auto rest = Follow(w);
    ASSERT_FALSE(rest.empty());
    EXPECT_EQ(rest.back(), std::make_pair(4, 4));
}

// With rocks on all four diagonal neighbours no step is possible, so the target becomes the
// walker's own cell and the request count is what ends the walk.
TEST_F(WalkerTest, NoWayRoundEndsInAGiveUp) {
    Block({{1, 1}, {-1, 1}, {-1, -1}, {1, -1}});
    auto* w = Make<Avatar>(0, 0);
    w->goalData = Cell(4, 4);
    w->checkTarget(false, true);
    // Set by hand so that the wait state expected below has to come from giving up.
    w->set_state(State::dash);
    // It stands on its cell and asks again at every arrival.
    ASSERT_TRUE(w->targetData);
    EXPECT_EQ(std::make_pair(w->targetData->X, w->targetData->Y), std::make_pair(0, 0));
    const auto steps = Follow(w);
    // One request starts the walk and one follows each of the 60 arrivals; the 61st gives up.
    EXPECT_EQ(steps.size(), 60u);
    EXPECT_FALSE(w->goalData);
    EXPECT_EQ(w->state(), State::wait);
    EXPECT_EQ(w->moveActionCnt, 0);
}

TEST_F(WalkerTest, TheSixtyFirstRequestGivesUp) {
    // The walk (0, 0) -> (8, 2) makes 9 requests.
    struct Case {
        int before;
        std::pair<int, int> last;
    };
    // Starting from 51, the nine requests end at 60 and the walk is completed. Starting from 53,
    // the first request is number 54 and the one made on (7, 3) is number 61, so the walker stops
    // there. A start of 52 would prove nothing, since its 61st request falls on the goal cell
    // itself.
    for (const auto& c : std::vector<Case>{{51, {8, 2}}, {53, {7, 3}}}) {
        auto* w = Make<Avatar>(0, 0);
        w->moveActionCnt = c.before;
        const auto steps = Walk(w, Cell(8, 2));
        ASSERT_FALSE(steps.empty());
        EXPECT_EQ(steps.back(), c.last) << c.before;
        EXPECT_FALSE(w->goalData);
        EXPECT_EQ(w->moveActionCnt, 0);
    }
}

TEST_F(WalkerTest, WhatBlocksAWalker) {
    // Replaces the whole list. The cell (10, 0) is entered twice, flower before rock, to show how
    // each check deals with a shared cell.
    map->LockField = {Cell(2, 0, 0), Cell(4, 0, 1),  Cell(6, 0, -1),
                      Cell(8, 0, 7), Cell(10, 0, 1), Cell(10, 0, 0)};
    auto* w = Make<Avatar>(0, 0);
    auto* h = Make<Character>(0, 0);
    struct Case {
        int x;
        int obstacle;
        bool pass;
        const char* code;
    };
    // The obstacle check gives the index of a blocking item, or -1 if nothing blocks, so the
    // passable flower on 4 also gives -1. On the shared cell 10 it finds the rock, although the
    // pass and code checks answer for the flower entered first. Without a usable item the code is
    // "aa" and the pass check is false.
    for (const auto& c : std::vector<Case>{{2, 0, false, "rock"},
                                           {4, -1, true, "flower"},
                                           {6, -1, false, "aa"},  // background cell
                                           {8, -1, false, "aa"},  // no such entry
                                           {10, 0, true, "flower"},
                                           {12, -1, false, "aa"}}) {
        EXPECT_EQ(w->MapGridObstacleCheck(c.x, 0, true), c.obstacle) << c.x;
        EXPECT_EQ(w->MapGridPassCheck(c.x, 0), c.pass) << c.x;
        EXPECT_EQ(w->MapGridCodeCheck(c.x, 0), c.code) << c.x;
        EXPECT_EQ(h->MapGridObstacleCheck(c.x, 0, true), -1) << c.x;
    }
    // A story character walks through everything.
    Block({{1, 1}, {2, 2}});
    EXPECT_EQ(Walk(h, Cell(2, 2)), (Cells{{1, 1}, {2, 2}}));
}

TEST_F(WalkerTest, TheWalkingArea) {
    auto* w = Make<Avatar>(0, 0);
    // A cell is inside while |x - 7| + |y| is at most 40. So (47, 0), (7, -40) and (-33, 0) lie
    // exactly on the edge with 40, while (48, 0) and (8, 40) give 41.
    for (auto [x, y, ok] : std::vector<std::tuple<int, int, bool>>{
             {47, 0, true}, {7, -40, true}, {48, 0, false}, {8, 40, false}, {-33, 0, true}})
        EXPECT_EQ(w->CanMoveCheck(x, y), ok) << x << "," << y;
}

TEST_F(WalkerTest, AWalkerFarAboveTheScreenComesBackOnTheTopRow) {
    auto* camera = map->MapCamera();
    auto* w = Make<Avatar>(0, 0);
    const float d = 10;
    const auto tr = camera->ViewportToWorldPoint({1, 1, d});
    const int top = MapData(tr.x, tr.y).Y;
    // Rounds up to an even row, because the column is 2 and a cell's X and Y must add up to an
    // even number. A top row of 9 gives 13 and then 14; a top row of 10 gives 14 directly.
    const int above = top + 4 + ((top + 4) % 2 != 0 ? 1 : 0);
    Place(w, 2, above);
    EXPECT_TRUE(w->PlayerScreenOutCheck(camera));
    // Two rows above the top is still within the margin, so the walker does not count as off
    // screen yet.
    Place(w, 2, top + 2);
    EXPECT_FALSE(w->PlayerScreenOutCheck(camera));

    Place(w, 2, above);
    w->goalData = Cell(2, 0);
    w->WarpMapGridFourCorners(camera);
    EXPECT_EQ(w->data().Y, top);
    // The column moves by one when the top row is odd, to keep the sum of X and Y even: row 9
    // turns column 2 into 3.
    EXPECT_EQ(w->data().X, (2 + top) % 2 == 0 ? 2 : 3);
    EXPECT_TRUE(w->targetData);  // the route starts again from the edge

    // A goal off screen leaves the walker where it is.
    Place(w, 2, above);
    w->goalData = Cell(2, above);
    w->WarpMapGridFourCorners(camera);
    EXPECT_EQ(w->data().Y, above);
}

TEST_F(WalkerTest, TheAvatarRunsToATappedCell) {
    auto* w = Make<Avatar>(0, 0);
    Engine::Frame();  // OnEnter: the cell of its position, waiting
    EXPECT_EQ(w->state(), State::wait);
    int done = 0;
    using Tarvel::Map::EventState;
    // Outside the walking area (|48 - 7| + 0 = 41) the tap falls through.
    EXPECT_FALSE(w->OnEvent({EventState::Clicked, Cell(48, 0)}, [&] { ++done; }));
    // This cell is inside the area, so here it is the kind of event that makes the avatar refuse.
    // The callback runs on a refusal as well as on an accepted tap, which is why done reaches 2
    // and then 3.
    EXPECT_FALSE(w->OnEvent({EventState::LongTaped, Cell(2, 0)}, [&] { ++done; }));
    EXPECT_EQ(done, 2);
    EXPECT_FALSE(w->goalData);

    EXPECT_TRUE(w->OnEvent({EventState::Clicked, Cell(8, 2)}, [&] { ++done; }));
    EXPECT_EQ(done, 3);
    EXPECT_EQ(w->state(), State::dash);
    int frames = 0;
    // The cap of 300 frames makes a walker that never arrives fail the checks below instead of
    // looping for ever.
    while (w->goalData && frames < 300) {
        Engine::Frame();
        ++frames;
    }
    EXPECT_EQ(w->state(), State::wait);
    EXPECT_EQ(w->data().X, 8);
    EXPECT_EQ(w->data().Y, 2);
    EXPECT_NEAR(Vector3::Distance(w->GetTransform().Position(), Cell(8, 2).Position()), 0, 1e-5);
    // Eight diagonal steps at 2 units a second, 30 frames a second.
    const float diagonal = Cell(1, 1).Position().Magnitude();
    // The tolerance of 9 leaves room for one extra frame at each of the eight arrivals and one
    // more.
    EXPECT_NEAR(frames, 8 * diagonal / 2 * 30, 9);
    // The drawing order is the cell's.
    EXPECT_EQ(w->SortingOrder(), 8 - 180 * 2);

    // A new tap in mid-walk keeps counting the steps of the walk.
    w->OnEvent({EventState::Clicked, Cell(0, 0)}, [] {});
    for (int i = 0; i < 10; ++i) Engine::Frame();
    const int counted = w->moveActionCnt;
    w->OnEvent({EventState::Clicked, Cell(16, 0)}, [] {});
    // The new tap adds its own request to the running count instead of starting from zero, so
    // repeated taps in one walk also use up the 60 requests.
    EXPECT_EQ(w->moveActionCnt, counted + 1);
}

}  // namespace
}  // namespace TarvelTest
