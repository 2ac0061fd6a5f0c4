// The map's gesture dispatch (UI first, hit order, visited farms, avatar,
// camera) and its placement and moving selection.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/DataManager.h"
#include "foundation/Exceptions.h"
#include "map/Area.h"
#include "map/Map.h"
#include "map/ObservableMapTrigger.h"
#include "map/Registration.h"
#include "map/objects/MapObject.h"
#include "platform/engine/Application.h"
#include "platform/engine/Camera.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Input.h"
#include "platform/engine/Layers.h"
#include "platform/physics2d/Collider2D.h"
#include "platform/widgets/BoxCollider.h"
#include "tests/data/player/UserFixture.h"
#include "tests/map/RequestRoutes.h"

namespace TarvelTest {
namespace {

using platform::engine::Engine;
using platform::engine::SceneObject;
using platform::engine::Vector3;
using Tarvel::Map::EventState;
using Tarvel::Map::Map;
using Tarvel::Map::MapEvent;

// Drives the map with injected touches and checks who receives each gesture. Touch puts a finger
// on a world point and runs a frame; Dispatch then sends a state to what lies under that finger.
// Probe objects log what they are offered, ScreenProbe logs what the map asks of its screen, and a
// callback collects the sounds. For placement, StartDragging takes hold of an object, OnDragEnd
// tries to put it down, and a dialog or a pause can end the drag early. The log is a global
// pointer because AddComponent creates probes without arguments.
std::vector<std::string>* eventLog = nullptr;

// A map object that records what it is offered and takes it when told to.
class Probe : public MapObjects::MapObject {
  public:
    // False makes the map go on to the next object under the finger; true ends the offering.
    bool accepts = true;
    // Lets the object be offered gestures on a farm that is not the player's own.
    bool wagon = false;
    bool smooth = false;
    bool OnEvent(const MapEvent& e, std::function<void()>) override {
        if (eventLog)
            eventLog->push_back(Object().Name() + " " + std::to_string(static_cast<int>(e.state)));
        return accepts;
    }
    bool IsWagon() const override { return wagon; }
    bool IsDragSmooth() const override { return smooth; }
};

// The farm screen as the map sees it: records every call.
class ScreenProbe : public Tarvel::Map::MapScreen {
  public:
    std::vector<std::string> calls;
    bool mapAction = false;
    bool holdConfirmation = false;
    std::function<void()> ok, cancel;
    bool IsMapAction() override { return mapAction; }
    void Request(Tarvel::Map::MapRequest request) override {
        namespace Ask = Tarvel::Map::Ask;
        // Route reports whether one of the handlers fitted the request. The other kinds still have
        // to reach the base class, so the request is moved away after that check and not before.
        const bool answered = TarvelTest::Route(
            request, TarvelTest::Routes{
                         [&](Ask::ClosePopups&) { calls.push_back("close"); },
                         [&](Ask::CloseMoveBar&) { calls.push_back("closeMoved"); },
                         [&](Ask::Toast& r) { calls.push_back("toast " + r.text); },
                         [&](Ask::ShowError&) { calls.push_back("error"); },
                     });
        if (!answered) MapScreen::Request(std::move(request));
    }
    void GemUseCall(std::int64_t, std::function<void()> o, std::function<void()> c) override {
        calls.push_back("gem");
        // Normally the player agrees at once. When held, both callbacks are stored, so a test can
        // change things while the dialog is open and then call ok itself.
        if (!holdConfirmation) return o();
        ok = std::move(o);
        cancel = std::move(c);
    }
};

class MapDispatchTest : public UserTest {
  protected:
    void SetUp() override {
        UserTest::SetUp();
        Engine::Reset();
        // World points become pixels through the camera, so the size is fixed before the camera
        // exists.
        platform::engine::Application::SetScreenSize(1334, 750);
        Tarvel::Map::RegisterComponents();
        auto& manager = Tarvel::DataManager::Instance();
        savedOwner = manager.Owner;
        manager.Owner = user;
        // Panning and zooming are held back during the tutorial, so the tests start after it and
        // step back where they check that limit.
        user->SetTutorialCode(Data::TutorialCode::Complete);
        auto bench = MakeItem("bench", Data::ItemCategory::Deco_Default);
        bench.Dimension = "1x1";
        bench.Coin = 100;
        benchItem = bench;
        auto cow = MakeItem("cow", Data::ItemCategory::Animal);
        cow.Dimension = "1x1";
        cowItem = cow;
        Tarvel::DataManager::SetItems({bench, cow});
        Data::Property coins;
        // Enough for ten benches at 100, so a refused placement here is not for lack of money.
        coins.nonPurchase = 1000;
        user->SetCoin(coins);

        screen = std::make_shared<ScreenProbe>();
        // The screen, the sound callback and the log are installed before the map is made, so
        // nothing it sends from its first frame on is missed.
        Tarvel::Map::SetMapScreen(screen);
        Tarvel::Map::SetSoundPlayer([this](const std::string& n) { sounds.push_back(n); });
        eventLog = &events;

        root = Engine::CreateObject("map");
        // The camera and the foreground are there before Map is added, since the map sets up the
        // camera when it wakes. No background is made here; the map adds one itself.
        Engine::CreateObject("Camera", root)->AddComponent<platform::engine::Camera>();
        Engine::CreateObject("Foreground", root)->AddComponent<Tarvel::Map::Area>()->category =
            Tarvel::Map::Area::Category::Foreground;
        map = root->AddComponent<Map>();
        Engine::Frame();
    }
    void TearDown() override {
        // The events vector dies with the fixture, so the global pointer must not be left behind.
        eventLog = nullptr;
        Tarvel::Map::SetMapScreen(nullptr);
        Tarvel::Map::SetSoundPlayer(nullptr);
        // A static flag, which the visited farm test turns off.
        Tarvel::DataManager::IsOwner = true;
        Tarvel::DataManager::Instance().Owner = savedOwner;
        Engine::Reset();
        UserTest::TearDown();
    }

    // A map object with a 1 x 1 box at a world point, on the map layer.
    Probe* Object(const std::string& name, Vector3 at, bool accepts = true) {
        auto* o = Engine::CreateObject(name, &map->foreground()->Object());
        o->GetTransform().SetPosition(at);
        o->SetLayer(platform::engine::Layers::NameToLayer("Map"));
        o->AddComponent<platform::physics2d::BoxCollider2D>()->SetSize({1, 1});
        auto* p = o->AddComponent<Probe>();
        p->accepts = accepts;
        return p;
    }
    // The screen point of a world point, touched for one frame.
    void Touch(Vector3 world) {
        // Dispatch gets no position from the tests, so the finger has to be down first. It stays
        // where it is, and several Dispatch calls can follow one Touch.
        const auto s = map->MapCamera()->WorldToScreenPoint(world);
        platform::engine::Input::Inject({0, platform::engine::TouchPhase::Began, {s.x, s.y}});
        Engine::Frame();
    }

    std::shared_ptr<Data::User> savedOwner;
    std::shared_ptr<ScreenProbe> screen;
    std::vector<std::string> sounds, events;
    SceneObject* root = nullptr;
    Map* map = nullptr;
    Data::Item benchItem, cowItem;
};

TEST_F(MapDispatchTest, WakingSetsUpTheCamera) {
    auto* camera = map->MapCamera();
    EXPECT_EQ(camera->OrthographicSize(), 5);
    // The view is centred on x = 3, so an object at (3, 0, 0) is touched in the middle of the
    // screen.
    EXPECT_EQ(camera->GetTransform().LocalPosition(), (Vector3{3, 0, -10}));
    EXPECT_EQ(map->scale, 5);
    EXPECT_EQ(Map::Instance(), map);
    ASSERT_TRUE(map->background());  // added when missing
}

TEST_F(MapDispatchTest, LaterObjectsAfterTheAcceptingOneSoundAndTakeTheHighlight) {
    // Far away from the touched point, so a gesture could reach it only as the avatar, found by
    // its Player tag.
    auto* player = Object("player", {-20, -20, 0});
    player->Object().SetTag("Player");
    Object("first", {3, 0, 0}, false);
    Object("second", {3, 0, 0});
    Object("third", {3, 0, 0});
    Touch({3, 0, 0});
    map->Dispatch(EventState::Clicked);
    // Declined by "first", taken by "second"; "third" is not offered but
    // sounds again and ends with the highlight.
    ASSERT_EQ(events.size(), 2u);
    // One tap sound for "second" and one for "third"; "first" declined and makes none.
    EXPECT_EQ(sounds, (std::vector<std::string>{"se_tap", "se_tap"}));
    ASSERT_EQ(map->markObject.size(), 1u);
    EXPECT_EQ(map->markObject[0]->Name(), "third");
    // The popups are asked to close once for the gesture, not once for each object hit.
    EXPECT_EQ(screen->calls, std::vector<std::string>{"close"});
}

TEST_F(MapDispatchTest, EmptyGroundGoesToTheAvatarAndPans) {
    auto* player = Object("player", {-20, -20, 0});
    player->Object().SetTag("Player");
    Touch({3, 0, 0});
    map->Dispatch(EventState::Clicked);
    EXPECT_EQ(events, std::vector<std::string>{"player 1"});

    // A drag pans, clamped to +-70 / +-40.
    map->Dispatch(EventState::Dragged, {100, 100, 0});
    // The camera starts at x = 3, so a drag of 100 passes both limits and it stops in the corner.
    // Its depth does not change.
    EXPECT_EQ(map->MapCamera()->GetTransform().Position(), (Vector3{70, 40, -10}));
    // Before the map is active a drag does not pan.
    user->SetTutorialCode(Data::TutorialCode::Tutorial15);
    // Directed away from the limit, so that a pan would show; a drag further out would be hidden
    // by the clamp.
    map->Dispatch(EventState::Dragged, {-10, 0, 0});
    EXPECT_EQ(map->MapCamera()->GetTransform().Position().x, 70);
}

TEST_F(MapDispatchTest, VisitedFarmOffersOnlyTheWagon) {
    auto* player = Object("player", {-20, -20, 0});
    player->Object().SetTag("Player");
    Object("barn", {3, 0, 0});
    Touch({3, 0, 0});
    Tarvel::DataManager::IsOwner = false;
    map->Dispatch(EventState::Clicked);
    EXPECT_TRUE(events.empty());  // the barn counts as hit: the avatar stays
    EXPECT_TRUE(map->markObject.empty());
    // The barn is still under the finger and is still skipped. The wagon is found by the earlier
    // touch, without a new one.
    Object("wagon", {3, 0, 0})->wagon = true;
    map->Dispatch(EventState::Clicked);
    EXPECT_EQ(events, std::vector<std::string>{"wagon 1"});
}

TEST_F(MapDispatchTest, AWidgetOverTheMapTakesTheGesture) {
    auto* ui = Engine::CreateObject("UI");
    ui->AddComponent<platform::engine::UiRoot>();
    auto* button = Engine::CreateObject("button", ui);
    // 2000 x 2000 covers the whole 1334 x 750 screen, so the finger is over the button wherever
    // the barn is drawn.
    button->AddComponent<platform::widgets::BoxCollider>()->SetSize({2000, 2000, 0});
    auto* player = Object("player", {-20, -20, 0});
    player->Object().SetTag("Player");
    Object("barn", {3, 0, 0});
    Engine::Frame();
    Touch({3, 0, 0});
    map->Dispatch(EventState::Clicked);
    EXPECT_TRUE(events.empty());
    // The gesture stops at the widget before the map does anything with it: not even the popups
    // are asked to close.
    EXPECT_TRUE(screen->calls.empty());
}

TEST_F(MapDispatchTest, PinchZoomsWithinLimitsOnlyAfterTheTutorial) {
    auto* trigger = root->GetComponent<Tarvel::Map::ObservableMapTrigger>();
    ASSERT_TRUE(trigger);
    // Three frames: both fingers down 100 px apart, the second one moved, both lifted. Without the
    // last frame the next pinch would begin with fingers that are already down. A positive spread
    // brings them together, a negative one moves them apart.
    auto pinch = [](float spread) {
        using platform::engine::TouchPhase;
        platform::engine::Input::Inject({0, TouchPhase::Began, {100, 100}});
        platform::engine::Input::Inject({1, TouchPhase::Began, {200, 100}});
        Engine::Frame();
        platform::engine::Input::Inject({0, TouchPhase::Stationary, {100, 100}});
        platform::engine::Input::Inject({1, TouchPhase::Moved, {200 - spread, 100}});
        Engine::Frame();
        platform::engine::Input::Inject({0, TouchPhase::Ended, {100, 100}});
        platform::engine::Input::Inject({1, TouchPhase::Ended, {200 - spread, 100}});
        Engine::Frame();
    };
    pinch(90);  // together by 90 px: +1.8
    // 90 px at 0.02 per pixel is 1.8, added to the starting size of 5. The next two pinches would
    // go past 10 and are cut off there.
    EXPECT_NEAR(map->MapCamera()->OrthographicSize(), 6.8f, 1e-4);
    pinch(90);
    pinch(90);
    EXPECT_EQ(map->MapCamera()->OrthographicSize(), 10);
    user->SetTutorialCode(Data::TutorialCode::Tutorial15);
    // Moving the fingers 50 px apart would zoom in below 10, so an unchanged size shows that the
    // tutorial blocks it.
    pinch(-50);
    EXPECT_EQ(map->MapCamera()->OrthographicSize(), 10);
}

TEST_F(MapDispatchTest, PlacingANewObject) {
    auto* preview = Object("bench", {3, 0, 0});
    // -1 marks an object that has no entry in the user's mapping yet, which makes this a new
    // placement and not a move.
    preview->Index = -1;
    map->StartDragging(&preview->Object(), benchItem);
    EXPECT_TRUE(map->IsStopDraging());
    const auto before = user->Mapping()->Count();
    const auto cellsBefore = map->LockField.size();
    map->OnDragEnd();
    EXPECT_EQ(user->Mapping()->Count(), before + 1);
    // The new entry goes to the end of the mapping, so its index is the old count.
    EXPECT_EQ(preview->Index, before);
    EXPECT_EQ(map->LockField.size(), cellsBefore + 1);
    EXPECT_EQ(sounds, std::vector<std::string>{"se_build_put"});
    ASSERT_EQ(map->markObject.size(), 1u);
    EXPECT_FALSE(map->selectedObject);
    EXPECT_FALSE(map->IsStopDraging());
    EXPECT_FALSE(map->isMapPutProcessing);

    // A second bench on the same cell is refused with the toast.
    auto* again = Object("bench2", {3, 0, 0});
    again->Index = -1;
    map->StartDragging(&again->Object(), benchItem);
    // Taken while the object is alive. The refused preview is destroyed, after which the raw
    // pointer must not be used, whereas the Ref turns empty.
    platform::engine::Ref<Probe> ref(again);
    map->OnDragEnd();
    EXPECT_EQ(user->Mapping()->Count(), before + 1);
    EXPECT_EQ(sounds.back(), "se_build_ng");
    EXPECT_EQ(screen->calls.back(), "toast そこには置けないよ");
    Engine::Frame();
    EXPECT_FALSE(ref);
}

TEST_F(MapDispatchTest, ADialogDuringAMovePutsTheObjectBack) {
    auto* preview = Object("bench", {3, 0, 0});
    preview->Index = -1;
    map->StartDragging(&preview->Object(), benchItem);
    map->OnDragEnd();
    // Counted while the bench still blocks its cell, so the same number is expected once it has
    // been put back.
    const auto cells = map->LockField.size();
    // Lift it, drag it away, then a dialog opens.
    map->RemoveLockField(&preview->Object());
    preview->SetSelected(true);
    map->StartDragging(&preview->Object(), benchItem);
    preview->GetTransform().SetPosition({8, 4, 0});
    map->OnDialog(Tarvel::Map::DialogKind::Other);
    // The bench has an entry by now, so it goes back to its place and is not thrown away like a
    // preview.
    EXPECT_FALSE(preview->IsDestroyed());
    EXPECT_FALSE(preview->IsSelected());
    // This is the exact point where the drag began, not a cell centre: (3, 0) belongs to cell (4,
    // 0), which would be drawn at 4 * cx, about 3.7.
    EXPECT_EQ(preview->GetTransform().Position(), (Vector3{3, 0, 0}));
    EXPECT_EQ(map->LockField.size(), cells);  // its cells are blocked again
    EXPECT_FALSE(map->selectedObject);
    EXPECT_FALSE(map->IsStopDraging());
}

TEST_F(MapDispatchTest, AMoveConfirmedByATap) {
    auto* preview = Object("bench", {3, 0, 0});
    preview->Index = -1;
    map->StartDragging(&preview->Object(), benchItem);
    map->OnDragEnd();
    map->RemoveLockField(&preview->Object());
    preview->SetSelected(true);
    // World (8, 4) is about (8.65, 8.41) in cells, rounds to (9, 8) and steps to (10, 8), which is
    // drawn at about (9.25, 3.81). The 1 x 1 box there does not reach the tap at (8, 4), so the
    // tap confirms the move without hitting the bench.
    preview->GetTransform().SetPosition(Tarvel::Map::MapData(8, 4).Position());
    Touch({8, 4, 0});
    map->Dispatch(EventState::Clicked);
    EXPECT_FALSE(preview->IsSelected());
    EXPECT_TRUE(events.empty());  // the tap confirmed the move, nothing else
    EXPECT_EQ(user->Mapping()->Get(preview->Index).Code, "bench");
}

TEST_F(MapDispatchTest, AnAnimalKeepsItsPreviewWhileItsConfirmationIsOpen) {
    screen->holdConfirmation = true;
    auto* preview = Object("cow", {3, 0, 0});
    preview->Index = -1;
    map->StartDragging(&preview->Object(), cowItem);
    // An animal needs the player's consent through GemUseCall, so OnDragEnd returns while the
    // placement is still under way.
    map->OnDragEnd();
    ASSERT_TRUE(map->isMapPutProcessing);
    map->OnDialog(Tarvel::Map::DialogKind::Confirm);  // the confirmation itself
    // Any other dialog ends a drag, but dropping the preview for this one would leave the open
    // confirmation with nothing to place.
    EXPECT_FALSE(preview->IsDestroyed());
    EXPECT_TRUE(map->selectedObject);

    // The preview goes away before the player confirms: nothing is paid.
    const auto coins = user->Coin().nonPurchase;
    Engine::Destroy(&preview->Object());
    Engine::Frame();
    // The stored callback runs after its object is gone. It has to notice that, pay nothing and
    // release the map for the next placement.
    screen->ok();
    EXPECT_EQ(user->Coin().nonPurchase, coins);
    EXPECT_FALSE(map->selectedObject);
    EXPECT_FALSE(map->isMapPutProcessing);
}

TEST_F(MapDispatchTest, PauseDropsAPreview) {
    auto* preview = Object("bench", {3, 0, 0});
    preview->Index = -1;
    map->StartDragging(&preview->Object(), benchItem);
    platform::engine::Ref<Probe> ref(preview);
    // A preview has no entry and so no earlier place to return to; the pause destroys it and ends
    // the drag.
    Engine::Pause();
    Engine::Resume();
    Engine::Frame();
    EXPECT_FALSE(ref);
    EXPECT_FALSE(map->selectedObject);
}

}  // namespace
}  // namespace TarvelTest
