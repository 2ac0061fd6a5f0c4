// The avatar's and the story characters' spots: the refill at every map load,
// the swap timer (own farm only, one chain), leaving through a gateway, the
// characters' tap and their meeting rule; the avatar snapshot's picture and
// upload.
#include <gtest/gtest.h>

#include <any>
#include <string>
#include <vector>

#include "core/DataManager.h"
#include "core/net/ObservableHttp.h"
#include "map/Area.h"
#include "map/Map.h"
#include "map/Registration.h"
#include "map/actors/Hero.h"
#include "map/actors/Player.h"
#include "map/actors/Snapshot.h"
#include "map/actors/Transport.h"
#include "platform/base/Errors.h"
#include "platform/base/Random.h"
#include "platform/engine/Application.h"
#include "platform/engine/Camera.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Layers.h"
#include "platform/engine/Prefs.h"
#include "platform/engine/Template.h"
#include "platform/engine/Texture.h"
#include "platform/physics2d/Collider2D.h"
#include "platform/render/ArtKit.h"
#include "platform/render/RenderList.h"
#include "platform/render/Renderer.h"
#include "platform/rx/Dispatcher.h"
#include "platform/rx/Scheduler.h"
#include "tests/data/player/UserFixture.h"

namespace TarvelTest {
namespace {

using MapObjects::Transport;
using MapObjects::TransportController;
using platform::engine::Engine;
using platform::engine::SceneObject;
using platform::engine::Vector3;
using State = MapObjects::BaseActor::State;

// Stands in for the map's screen: notes which dialogs are asked for instead of opening them, and
// hands other requests on to MapScreen.
class DialogProbe : public Tarvel::Map::MapScreen {
  public:
    std::vector<std::string> opened;
    // Callback of the latest dialog only; each dialog request replaces it. A test calls it to play
    // the closing of that dialog.
    std::function<void()> onClose;
    void Request(Tarvel::Map::MapRequest request) override {
        if (auto* r = std::get_if<Tarvel::Map::Ask::OpenDialog>(&request)) {
            opened.push_back(r->name);
            onClose = std::move(r->onClose);
            return;
        }
        MapScreen::Request(std::move(request));
    }
};

// Builds a small scene: a camera, a foreground area, the Map, a controller with the avatar's spot
// and seven character spots, and one gateway. The owner, IsOwner, the map screen and the engine
// are global, so TearDown puts them back; a test that alters another global has to restore it
// itself.
class CharactersTest : public UserTest {
  protected:
    void SetUp() override {
        UserTest::SetUp();
        Engine::Reset();
        platform::engine::Application::SetScreenSize(1334, 750);
        // A fixed seed makes the random draws repeat from run to run.
        platform::Random::Instance().Seed(7);
        Tarvel::Map::RegisterComponents();
        auto& manager = Tarvel::DataManager::Instance();
        savedOwner = manager.Owner;
        manager.Owner = user;
        screen = std::make_shared<DialogProbe>();
        Tarvel::Map::SetMapScreen(screen);

        root = Engine::CreateObject("map");
        Engine::CreateObject("Camera", root)->AddComponent<platform::engine::Camera>();
        Engine::CreateObject("Foreground", root)->AddComponent<Tarvel::Map::Area>()->category =
            Tarvel::Map::Area::Category::Foreground;
        map = root->AddComponent<Tarvel::Map::Map>();
        auto* spots = Engine::CreateObject("Spots", root);
        controller = spots->AddComponent<TransportController>();
        AddSpot(Transport::kPlayer, 0, 0);
        const char* codes[] = {"mio", "org", "ren", "lun", "mio", "org", "ren"};
        // Seven spots in one row, at x = -6, -4 and so on up to 6. Three codes appear twice, so
        // there are more spots than the five characters a load brings.
        for (int i = 0; i < 7; ++i) AddSpot(codes[i], 2 * i - 6, 4);
        auto* gate = Engine::CreateObject("Gate", root);
        gate->GetTransform().SetPosition({-3.1f, -0.2f, 0});
        gate->AddComponent<MapObjects::Gateway>();
        Engine::Frame();
    }
    void TearDown() override {
        // The visited-farm test sets this to false; left so, later tests would load without
        // characters.
        Tarvel::DataManager::IsOwner = true;
        Tarvel::Map::SetMapScreen(nullptr);
        Tarvel::DataManager::Instance().Owner = savedOwner;
        Engine::Reset();
        UserTest::TearDown();
    }
    // Places a spot under the controller, offset from cell 0, 0 by x cell widths and y cell
    // heights. The code is set after AddComponent, so a hook run inside AddComponent would not see
    // it.
    Transport* AddSpot(const char* code, int x, int y) {
        auto* o = Engine::CreateObject(std::string("spot_") + code, &controller->Object());
        o->GetTransform().SetPosition(
            Tarvel::Map::MapData(0, 0).Position() +
            Vector3{x * Tarvel::Define::CellSize().x, y * Tarvel::Define::CellSize().y, 0});
        auto* t = o->AddComponent<Transport>();
        t->heroCode = code;
        return t;
    }
    // Live characters only: one already destroyed but still found under the root is left out. The
    // avatar does not count here, as a visited farm has a player and yet gives an empty list.
    std::vector<MapObjects::Hero*> Heroes() {
        std::vector<MapObjects::Hero*> out;
        for (auto* h : root->GetComponentsInChildren<MapObjects::Hero>(true))
            if (!h->IsDestroyed()) out.push_back(h);
        return out;
    }
    // Takes a second as 30 frames and rounds to the nearest whole frame: 16 s gives 480.
    void Seconds(double s) {
        for (int i = 0; i < static_cast<int>(s * 30 + 0.5); ++i) Engine::Frame();
    }

    std::shared_ptr<Data::User> savedOwner;
    std::shared_ptr<DialogProbe> screen;
    SceneObject* root = nullptr;
    Tarvel::Map::Map* map = nullptr;
    TransportController* controller = nullptr;
};

TEST_F(CharactersTest, TheOwnFarmGetsTheAvatarAndFiveCharacters) {
    map->Load();
    Engine::Frame();
    ASSERT_NE(map->Player(), nullptr);
    EXPECT_NE(dynamic_cast<MapObjects::Player*>(map->Player()), nullptr);
    EXPECT_EQ(Heroes().size(), 5u);
    for (auto* h : Heroes()) {
        EXPECT_EQ(h->state(), State::wait);
        // A character is a child of its spot. World positions are turned into cells first, so the
        // comparison is of whole cells and not of floats.
        const auto p = h->Object().Parent()->GetTransform().Position();
        const Tarvel::Map::MapData spot(p.x, p.y);
        EXPECT_EQ(std::make_pair(h->data().X, h->data().Y), std::make_pair(spot.X, spot.Y));
    }
    EXPECT_TRUE(controller->TimerRunning());

    // A second load replaces everyone.
    map->Load();
    Engine::Frame();
    EXPECT_EQ(Heroes().size(), 5u);
    EXPECT_EQ(Engine::FindObjectsWithTag("Player").size(), 1u);
}

TEST_F(CharactersTest, AVisitedFarmShowsOnlyTheAvatarEvenAfterTheOwnFarm) {
    map->Load();
    Engine::Frame();
    // Switched between the loads: the first has started the swap timer, and the second must stop
    // it as well as clear the spots.
    Tarvel::DataManager::IsOwner = false;
    map->Load();
    Engine::Frame();
    EXPECT_FALSE(controller->TimerRunning());
    Seconds(16);  // longer than any swap delay of the own farm's chain
    EXPECT_TRUE(Heroes().empty());
    EXPECT_NE(map->Player(), nullptr);
}

TEST_F(CharactersTest, TheSwapTimerSendsOneOutAndBringsOneIn) {
    map->Load();
    Engine::Frame();
    int frames = 0;
    auto walking = [&] {
        int n = 0;
        for (auto* h : Heroes()) n += h->state() == State::walk ? 1 : 0;
        return n;
    };
    // The cap of 480 frames ends the loop when no swap comes, and the upper bound below then fails
    // instead of the test hanging.
    while (walking() == 0 && frames < 16 * 30) {
        Engine::Frame();
        ++frames;
    }
    // The first swap is due between 2 and 15 s after the load; one frame of slack at either end
    // gives 59 to 451.
    EXPECT_GE(frames, 2 * 30 - 1);
    EXPECT_LE(frames, 15 * 30 + 1);
    // One leaves and one comes from a gateway: both walk, unless the one
    // leaving already stood at its gateway and is gone at once.
    const auto gone = 6 - static_cast<int>(Heroes().size());
    // Five characters and one newcomer make six. With six alive, gone is 0 and two walk; with the
    // leaver destroyed at once, gone is 1 and one walks. Both sum to 2.
    EXPECT_EQ(walking() + gone, 2);
    EXPECT_LE(gone, 1);
    // The one sent out is gone at the gateway; the other stands on its spot
    // (before the next swap, at least 2 s later).
    for (int i = 0; i < 2 * 30 && walking() > 0; ++i) Engine::Frame();
    EXPECT_EQ(Heroes().size(), 5u);
    EXPECT_EQ(walking(), 0);
}

TEST_F(CharactersTest, TappingACharacter) {
    map->Load();
    Engine::Frame();
    user->SetTutorialCode(Data::TutorialCode::Complete);
    Data::UserHero mio;
    mio.Code = "mio";
    user->Characters()->Add(Tarvel::String("mio"), mio);
    // Both characters count as met, so lun below is refused for its code and not for being
    // unknown.
    Data::UserHero lun;
    lun.Code = "lun";
    user->Characters()->Add(Tarvel::String("lun"), lun);
    // Zero stands for a tutorial page not yet shown. Prefs are global, so the value is set here
    // rather than assumed.
    platform::engine::Prefs::SetInt("TargetHeroDialog", 0);

    auto* hero = Engine::CreateObject("mio", root)->AddComponent<MapObjects::Hero>();
    hero->heroCode = "mio";
    int done = 0;
    const Tarvel::Map::MapEvent tap{Tarvel::Map::EventState::Clicked, {}};
    // A long tap is not taken, yet its callback counts towards the total of 3 checked below, next
    // to the two taps.
    EXPECT_FALSE(hero->OnEvent({Tarvel::Map::EventState::LongTaped, {}}, [&] { ++done; }));
    // The first time: the tutorial page, then the dialog when it closes.
    EXPECT_TRUE(hero->OnEvent(tap, [&] { ++done; }));
    EXPECT_EQ(screen->opened, (std::vector<std::string>{"TutorialDialog41"}));
    ASSERT_TRUE(screen->onClose);
    screen->onClose();
    EXPECT_EQ(screen->opened.back(), "TargetHeroDialog");
    EXPECT_EQ(platform::engine::Prefs::GetInt("TargetHeroDialog"), 1);
    EXPECT_TRUE(hero->OnEvent(tap, [&] { ++done; }));
    EXPECT_EQ(screen->opened.size(), 3u);
    EXPECT_EQ(done, 3);

    // "lun", a character not met, and a tutorial not complete open nothing.
    screen->opened.clear();
    hero->heroCode = "lun";
    // OnEvent returns true even when no dialog follows, so the result does not tell whether one
    // was opened.
    EXPECT_TRUE(hero->OnEvent(tap, [] {}));
    hero->heroCode = "stranger";
    EXPECT_TRUE(hero->OnEvent(tap, [] {}));
    hero->heroCode = "mio";
    user->SetTutorialCode(Data::TutorialCode::Tutorial15);
    EXPECT_TRUE(hero->OnEvent(tap, [] {}));
    EXPECT_TRUE(screen->opened.empty());
}

TEST_F(CharactersTest, MeetingCharactersStopTheOneThatWalkedLess) {
    auto make = [&](const char* name, int count) {
        auto* o = Engine::CreateObject(name, root);
        auto* c = o->AddComponent<platform::physics2d::CircleCollider2D>();
        auto* h = o->AddComponent<MapObjects::Hero>();
        h->moveActionCnt = count;
        return std::make_pair(h, c);
    };
    auto [a, ac] = make("a", 5);
    auto [b, bc] = make("b", 3);
    // The handler is called by hand, without a physics step. a holds the larger count, 5 against
    // 3, and goes to 0 while b is set to 60.
    a->OnTriggerEnter2D(*ac, *bc);
    EXPECT_EQ(a->moveActionCnt, 0);
    EXPECT_EQ(b->moveActionCnt, 60);
    // Starts from the 0 and 60 left by the first call, so now b holds the larger count and the
    // roles swap.
    b->OnTriggerEnter2D(*bc, *ac);
    EXPECT_EQ(b->moveActionCnt, 0);
    EXPECT_EQ(a->moveActionCnt, 60);
    // Two cells apart they do not meet.
    b->GetTransform().SetPosition(Tarvel::Map::MapData(0, 0).Position() +
                                  Vector3{4 * Tarvel::Define::CellSize().x, 0, 0});
    // a still holds 60 against 0, so a meeting here would have set it to 0.
    a->OnTriggerEnter2D(*ac, *bc);
    EXPECT_EQ(a->moveActionCnt, 60);
}

// Two characters from the shipped templates walking towards each other along
// one diagonal meet on the way: one of them gives its walk up, the other
// walks on to its goal.
TEST_F(CharactersTest, CharactersOfTheShippedTemplatesMeetOnTheirWay) {
    // Sets the cell numbers directly, because the MapData constructor with two arguments takes a
    // world position.
    const auto cell = [](std::int32_t x, std::int32_t y) {
        Tarvel::Map::MapData m;
        m.X = x;
        m.Y = y;
        return m;
    };
    auto make = [&](const char* code, Tarvel::Map::MapData at) {
        auto* o = platform::engine::Templates::Instantiate(std::string("templates/map/") + code,
                                                           &controller->Object());
        // A fatal ASSERT cannot stand here, since it returns no value and this lambda returns a
        // Hero.
        EXPECT_NE(o, nullptr) << code;
        auto* h = o->GetComponent<MapObjects::Hero>();
        h->Init(at);
        return h;
    };
    auto* lun = make("lun", cell(0, 0));
    auto* mio = make("mio", cell(8, 8));
    Engine::Frame();
    lun->Moved(cell(8, 8));
    mio->Moved(cell(0, 0));
    Seconds(4);
    const auto at = [](MapObjects::Hero* h) {
        const auto p = h->GetTransform().Position();
        const Tarvel::Map::MapData m(p.x, p.y);
        return std::to_string(m.X) + "," + std::to_string(m.Y);
    };
    const bool lunArrived = at(lun) == "8,8", mioArrived = at(mio) == "0,0";
    // Exactly one arrival passes. Two would mean they went through each other, none that both gave
    // up.
    EXPECT_NE(lunArrived, mioArrived) << at(lun) << " " << at(mio);
}

TEST_F(CharactersTest, TheHintTileShowsOnlyAtTutorialStep15) {
    user->SetTutorialCode(Data::TutorialCode::Tutorial15);
    map->Load();
    auto* tile = map->hintTile();
    ASSERT_NE(tile, nullptr);
    EXPECT_TRUE(tile->ActiveSelf());
    const auto p = tile->GetTransform().Position();
    EXPECT_EQ(Tarvel::Map::MapData(p.x, p.y).X, 7);
    EXPECT_EQ(Tarvel::Map::MapData(p.x, p.y).Y, 7);
    auto* renderer = tile->GetComponentInChildren<platform::render::MeshRenderer>(true);
    ASSERT_NE(renderer, nullptr);
    EXPECT_EQ(renderer->SortingOrder(), -2702);
    user->SetTutorialCode(Data::TutorialCode::Tutorial16);
    // Hides the existing tile without a new Load. The object remains and is only inactive, whereas
    // a Load with the tutorial complete leaves no tile at all.
    map->CheckHintTile();
    EXPECT_FALSE(tile->ActiveSelf());
    user->SetTutorialCode(Data::TutorialCode::Complete);
    map->Load();
    EXPECT_EQ(map->hintTile(), nullptr);
}

TEST_F(CharactersTest, ASnapshotWithoutAPictureFailsItsUpload) {
    auto* object = Engine::CreateObject("Snapshot", root);
    object->AddComponent<platform::engine::Camera>();  // no render texture
    auto* snapshot = object->AddComponent<MapObjects::Snapshot>();
    std::exception_ptr error;
    // The failure must come through the error callback. Upload and Subscribe themselves do not
    // throw, and the error is there at once, with no frame run in between.
    EXPECT_NO_THROW(
        snapshot->Upload().Subscribe([](const auto&) {}, [&](std::exception_ptr e) { error = e; }));
    ASSERT_TRUE(error);
    EXPECT_THROW(std::rethrow_exception(error), platform::InvalidOperationException);
}

TEST_F(CharactersTest, TheSnapshotUploadsThePictureOfItsCamera) {
    // The snapshot camera far from the farm, seeing only its own layer, with
    // a green avatar picture below it; it draws into its render texture.
    platform::render::RenderServer::Reset();
    platform::render::RenderServer::Install();
    auto* object = Engine::CreateObject("Snapshot", root);
    object->GetTransform().SetPosition({100, 0, -10});
    auto* camera = object->AddComponent<platform::engine::Camera>();
    // Half the visible height, so the square texture shows two world units each way.
    camera->SetOrthographicSize(1);
    // Alpha 0 in the background is what leaves the corner pixel transparent in the uploaded
    // picture.
    camera->SetBackgroundColor({0, 0, 0, 0});
    camera->SetCullingMask(
        platform::engine::Camera::LayerBit(platform::engine::Layers::NameToLayer("Snapshot")));
    auto target = std::make_shared<platform::engine::RenderTexture>(256, 256);
    camera->SetTargetTexture(target);
    auto* avatar = Engine::CreateObject("avatar", object);
    avatar->GetTransform().SetLocalPosition({0, 0, 10});
    auto* picture = avatar->AddComponent<platform::render::SpriteRenderer>();
    picture->SetSprite(
        {platform::render::ArtKit::Box(100, 100, {10, 200, 30, 255}, {10, 200, 30, 255}, 1),
         {},
         {0.5f, 0.5f},
         100,
         {}});
    auto* snapshot = object->AddComponent<MapObjects::Snapshot>();
    EXPECT_EQ(MapObjects::Snapshot::Instance(), snapshot);
    // Nothing in this test assigns the avatar's layer, so adding Snapshot must have moved it; on
    // another layer the culling mask would hide it.
    EXPECT_EQ(avatar->Layer(), platform::engine::Layers::NameToLayer("Snapshot"));
    Engine::Frame();

    auto before = std::make_shared<platform::engine::RenderTexture>(4, 4);
    // A marker texture: Upload may change the active one while it reads, but has to set this one
    // again before it returns.
    platform::engine::RenderTexture::SetActive(before);
    std::vector<Tarvel::HttpCall> calls;
    // Answers without a network. The reply is posted to the main thread's dispatcher, so calls is
    // written there and done runs later; both call and done are captured by value because they
    // outlive this function. SetTransport returns the earlier transport, which is put back below.
    auto previous = Tarvel::ObservableHttp::SetTransport([&](Tarvel::HttpCall call,
                                                             Tarvel::ObservableHttp::DoneFn done,
                                                             Tarvel::ObservableHttp::ProgressFn) {
        platform::rx::MainThreadDispatcher::Instance().Post([&calls, call, done] {
            calls.push_back(call);
            done({Tarvel::HttpOutcome::State::Finished, 200, {}});
        });
    });
    bool completed = false;
    snapshot->Upload().Subscribe([](const auto&) {}, [](std::exception_ptr) {},
                                 [&] { completed = true; });
    EXPECT_EQ(platform::engine::RenderTexture::Active(), before);
    // Each round lets the worker pool finish and then runs a frame to deliver what was posted.
    // Five rounds bound the wait if completion never comes.
    for (int i = 0; i < 5 && !completed; ++i) {
        platform::rx::Scheduler::WorkerPool().WaitIdle(std::chrono::seconds(5));
        Engine::Frame();
    }
    Tarvel::ObservableHttp::SetTransport(previous);
    EXPECT_TRUE(completed);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_NE(calls[0].url.find("users/capture"), std::string::npos);
    const auto shot = platform::engine::Texture::FromPNG(calls[0].body);
    ASSERT_TRUE(shot);
    EXPECT_EQ(shot->Width(), 256);
    EXPECT_EQ(shot->Height(), 256);
    // The avatar in the middle, transparent around it: the alpha is kept.
    EXPECT_EQ(shot->GetPixel32(128, 128), (platform::engine::Color32{10, 200, 30, 255}));
    EXPECT_EQ(shot->GetPixel32(2, 2).a, 0);
    platform::render::RenderServer::Reset();
}

}  // namespace
}  // namespace TarvelTest
