// The layout-bound story screen: the sample chapter played through its buttons
// from the start card to the end view, with screenshots of a few lines.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/MasterData.h"
#include "foundation/Config.h"
#include "foundation/CoreExStory.h"
#include "platform/engine/Engine.h"
#include "platform/widgets/Button.h"
#include "platform/widgets/Label.h"
#include "tests/ui/ScreenFixture.h"
#include "tests/ui/Shots.h"
#include "tests/ui/story/StoryFakes.h"
#include "ui/story/StoryScreen.h"

namespace Tarvel::UI::testing {
namespace {

using platform::engine::Engine;
using platform::engine::SceneObject;

class StoryScreenTest : public ScreenTest {
  protected:
    void SetUp() override {
        ScreenTest::SetUp();
        namespace fs = std::filesystem;
        Config::SetResourcesRoot(fs::path(TARVEL_SOURCE_DIR) / "resources");
        chapter = MasterData::LoadChapter(1003);
        Config::SetResourcesRoot(std::nullopt);
        StoryUI::isSpacalAnimation = false;
        StoryUI::StoryPresent.reset();
        auto* o = Engine::CreateObject("StoryUI");
        screen = o->AddComponent<StoryScreen>();
        host.emplace(screen->Clock());
        host->readers[1003] = 0;
        screen->Begin(chapter, &*host);
    }
    void TearDown() override {
        StoryUI::StoryPresent.reset();
        ScreenTest::TearDown();
    }
    void Press(const std::string& path) {
        SceneObject* o = screen->Object().Find("View/" + path);
        ASSERT_NE(o, nullptr) << path;
        o->GetComponent<platform::widgets::Button>()->Click();
    }
    std::string Line() { return Text(screen->Object(), "View/Document/Text"); }
    bool Shown(const std::string& path) {
        SceneObject* o = screen->Object().Find("View/" + path);
        return o && o->ActiveInHierarchy();
    }
    ::Data::Chapter chapter;
    StoryScreen* screen = nullptr;
    std::optional<storytest::FakeHost> host;
};

TEST_F(StoryScreenTest, TheSampleChapterPlaysThroughTheScreenToItsEnd) {
    Frames(40);  // the start card fades in
    ASSERT_TRUE(Shown("StartCard"));
    EXPECT_EQ(Text(screen->Object(), "View/StartCard/Title"), "果樹園の少年");
    WriteShot("story_start_card");
    Press("StartCard");
    Frames(30);
    ASSERT_TRUE(Shown("Document"));
    EXPECT_EQ(Line(), "牧場のはずれに、みかんの木が並んでいる。");
    int shots = 0;
    std::vector<std::string> lines{Line()};
    for (int guard = 0; guard < 300 && !Shown("EndView"); ++guard) {
        if (Shown("Choice")) {
            if (shots == 2) WriteShot("story_choice");
            Press("Choice/Select1");
        } else {
            Press("Document/Touch");  // finishes the line, or goes on
        }
        Frames(20);
        host->voicePlaying = false;
        if (!Shown("EndView") && Line() != lines.back()) {
            lines.push_back(Line());
            if (shots < 3) WriteShot("story_line_" + std::to_string(++shots));
        }
    }
    ASSERT_TRUE(Shown("EndView"));
    EXPECT_EQ(lines.size(), 10u);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "そっか。じゃあ取っておくね。"), 0);
    WriteShot("story_end");
    Frames(60);
    Press("EndView");
    Frames(2);
    EXPECT_EQ(host->readers[1003], 1);
    EXPECT_EQ(host->log.back(), "back");
}

TEST_F(StoryScreenTest, TheSettingsPanelOpensAndSwitchesAuto) {
    Frames(40);
    Press("StartCard");
    Frames(30);
    Press("Setting/Open");
    Frames(2);
    EXPECT_TRUE(Shown("Setting/Panel"));
    Press("Setting/Panel/Auto");
    Frames(2);
    EXPECT_TRUE(screen->Player()->Setting().AutoFlag);
    EXPECT_EQ(Text(screen->Object(), "View/Setting/Panel/Auto/Label"), "オート ON");
}

}  // namespace
}  // namespace Tarvel::UI::testing

namespace storytest {
namespace {

std::pair<Tarvel::String, Tarvel::String> MarkupNames() {
    return {Tarvel::String("[ff0000]ボブ"), Tarvel::String("[b]店")};
}

TEST(StoryNames, PlayerNamesGoIntoLinesWithTheirMarkupEscaped) {
    const auto before = Tarvel::CoreEx::SetPlayerNames(&MarkupNames);
    Player p(ChapterOf({Line("[F44E75]タルベル;[-]さんの＜店の名前＞")}));
    p.Open();
    Tarvel::CoreEx::SetPlayerNames(before);
    EXPECT_EQ(p.Text(), "[F44E75][[ff0000]ボブ[-]さんの[[b]店");
}

}  // namespace
}  // namespace storytest
