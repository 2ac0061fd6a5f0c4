// A sample chapter played from its start card to the scene change, with its
// choice, voice, timed black fade, commands, still and presents.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/MasterData.h"
#include "foundation/Config.h"
#include "tests/ui/story/StoryFakes.h"

namespace storytest {
namespace {

TEST(SampleChapter, OrchardChapterPlaysToTheEnd) {
    namespace fs = std::filesystem;
    Tarvel::Config::SetResourcesRoot(fs::path(TARVEL_SOURCE_DIR) / "resources");
    const Data::Chapter chapter = Tarvel::MasterData::LoadChapter(1003);
    Tarvel::Config::SetResourcesRoot(std::nullopt);
    Player p(chapter);
    p.host.readers[1003] = 0;
    p.Open();
    std::vector<std::string> shown{p.Text()};
    for (int guard = 0; guard < 200 && !p.view.endView; ++guard) {
        if (p.ui->IsSelect()) {
            p.Frames(1.0f);
            ASSERT_TRUE(p.view.choiceShown);
            p.ui->OnChoice(1);
            p.Frames(0.3f);
        } else {
            p.Next();
            p.Frames(6.0f);  // fades, delays, particles
        }
        if (!p.view.endView && shown.back() != p.Text()) shown.push_back(p.Text());
        p.host.voicePlaying = false;
    }
    ASSERT_TRUE(p.view.endView);
    EXPECT_EQ(shown.size(), 10u);  // 11 lines, the line of answer 2 passed over
    EXPECT_EQ(std::count(shown.begin(), shown.end(), "そっか。じゃあ取っておくね。"), 0);
    EXPECT_EQ(p.view.stills, (std::vector<std::string>{"still_ren_01"}));
    EXPECT_EQ(p.view.still, "");        // the last line has none
    EXPECT_TRUE(p.view.dark == false);  // "dark" twice: dark, then clear
    EXPECT_NE(std::find(p.view.played.begin(), p.view.played.end(), "DustStorm_2"),
              p.view.played.end());
    EXPECT_NE(std::find(p.host.log.begin(), p.host.log.end(), "voice voice_ren_001"),
              p.host.log.end());
    p.Frames(1.0f);
    p.ui->onClick(StoryUI::Tap::EndView);
    EXPECT_EQ(p.host.readers[1003], 1);
    EXPECT_EQ(p.host.log.back(), "back");
    EXPECT_NE(std::find(p.host.log.begin(), p.host.log.end(), "get orange_tree 1"),
              p.host.log.end());
}

}  // namespace
}  // namespace storytest
