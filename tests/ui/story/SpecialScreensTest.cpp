// The book and medicine scenes as the client ships them: their scene bundles
// and pictures from the built content, loaded over a story screen by the
// game-state manager and closed through its PrevScene, stepped frame by frame.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "core/DataManager.h"
#include "core/SwitchScene.h"
#include "core/assets/AssetManager.h"
#include "platform/base/Format.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Scene.h"
#include "platform/render/Renderer.h"
#include "platform/widgets/Label.h"
#include "platform/widgets/TextureWidget.h"
#include "platform/widgets/Tween.h"
#include "platform/widgets/UIEvents.h"
#include "tests/ui/ScreenFixture.h"
#include "tests/ui/Shots.h"
#include "ui/framework/bars/HeaderNav.h"
#include "ui/story/GameStoryHost.h"
#include "ui/story/SpecialScreens.h"
#include "ui/story/StoryUI.h"

namespace Tarvel::UI::testing {
namespace {

namespace fs = std::filesystem;
using platform::engine::Engine;
using platform::engine::LoadMode;
using platform::engine::SceneObject;
using platform::widgets::TextureWidget;

class SpecialScreensTest : public ScreenTest {
  protected:
    void SetUp() override {
        ScreenTest::SetUp();
        std::string pattern = (fs::temp_directory_path() / "tarvel-special-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
        fs::create_directories(root_ / "cache");
        platform::engine::Application::SetTemporaryCacheFolder((root_ / "cache").string());
        platform::engine::Scenes::Register("StoryHost", [](platform::engine::Scene&) {});
        platform::engine::Scenes::Load("StoryHost");
        auto& s = ScreenServices::Get();
        s.Ping = [this] { ++pings; };
        s.PlaySE = [this](const std::string& n) { calls.push_back(n); };
        s.PlayBgm = [this](const std::string& n) { calls.push_back("bgm " + n); };
        DropHiddenScreens();
        StoryUI::isSpacalAnimation = true;
        story = MakeScreen("StoryUI");
    }
    void TearDown() override {
        Frames(90);  // curtains settle
        DropHiddenScreens();
        StoryUI::isSpacalAnimation = false;
        DrugAnimationRoot::DrugAnimationCallBack = nullptr;
        ScreenTest::TearDown();
        std::error_code ec;
        fs::remove_all(root_, ec);
    }

    // The game-state manager outlives the tests: screens a test left hidden
    // under effect scenes are dropped, so no later change sees them.
    static void DropHiddenScreens() {
        auto& dm = DataManager::Instance();
        for (int i = 0; i < 8 && dm.HiddenScreens() > 0; ++i) {
            dm.PrevScene(SceneName::BookOpen, false);
            Frames(3);
        }
    }

    // Puts a file of the built content into the cache, as the download does.
    void Download(const std::string& name) {
        const std::string key = AssetManager::SignText(name);
        const fs::path from = fs::path(TARVEL_BINARY_DIR) / "content/assets" / key;
        ASSERT_TRUE(fs::exists(from)) << name << " is not in the built content";
        fs::copy_file(from, root_ / "cache" / key, fs::copy_options::overwrite_existing);
    }
    void DownloadBook() {
        Download("BookOpen.scene");
        for (int n = 1; n <= 7; ++n)
            Download(platform::Format("BookPage/BookBack/book_background_{0}.png", n));
    }
    void DownloadMedicine() {
        Download("DrugAnimation.scene");
        for (int i = 0; i < 4; ++i) Download(platform::Format("DrugAnimation/wave_{0}.png", i));
    }

    static void Seconds(double s) {
        const double end = Engine::Time() + s;
        while (Engine::Time() < end - 1e-6) Frames(1);
    }
    static SceneObject* Root(const std::string& name) {
        for (SceneObject* o : Engine::RootObjects())
            if (o->Name() == name && !o->IsDestroyed()) return o;
        return nullptr;
    }
    static void Tap(SceneObject* o) {
        platform::widgets::UIEvents::onClick.Invoke(o);
        Frames(1);
    }
    static bool Active(SceneObject& root, const std::string& path) {
        SceneObject* o = root.Find(path);
        return o && o->ActiveSelf();
    }

    fs::path root_;
    TestScreen* story = nullptr;
    int pings = 0;
};

TEST_F(SpecialScreensTest, TheBookOverTheStoryLeafsItsScriptAndClosesBehindTheCurtain) {
    DownloadBook();
    const int pingsBefore = pings;
    DataManager::Instance().ChangeScene(SceneName::BookOpen, true, false, LoadMode::Additive);
    for (int i = 0; i < 60 && !Root("BookUI"); ++i) Frames(1);
    SceneObject* book = Root("BookUI");
    ASSERT_NE(book, nullptr);
    Seconds(1.5);
    auto* screen = book->GetComponent<BookScreen>();
    // The story screen is hidden under the book and stays the current screen:
    // the book registers no dialogs and has no header.
    EXPECT_FALSE(story->Object().ActiveSelf());
    EXPECT_EQ(BaseUI::Current(), story);
    EXPECT_EQ(screen->GetDialog("ErrorDialog"), nullptr);
    EXPECT_EQ(book->GetComponentInChildren<HeaderNav>(true), nullptr);
    EXPECT_EQ(pings, pingsBefore + 1);
    EXPECT_TRUE(Active(*book, "Book3DPanel"));
    // The cover turns open about its spine.
    const float turned = book->Find("Book3DPanel/Cover")->GetTransform().LocalEulerAngles().y;
    EXPECT_GT(turned, 0.0f);
    EXPECT_LT(turned, 180.0f);
    WriteShot("story_book_cover");

    Seconds(3.6);  // 5 s after the start: the first page, with a page flip
    ASSERT_TRUE(Active(*book, "MessagePanel"));
    EXPECT_FALSE(Active(*book, "Book3DPanel"));
    EXPECT_EQ(Text(*book, "MessagePanel/Text"), "むかしむかし、あるところに");
    EXPECT_TRUE(Active(*book, "SpritePanel/Page_0"));
    auto* background = book->Find("BackgroundPanel/Background")->GetComponent<TextureWidget>();
    EXPECT_EQ(background->Texture(),
              AssetManager::Load<platform::engine::Texture>("BookPage/BookBack/book_background_1",
                                                            AssetManager::AssetCategory::Texture));
    EXPECT_NE(std::find(calls.begin(), calls.end(), "se_book_turn"), calls.end());
    Seconds(0.5);
    // Half way through the flip the page shader folds the drawn picture.
    platform::render::RenderList list;
    background->Submit(list);
    const float flip = screen->Paging()->flipValue;
    EXPECT_LT(flip, 0.8f);
    EXPECT_EQ(background->GetMaterial().FindFloat("_Flip"), flip);
    ASSERT_EQ(list.Items().size(), 1u);
    const auto* quad = std::get_if<platform::render::QuadShape>(&list.Items()[0].shape);
    ASSERT_NE(quad, nullptr);
    EXPECT_LT(quad->rect.width, 1334.0f * 0.8f);
    // The flip's group-1 tween plays; the cross change's group-2 tween does not.
    EXPECT_TRUE(book->Find("BackgroundPanel/Background")
                    ->GetComponent<platform::widgets::TweenScale>()
                    ->Enabled());
    EXPECT_FALSE(book->Find("BackgroundPanel/Background")
                     ->GetComponent<platform::widgets::TweenAlpha>()
                     ->Enabled());
    WriteShot("story_book_page");

    Seconds(2.4);
    Tap(book);  // 3 s into the page: too early
    EXPECT_TRUE(Active(*book, "SpritePanel/Page_0"));
    Seconds(0.7);
    Tap(book);
    EXPECT_EQ(Text(*book, "MessagePanel/Text"), "小さな牧場がありました");
    EXPECT_TRUE(Active(*book, "SpritePanel/Page_1"));
    EXPECT_FALSE(Active(*book, "SpritePanel/Page_0"));
    Seconds(3.6);
    Tap(book);  // after the last page: closed behind the curtain
    EXPECT_TRUE(StoryUI::isSpacalAnimation);
    Seconds(0.4);
    EXPECT_TRUE(SwitchScene::Instance().IsBlocking());
    Seconds(2.0);
    EXPECT_EQ(Root("BookUI"), nullptr);
    EXPECT_TRUE(story->Object().ActiveSelf());
    EXPECT_EQ(BaseUI::Current(), story);
    EXPECT_FALSE(StoryUI::isSpacalAnimation);
    EXPECT_FALSE(AssetManager::HasSceneBundle(SceneName::BookOpen));
    EXPECT_FALSE(DataManager::Instance().IsChangeScene());
}

TEST_F(SpecialScreensTest, TheBackgroundDepthShowsItsOwnPictureOnPagesSixAndSeven) {
    DownloadBook();
    DataManager::Instance().ChangeScene(SceneName::BookOpen, false, false, LoadMode::Additive);
    Frames(3);
    SceneObject* book = Root("BookUI");
    ASSERT_NE(book, nullptr);
    auto* screen = book->GetComponent<BookScreen>();
    for (std::int32_t page : {6, 7, -1}) {
        SCOPED_TRACE(page);
        screen->ShowBackDepth(page);
        EXPECT_EQ(Active(*book, "BackgroundPanel/BackDepthObj"), page >= 0);
        if (page < 0) continue;
        EXPECT_EQ(Active(*book, "BackgroundPanel/BackDepthObj/Page_6"), page == 6);
        EXPECT_EQ(Active(*book, "BackgroundPanel/BackDepthObj/Page_7"), page == 7);
    }
    // A cross change puts the previous background under the new one and
    // fades the new one in.
    screen->SetBackground(3);
    screen->SetBeforeBackground(2);
    screen->PlayBackgroundTweens(2);
    auto* before = book->Find("BackgroundPanel/BeforeBackground")->GetComponent<TextureWidget>();
    EXPECT_EQ(before->Texture(),
              AssetManager::Load<platform::engine::Texture>("BookPage/BookBack/book_background_2",
                                                            AssetManager::AssetCategory::Texture));
    auto* fade =
        book->Find("BackgroundPanel/Background")->GetComponent<platform::widgets::TweenAlpha>();
    EXPECT_TRUE(fade->Enabled());
    EXPECT_FALSE(book->Find("BackgroundPanel/Background")
                     ->GetComponent<platform::widgets::TweenScale>()
                     ->Enabled());
}

TEST_F(SpecialScreensTest, TheMedicineTurnsTheLiquidThenReturnsWithoutTheCurtain) {
    DownloadMedicine();
    StoryUI::SpacalAnimationNumber = 3;
    int back = 0;
    DrugAnimationRoot::DrugAnimationCallBack = [&] { ++back; };
    DataManager::Instance().ChangeScene(SceneName::DrugAnimation, false, false, LoadMode::Additive);
    Frames(2);
    SceneObject* drug = Root("DrugAnimationRoot");
    ASSERT_NE(drug, nullptr);
    auto* screen = drug->GetComponent<DrugScreen>();
    EXPECT_EQ(BaseUI::Current(), screen);
    EXPECT_FALSE(story->Object().ActiveSelf());

    // The surface shows frame 0 at once on the first widget, the next frame
    // on the second one `time` seconds later.
    auto* wave = drug->Find("Bottle/Wave")->GetComponent<WaveAnimation>();
    auto* first = drug->Find("Bottle/Wave")->GetComponent<TextureWidget>();
    auto* second = drug->Find("Bottle/Wave2")->GetComponent<TextureWidget>();
    ASSERT_EQ(wave->textures.size(), 4u);
    EXPECT_TRUE(first->Enabled());
    EXPECT_FALSE(second->Enabled());
    EXPECT_EQ(first->Texture(), wave->textures[0]);
    Seconds(wave->time);
    EXPECT_TRUE(second->Enabled());
    EXPECT_FALSE(first->Enabled());
    EXPECT_EQ(second->Texture(), wave->textures[1]);
    // The liquid starts from medicine 2's colour and turns to medicine 3's.
    auto* own = drug->Find("Bottle/Wave")->GetComponent<platform::widgets::TweenColor>();
    auto* contents = drug->Find("Bottle/Contents")->GetComponent<platform::widgets::TweenColor>();
    EXPECT_EQ(own->From(), screen->toColors[1]);
    EXPECT_EQ(contents->From(), screen->toColors[1]);
    Seconds(1.0);
    EXPECT_EQ(own->To(), screen->toColors[2]);
    EXPECT_EQ(contents->To(), screen->toColors[2]);
    auto* light = drug->Find("LightParticle")->GetComponent<platform::render::ParticleSystem>();
    EXPECT_EQ(light->StartColor(), screen->toColors[2]);
    EXPECT_TRUE(Active(*drug, "Sizuku"));
    Seconds(0.9);  // the drop has landed
    EXPECT_FALSE(Active(*drug, "Sizuku"));
    EXPECT_NE(std::find(calls.begin(), calls.end(), "se_medicine"), calls.end());
    EXPECT_FALSE(Active(*drug, "ContentTexture"));  // medicine 7 only
    Seconds(0.6);
    EXPECT_TRUE(light->IsPlaying());
    WriteShot("story_medicine");
    Tap(drug);  // taps change nothing
    EXPECT_EQ(back, 0);

    Seconds(4.0);  // the colour change, the light, the fade to black
    EXPECT_EQ(Root("DrugAnimationRoot"), nullptr);
    EXPECT_EQ(back, 1);
    EXPECT_FALSE(StoryUI::isSpacalAnimation);
    EXPECT_TRUE(story->Object().ActiveSelf());
    EXPECT_EQ(BaseUI::Current(), story);
    EXPECT_FALSE(AssetManager::HasSceneBundle(SceneName::DrugAnimation));
}

TEST_F(SpecialScreensTest, AFailedSpecialSceneLeavesTheStoryTakingTaps) {
    // Neither bundle is in the cache: both changes fail.
    GameStoryHost host(*story);
    host.OpenBookScene();
    Seconds(1.0);
    EXPECT_FALSE(StoryUI::isSpacalAnimation);
    Seconds(2.0);

    StoryUI::isSpacalAnimation = true;
    int back = 0;
    DrugAnimationRoot::DrugAnimationCallBack = [&] {
        ++back;
        StoryUI::isSpacalAnimation = false;
    };
    host.OpenDrugScene();
    Frames(2);
    EXPECT_EQ(back, 1);  // the story's black panel goes again
    EXPECT_FALSE(StoryUI::isSpacalAnimation);
    EXPECT_FALSE(DataManager::Instance().IsChangeScene());
}

}  // namespace
}  // namespace Tarvel::UI::testing
