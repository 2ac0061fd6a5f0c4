// The application object, the curtain and the scene road of the client as
// it ships.
#include "platform/device/Notifications.h"
#include "platform/render/Canvas.h"
#include "tests/core_client/ClientFixture.h"

namespace coretest {
namespace {

using platform::engine::Engine;
using platform::engine::SceneObject;
using Tarvel::DataManager;
using Tarvel::SceneName;

// The fixture's SetUp has already installed the client and entered the title scene, so the first
// half only reads what that start left behind. The second half starts it again and checks that
// nothing was doubled. The attribution object is held by reference, so its launch count at the end
// is the live value.
TEST_F(ShippedClient, StartsTheApplicationObjectOnceFromItsTemplate) {
    ASSERT_NE(Tarvel::App::Instance(), nullptr);
    EXPECT_TRUE(platform::engine::AfterLoad::HasRun("App.EntryPoint"));
    EXPECT_EQ(Tarvel::App::Instance()->Object().Name(), "App");
    EXPECT_EQ(Engine::QualityLevel(), 1);
    EXPECT_EQ(Engine::TargetFrameRate(), 30);
    const auto& attribution = platform::device::InstallAttribution::Instance();
    EXPECT_TRUE(attribution.Started());
    EXPECT_EQ(attribution.AccountId(), Tarvel::Settings::AttributionAccount());
    EXPECT_EQ(attribution.DeepLinkChecks(), 1);
    EXPECT_EQ(attribution.LaunchCount(), 1);
    EXPECT_TRUE(platform::device::LocalNotifications::Instance().Initialized());
    auto& push = platform::device::PushMessaging::Instance();
    // One handler on each event means the start subscribed once; a start that hooked up twice
    // would show 2 here.
    EXPECT_EQ(push.TokenReceived.Count(), 1u);
    EXPECT_EQ(push.MessageReceived.Count(), 1u);
    push.DeliverToken("token");  // nothing is kept or sent

    // A second start and a scene change later: still the one object.
    Tarvel::UI::InstallClient();
    Tarvel::App::EntryPoint();
    // Entering the title scene again and running a second of frames gives a duplicate object time
    // to appear before the objects are counted.
    Play(
        R"([{"name": "Again", "do": "scene", "scene": "Top"}, {"name": "On", "do": "wait", "seconds": 1}])");
    EXPECT_EQ(Engine::FindObjectsOfType<Tarvel::App>(true).size(), 1u);
    EXPECT_EQ(Engine::FindObjectsOfType<Tarvel::SwitchScene>(true).size(), 1u);
    EXPECT_EQ(attribution.LaunchCount(), 1);
}

// The change is started without being awaited, so the test can step frames by hand and look at the
// curtain while it is still closing.
TEST_F(ShippedClient, TheCurtainCoversEveryChangeAndCatchesTouches) {
    Download();
    Play(R"([{"name": "Title", "do": "wait", "seconds": 3}])");
    std::vector<std::string> clicks;
    // The handler writes to a local list by reference, so it must not outlive the test body; that
    // is why it is disposed at the end.
    auto hook = platform::widgets::UIEvents::onClick.Add(
        [&](SceneObject* o) { clicks.push_back(o ? o->Name() : "(none)"); });

    auto& dm = DataManager::Instance();
    auto change = dm.ChangeScene(SceneName::Home, true);
    // Six frames leave the curtain part-way shut. Touch then runs two more, one for the finger
    // down and one for the finger up.
    Frames(6);
    Touch("TopUI/Title");  // mid-close
    EXPECT_TRUE(clicks.empty());
    // The "curtain" flag asks for the picture as it is now; without it the driver would hold the
    // shot until the curtain has opened, as the next test shows.
    const auto shot = Play(
        R"([{"name": "Closed", "do": "wait", "seconds": 0.4, "shot": true, "curtain": true}])");
    ASSERT_NE(shot, nullptr);
    fs::create_directories(fs::path(TARVEL_BINARY_DIR) / "screenshots");
    platform::render::Capture::WritePng(
        *shot, (fs::path(TARVEL_BINARY_DIR) / "screenshots/curtain_mid_change.png").string());
    // Both halves of the red curtain cover the screen.
    for (int x : {100, 600, 760, 1200}) {
        // The screen is 1334 wide with its centre at 667, so 100 and 600 sample the left half and
        // 760 and 1200 the right. The loose limits on red and green leave room for shading in the
        // cloth.
        const auto c = shot->GetPixel(x, 400);
        EXPECT_GT(c.r, 0.3f) << x;
        EXPECT_LT(c.g, 0.25f) << x;
    }
    // This is the test's first subscription to the change, although the curtain has long been
    // moving: the change runs without a listener.
    EXPECT_TRUE(Await(change));
    EXPECT_TRUE(DataManager::IsActiveScene(SceneName::Home));
    EXPECT_TRUE(Tarvel::SwitchScene::Instance().IsBlocking());  // until 2 s after the open
    // The wait of 2.5 s has to be longer than the 2 s for which touches stay blocked.
    Play(R"([{"name": "Open", "do": "wait", "seconds": 2.5}])");
    EXPECT_FALSE(Tarvel::SwitchScene::Instance().IsBlocking());
    // Checked again after the opening, so a touch that was held back and delivered late would fail
    // the test too.
    EXPECT_TRUE(clicks.empty());
    hook->Dispose();
}

// A screenshot asked for mid-change shows the screen the change leads to: the
// shot waits until the curtain has opened.
TEST_F(ShippedClient, AShotDuringAChangeWaitsForTheCurtainToOpen) {
    Download();
    Play(R"([{"name": "Title", "do": "wait", "seconds": 3}])");
    auto change = DataManager::Instance().ChangeScene(SceneName::Home, true);
    Frames(6);
    // Same wait as in the curtain test but without the "curtain" flag, so the flag alone makes the
    // difference between the two pictures.
    const auto shot = Play(R"([{"name": "Home", "do": "wait", "seconds": 0.4, "shot": true}])");
    ASSERT_NE(shot, nullptr);
    EXPECT_FALSE(DataManager::Instance().IsChangeScene());
    EXPECT_TRUE(DataManager::IsActiveScene(SceneName::Home));
    // Counts the columns that would pass as curtain by the limits of the test above; a single one
    // means that the shot came too early.
    int red = 0;
    for (int x : {100, 600, 760, 1200}) {
        const auto c = shot->GetPixel(x, 400);
        if (c.r > 0.3f && c.g < 0.25f) ++red;
    }
    EXPECT_EQ(red, 0);
    EXPECT_TRUE(Await(change));
}

TEST_F(ShippedClient, AFailedAdditiveChangeLeavesTheRoadAsItWas) {
    Download();
    auto& dm = DataManager::Instance();
    // The last argument is the scene to remember for the way back, which the end of this test
    // relies on.
    ASSERT_TRUE(Await(dm.ChangeScene(SceneName::Home, false, false,
                                     platform::engine::LoadMode::Single, SceneName::Map)));
    Frames(2);
    auto* home = Tarvel::UI::BaseUI::Current();
    ASSERT_NE(home, nullptr);
    // With its scene file gone the change can only fail. Each test copies the content into a
    // temporary folder of its own, so the next one has the file again.
    fs::remove(Tarvel::AssetManager::ScenePath(SceneName::GachaAnimation));
    EXPECT_FALSE(Await(dm.ChangeScene(SceneName::GachaAnimation, false, false,
                                      platform::engine::LoadMode::Additive)));
    // A screen left hidden by the failed change would leave the player with nothing to touch, so
    // the count, the active state and the identity of the current screen are all checked.
    EXPECT_EQ(dm.HiddenScreens(), 0u);
    EXPECT_TRUE(home->Object().ActiveInHierarchy());
    EXPECT_EQ(Tarvel::UI::BaseUI::Current(), home);
    // Back goes to the remembered scene, the farm.
    dm.BackScene(SceneName::Home);
    // BackScene was given Home but Map is expected: the remembered scene wins over the argument.
    Play(R"([{"name": "Back", "do": "wait_scene", "scene": "Map"}])");
    EXPECT_TRUE(DataManager::IsActiveScene(SceneName::Map));
}

TEST_F(ShippedClient, TheTitleSceneTakesBuiltInTemplatesFirst) {
    using Tarvel::AssetManager;
    using Category = ::Data::AssetCategory;
    // A downloaded "Particle" bundle lies in the cache; it is not opened.
    std::ofstream(root_ / "cache" / AssetManager::SignText("Particle")) << "bundle";
    // The stream above is a temporary, so the file is written and closed before the first load
    // looks at the folder.
    const auto app = AssetManager::Load<platform::engine::Template>("App", Category::Prefab);
    ASSERT_NE(app, nullptr);
    EXPECT_EQ(app->Roots()[0].name, "App");
    EXPECT_NE(
        AssetManager::Load<platform::engine::Template>("Particle/SwitchScene", Category::Prefab),
        nullptr);
    EXPECT_FALSE(AssetManager::HasAsset(AssetManager::SignText("Particle")));
}

// The started client paused: what the notification stand-in was given.
TEST_F(ShippedClient, ThePlatformNotificationsGetThePassesOnPause) {
    ::Data::Item field;
    field.Code = Tarvel::String("field");
    field.Category = ::Data::ItemCategory::Field;
    field.Name = Tarvel::String("畑");
    Tarvel::DataManager::SetItems({field});
    auto& owner = *Tarvel::DataManager::Instance().Owner;
    auto mapping = std::make_shared<::Data::User::MappingList>();
    const double now = platform::Clock::Instance().UnixSeconds();
    for (const char* code : {"field", "multi_board"}) {  // the board has no item row
        ::Data::UserItem u;
        u.Code = Tarvel::String(code);
        // The object itself was finished 1000 s ago; only the recipe in its slot is still running.
        u.FixTime = static_cast<std::int64_t>(now - 1000);
        u.Craftings = std::make_shared<std::vector<::Data::UserCrafting>>();
        ::Data::UserCrafting slot;
        slot.FixTime = static_cast<std::int64_t>(now + 600);
        ::Data::Crafting recipe;
        recipe.Code = Tarvel::String("x");
        // Far from the 600 s left in the slot on purpose: the expected delay shows that it comes
        // from the slot's finish time and not from the recipe's length.
        recipe.FixSecond = 100000;
        slot.Serialize = recipe.Serialize();
        u.Craftings->push_back(slot);
        mapping->Add(u);
    }
    owner.SetMapping(mapping);
    auto options = std::make_shared<::Data::User::OptionDictionary>();
    // Both options are on, yet one notification is expected, because the board has no item row.
    for (const char* code : {"NotificationField", "NotificationMission"}) {
        ::Data::Option o;
        o.Code = Tarvel::String(code);
        o.Flag = true;
        options->Add(Tarvel::String(code), o);
    }
    owner.SetOption(options);
    owner.SetTutorialCode(::Data::TutorialCode::Complete);  // the options count from then on

    auto& notes = platform::device::LocalNotifications::Instance();
    platform::engine::Engine::Pause();
    ASSERT_EQ(notes.Scheduled().size(), 1u);
    // The finish time is cut to whole seconds: at a clock of 100.9 it becomes 700, which leaves
    // 599.1 s. Hence the tolerance of 1.
    EXPECT_NEAR(static_cast<double>(notes.Scheduled()[0].delaySeconds), 600, 1);
    EXPECT_EQ(notes.Scheduled()[0].message, "畑の作物が全て収穫できるようになったルナ♪");
    platform::engine::Engine::Resume();
    EXPECT_TRUE(notes.Scheduled().empty());
    // The start counted one launch; coming back from the pause adds the second.
    EXPECT_EQ(platform::device::InstallAttribution::Instance().LaunchCount(), 2);
    // The item table is static and would otherwise carry over into the next test.
    Tarvel::DataManager::SetItems({});
}

}  // namespace
}  // namespace coretest
