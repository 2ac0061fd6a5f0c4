// Obstacles cleared with a tool, and locked-land patches cleared with the
// watering tools.
#include <gtest/gtest.h>

#include "map/Sprite.h"
#include "map/objects/Obstacle.h"
#include "map/objects/Tuple.h"
#include "platform/widgets/BoxCollider.h"
#include "platform/widgets/Tween.h"
#include "tests/map/objects/ObjectsFixture.h"

namespace TarvelTest {
namespace {

using MapObjects::Obstacle;
using MapObjects::Tuple;
using platform::physics2d::BoxCollider2D;

// Drives an obstacle, and then a locked patch, through the same two inputs the map gives them:
// offered events and trigger contact with a dragged tool. The helpers build the object with its
// collider, skeletons and lock-field cells, and the tests read back stock, state, animation,
// sounds and recorded screen calls. A drop counts only after a tap has marked the obstacle, so
// tests offer a click before they drop. The second fixture builds on the first one's items and
// swaps the tool drop for a dialog's success callback.
class ObstacleTest : public ObjectsTest {
  protected:
    void SetUp() override {
        ObjectsTest::SetUp();
        // The items are local copies until SetItems receives them, so their dimensions have to be
        // filled in before that call.
        auto rock = MakeItem("smallrock_a", Data::ItemCategory::Obstacle);
        rock.Dimension = "1x1";
        auto grass = MakeItem("grass_land", Data::ItemCategory::Tuple);
        grass.Dimension = "3x3";
        Tarvel::DataManager::SetItems({rock, grass,
                                       MakeItem("pickel", Data::ItemCategory::Component),
                                       MakeItem("rake", Data::ItemCategory::Component)});
    }
    // Builds a waiting 1x1 obstacle whose x serves both as its position and as its lock-field
    // cell, so two rocks need different x values. "2remove" lasts 0.5 s, which is the time a
    // removal test has to outrun.
    Obstacle* Rock(float x = 0) {
        auto* o = Create<Obstacle>("rock", Place("smallrock_a"));
        o->GetTransform().SetPosition({x, 0, 0});
        o->Object().AddComponent<BoxCollider2D>()->SetSize({1, 1});
        Skeleton(&o->Object(), "body", {{"1wait", 1}, {"2remove", 0.5f}});
        // The cell carries the obstacle's own index; Cells() counts by that index to tell whether
        // a removal freed the ground.
        map->LockField.push_back(Tarvel::Map::MapData(x, 0, o->Index, {1, 1}));
        Engine::Frame();
        o->CheckOrderLayer();
        return o;
    }
    // The tool sprite being dragged, with its trigger area.
    Tarvel::Map::Sprite* Tool(const char* code) {
        // The sprite name is the tool's item code, the only thing that tells one tool from another
        // here. After a successful drop the returned pointer must not be used, because the object
        // is destroyed.
        auto* o = Engine::CreateObject("drag", root);
        o->AddComponent<BoxCollider2D>()->SetSize({1, 1});
        auto* sprite = o->AddComponent<Tarvel::Map::Sprite>();
        sprite->SpriteName = code;
        return sprite;
    }
    // Calls the trigger handler directly instead of moving colliders together, so the positions of
    // tool and obstacle play no part.
    static void Drop(Obstacle* o, Tarvel::Map::Sprite* tool) {
        o->OnTriggerEnter2D(*o->Object().GetComponent<BoxCollider2D>(),
                            *tool->Object().GetComponent<BoxCollider2D>());
    }
    void Give(const char* code, std::int32_t n) {
        Data::UserAccess::userItemUpdate(*user, code, n, true);
    }
    std::size_t Cells(std::int32_t index) const {
        std::size_t n = 0;
        for (const auto& c : map->LockField) n += c.Index == index;
        return n;
    }
};

TEST_F(ObstacleTest, TapsAreTakenOnlyWhenWaitingAfterTheTutorial) {
    auto* rock = Rock();
    user->SetTutorialCode(Data::TutorialCode::Tutorial18);
    EXPECT_FALSE(Offer(rock, EventState::Clicked));
    user->SetTutorialCode(Data::TutorialCode::Complete);
    EXPECT_FALSE(Offer(rock, EventState::LongTaped));
    // Both refused events have still run their completion, so a caller waiting on it is not left
    // hanging.
    EXPECT_EQ(completions, 2);
    EXPECT_FALSE(rock->isClicked);

    EXPECT_TRUE(Offer(rock, EventState::Clicked));
    EXPECT_TRUE(rock->isClicked);
    Run(0.25f);
    // Calls() hands over the recorded calls and empties the record, so each check sees only what
    // happened since the last one.
    EXPECT_EQ(Calls(), std::vector<std::string>{"balloon 0"});
    Run(0.45f);
    EXPECT_EQ(completions, 3);

    // On a patch that is still there the obstacle is not offered; once the
    // patch is hidden it is.
    auto* patch = Create<Tuple>("grass", Place("grass_land"));
    // The patch covers cell (0, 0), the same one the rock at x = 0 stands on, which is what blocks
    // the tap.
    patch->LockField = {Tarvel::Map::MapData(0, 0, -1, {1, 1})};
    EXPECT_FALSE(Offer(rock, EventState::Clicked));
    patch->Object().SetActive(false);
    EXPECT_TRUE(Offer(rock, EventState::Clicked));
}

TEST_F(ObstacleTest, TheMatchingToolOnTheLastTappedObstacleRemovesIt) {
    auto* a = Rock(0);
    auto* b = Rock(3);
    Give("pickel", 2);
    Offer(a, EventState::Clicked);
    Offer(b, EventState::Clicked);
    EXPECT_FALSE(a->isClicked);  // only the last tapped one is marked

    auto* pickel = Tool("pickel");
    // The reference turns false once the sprite is destroyed, where the raw pointer would dangle.
    const platform::engine::Ref<Tarvel::Map::Sprite> pickelRef(pickel);
    Drop(a, pickel);
    auto* rake = Tool("rake");
    Drop(b, rake);
    // Neither drop spent anything: the first hit an obstacle that had lost its mark, the second
    // brought the wrong tool to the marked one.
    EXPECT_EQ(Count("pickel"), 2);
    EXPECT_EQ(b->state(), Obstacle::State::wait);
    EXPECT_FALSE(rake->Object().IsDestroyed());

    Drop(b, pickel);
    EXPECT_EQ(Count("pickel"), 1);
    EXPECT_TRUE(user->Mapping()->Get(b->Index).IsDeleted);
    EXPECT_EQ(b->state(), Obstacle::State::remove);
    EXPECT_EQ(Playing(b->Object().GetComponentInChildren<SkeletonAnimation>()), "2remove once");
    EXPECT_EQ(Cells(b->Index), 0u);
    EXPECT_EQ(Cells(a->Index), 1u);
    EXPECT_EQ(sounds, std::vector<std::string>{"se_pickel"});
    // The spent tool sprite is only required to be gone after a frame has run.
    Engine::Frame();
    EXPECT_FALSE(pickelRef);

    // A second tool during the removal spends nothing.
    Drop(b, Tool("pickel"));
    EXPECT_EQ(Count("pickel"), 1);

    Run(0.6f);  // "2remove" ends: the obstacle goes
    // Only the untouched rock is left under the foreground.
    EXPECT_EQ(map->foreground()->Object().GetComponentsInChildren<Obstacle>().size(), 1u);
}

TEST_F(ObstacleTest, AMissingToolShowsTheShortageWithARetry) {
    auto* rock = Rock();
    Offer(rock, EventState::Clicked);
    Drop(rock, Tool("pickel"));
    EXPECT_EQ(Calls(), std::vector<std::string>{"error NotItem retry"});
    EXPECT_EQ(rock->state(), Obstacle::State::wait);
    EXPECT_EQ(Cells(rock->Index), 1u);

    Give("pickel", 1);
    // The retry repeats the removal by itself, with no new tap or drop, and spends the pickel just
    // given: 1 becomes 0.
    screen->retry();
    EXPECT_EQ(rock->state(), Obstacle::State::remove);
    EXPECT_EQ(Count("pickel"), 0);

    // On a friend's farm a dropped tool does nothing.
    auto* other = Rock(3);
    Offer(other, EventState::Clicked);
    // Ownership is switched off after the tap and a pickel is given afterwards, so neither a
    // missing mark nor a shortage can explain the ignored drop.
    Tarvel::DataManager::IsOwner = false;
    Give("pickel", 1);
    Drop(other, Tool("pickel"));
    EXPECT_EQ(other->state(), Obstacle::State::wait);
}

class TupleTest : public ObstacleTest {
  protected:
    // Builds a patch that opens at level 5, the first number in LevelData. Only the grass has a
    // "2remove" animation, 1 s long; the other two skeletons know just "1wait".
    Tuple* Patch() {
        auto* t = Create<Tuple>("grass_land", Place("grass_land"));
        t->LevelData = {5, 0, 2};
        t->LockField = {Tarvel::Map::MapData(0, 0, -1, {1, 1})};
        grass = Skeleton(&t->Object(), "grass", {{"1wait", 1}, {"2remove", 1}});
        joro = Skeleton(&t->Object(), "joro", {{"1wait", 1}});
        spray = Skeleton(&t->Object(), "spray", {{"1wait", 1}});
        // The map must hold the patch's cells as well, or the later check that clearing empties
        // the lock field would prove nothing.
        for (const auto& c : t->UserLockField()) map->LockField.push_back(c);
        Engine::Frame();
        return t;
    }
    void SetLevel(std::int64_t lv) {
        Data::Level level;
        level.Lv = lv;
        user->SetLv(level);
    }
    // Set by Patch() and null before it. The grass object is destroyed during clearing, so its
    // pointer is stale from then on.
    SkeletonAnimation *grass = nullptr, *joro = nullptr, *spray = nullptr;
};

TEST_F(TupleTest, ATapBelowTheLevelShowsTheLevelFromItOpensTheDialog) {
    auto* patch = Patch();
    EXPECT_EQ(patch->LevelData.Index, patch->Index);
    EXPECT_EQ(Playing(grass), "1wait");
    EXPECT_EQ(Playing(joro), "hidden");
    EXPECT_EQ(joro->SortingOrder(), 32767);

    user->SetTutorialCode(Data::TutorialCode::Tutorial18);
    EXPECT_FALSE(Offer(patch, EventState::Clicked));
    user->SetTutorialCode(Data::TutorialCode::Complete);

    SetLevel(4);
    // The tap is accepted even below the level; the difference lies in what follows, a toast at
    // level 4 and the dialog at level 5.
    EXPECT_TRUE(Offer(patch, EventState::Clicked));
    EXPECT_EQ(patch->Object().GetComponent<platform::widgets::TweenScale>(), nullptr);
    Run(0.25f);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"hintsOff", "toast レベル5で解放できるよ"}));
    SetLevel(5);
    EXPECT_TRUE(Offer(patch, EventState::Clicked));
    Run(0.25f);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"hintsOff", "tuple 5 0 2"}));
    Run(0.5f);
    // One completion each for the refused tap, the toast and the dialog.
    EXPECT_EQ(completions, 3);
}

TEST_F(TupleTest, ClearingWatersSpraysFadesAndHidesThePatch) {
    auto* patch = Patch();
    SetLevel(5);
    Offer(patch, EventState::Clicked);
    Run(0.25f);
    // Drops the calls made while opening the dialog, so that the last check sees only those of the
    // clearing.
    Calls();
    screen->success();
    EXPECT_EQ(patch->state(), Tuple::State::delete_);
    EXPECT_EQ(Playing(grass), "2remove");  // joro and spray know no "2remove"
    EXPECT_EQ(Playing(joro), "1wait");
    EXPECT_EQ(joro->GetTransform().LocalPosition(), (Vector3{0, 15, 0}));
    EXPECT_TRUE(spray->Object().ActiveSelf());
    EXPECT_TRUE(map->LockField.empty());
    EXPECT_EQ(sounds, (std::vector<std::string>{"se_spray", "se_joro"}));

    const platform::engine::Ref<SkeletonAnimation> grassRef(grass);
    Run(1.6f);  // white: the grass goes
    EXPECT_FALSE(grassRef);
    // The patch outlives its grass: it is still active after 1.6 s and hidden by 2.2 s.
    EXPECT_TRUE(patch->Object().ActiveSelf());
    Run(0.6f);
    EXPECT_FALSE(patch->Object().ActiveSelf());
    EXPECT_EQ(sounds.back(), "se_kirakira");
    EXPECT_EQ(Calls(), std::vector<std::string>{"grassParticle"});
}

}  // namespace
}  // namespace TarvelTest
