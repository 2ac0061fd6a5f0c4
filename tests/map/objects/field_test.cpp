// Crop fields: growth from the slot's countdown, taps by state, sowing and
// harvesting drags.
#include <gtest/gtest.h>

#include "map/objects/Field.h"
#include "tests/map/objects/FarmObjectFixture.h"

namespace TarvelTest {
namespace {

using MapObjects::Field;
using State = MapObjects::Field::State;
using Tarvel::Map::EventState;
using Tarvel::Map::MapEvent;

class FieldTest : public FarmObjectTest {
  protected:
    void SetUp() override {
        FarmObjectTest::SetUp();
        index = Place("field");
        field = Make<Field>("field", index);
        map->SelectedBalloon = Data::ItemCategory::Field;
    }
    void Sow() {
        Give("wheat", 1);
        Pass(*field, "wheat");
    }
    // Taps the field; the number of times the map's completion ran.
    int Tap() {
        int done = 0;
        EXPECT_TRUE(field->OnEvent(MapEvent{EventState::Clicked, {}}, [&done] { ++done; }));
        Seconds(0.7);
        return done;
    }

    std::int32_t index = 0;
    Field* field = nullptr;
};

TEST_F(FieldTest, AFreshFieldIsEmptyAndShowsNull) {
    EXPECT_EQ(field->state(), State::none);
    EXPECT_TRUE(field->itemCode().empty());
    for (auto s : {State::none, State::seed, State::bud, State::young, State::harvest})
        EXPECT_EQ(field->animationName(s), "null");
    EXPECT_THROW(field->animationName(static_cast<State>(5)), Tarvel::NotStateException);
}

TEST_F(FieldTest, GrowthFollowsTheCountdown) {
    Sow();
    ASSERT_EQ(field->state(), State::seed);
    EXPECT_EQ(Count("wheat"), 0);
    EXPECT_EQ(sounds, (std::vector<std::string>{"se_plant"}));
    EXPECT_TRUE(screen->Has("plant wheat"));
    EXPECT_EQ(Anim(field->init), "seed");
    // 120 s of growth: seed above 2/3 of the time left, bud above 1/3, young
    // above 0, ripe at 0.
    const struct {
        double at;
        State state;
    } steps[] = {{39, State::seed},  {41, State::bud},    {79, State::bud},
                 {81, State::young}, {119, State::young}, {120, State::harvest}};
    for (const auto& step : steps) {
        At(step.at);
        Frames(1);
        EXPECT_EQ(field->state(), step.state) << step.at;
    }
}

TEST_F(FieldTest, YoungAndRipePlayTheirFirstAnimationOnce) {
    Sow();
    At(81);
    Frames(1);
    EXPECT_EQ(Anim(field->init), "wheat2grow");
    Seconds(1.1);
    EXPECT_EQ(Anim(field->init), "wheat3young");
    At(120);
    Frames(1);
    EXPECT_EQ(Anim(field->init), "wheat4aging");
    Seconds(1.1);
    EXPECT_EQ(Anim(field->init), "wheat5harvest loop");
}

TEST_F(FieldTest, TapsByState) {
    // Empty: the seed balloon after the glide, the completion 0.4 s later.
    EXPECT_EQ(Tap(), 1);
    EXPECT_EQ(screen->calls,
              (std::vector<std::string>{"hints off", "balloon " + std::to_string(index)}));
    EXPECT_EQ(sounds, (std::vector<std::string>{"se_field_tap"}));

    // Growing: the slot's status bar at once.
    Sow();
    screen->calls.clear();
    EXPECT_EQ(Tap(), 1);
    EXPECT_EQ(screen->calls, (std::vector<std::string>{"status " + std::to_string(index) + " 0"}));

    // A status bar that fails empties the look (until the next growth step).
    screen->statusFails = true;
    EXPECT_TRUE(field->OnEvent(MapEvent{EventState::Clicked, {}}, {}));
    EXPECT_EQ(field->state(), State::none);

    // Ripe: the harvest balloon.
    screen->statusFails = false;
    At(200);
    Frames(1);
    ASSERT_EQ(field->state(), State::harvest);
    screen->calls.clear();
    EXPECT_EQ(Tap(), 1);
    EXPECT_EQ(screen->calls, (std::vector<std::string>{"harvest " + std::to_string(index)}));
}

TEST_F(FieldTest, SowingNeedsTheFieldBalloonAndAMatchingSeed) {
    Give("wheat", 2);
    map->SelectedBalloon = Data::ItemCategory::Barn;
    Pass(*field, "wheat");
    EXPECT_EQ(field->state(), State::none);
    map->SelectedBalloon = Data::ItemCategory::Field;
    Pass(*field, "carrot");  // no recipe of the field uses it
    Pass(*field, "basket");
    EXPECT_EQ(field->state(), State::none);
    EXPECT_EQ(Count("wheat"), 2);
    EXPECT_TRUE(field->Craftings().empty());
}

TEST_F(FieldTest, AMissingSeedIsShownOnlyForTheFirstFieldOfADrag) {
    map->FirstDrag = true;
    Pass(*field, "wheat");
    EXPECT_EQ(field->state(), State::none);
    ASSERT_TRUE(screen->Has("error retry"));
    EXPECT_THROW(std::rethrow_exception(screen->lastError), Tarvel::NotItemException);
    // The player buys the seed; the retry sows.
    Give("wheat", 1);
    screen->retry();
    EXPECT_EQ(field->state(), State::seed);
    EXPECT_EQ(field->itemCode(), "wheat");
    EXPECT_TRUE(map->FirstDrag);  // the retry leaves the flag alone

    // Once a field was sown in this drag, the others stay silent.
    map->FirstDrag = false;
    screen->calls.clear();
    auto* second = Make<Field>("field", Place("field"));
    Pass(*second, "wheat");
    EXPECT_FALSE(screen->Has("error retry"));
    EXPECT_EQ(second->state(), State::none);
}

TEST_F(FieldTest, ARetryAfterTheFieldIsGoneDoesNothing) {
    map->FirstDrag = true;
    Pass(*field, "wheat");
    ASSERT_TRUE(screen->retry);
    platform::engine::Engine::DestroyImmediate(&field->Object());
    Give("wheat", 1);
    screen->retry();
    EXPECT_EQ(Count("wheat"), 1);
    EXPECT_TRUE(Entry(index).Craftings == nullptr || Entry(index).Craftings->empty());
}

TEST_F(FieldTest, TheBasketHarvestsARipeField) {
    Sow();
    Pass(*field, "basket");  // not ripe yet
    EXPECT_EQ(field->state(), State::seed);
    At(120);
    Frames(1);
    sounds.clear();
    screen->calls.clear();
    Pass(*field, "basket");
    EXPECT_EQ(field->state(), State::none);
    EXPECT_EQ(Count("wheat"), 2);
    EXPECT_TRUE(field->Craftings().empty());
    EXPECT_EQ(sounds, (std::vector<std::string>{"se_collect"}));
    EXPECT_EQ(screen->calls, (std::vector<std::string>{"hints off", "fly 3 ", "fly 5 wheat"}));
    EXPECT_EQ(Anim(field->init), "null");
}

TEST_F(FieldTest, AFullSiloLeavesTheFieldRipeAndQuiet) {
    Sow();
    At(120);
    Frames(1);
    user->SetMaxSilo(1);  // the two grains do not fit
    sounds.clear();
    screen->calls.clear();
    Pass(*field, "basket");
    EXPECT_EQ(field->state(), State::harvest);
    EXPECT_EQ(Count("wheat"), 0);
    EXPECT_TRUE(sounds.empty());
    EXPECT_EQ(screen->calls, (std::vector<std::string>{"hints off"}));
}

TEST_F(FieldTest, ReloadedFieldsTakeTheirLookFromTheSlot) {
    Sow();
    At(100);
    auto* again = Make<Field>("field", index);
    EXPECT_EQ(again->state(), State::young);
    // A slot without a recipe copy is cleared on entering.
    const auto bare = Place("field");
    user->AddCrafting(bare);
    auto* empty = Make<Field>("field", bare);
    EXPECT_EQ(empty->state(), State::none);
    EXPECT_TRUE(empty->Craftings().empty());
}

TEST_F(FieldTest, AVisitedFarmDoesNotGrow) {
    Sow();
    Tarvel::DataManager::IsOwner = false;
    At(120);
    field->Grow();
    EXPECT_EQ(field->state(), State::seed);
}

TEST_F(FieldTest, ASlotWhoseCountdownIsAboveOneStaysSown) {
    Sow();
    At(-600);  // the clock was set back
    Frames(1);
    EXPECT_EQ(field->state(), State::seed);
}

}  // namespace
}  // namespace TarvelTest
