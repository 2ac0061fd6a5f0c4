// The client's start-up wiring: each hook the widget toolkit declares reaches
// the layer installed behind it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "foundation/Define.h"
#include "map/Map.h"
#include "map/MapScreen.h"
#include "map/Registration.h"
#include "map/objects/Wagon.h"
#include "platform/audio/AudioServer.h"
#include "platform/device/Services.h"
#include "platform/engine/Application.h"
#include "platform/engine/Camera.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Input.h"
#include "platform/engine/Template.h"
#include "platform/engine/Texture.h"
#include "platform/net/FakeHttpTransport.h"
#include "platform/physics2d/Collider2D.h"
#include "platform/render/RenderList.h"
#include "platform/render/Renderer.h"
#include "platform/widgets/InputHandler.h"
#include "platform/widgets/InputRouter.h"
#include "platform/widgets/Sound.h"
#include "platform/widgets/Sprite.h"
#include "platform/widgets/TextureWidget.h"
#include "ui/Install.h"
#include "ui/effects/Particles.h"
#include "ui/farm/FarmSeam.h"
#include "ui/farm/MapUI.h"
#include "ui/farm/dialogs/ShortageDialogs.h"
#include "ui/framework/BaseUI.h"

namespace Tarvel::UI {
namespace {

using namespace platform;
using engine::Engine;
using engine::SceneObject;

// Appends its object's name to the vector behind log on each click. HandleClick does not check log
// for null, so set it before the object can be tapped, as WorldBox does.
class Clicks : public engine::Component, public widgets::InputHandler {
  public:
    std::vector<std::string>* log = nullptr;
    void HandleClick() override { log->push_back(Object().Name()); }
};

// Installs the real client hooks over a freshly reset engine for each test. The hooks live in
// static state that outlasts the fixture, so a test that installs something new must have it
// undone in TearDown.
class ClientWiringTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Reset();
        // Screens and the map wake the game-state manager, which saves into
        // the private folder when the engine resets.
        folder_ = (std::filesystem::temp_directory_path() / "tarvel-wiring-XXXXXX").string();
        // mkdtemp replaces the six X's in place, so folder_ must already hold the template and
        // stay writable. On failure the ASSERT ends SetUp before InstallClient, and the test body
        // is skipped.
        ASSERT_NE(mkdtemp(folder_.data()), nullptr);
        engine::Application::SetPrivateFilesFolder(folder_);
        InstallClient();
    }
    void TearDown() override {
        net::InstallTransport(nullptr);
        // This has to come before remove_all: the reset makes the game-state manager save into the
        // folder, which must still exist then.
        Reset();
        // With an error_code, remove_all reports a failure instead of throwing. The code is
        // ignored, so a failed clean-up does not fail the test.
        std::error_code ec;
        std::filesystem::remove_all(folder_, ec);
        // The other tests of this program run without the client's hooks.
        widgets::InputRouter::SetWorldRaycaster(nullptr);
        widgets::TextureWidget::SetDownloader(nullptr);
        widgets::Sound::SetPlayer(nullptr);
        render::SortingLayers::Reset();
        MapUI::MoveParticles() = {};
        ScreenServices::Get().OpenWagon = nullptr;
        Tarvel::Map::SetMapScreen(nullptr);
    }
    static void Reset() {
        Engine::Reset();
        engine::Application::ResetSettings();
        render::RenderServer::Reset();
        widgets::InputRouter::Reset();
        audio::AudioServer::Instance().Reset();
    }

    // An orthographic world camera at the origin seeing 10 units high.
    static void WorldCamera() {
        // A height of 750 pixels over 10 world units gives 75 pixels a unit, with the world origin
        // at pixel (667, 375). The tap positions in the tests depend on these numbers.
        engine::Application::SetScreenSize(1334, 750);
        SceneObject* o = Engine::CreateObject("Main Camera");
        o->SetTag("MainCamera");
        o->GetTransform().SetLocalPosition({0, 0, -10});
        // The orthographic size is half the visible height, so 5 shows 10 units.
        o->AddComponent<engine::Camera>()->SetOrthographicSize(5);
    }

    // The collider is 2 by 2 units around (x, y), so a box at x = 3 spans 2 to 4. Its clicks go to
    // the shared clicks_, which therefore also shows the order of hits.
    SceneObject* WorldBox(const std::string& name, float x, float y, float z) {
        SceneObject* o = Engine::CreateObject(name);
        o->GetTransform().SetLocalPosition({x, y, z});
        o->AddComponent<physics2d::BoxCollider2D>()->SetSize({2, 2});
        o->AddComponent<Clicks>()->log = &clicks_;
        return o;
    }

    // Press and release are injected in separate frames, so the input code sees the touch begin
    // before it sees it end at the same point.
    static void Tap(float x, float y) {
        for (auto phase : {engine::TouchPhase::Began, engine::TouchPhase::Ended}) {
            engine::Input::Inject({0, phase, {x, y}});
            Engine::Frame();
        }
    }

    std::vector<std::string> clicks_;
    std::string folder_;
};

TEST_F(ClientWiringTest, TapOnWorldColliderReachesItsHandlerNearestFirst) {
    WorldCamera();
    WorldBox("back", 0, 0, 0);
    // This box spans x from -0.5 to 1.5 and "back" spans -1 to 1, so both contain the screen
    // centre and depth alone decides. The camera stands at z = -10, which makes z = -1 the nearer
    // one.
    WorldBox("front", 0.5f, 0, -1);  // nearer the camera, overlapping at the centre
    WorldBox("aside", 3, 0, 0);
    Engine::Frame();

    Tap(667, 375);        // screen centre: both "back" and "front"
    Tap(667 + 225, 375);  // 3 world units right: "aside" (75 pixels a unit)
    Tap(100, 100);        // nothing there
    // Comparing the whole list also proves that "back" got no click through "front" and that the
    // tap on empty ground logged nothing.
    EXPECT_EQ(clicks_, (std::vector<std::string>{"front", "aside"}));
}

// WorldCamera() is left out on purpose: the box exists, but no object carries the MainCamera tag,
// so the raycast must return null rather than fail.
TEST_F(ClientWiringTest, WithoutMainCameraTheWorldIsNotHit) {
    WorldBox("box", 0, 0, 0);
    Engine::Frame();
    EXPECT_EQ(widgets::InputRouter::Raycast({667, 375}), nullptr);
}

TEST_F(ClientWiringTest, ComponentsAndSortingLayersAreRegistered) {
    for (const char* name : {"Panel", "Camera", "BoxCollider2D", "CircleCollider2D",
                             "SkeletonAnimation", "CharacterModel"})
        EXPECT_TRUE(engine::ComponentRegistry::IsRegistered(name)) << name;
    EXPECT_EQ(render::SortingLayers::Value("Dialog"), 1);
    // Installing twice must not add the layers a second time, which could shift the value of
    // "Dialog" away from 1.
    InstallClient();  // again changes nothing
    EXPECT_EQ(render::SortingLayers::Value("Dialog"), 1);
    // UI layouts' "Sprite" stays the widget, whatever the map registers.
    Tarvel::Map::RegisterComponents();
    // Both the widgets and the map take part in one registry keyed by name. The cast checks the
    // type actually created, because IsRegistered would be true whichever side owned the name.
    EXPECT_NE(
        std::dynamic_pointer_cast<widgets::Sprite>(engine::ComponentRegistry::Create("Sprite")),
        nullptr);
}

TEST_F(ClientWiringTest, WidgetSoundsBecomeOneShotsOfTheAudioBackEnd) {
    widgets::Sound::SetEffectVolume(0.5f);
    widgets::Sound::Play("se_click");
    // The volume is static, so it goes back to 1 before the first ASSERT, which could leave the
    // test early. The recorded sound must keep the 0.5 that applied when it was played.
    widgets::Sound::SetEffectVolume(1);
    const auto& record = audio::AudioServer::Instance().Record();
    ASSERT_EQ(record.size(), 1u);
    EXPECT_EQ(record[0].kind, audio::AudioEventKind::OneShot);
    EXPECT_EQ(record[0].clip, "se_click");
    EXPECT_FLOAT_EQ(record[0].volume, 0.5f);
}

TEST_F(ClientWiringTest, TextureDownloadsGoThroughTheInstalledTransport) {
    auto fake = std::make_shared<net::FakeHttpTransport>();
    net::InstallTransport(fake);
    engine::Texture picture(3, 2);
    net::HttpResponse ok;
    ok.state = net::HttpState::Finished;
    ok.status = 200;
    ok.body = picture.EncodeToPNG();
    fake->Reply(net::HttpMethod::Get, "https://cdn.example/p.png", ok);
    // Copied from the good reply with its valid PNG body, so the 404 status is the sole reason to
    // reject it.
    net::HttpResponse missing = ok;
    missing.status = 404;
    fake->Reply(net::HttpMethod::Get, "https://cdn.example/gone.png", missing);
    // The reverse case: the status stays 200, but three bytes are no PNG, so the decoding has to
    // fail.
    net::HttpResponse junk = ok;
    junk.body = {1, 2, 3};
    fake->Reply(net::HttpMethod::Get, "https://cdn.example/junk.png", junk);

    auto* w = Engine::CreateObject("photo")->AddComponent<widgets::TextureWidget>();
    w->Download("https://cdn.example/p.png");
    // The download is still pending when the call returns; the next Engine::Frame() delivers the
    // reply.
    EXPECT_TRUE(w->IsDownloading());
    Engine::Frame();
    ASSERT_FALSE(w->IsDownloading());
    ASSERT_NE(w->Texture(), nullptr);
    EXPECT_EQ(w->Texture()->Width(), 3);
    // Kept for comparison, so the loop can tell that a failed download leaves this same texture in
    // place instead of clearing or replacing it.
    const auto shown = w->Texture();
    for (const char* url : {"https://cdn.example/gone.png", "https://cdn.example/junk.png"}) {
        w->Download(url);
        Engine::Frame();
        EXPECT_FALSE(w->IsDownloading()) << url;
        EXPECT_EQ(w->Texture(), shown) << url;  // a failure keeps the picture
    }
    // One request for each of the three addresses: a failure is not retried.
    EXPECT_EQ(fake->SentCount(), 3u);
}

// No frame runs here, so the failure must be settled inside Download() itself. Otherwise the
// widget would stay in the downloading state with nothing to end it.
TEST_F(ClientWiringTest, TextureDownloadWithoutTransportFailsAtOnce) {
    auto* w = Engine::CreateObject("photo")->AddComponent<widgets::TextureWidget>();
    w->Download("https://cdn.example/p.png");
    EXPECT_FALSE(w->IsDownloading());
    EXPECT_EQ(w->Texture(), nullptr);
}

TEST_F(ClientWiringTest, TheTouchFeedbackIsBuiltOnceAndKeptAcrossScenes) {
    InstallClient();  // again: still one
    Engine::Frame();
    EXPECT_EQ(Engine::FindObjectsOfType<Particle>(true).size(), 1u);
    auto* feedback = Engine::FindObjectOfType<Particle>();
    ASSERT_NE(feedback, nullptr);
    ASSERT_NE(feedback->ClickSystem(), nullptr);
    // The touch begins and is not released: the effect must start on the press, without waiting
    // for a completed click.
    engine::Input::Inject({0, engine::TouchPhase::Began, {100, 100}});
    Engine::Frame();
    EXPECT_TRUE(feedback->ClickSystem()->IsPlaying());
}

TEST_F(ClientWiringTest, TheMoveSparkleFollowsTheBarAndClearedLandPlaysItsEffect) {
    auto& hooks = MapUI::MoveParticles();
    // Both hooks are tested before use, because calling an empty std::function throws.
    ASSERT_TRUE(hooks.Play && hooks.Stop);
    SceneObject* bar = Engine::CreateObject("Moved");
    bar->GetTransform().SetPosition({2, 3, 0});
    hooks.Play(bar);
    Engine::Frame();
    auto* sparkle = BuilMoveParticle::Instance();
    ASSERT_NE(sparkle, nullptr);
    EXPECT_TRUE(sparkle->System()->IsPlaying());
    EXPECT_EQ(sparkle->GetTransform().Position(), (engine::Vector3{2, 3, 0}));
    // No frame follows, so Stop must take effect within the call.
    hooks.Stop();
    EXPECT_FALSE(sparkle->System()->IsPlaying());
    // Cleared land plays the scene's shared effect through the farm screen.
    FarmSeam(nullptr).Request(Tarvel::Map::Ask::GrassRemoved{});
    ASSERT_NE(GrassRemoveParticle::Particle(), nullptr);
    EXPECT_TRUE(GrassRemoveParticle::Particle()->IsPlaying());
}

// The smallest concrete screen. It exists to become BaseUI::Current(), under which the plant
// effect is looked up.
class PlainScreen : public BaseUI {
  protected:
    void OnInit() override {}
};

TEST_F(ClientWiringTest, APlantedItemDropsOntoItsObjectOverTheScreenAndGoes) {
    Engine::CreateObject("Screen")->AddComponent<PlainScreen>();
    Engine::Frame();
    ASSERT_NE(BaseUI::Current(), nullptr);
    FarmSeam(nullptr).Request(Tarvel::Map::Ask::PlantAnimation{"carrot_seed", {100, 50, 0}});
    // Found without a frame in between, so the request builds the effect at once as a descendant
    // of the current screen.
    SceneObject* effect = BaseUI::Current()->Object().Find("PlantAnimationObj");
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->Find("Icon")->GetComponent<widgets::Sprite>()->SpriteName(), "carrot_seed");
    Engine::Frame();
    // The requested spot has y = 50. Being above it after one frame shows that the icon falls onto
    // the spot from higher up.
    EXPECT_GT(effect->GetTransform().LocalPosition().y, 50);
    // Long enough for the drop to end and the object to be destroyed. The next check searches by
    // name again, because the effect pointer may no longer be used.
    for (int i = 0; i < 30; ++i) Engine::Frame();
    EXPECT_EQ(BaseUI::Current()->Object().Find("PlantAnimationObj"), nullptr);
}

// The farm screen as the wagon sees it: only the wagon opener counts.
class WagonScreen : public Tarvel::Map::MapScreen {
  public:
    // Indices of the wagons asked for, in order of request. Other requests make get_if return null
    // and leave no trace here.
    std::vector<std::int32_t> opened;
    void Request(Tarvel::Map::MapRequest request) override {
        const auto* r = std::get_if<Tarvel::Map::Ask::OpenBuilding>(&request);
        if (r && r->building == Tarvel::Map::Ask::Building::Wagon) opened.push_back(r->index);
    }
};

TEST_F(ClientWiringTest, TheStorageDialogsWayToTheWagonOpensTheMapsWagon) {
    auto& open = ScreenServices::Get().OpenWagon;
    ASSERT_TRUE(open);
    EXPECT_FALSE(open());  // no farm map: nothing to open
    // The test keeps its own share of the screen, so it can read opened after handing the screen
    // to the map.
    auto screen = std::make_shared<WagonScreen>();
    Tarvel::Map::SetMapScreen(screen);
    SceneObject* map = Engine::CreateObject("Map");
    map->AddComponent<Tarvel::Map::Map>();
    EXPECT_FALSE(open());  // a map without a wagon
    auto* wagon = Engine::CreateObject("wagon", map)->AddComponent<MapObjects::Wagon>();
    // A recognisable index: finding 4 in the recorded request shows that it came from this wagon.
    wagon->Index = 4;
    EXPECT_TRUE(open());
    // The camera glides to the wagon first (0.2 s) when the map has one.
    for (int i = 0; i < 30; ++i) Engine::Frame();
    EXPECT_EQ(screen->opened, (std::vector<std::int32_t>{4}));
}

// Server code 16 sends the player to the store page: the installed opener
// hands the configured address to the system.
TEST_F(ClientWiringTest, TheStorePageOfCode16GoesToTheSystemsUrlOpener) {
    // The fixture's Reset() does not touch the opener's static record, so it is cleared here and
    // again at the end to keep tests independent.
    device::UrlOpener::Reset();
    auto& s = ScreenServices::Get();
    ASSERT_TRUE(s.OpenUrl && s.StoreUrl);
    s.OpenUrl(s.StoreUrl());
    EXPECT_EQ(device::UrlOpener::Opened(), (std::vector<std::string>{Define::PLAYSTORE_URL()}));
    device::UrlOpener::Reset();
}

}  // namespace
}  // namespace Tarvel::UI
