// The story screen of the shipped layout: a sample chapter read from the
// curtain's hand-over through its start card, pop-up, history, settings and
// hiding to the end view, with screenshots of a few steps.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/MasterData.h"
#include "core/SwitchScene.h"
#include "foundation/Config.h"
#include "foundation/CoreExStory.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Transform.h"
#include "platform/widgets/Button.h"
#include "platform/widgets/Label.h"
#include "platform/widgets/Panel.h"
#include "platform/widgets/Spring.h"
#include "platform/widgets/TextureWidget.h"
#include "tests/ui/ScreenFixture.h"
#include "tests/ui/Shots.h"
#include "tests/ui/story/StoryFakes.h"
#include "ui/effects/TutoriAnimation.h"
#include "ui/story/GameStoryHost.h"
#include "ui/story/StoryScreen.h"

namespace Tarvel::UI::testing {
namespace {

using platform::engine::Engine;
using platform::engine::SceneObject;

// The record, sound and downloads of the fakes; the curtain is the game's.
struct CurtainHost : storytest::FakeHost {
    CurtainHost(StoryClock& c, BaseUI& screen) : FakeHost(c), game(screen) {}
    void OpenCurtain(StoryAction opened) override { game.OpenCurtain(std::move(opened)); }
    GameStoryHost game;
};

class StoryScreenTest : public ScreenTest {
  protected:
    void Open(std::int64_t id, const std::function<void(CurtainHost&)>& prepare = {}) {
        namespace fs = std::filesystem;
        Config::SetResourcesRoot(fs::path(TARVEL_SOURCE_DIR) / "resources");
        chapter = MasterData::LoadChapter(id);
        Config::SetResourcesRoot(std::nullopt);
        StoryUI::isSpacalAnimation = false;
        StoryUI::StoryPresent.reset();
        SceneObject* o = BaseUI::InstantiateLayout("Story/StoryScreen", nullptr);
        ASSERT_NE(o, nullptr);
        screen = o->GetComponent<StoryScreen>();
        ASSERT_NE(screen, nullptr);
        host.emplace(screen->Clock(), *screen);
        host->readers[id] = 0;
        if (prepare) prepare(*host);
        screen->Begin(chapter, &*host);
    }
    void TearDown() override {
        StoryUI::StoryPresent.reset();
        ScreenTest::TearDown();
    }
    void Press(const std::string& path) {
        SceneObject* o = screen->Object().Find(path);
        ASSERT_NE(o, nullptr) << path;
        o->GetComponent<platform::widgets::Button>()->Click();
    }
    SceneObject* At(const std::string& path) { return screen->Object().Find(path); }
    bool Left() { return std::count(host->log.begin(), host->log.end(), "back") > 0; }
    std::string Line() { return Text(screen->Object(), "ForwardUI/Document/Text/TextPanel/Text"); }
    bool Shown(const std::string& path) {
        SceneObject* o = At(path);
        return o && o->ActiveInHierarchy();
    }
    float Alpha(const std::string& path) {
        return At(path)->GetComponent<platform::widgets::Element>()->Alpha();
    }
    // Taps the document view until the line changes (the first tap may only
    // finish the line being written); returns at the frame it changed.
    void NextLine() {
        const std::string before = Line();
        for (int i = 0; i < 4; ++i) {
            Press("ForwardUI/Document/Touch");
            for (int f = 0; f < 20; ++f) {
                Frames(1);
                if (Line() != before || Shown("ForwardUI/ChapterEnd")) return;
            }
        }
    }
    // Past the curtain and the start card to the first line.
    void ToFirstLine() {
        Frames(150);
        Press("ForwardUI/ChapterStart");
        Frames(30);
    }
    ::Data::Chapter chapter;
    StoryScreen* screen = nullptr;
    std::optional<CurtainHost> host;
};

TEST_F(StoryScreenTest, TheStartCardComesWhenTheCurtainHasOpenedAndHandsOverToTheText) {
    Open(1003);
    Frames(1);
    EXPECT_FALSE(Shown("ForwardUI/ChapterStart"));  // the curtain is still closing
    Press("ForwardUI/ChapterStart");                // and no tap counts yet
    EXPECT_FALSE(Shown("ForwardUI/Document"));
    for (int i = 0; i < 200 && !Shown("ForwardUI/ChapterStart"); ++i) Frames(1);
    ASSERT_TRUE(Shown("ForwardUI/ChapterStart"));
    EXPECT_FALSE(SwitchScene::Instance().openCallback);  // the hand-over ran once
    EXPECT_EQ(Text(screen->Object(), "ForwardUI/ChapterStart/Title"), "果樹園の少年");
    EXPECT_LT(Alpha("ForwardUI/ChapterStart"), 0.2f);
    EXPECT_LT(At("ForwardUI/ChapterStart")->GetTransform().LocalPosition().y, -20.0f);
    Frames(35);
    EXPECT_FLOAT_EQ(Alpha("ForwardUI/ChapterStart"), 1.0f);
    EXPECT_FLOAT_EQ(At("ForwardUI/ChapterStart")->GetTransform().LocalPosition().y, 0.0f);
    WriteShot("story_start_card");
    Press("ForwardUI/ChapterStart");
    Frames(2);
    ASSERT_TRUE(Shown("ForwardUI/Document"));
    EXPECT_LT(Alpha("ForwardUI/Document"), 1.0f);  // faded in, not switched on
    Press("ForwardUI/ChapterStart");               // the fading card takes no tap
    Frames(20);
    EXPECT_FLOAT_EQ(Alpha("ForwardUI/Document"), 1.0f);
    EXPECT_FALSE(Shown("ForwardUI/ChapterStart"));
    EXPECT_EQ(Line(), "牧場のはずれに、みかんの木が並んでいる。");
    EXPECT_EQ(At("ForwardUI/HistoryDialog/Scroll View/Grid")->Children().size(), 1u);
    EXPECT_FLOAT_EQ(At("ForwardUI/Setting")->GetTransform().LocalPosition().y, 320.0f);
    // Each character slot shows what its camera draws.
    for (const char* slot : {"Center", "Left", "Right"}) {
        auto* picture = At(std::string("ForwardUI/Chara/") + slot)
                            ->GetComponent<platform::widgets::TextureWidget>();
        EXPECT_TRUE(picture->Texture()) << slot;
    }
}

// The curtain outlives the screen (found by loading layout after layout in
// one process): a story screen destroyed before the curtain opens, as when the
// next scene is loaded singly, is not called when it opens.
TEST_F(StoryScreenTest, AScreenGoneBeforeTheCurtainOpensIsNotCalled) {
    Open(1003);
    Frames(1);
    ASSERT_TRUE(SwitchScene::Instance().openCallback);
    Engine::Destroy(&screen->Object());
    screen = nullptr;
    for (int i = 0; i < 200 && SwitchScene::Instance().openCallback; ++i) Frames(1);
    EXPECT_FALSE(SwitchScene::Instance().openCallback);  // the hand-over ran, on nobody
}

TEST_F(StoryScreenTest, TheItemPopUpSlidesInFromTheRightAndOutToTheLeft) {
    Open(1003);
    ToFirstLine();
    NextLine();
    NextLine();  // "pop_orange"
    ASSERT_TRUE(Shown("ForwardUI/Document/ItemPopUp"));
    Frames(1);
    const auto entering = At("ForwardUI/Document/ItemPopUp")->GetTransform().LocalPosition();
    EXPECT_GT(entering.x, 0.0f);
    EXPECT_FLOAT_EQ(entering.y, 113.0f);
    Frames(40);
    EXPECT_FLOAT_EQ(At("ForwardUI/Document/ItemPopUp")->GetTransform().LocalPosition().x, 0.0f);
    NextLine();  // the next "pop" takes it away
    Frames(5);
    EXPECT_LT(At("ForwardUI/Document/ItemPopUp")->GetTransform().LocalPosition().x, 0.0f);
    Frames(40);
    EXPECT_FALSE(Shown("ForwardUI/Document/ItemPopUp"));
}

TEST_F(StoryScreenTest, HistoryAutoAndHidingThroughTheSettingsPanel) {
    Open(1003);
    ToFirstLine();
    NextLine();  // the voiced line
    Frames(60);
    host->voicePlaying = false;

    Press("ForwardUI/Setting");
    Frames(30);
    EXPECT_TRUE(Shown("ForwardUI/SettingDialog"));
    EXPECT_FALSE(Shown("ForwardUI/Setting"));  // moved away and gone
    Press("ForwardUI/SettingDialog/Grid/History");
    Frames(30);
    EXPECT_TRUE(Shown("ForwardUI/HistoryDialog"));
    SceneObject* grid = At("ForwardUI/HistoryDialog/Scroll View/Grid");
    const auto cells = grid->Children();
    ASSERT_EQ(cells.size(), 2u);
    EXPECT_EQ(Text(*cells[1], "Name"), "レン");
    EXPECT_EQ(Text(*cells[1], "Text"), Line());
    EXPECT_FALSE(cells[0]->Find("SoundButton")->ActiveSelf());  // no voice
    auto* spring = At("ForwardUI/HistoryDialog/Scroll View")
                       ->GetComponent<platform::widgets::SpringPosition>();
    ASSERT_NE(spring, nullptr);
    EXPECT_FLOAT_EQ(spring->Target().y, 110.0f * 2 - 460);
    WriteShot("story_history");
    // The replay plays at the volume of the button's play-sound component.
    cells[1]->Find("SoundButton")->GetComponent<StoryPlaySound>()->volume = 0.5f;
    cells[1]->Find("SoundButton")->GetComponent<platform::widgets::Button>()->Click();
    EXPECT_EQ(host->log.back(), "voice voice_ren_001 at 0.50");
    Press("ForwardUI/HistoryDialog/Close");
    Frames(30);
    EXPECT_FALSE(Shown("ForwardUI/HistoryDialog"));

    // Auto: the label is on exactly while auto mode is.
    EXPECT_FALSE(Shown("ForwardUI/Document/AutoLabel"));
    Press("ForwardUI/SettingDialog/Grid/AutoPlay");
    Frames(30);
    EXPECT_TRUE(Shown("ForwardUI/Document/AutoLabel"));
    EXPECT_FALSE(Shown("ForwardUI/SettingDialog"));
    EXPECT_TRUE(Shown("ForwardUI/Setting"));
    WriteShot("story_auto");
    Press("ForwardUI/Setting");
    Frames(30);
    Press("ForwardUI/SettingDialog/Grid/AutoPlay");
    Frames(30);
    EXPECT_FALSE(Shown("ForwardUI/Document/AutoLabel"));

    // Hiding the text from the panel clears text and panel; a tap brings
    // both back without reading on.
    Press("ForwardUI/Setting");
    Frames(30);
    const std::string line = Line();
    Press("ForwardUI/SettingDialog/Grid/Document");
    Frames(2);
    EXPECT_FALSE(Shown("ForwardUI/Document/Text"));
    EXPECT_FALSE(Shown("ForwardUI/SettingDialog"));
    WriteShot("story_hidden");
    Press("ForwardUI/Document/Touch");
    Frames(2);
    EXPECT_TRUE(Shown("ForwardUI/Document/Text"));
    EXPECT_TRUE(Shown("ForwardUI/SettingDialog"));
    EXPECT_EQ(Line(), line);
}

// The settings panel takes a pending choice off the screen and closing it
// brings the choice back; a choice that comes while the panel is open waits
// for it to close.
TEST_F(StoryScreenTest, TheSettingsPanelTakesAPendingChoiceAwayUntilItCloses) {
    Open(1003);
    ToFirstLine();
    NextLine();
    NextLine();
    NextLine();  // the choice line
    host->voicePlaying = false;
    Press("ForwardUI/Setting");  // open before the choice comes
    Frames(90);
    EXPECT_FALSE(Shown("ForwardUI/SelectDialog"));
    Press("ForwardUI/SettingDialog/Grid/Close");
    Frames(30);
    ASSERT_TRUE(Shown("ForwardUI/SelectDialog"));
    EXPECT_FLOAT_EQ(At("ForwardUI/SelectDialog")->GetTransform().LocalScale().x, 1.0f);

    Press("ForwardUI/Setting");
    Frames(30);
    EXPECT_FALSE(Shown("ForwardUI/SelectDialog"));
    EXPECT_TRUE(Shown("ForwardUI/SettingDialog"));
    Press("ForwardUI/SettingDialog/Grid/Close");
    Frames(30);
    EXPECT_TRUE(Shown("ForwardUI/SelectDialog"));
    Press("ForwardUI/SelectDialog/Select1");
    Frames(30);
    EXPECT_FALSE(Shown("ForwardUI/SelectDialog"));
    // Answered: the panel no longer brings a choice back.
    Press("ForwardUI/Setting");
    Frames(30);
    Press("ForwardUI/SettingDialog/Grid/Close");
    Frames(30);
    EXPECT_FALSE(Shown("ForwardUI/SelectDialog"));
}

// A voiced line whose clip is missing keeps its replay button, which plays
// nothing.
TEST_F(StoryScreenTest, AVoiceWithoutItsClipKeepsItsReplayButtonSilent) {
    Open(1003, [](CurtainHost& h) { h.clips.erase("voice_ren_001"); });
    ToFirstLine();
    NextLine();  // the voiced line
    SceneObject* grid = At("ForwardUI/HistoryDialog/Scroll View/Grid");
    ASSERT_GE(grid->Children().size(), 2u);
    SceneObject* replay = grid->Children().back()->Find("SoundButton");
    ASSERT_TRUE(replay->ActiveSelf());
    host->log.clear();
    replay->GetComponent<platform::widgets::Button>()->Click();
    for (const std::string& l : host->log) EXPECT_NE(l.rfind("voice", 0), 0u) << l;
}

TEST_F(StoryScreenTest, TheEndProductionRunsItsPathBeforeTheEndViewTakesTaps) {
    Open(2002);
    ToFirstLine();
    for (int guard = 0; guard < 40 && !Shown("ForwardUI/ChapterEnd"); ++guard) {
        if (Shown("ForwardUI/SelectDialog")) Press("ForwardUI/SelectDialog/Select1");
        NextLine();
        host->voicePlaying = false;
    }
    ASSERT_TRUE(Shown("ForwardUI/ChapterEnd"));
    SceneObject* production = At("ForwardUI/ChapterEnd/still_org_02");
    ASSERT_TRUE(production && production->ActiveSelf());
    EXPECT_NE(production->GetTransform().LocalPosition().y, 60.0f);  // on its way
    Press("ForwardUI/ChapterEnd");
    Frames(2);
    EXPECT_FALSE(Left());  // taps wait for the production
    Frames(100);
    EXPECT_FLOAT_EQ(production->GetTransform().LocalPosition().y, 60.0f);
    WriteShot("story_end");
    Press("ForwardUI/ChapterEnd");
    Frames(2);
    EXPECT_TRUE(Left());
}

TEST_F(StoryScreenTest, AChapterWithoutProductionEndsAtOnce) {
    Open(1003);
    ToFirstLine();
    for (int guard = 0; guard < 40 && !Shown("ForwardUI/ChapterEnd"); ++guard) {
        if (Shown("ForwardUI/SelectDialog")) {
            Press("ForwardUI/SelectDialog/Select1");
            Frames(30);
        }
        NextLine();
        Frames(200);  // fades and delayed sounds
        host->voicePlaying = false;
    }
    ASSERT_TRUE(Shown("ForwardUI/ChapterEnd"));
    EXPECT_FALSE(At("ForwardUI/ChapterEnd/still_org_02")->ActiveSelf());
    Press("ForwardUI/ChapterEnd");
    Frames(2);
    EXPECT_EQ(host->readers[1003], 1);
    EXPECT_TRUE(Left());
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
