// The story player's reading: start card, taps, typewriter, choices, auto
// mode, chapter end and the asset check, on fakes and the virtual clock.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>

#include "tests/ui/story/StoryFakes.h"
#include "ui/story/StoryScript.h"

namespace storytest {
namespace {

using TS = StoryUI::TextState;

TEST(StoryFlow, OneLineChapterEndsAndCompletesTheReading) {
    auto line = Line("こんにちは、タルベル;さん");
    line.PresentCode = "wheat";
    line.PresentNum = 3;
    Player p(ChapterOf({line}));
    p.host.readers[5001] = 0;
    p.Open();
    EXPECT_EQ(p.ui->State(), TS::Start);
    p.Tap();  // completes the line being written
    EXPECT_EQ(p.ui->State(), TS::End);
    EXPECT_FALSE(p.view.writing);
    EXPECT_FALSE(p.view.endView);
    p.Tap();  // past the last line
    EXPECT_TRUE(p.view.endView);
    EXPECT_FALSE(p.view.documentView);
    p.Frames(0.1f);
    p.ui->onClick(StoryUI::Tap::EndView);
    EXPECT_EQ(p.host.log, (std::vector<std::string>{"ChapterFirstComplete 5001", "get wheat 3",
                                                    "ChapterComplete 5001", "back"}));
    EXPECT_EQ(p.host.readers[5001], 1);
    ASSERT_TRUE(StoryUI::StoryPresent);
    EXPECT_EQ(*StoryUI::StoryPresent, std::make_pair(std::string("wheat"), 3));
}

TEST(StoryFlow, EndViewIgnoresTapsDuringItsProduction) {
    auto chapter = ChapterOf({Line("a")});
    chapter.EndProduction = "EndA";
    Player p(chapter);
    p.host.readers[5001] = 2;
    p.Open();
    p.Next();
    ASSERT_TRUE(p.view.endView);
    p.ui->onClick(StoryUI::Tap::EndView);
    EXPECT_TRUE(p.host.log.empty());
    p.Frames(1.0f);
    p.ui->onClick(StoryUI::Tap::EndView);
    // A second reading: count + 1, nothing granted.
    EXPECT_EQ(p.host.log, (std::vector<std::string>{"ChapterComplete 5001", "back"}));
    EXPECT_EQ(p.host.readers[5001], 3);
    EXPECT_FALSE(StoryUI::StoryPresent);
}

TEST(StoryFlow, ChapterWithoutLinesEndsAtTheStartCard) {
    Player p(ChapterOf({}));
    p.Open();
    EXPECT_TRUE(p.view.endView);
    p.Tap();  // the document view is gone: nothing
    p.ui->onClick(StoryUI::Tap::EndView);
    EXPECT_EQ(p.host.log, (std::vector<std::string>{"ChapterComplete 5001", "back"}));
}

TEST(StoryFlow, TutorialChapterSetsItsCodeAndPresentsSumPerCode) {
    auto a = Line("a"), b = Line("b"), c = Line("c");
    a.PresentCode = b.PresentCode = "egg";
    a.PresentNum = 1;
    b.PresentNum = 2;
    c.PresentCode = "milk";
    c.PresentNum = 1;
    Player p(ChapterOf({a, b, c}, 10002), 19);
    p.ui->OnInit();  // a second set-up render does not count the first line twice
    p.host.readers[10002] = 0;
    p.host.assetList = 0;
    p.Open();
    p.Next();
    p.Next();
    p.Next();
    p.ui->onClick(StoryUI::Tap::EndView);
    ASSERT_FALSE(p.host.log.empty());
    EXPECT_EQ(p.host.log.front(), "tutorial 20");
    EXPECT_EQ(p.ui->PresentGroup(),
              (std::vector<std::pair<std::string, std::int32_t>>{{"egg", 3}, {"milk", 1}}));
}

// Lines: 0 common, 1 choice, then answers 1 and 2 and a common line.
Data::Chapter ChoiceChapter() {
    return ChapterOf({Line("before"), Line("1:A:2:B:L"), Line("a1", 1), Line("b1", 2),
                      Line("b2", 2), Line("x1", 1), Line("common"), Line("late", 1), Line("end")});
}

TEST(StoryFlow, ChoiceShowsOnlyTheChosenAnswer) {
    struct Case {
        int answer;
        std::vector<std::string> shown;
    };
    const Case cases[] = {
        {1, {"a1", "common", "late", "end"}},
        {2, {"b1", "b2", "common", "late", "end"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        Player p(ChoiceChapter());
        p.Open();
        p.Next();
        EXPECT_EQ(p.Text(), "L");
        p.Tap();
        EXPECT_TRUE(p.ui->IsSelect());
        EXPECT_FALSE(p.view.choiceShown);
        p.Frames(1.0f);
        EXPECT_TRUE(p.view.choiceShown);
        EXPECT_EQ(p.view.choice1, "A");
        EXPECT_EQ(p.view.choice2, "B");
        p.Tap();  // no tap advances while the answer is pending
        EXPECT_EQ(p.Text(), "L");
        p.ui->OnChoice(c.answer);
        p.Frames(0.25f);
        std::vector<std::string> shown{p.Text()};
        while (true) {
            p.Next();
            if (p.view.endView) break;
            shown.push_back(p.Text());
        }
        EXPECT_EQ(shown, c.shown);
    }
}

TEST(StoryFlow, AnswerThatNoLineCarriesLeavesTheChoiceOpen) {
    Player p(ChapterOf({Line("1:A:3:B:L"), Line("a", 1), Line("end")}));
    p.Open();
    p.Tap();
    p.Frames(1.0f);
    p.ui->OnChoice(2);
    p.Frames(0.3f);
    EXPECT_TRUE(p.ui->IsSelect());
    EXPECT_TRUE(p.view.choiceShown);
    p.ui->OnChoice(1);
    p.Frames(0.3f);
    EXPECT_EQ(p.Text(), "a");
}

TEST(StoryFlow, AnAnswerCarriedByTheFirstLineLandsOnIt) {
    struct Case {
        const char* name;
        std::vector<Data::Document> lines;
        std::string landed;
    };
    const Case cases[] = {
        // The choice line itself carries answer 1: it shows again.
        {"the choice line", {Line("1:A:2:B:L", 1), Line("b", 2), Line("end")}, "L"},
        // The line before the choice carries it.
        {"the line before", {Line("a", 1), Line("1:A:2:B:L"), Line("b", 2), Line("end")}, "a"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Player p(ChapterOf(c.lines));
        p.Open();
        for (int i = 0; i < 3 && !p.ui->IsSelect(); ++i) p.Next();
        p.Tap();
        p.Frames(1.0f);
        ASSERT_TRUE(p.ui->IsSelect());
        ASSERT_NO_THROW(p.ui->OnChoice(1));
        EXPECT_GE(p.ui->Reading().documentIndex, 0);
        ASSERT_NO_THROW(p.Frames(0.3f));
        EXPECT_EQ(p.Text(), c.landed);
        // Answer 2 then leads on to the end.
        for (int i = 0; i < 3 && !p.ui->IsSelect(); ++i) p.Next();
        p.Tap();
        p.Frames(1.0f);
        ASSERT_NO_THROW(p.ui->OnChoice(2));
        p.Frames(0.3f);
        EXPECT_EQ(p.Text(), "b");
        p.Next();
        EXPECT_EQ(p.Text(), "end");
        p.Next();
        EXPECT_TRUE(p.view.endView);
    }
}

TEST(StoryFlow, LinesThatAreNotUtf8AreShownAndNeverEndTheStory) {
    const std::string bad = "broken \xff\xfe line";
    const std::string badChoice = "1:A:2:B:\xc3(";
    Player p(ChapterOf({Line("first"), Line(bad), Line(badChoice), Line("last")}));
    p.Open();
    ASSERT_NO_THROW(p.Next());
    EXPECT_NE(p.Text().find("broken"), std::string::npos);
    EXPECT_FALSE(p.ui->IsSelect());
    ASSERT_NO_THROW(p.Next());
    EXPECT_FALSE(p.ui->IsSelect());
    // A skip from the bad line passes on to the last one.
    ASSERT_NO_THROW(p.ui->OnSetting(StoryUI::SettingButton::LastSkip));
    EXPECT_EQ(p.ui->Reading().documentIndex, 3);
    p.Tap();
    EXPECT_TRUE(p.view.endView);
    EXPECT_FALSE(Tarvel::UI::HasChoice(badChoice));
    EXPECT_FALSE(Tarvel::UI::ParseChoice(bad).has_value());
}

TEST(StoryFlow, APresentSumBeyond32BitsGrantsNoMore) {
    auto a = Line("a"), b = Line("b"), c = Line("c");
    a.PresentCode = b.PresentCode = c.PresentCode = "egg";
    a.PresentNum = INT32_MAX - 1;
    b.PresentNum = 5;
    c.PresentNum = 1;
    Player p(ChapterOf({a, b, c}));
    p.Open();
    p.Next();
    p.Next();
    p.Next();
    EXPECT_EQ(p.ui->PresentGroup(),
              (std::vector<std::pair<std::string, std::int32_t>>{{"egg", INT32_MAX}}));
}

TEST(StoryFlow, AutoModeWaitsForTheVoiceThenTheDelay) {
    auto voiced = Line("voiced line");
    voiced.Se = "voice_ren_001";
    Player p(ChapterOf({Line("first"), voiced, Line("third"), Line("fourth")}));
    p.Open();
    p.ui->OnSetting(StoryUI::SettingButton::AutoPlay);  // auto on, and one reading step
    EXPECT_TRUE(p.ui->Setting().AutoFlag);
    EXPECT_TRUE(p.view.autoLabel);
    p.Frames(0.5f);  // "first" written out
    EXPECT_EQ(p.ui->State(), TS::End);
    p.Frames(2.1f);
    EXPECT_EQ(p.Text(), "voiced line");
    p.Frames(1.0f);  // written; the voice still plays
    p.Frames(3.0f);
    EXPECT_EQ(p.Text(), "voiced line");
    p.host.voicePlaying = false;
    p.Frames(1.9f);
    EXPECT_EQ(p.Text(), "voiced line");
    p.Frames(0.2f);
    EXPECT_EQ(p.Text(), "third");
}

// Closing the settings panel in auto mode and the end of the line each
// schedule a step; only the newer one runs, so no line is skipped.
TEST(StoryFlow, AutoModeKeepsOnePendingStep) {
    Player p(ChapterOf(
        {Line("first"), Line("a much longer second line of text"), Line("third"), Line("fourth")}));
    p.Open();
    p.ui->OnSetting(StoryUI::SettingButton::AutoPlay);
    p.Frames(0.5f);
    p.Frames(2.1f);
    ASSERT_EQ(p.Text(), "a much longer second line of text");
    p.ui->OnSetting(StoryUI::SettingButton::Open);
    p.ui->OnSetting(StoryUI::SettingButton::Close);  // step after 2 s
    p.Frames(0.6f);                                  // the line ends: step after 2 s
    ASSERT_EQ(p.ui->State(), TS::End);
    p.Frames(2.5f);
    EXPECT_EQ(p.Text(), "third");
}

TEST(StoryFlow, SettingsPanelOpenStopsAutoSteps) {
    Player p(ChapterOf({Line("first"), Line("second")}));
    p.Open();
    p.ui->OnSetting(StoryUI::SettingButton::AutoPlay);
    p.Frames(0.3f);
    p.ui->OnSetting(StoryUI::SettingButton::Open);
    p.Frames(5.0f);
    EXPECT_EQ(p.Text(), "first");
}

TEST(StoryFlow, HideTextTurnsAutoOffAndTheNextTapBringsItBack) {
    Player p(ChapterOf({Line("first"), Line("second")}));
    p.Open();
    p.ui->OnSetting(StoryUI::SettingButton::AutoPlay);
    p.ui->OnSetting(StoryUI::SettingButton::Open);
    p.ui->OnSetting(StoryUI::SettingButton::Document);
    EXPECT_FALSE(p.view.textWindow);
    EXPECT_FALSE(p.view.settings);
    EXPECT_FALSE(p.ui->Setting().AutoFlag);
    p.Frames(0.5f);
    p.Tap();
    EXPECT_TRUE(p.view.textWindow);
    EXPECT_EQ(p.Text(), "first");
}

TEST(StoryFlow, SkipRecordsThePassedLinesAndStopsBeforeTheChoice) {
    Player p(ChapterOf({Line("1:A:2:B:L"), Line("a1", 1), Line("a2", 1), Line("b1", 2),
                        Line("common"), Line("1:C:2:D:M"), Line("c", 1)}));
    EXPECT_TRUE(p.view.lastSkip);
    p.Open();
    p.Tap();
    p.Frames(1.0f);
    p.ui->OnChoice(1);
    p.Frames(0.3f);
    ASSERT_EQ(p.Text(), "a1");
    p.view.history.clear();
    p.ui->OnSetting(StoryUI::SettingButton::LastSkip);
    std::vector<std::string> cells;
    for (const auto& c : p.view.history) cells.push_back(c.text);
    // Passed lines a2 and common; b1 is of the other answer. The skip stops on
    // the line before the choice and its reading step shows the choice.
    EXPECT_EQ(cells, (std::vector<std::string>{"a2", "common", "M"}));
    EXPECT_EQ(p.Text(), "M");
    EXPECT_EQ(p.ui->Reading().selectNo, 0);
}

TEST(StoryFlow, SkipWithoutChoiceLandsOnTheLastLine) {
    Player p(ChapterOf({Line("a"), Line("b"), Line("c")}));
    p.view.charSeconds = 1;
    p.Open();
    ASSERT_TRUE(p.view.writing);
    // While a line is written the skip only completes it, on the last line.
    p.ui->OnSetting(StoryUI::SettingButton::LastSkip);
    EXPECT_EQ(p.ui->Reading().documentIndex, 2);
    EXPECT_EQ(p.ui->State(), TS::End);
    EXPECT_FALSE(p.view.endView);
    p.Tap();
    EXPECT_TRUE(p.view.endView);
}

// A voice whose clip is missing keeps its replay button, with no clip to play.
TEST(StoryFlow, HistoryCellsReplayOnlyVoices) {
    auto v = Line("voiced");
    v.Se = "voice_ren_001";
    auto s = Line("effect");
    s.Se = "se_get";
    auto missing = Line("voiced, clip missing");
    missing.Se = "voice_ren_404";
    Player p(ChapterOf({v, s, missing}));
    p.Open();
    p.Next();
    p.Next();
    ASSERT_EQ(p.view.history.size(), 3u);
    EXPECT_TRUE(p.view.history[0].voiced);
    EXPECT_EQ(p.view.history[0].clip, "voice_ren_001");
    EXPECT_FALSE(p.view.history[1].voiced);
    EXPECT_TRUE(p.view.history[2].voiced);
    EXPECT_EQ(p.view.history[2].clip, "");
}

// ---- asset check ----

TEST(StoryFlow, BackgroundDownloadFailuresBackOffUpToSixtySeconds) {
    Player p(ChapterOf({Line("a")}), 2, [](FakeHost& h) { h.manifestFailures = 1000; });
    for (int i = 0; i < 9; ++i) p.Frames(p.ui->RetryDelay() + 0.02f, 0.5f);
    std::vector<double> gaps;
    for (std::size_t i = 1; i < p.host.attempts.size(); ++i)
        gaps.push_back(std::round(p.host.attempts[i] - p.host.attempts[i - 1]));
    ASSERT_GE(gaps.size(), 7u);
    EXPECT_EQ(std::vector<double>(gaps.begin(), gaps.begin() + 7),
              (std::vector<double>{2, 4, 8, 16, 32, 60, 60}));
    EXPECT_FALSE(p.ui->IsAssetCompleted());
}

TEST(StoryFlow, ChapterEndAsksForTheUpdateAndCompletesAfterTheDownload) {
    Player p(ChapterOf({Line("a")}), 2, [](FakeHost& h) {
        h.manifestFailures = 1;
        h.loadFailures = 2;
    });
    p.host.readers[5001] = 0;
    p.Open();
    p.Next();
    p.ui->onClick(StoryUI::Tap::EndView);
    EXPECT_NE(p.host.askedMessage.find("\n0.0M[-]"), std::string::npos);
    // The confirmation is left open: the manifest retry (after 2 s) finds 30
    // files, and the failure of their download is shown all the same.
    p.Frames(2.1f);
    EXPECT_EQ(p.host.log.back(), "error load failed");
    p.ui->onClick(StoryUI::Tap::EndView);
    EXPECT_NE(p.host.askedMessage.find("\n4.0M[-]"), std::string::npos) << p.host.askedMessage;
    p.host.submit();
    // Each shown failure is retried when its error closes.
    p.host.errorClosed();
    EXPECT_EQ(p.host.log.back(), "error load failed");
    EXPECT_FALSE(p.ui->IsAssetCompleted());
    p.host.errorClosed();
    EXPECT_TRUE(p.ui->IsAssetCompleted());
    EXPECT_EQ(p.host.log.back(), "download complete");
    p.host.downloadClosed();
    EXPECT_EQ(p.host.log.back(), "back");
    EXPECT_EQ(p.host.readers[5001], 1);
}

}  // namespace
}  // namespace storytest
