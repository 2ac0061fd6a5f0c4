// The story player's asset check on the game side: the manifest and the batched
// download behind the title road's services, the screen's network tasks, the
// download dialog, the error display, and the background retry of a story
// whose reader has not reached the dialog yet.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/MasterData.h"
#include "core/audio/AudioManager.h"
#include "foundation/Config.h"
#include "foundation/Exceptions.h"
#include "platform/engine/Engine.h"
#include "tests/ui/screens/TitleFixture.h"
#include "ui/framework/Find.h"
#include "ui/framework/screens/TitleDialogs.h"
#include "ui/story/GameStoryHost.h"
#include "ui/story/StoryScreen.h"

namespace Tarvel::UI::testing {
namespace {

using platform::engine::Engine;

class StoryAssetsTest : public FlowTest {
  protected:
    void Seconds(double s) {
        const double end = Engine::Time() + s;
        while (Engine::Time() < end) Frames(1);
    }
    std::vector<std::string> log;
    int files = 0;
};

TEST_F(StoryAssetsTest, ManifestThenDownloadFeedTheDialogAndAFailureReachesTheErrorDisplay) {
    TestScreen* screen = MakeScreen();
    GameStoryHost host(*screen);
    EXPECT_EQ(host.AssetListSize(), std::nullopt);
    auto failed = [this](const std::string&) { log.push_back("failed"); };
    host.StartManifest(nullptr, failed, [this] { log.push_back("manifest"); });
    ASSERT_EQ(flow.manifests.size(), 1u);
    EXPECT_EQ(screen->NetworkTaskCount(), 1u);
    flow.assets = 3;
    flow.manifests[0].OnCompleted();
    Frames(1);
    EXPECT_EQ(log, (std::vector<std::string>{"manifest"}));
    EXPECT_EQ(host.AssetListSize(), 3u);

    host.OpenDownloadDialog(nullptr);
    Settle();
    auto* dialog = screen->GetDialog<DownloadDialog>();
    ASSERT_TRUE(dialog && dialog->IsActive());
    auto start = [&] {
        host.StartAssetLoad([&](float f) { host.DownloadProgress(f); },
                            [&] { host.DownloadRefresh(++files); }, failed,
                            [&] { log.push_back("done"); });
    };
    start();
    ASSERT_EQ(flow.downloads.size(), 1u);
    flow.downloads[0].OnNext(Unit{});
    Frames(1);
    EXPECT_EQ(Text(dialog->Object(), "FrameField/Bar/Count"), "1/3");
    // A second start replaces the first: the old stream counts no more.
    start();
    ASSERT_EQ(flow.downloads.size(), 2u);
    EXPECT_EQ(screen->NetworkTaskCount(), 2u);  // "manifest" and "asset"
    flow.downloads[0].OnNext(Unit{});
    Frames(1);
    EXPECT_EQ(files, 1);

    flow.downloads[1].OnError(std::make_exception_ptr(NotNetworkException()));
    Frames(1);
    EXPECT_EQ(log.back(), "failed");
    bool closed = false;
    host.ShowError("ignored", [&closed] { closed = true; });
    Settle();
    auto* error = screen->GetDialog<ErrorDialog>();
    ASSERT_TRUE(error && error->IsActive());
    EXPECT_EQ(Text(error->Object(), "Title"), NotNetworkException().Title());
    error->Close();
    Settle();
    EXPECT_TRUE(closed);

    start();
    flow.downloads[2].OnCompleted();
    Frames(1);
    host.DownloadComplete();
    EXPECT_EQ(log.back(), "done");
    EXPECT_EQ(Text(dialog->Object(), "FrameField/Bar/Count"), "3/3");
}

// An engine reset destroys the sound manager with its sources; the manager
// stays readable, its sources do not: the host then reports silence.
TEST_F(StoryAssetsTest, AfterAnEngineResetTheHostHearsSilence) {
    AudioManager::Instance();  // made here, or left destroyed by an earlier reset
    Engine::Reset();
    TestScreen* screen = MakeScreen();
    GameStoryHost host(*screen);
    EXPECT_FALSE(host.IsVoicePlaying());
    EXPECT_FALSE(host.IsSePlaying());
    EXPECT_EQ(host.VoiceVolume(), 0.0f);
    host.PlayVoice("voice_ren_001");  // does nothing, and reads nothing that is gone
    host.StopVoice();
}

TEST_F(StoryAssetsTest, AStoryWithoutDialogRetriesAFailedManifestAloneAfterTwoThenFourSeconds) {
    namespace fs = std::filesystem;
    Config::SetResourcesRoot(fs::path(TARVEL_SOURCE_DIR) / "resources");
    const auto chapter = MasterData::LoadChapter(1003);
    Config::SetResourcesRoot(std::nullopt);
    // The screen stands without its layout here: its parts are missing on purpose.
    Tarvel::UI::ScopedMissingPartHandler noLayout([](const std::string&) {});
    auto* story = Engine::CreateObject("StoryUI")->AddComponent<StoryScreen>();
    story->Begin(chapter, nullptr);  // the game's own host
    Frames(1);
    ASSERT_EQ(flow.manifests.size(), 1u);  // no player record: tutorial 0 checks
    for (std::size_t attempt = 1, wait = 2; attempt <= 2; ++attempt, wait *= 2) {
        flow.manifests.back().OnError(std::make_exception_ptr(NotNetworkException()));
        Seconds(static_cast<double>(wait) - 0.3);
        EXPECT_EQ(flow.manifests.size(), attempt) << "too early";
        Seconds(0.5);
        EXPECT_EQ(flow.manifests.size(), attempt + 1);
        EXPECT_EQ(flow.reAssetLists, 0);  // a manifest is asked again as it is
    }
    EXPECT_FALSE(story->GetDialog<ErrorDialog>()->IsActive());  // retried silently
}

}  // namespace
}  // namespace Tarvel::UI::testing
