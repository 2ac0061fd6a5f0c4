/*
 * Drives scene changes, the curtain, the camera fade and the sound manager frame by frame and
 * checks what each has done after a given number of frames. The fixture registers empty scenes,
 * starts in "Top" and writes scene bundles on request, so a change to another scene succeeds or
 * fails by whether its bundle was put in place. Screens are replaced by a recorder that counts
 * hiding, showing and open overlays. The frame counts assume about a thirtieth of a second per
 * frame, so altering a duration means altering the counts around it.
 */
#include <gmock/gmock.h>

#include "core/App.h"
#include "core/CameraFade.h"
#include "core/SwitchScene.h"
#include "core/assets/AssetManager.h"
#include "core/audio/AudioManager.h"
#include "foundation/Exceptions.h"
#include "platform/audio/AudioServer.h"
#include "platform/base/Disposable.h"
#include "platform/engine/Bundle.h"
#include "platform/engine/Prefs.h"
#include "platform/engine/Scene.h"
#include "platform/widgets/InputRouter.h"
#include "tests/core/CoreFixture.h"

namespace coretest {
namespace {

using platform::engine::LoadMode;
using platform::engine::Scenes;
using Tarvel::DataManager;
using Tarvel::SceneName;

class RecordingScreenForScenes : public Tarvel::IScreen {
  public:
    int shown = 0;
    int hidden = 0;
    int overlays = 0;
    // Only activations are counted; SetActive(false) leaves the number alone.
    void SetActive(bool a) override { shown += a ? 1 : 0; }
    void HideObject() override { ++hidden; }
    void ShowError(std::exception_ptr) override {}
    std::function<void()> ShowLoadingOverlay(platform::rx::Observable<float>) override {
        // overlays is the number open now, not a total: the returned function takes one off again.
        // It holds a plain this, so the screen must outlive it.
        ++overlays;
        return [this] { --overlays; };
    }
};

class SceneTest : public CoreTest {
  protected:
    void SetUp() override {
        CoreTest::SetUp();
        for (const char* n : {"Top", "Map", "Gacha", "GachaAnimation", "Story"})
            Scenes::Register(n, [](platform::engine::Scene&) {});
        // Clips are named after the last segment, as assets are.
        Tarvel::AudioManager::SetClipLoader([](const std::string& name) {
            return platform::audio::AudioClip::Make(platform::engine::AssetNames::LastSegment(name),
                                                    1.0);
        });
        // Every test begins in Top, which is what makes a change to Top a change to the same
        // scene.
        Scenes::Load("Top");
        Pump(1);
    }
    void TearDown() override {
        // Handlers go before the frames below are run, since those frames can still raise curtain
        // events and the test's locals are already gone.
        for (const auto& d : owned_) d->Dispose();
        Pump(90);  // curtains and blockers settle
        Tarvel::AudioManager::SetClipLoader(nullptr);
        CoreTest::TearDown();
    }
    // The curtain and the sound manager live for the process: a handler of a
    // test's locals on them goes when the test ends, however it ends.
    void Owned(platform::Disposable d) { owned_.push_back(std::move(d)); }
    std::vector<platform::Disposable> owned_;

    // Every one-shot clip the sound manager played, in order.
    static std::vector<std::string> OneShots() {
        // The audio record also holds other kinds of event and other sources, so both are
        // filtered. Tests compare with an earlier size instead of expecting an empty list.
        std::vector<std::string> out;
        for (const auto& e : platform::audio::AudioServer::Instance().Record())
            if (e.kind == platform::audio::AudioEventKind::OneShot &&
                e.source == Tarvel::AudioManager::TypeName)
                out.push_back(e.clip);
        return out;
    }
    // A downloaded scene bundle holding the scene "Scenes/{name}.scene".
    void PutSceneBundle(SceneName s) {
        platform::engine::BundleWriter w;
        const std::string root = R"({"name": "root"})";
        w.AddScene("Scenes/" + Tarvel::ToString(s) + ".scene",
                   platform::codec::Bytes(root.begin(), root.end()));
        w.Write(Tarvel::AssetManager::ScenePath(s));
    }
};

TEST_F(SceneTest, SameSceneCompletesNextFrameAndSwitchesBackToTheOwnRecord) {
    dm_->OtherDataLoad(std::make_shared<::Data::User>());
    Outcome o;
    o.Watch(dm_->ChangeScene(SceneName::Top, false));
    // The switch back to the own record happens within the call, while completion waits for the
    // next frame.
    EXPECT_TRUE(DataManager::IsOwner);
    EXPECT_FALSE(o.completed);
    Pump(1);
    EXPECT_TRUE(o.completed);
    EXPECT_FALSE(dm_->IsChangeScene());
}

TEST_F(SceneTest, AFailingLoadClearsTheFlagOpensTheCurtainAndFails) {
    Outcome o;
    o.Watch(dm_->ChangeScene(SceneName::Map, true));
    Pump(30);  // the curtain closes, the load finds no bundle
    EXPECT_TRUE(Is<platform::ArgumentNullException>(o.error));
    EXPECT_FALSE(dm_->IsChangeScene());
    Pump(60);
    EXPECT_FALSE(Tarvel::SwitchScene::Instance().IsBlocking());
    // The next change is accepted and loads.
    PutSceneBundle(SceneName::Map);
    Outcome next;
    // The last argument becomes the scene to go back to, as the final check shows.
    next.Watch(dm_->ChangeScene(SceneName::Map, false, false, LoadMode::Single, SceneName::Home));
    Pump(3);
    EXPECT_TRUE(next.completed);
    EXPECT_TRUE(DataManager::IsActiveScene(SceneName::Map));
    EXPECT_EQ(dm_->BackSceneName(), SceneName::Home);
}

TEST_F(SceneTest, AStoryChangeMeetingABusyManifestFails) {
    // Holding the "Manifest" mark stands for a fetch already under way. The change is refused
    // inside the call, with no frame run, and must leave its own flag cleared.
    ASSERT_TRUE(dm_->TryProcess("Manifest"));
    Outcome o;
    o.Watch(dm_->ChangeScene(SceneName::Story, false));
    EXPECT_TRUE(Is<Tarvel::ProcessedException>(o.error));
    EXPECT_FALSE(dm_->IsChangeScene());
    dm_->Release("Manifest");
}

TEST_F(SceneTest, StoryChangeFetchesTheManifestBehindTheOverlay) {
    auto screen = std::make_shared<RecordingScreenForScenes>();
    Tarvel::Screens::SetCurrentProvider([screen] { return screen; });
    transport_.respond = [](const HttpCall&) { return Status(500, "{}"); };
    Outcome failed;
    failed.Watch(dm_->ChangeScene(SceneName::Story, false));
    Pump(4);
    EXPECT_TRUE(Is<Tarvel::BadAccessException>(failed.error));
    // Zero means that no overlay is left open after the failed fetch; the same is asked after the
    // successful one.
    EXPECT_EQ(screen->overlays, 0);
    EXPECT_FALSE(dm_->IsChangeScene());

    // An empty asset list is a valid manifest that names nothing to download, so only the scene
    // bundle is needed to finish.
    transport_.respond = [](const HttpCall&) {
        return Ok(Tarvel::MessagePackSerializer::Serialize(
            std::make_shared<std::vector<::Data::Asset>>()));
    };
    PutSceneBundle(SceneName::Story);
    Outcome ok;
    ok.Watch(dm_->ChangeScene(SceneName::Story, false));
    Pump(6);
    EXPECT_TRUE(ok.completed);
    EXPECT_EQ(screen->overlays, 0);
    EXPECT_FALSE(dm_->AssetList().has_value());
}

TEST_F(SceneTest, AdditiveLayersComeBackInOrder) {
    auto map = std::make_shared<RecordingScreenForScenes>();
    auto gacha = std::make_shared<RecordingScreenForScenes>();
    std::shared_ptr<Tarvel::IScreen> current = map;
    // Captured by reference, so assigning current changes which screen the manager finds.
    Tarvel::Screens::SetCurrentProvider([&current] { return current; });
    for (auto s : {SceneName::Map, SceneName::Gacha, SceneName::GachaAnimation}) PutSceneBundle(s);
    Outcome a, b;
    a.Watch(dm_->ChangeScene(SceneName::Gacha, false, false, LoadMode::Additive));
    Pump(3);
    // The second layer has to hide the gacha screen, so it must be the current one before that
    // change starts.
    current = gacha;
    b.Watch(dm_->ChangeScene(SceneName::GachaAnimation, false, false, LoadMode::Additive));
    Pump(3);
    ASSERT_TRUE(a.completed && b.completed);
    EXPECT_EQ(dm_->HiddenScreens(), 2u);
    EXPECT_EQ(map->hidden + gacha->hidden, 2);
    bool done = false;
    // Takes off one layer: the gacha screen, hidden last, returns while the map stays hidden.
    dm_->PrevScene(SceneName::GachaAnimation, false, [&done] { done = true; });
    Pump(3);
    EXPECT_TRUE(done);
    EXPECT_EQ(gacha->shown, 1);
    EXPECT_EQ(map->shown, 0);
    // BackScene brings back the screen hidden first.
    dm_->ChangeScene(SceneName::GachaAnimation, false, false, LoadMode::Additive);
    // The layer is on again, so two screens are hidden once more before going back.
    Pump(3);
    dm_->BackScene(SceneName::Gacha);
    Pump(30);
    EXPECT_EQ(map->shown, 1);
    // The gacha screen hidden in between is dropped from the list too, not just the map that was
    // shown.
    EXPECT_EQ(dm_->HiddenScreens(), 0u);
}

TEST_F(SceneTest, DeleteForgetsTheDevicePreferencesInTheFileToo) {
    platform::engine::Prefs::SetInt("Story", 3);
    platform::engine::Prefs::Save();
    DataManager::Delete();
    // Reading the file again would bring the key back if Delete had only cleared the values in
    // memory.
    platform::engine::Prefs::Reload();
    EXPECT_FALSE(platform::engine::Prefs::HasKey("Story"));
}

TEST_F(SceneTest, CurtainTimings) {
    auto& curtain = Tarvel::SwitchScene::Instance();
    // Blocking: a touch anywhere on the screen lands on the curtain's blocker.
    // (The started client's test taps a real screen behind it.)
    auto blocks = [] {
        auto* o = platform::widgets::InputRouter::Raycast({5, 700});
        return o && o->Name() == "ClickBlockCollider";
    };
    Tarvel::AudioManager::Instance();
    const auto before = OneShots().size();
    int closed = 0, opened = 0, callbacks = 0;
    Owned(curtain.m_events.Add([&] { ++closed; }));
    Owned(curtain.open.Add([&] { ++opened; }));
    // A plain function slot and not an event, so Owned cannot remove it. It refers to a local and
    // is reset by hand at the end.
    curtain.openCallback = [&] { ++callbacks; };
    bool action = false;
    const double t0 = platform::engine::Engine::Time();
    double actionAt = 0;
    curtain.SwitchSceneStart([&] {
        action = true;
        actionAt = platform::engine::Engine::Time() - t0;
    });
    // The closing event is raised inside the call, before any frame has run.
    EXPECT_EQ(closed, 1);
    EXPECT_TRUE(blocks());
    EXPECT_EQ(OneShots().back(), "se_curtain_open");
    // The action is due at 0.7 seconds: 20 frames make about 0.67, so it has not run, and three
    // more make about 0.77.
    Pump(20);
    EXPECT_FALSE(action);
    Pump(3);
    EXPECT_TRUE(action);
    EXPECT_NEAR(actionAt, 0.7, 0.05);
    curtain.End();
    // Opening is reported on the ninth or tenth frame after End, at about 0.3 seconds.
    Pump(8);
    EXPECT_EQ(opened, 0);
    Pump(2);
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(OneShots().back(), "se_curtain_close");
    // 32 frames after End the callback has run, yet touches are still blocked; the blocker goes
    // only during the next 32.
    Pump(22);
    EXPECT_EQ(callbacks, 1);
    EXPECT_TRUE(blocks());
    Pump(32);
    EXPECT_FALSE(blocks());
    // One clip for closing and one for opening; a repeated trigger would raise the count.
    EXPECT_EQ(OneShots().size(), before + 2);
    curtain.openCallback = nullptr;
}

TEST_F(SceneTest, FadeReportsKeepOnceThenFinishAndGoes) {
    std::vector<Tarvel::CameraFade::FadeState> seen;
    Tarvel::CameraFade::StartAlphaFade(Tarvel::CameraFade::Color::White(), false, 1.5f, 0, 0.5f,
                                       [&](Tarvel::CameraFade::FadeState s) { seen.push_back(s); });
    // The fade takes 1.5 seconds: 44 frames reach about 1.47 and report nothing, 48 reach about
    // 1.6 and report Keep at nearly full opacity.
    Pump(44);
    EXPECT_TRUE(seen.empty());
    Pump(4);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], Tarvel::CameraFade::FadeState::Keep);
    EXPECT_NEAR(Tarvel::CameraFade::Current()->CurrentColor().a, 1.0f, 0.05f);
    // Keep lasts 0.5 seconds, so Finish falls at about 2.0; 68 frames in all make about 2.27. The
    // fade object has gone by then.
    Pump(20);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1], Tarvel::CameraFade::FadeState::Finish);
    EXPECT_EQ(Tarvel::CameraFade::Current(), nullptr);
}

TEST_F(SceneTest, SoundFollowsTheVolumeTopicAndKeepsTheTrack) {
    auto& audio = Tarvel::AudioManager::Instance();
    Pump(1);
    audio.BGM("title");
    ASSERT_TRUE(audio.BgmSource().IsPlaying());
    audio.bgmStop();
    // The same track is still loaded, so asking for it again changes nothing, even after a stop.
    audio.BGM("title");
    EXPECT_FALSE(audio.BgmSource().IsPlaying()) << "a stopped track is not restarted";
    audio.BGM("");
    EXPECT_EQ(audio.BgmSource().Clip()->Name(), "title");
    // A track that cannot be found leaves the music silent, and the old one
    // plays again when asked for.
    auto loader = Tarvel::AudioManager::SetClipLoader([](const std::string& name) {
        // The loader receives the name with the "bgm/" folder in front, though the test asks for
        // plain "missing".
        return name == "bgm/missing" ? nullptr
                                     : platform::audio::AudioClip::Make(
                                           platform::engine::AssetNames::LastSegment(name), 1.0);
    });
    audio.BGM("missing");
    EXPECT_EQ(audio.BgmSource().Clip(), nullptr);
    // The failed track cleared the clip, so "title" now counts as a new track and starts.
    audio.BGM("title");
    EXPECT_TRUE(audio.BgmSource().IsPlaying());
    Tarvel::AudioManager::SetClipLoader(loader);
    ::Data::Audio loud{0.8f};
    // No frame is run in between: the source takes the new volume as soon as the record publishes
    // it.
    dm_->Owner->SetBgm(loud);
    EXPECT_FLOAT_EQ(audio.BgmSource().Volume(), 0.8f);
    std::vector<bool> playing;
    Owned(audio.PlayVoice(platform::audio::AudioClip::Make("v", 0.2), 0.5f)
              .Subscribe([&](const bool& b) { playing.push_back(b); }));
    // Ten frames are about 0.33 seconds, past the clip's 0.2, so both the start and the end have
    // been reported.
    Pump(10);
    EXPECT_THAT(playing, ::testing::ElementsAre(true, false));
    EXPECT_FLOAT_EQ(audio.voice().Volume(), 0.5f);
    // Two effects in one frame sound over each other.
    audio.SE("se_a");
    audio.SE("se_b");
    EXPECT_EQ(audio.SeAudioSource().Sounding(), (std::vector<std::string>{"se_a", "se_b"}));
}

}  // namespace
}  // namespace coretest
