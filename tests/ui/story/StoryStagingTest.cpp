// Staging and commands of story lines: characters, lips, background, still,
// sound, black fades, pop-up, dark mask, particles, book and medicine.
#include <gtest/gtest.h>

#include "tests/ui/story/StoryFakes.h"
#include "ui/story/DrugAnimationRoot.h"

namespace storytest {
namespace {

// An empty code still takes its place in the list, so a line can have a second character without a
// first. TalkCode stays as Line made it when no speaker is given.
Data::Document Cast(std::string text, std::string a, std::string b, std::string talk = "") {
    auto d = Line(std::move(text));
    d.CharMotions =
        Tarvel::MakeArray<Data::CharMotion>({{a, "wait", "smile"}, {b, "wait", "angry"}});
    if (!talk.empty()) d.TalkCode = talk;
    return d;
}

// The enum value is the index into the fake view's arrays, so heroes and heroAlpha must keep the
// order of HeroSlot.
FakeHero& H(Player& p, HeroSlot s) {
    return p.view.heroes[static_cast<int>(s)];
}
float A(Player& p, HeroSlot s) {
    return p.view.heroAlpha[static_cast<int>(s)];
}

TEST(StoryStaging, TwoCharactersWhereOnlyTheSecondChanges) {
    Player p(ChapterOf({Cast("1", "org", "ren", "ren"), Cast("2", "org", "mio", "org")}));
    p.view.charSeconds = 2;  // lips move while the line is written
    p.Open();
    EXPECT_EQ(H(p, HeroSlot::Left).code, "org");
    EXPECT_EQ(H(p, HeroSlot::Right).code, "ren");
    EXPECT_EQ(A(p, HeroSlot::Left), 1);
    EXPECT_TRUE(H(p, HeroSlot::Right).lipMove);
    EXPECT_FALSE(H(p, HeroSlot::Left).lipMove);
    p.Next();
    p.Frames(0.1f);  // the right picture is fading out
    // At 0.1 s the changed slot is at 0 while the unchanged one has not dimmed. By 0.4 s in all,
    // the new picture is in place at full alpha.
    EXPECT_EQ(A(p, HeroSlot::Right), 0);
    EXPECT_EQ(A(p, HeroSlot::Left), 1);
    p.Frames(0.3f);
    EXPECT_EQ(H(p, HeroSlot::Right).code, "mio");
    EXPECT_EQ(A(p, HeroSlot::Right), 1);
    // The second line's talk code is "org", so the moving lips change sides although org's picture
    // stayed.
    EXPECT_TRUE(H(p, HeroSlot::Left).lipMove);
    EXPECT_FALSE(H(p, HeroSlot::Right).lipMove);
}

TEST(StoryStaging, CentreCharacterJoinedBySecondMovesLeftWithItsMotion) {
    Player p(ChapterOf({Cast("1", "org", ""), Cast("2", "org", "ren")}));
    p.Open();
    EXPECT_EQ(H(p, HeroSlot::Center).code, "org");
    EXPECT_EQ(A(p, HeroSlot::Center), 1);
    p.Next();
    // Checked straight after Next, with no Frames call between: the left slot takes over org's
    // motion when the line starts, not when the fade ends.
    EXPECT_EQ(H(p, HeroSlot::Left).motionFrom, "org");
    p.Frames(0.5f);
    EXPECT_EQ(A(p, HeroSlot::Center), 0);
    // The old slot must be emptied as well as hidden, or org would be held in two slots.
    EXPECT_EQ(H(p, HeroSlot::Center).code, "");
    EXPECT_EQ(A(p, HeroSlot::Left), 1);
    EXPECT_EQ(A(p, HeroSlot::Right), 1);
}

// Walks from a pair to nobody, to a lone second character, to nobody again. Leaving means both
// alpha 0 and an empty code once 0.3 s have passed.
TEST(StoryStaging, CharactersLeaveAndAreReleased) {
    Player p(ChapterOf(
        {Cast("1", "org", "ren"), Cast("2", "", ""), Cast("3", "", "mio"), Cast("4", "", "")}));
    p.Open();
    p.Next();
    p.Frames(0.3f);
    EXPECT_EQ(A(p, HeroSlot::Left), 0);
    EXPECT_EQ(H(p, HeroSlot::Left).code, "");
    EXPECT_EQ(H(p, HeroSlot::Right).code, "");
    p.Next();
    p.Frames(0.3f);
    EXPECT_EQ(H(p, HeroSlot::Center).code, "mio");  // a lone B stands at the centre
    p.Next();
    p.Frames(0.3f);
    EXPECT_EQ(H(p, HeroSlot::Center).code, "");
}

TEST(StoryStaging, VoiceTurnsLipSyncOnAndTheLineEndTurnsLipsOff) {
    auto v = Cast("voiced", "ren", "", "ren");
    v.Se = "voice_ren_001";
    Player p(ChapterOf({v}));
    p.Open();
    EXPECT_EQ(p.host.log.back(), "voice voice_ren_001");
    EXPECT_TRUE(H(p, HeroSlot::Center).lipSync);
    EXPECT_TRUE(H(p, HeroSlot::Center).lipMove);
    // The fake's voice does not end by itself, so the test ends it before letting the text finish.
    p.host.voicePlaying = false;
    p.Frames(1.0f);  // written out after the voice ended
    EXPECT_FALSE(H(p, HeroSlot::Center).lipMove);
}

TEST(StoryStaging, DelayedEffectPlaysAfterItsDelay) {
    auto a = Line("a");
    a.Se = "se_wind|1.5";
    auto b = Line("b");
    b.Se = "se_get";
    Player p(ChapterOf({a, b}));
    p.Open();
    // Opening may log other calls; clearing here lets the next check see what happens during the
    // delay alone.
    p.host.log.clear();
    p.Frames(1.0f);
    EXPECT_TRUE(p.host.log.empty());
    // 1.0 s is short of the 1.5 s delay and 1.6 s in all is past it. The logged name has lost its
    // "|1.5".
    p.Frames(0.6f);
    EXPECT_EQ(p.host.log, (std::vector<std::string>{"se se_wind"}));
    p.Next();
    EXPECT_EQ(p.host.log.back(), "se se_get");
}

TEST(StoryStaging, BackgroundAndStillAndBlackFades) {
    auto a = Line("a");
    a.Background = "bg_daily";
    auto b = Line("b");
    b.Background = "black|2.5";
    auto c = Line("c");
    c.Background = "bg_daily";
    auto d = Line("d");
    d.Still = "still_org_01";
    auto e = Line("e");
    e.Background = "bg_nowhere";
    Player p(ChapterOf({a, b, c, d, e}));
    p.Open();
    EXPECT_EQ(p.view.background, "bg_daily");
    EXPECT_FALSE(p.view.black);
    p.Next();  // into the timed black line
    EXPECT_EQ(p.ui->State(), StoryUI::TextState::Fade);
    p.Tap();  // taps during the fade do nothing
    EXPECT_EQ(p.ui->State(), StoryUI::TextState::Fade);
    // A timed fade has two masks of 2.5 s, one to black and one back, so 5.1 s covers the 5.0 s
    // with a little to spare.
    p.Frames(5.1f);
    EXPECT_TRUE(p.view.black);
    EXPECT_EQ(p.Text(), "b");
    EXPECT_NE(p.ui->State(), StoryUI::TextState::Fade);
    p.Next();  // out of it: the same time again
    p.Frames(5.1f);
    EXPECT_FALSE(p.view.black);
    // Two masks for the line into black and two for the line out of it. The line out has no time
    // in its own Background and takes over the 2.5.
    EXPECT_EQ(p.view.maskTimes, (std::vector<float>{2.5f, 2.5f, 2.5f, 2.5f}));
    p.Next();  // a new still fades even with the background kept (the last time)
    // 2.6 s is just past the first mask, so the still has been exchanged and the second mask has
    // started, which makes six entries.
    p.Frames(2.6f);
    EXPECT_EQ(p.view.still, "still_org_01");
    ASSERT_EQ(p.view.maskTimes.size(), 6u);
    EXPECT_EQ(p.view.maskTimes.back(), 2.5f);
    p.Next();  // a missing picture keeps the old one
    p.Frames(5.1f);
    EXPECT_EQ(p.view.background, "bg_daily");
    EXPECT_EQ(p.view.still, "");
}

TEST(StoryStaging, EmptyMusicStops) {
    auto a = Line("a");
    a.Bgm = "bg_daily";
    Player p(ChapterOf({a, Line("b")}));
    p.Open();
    EXPECT_EQ(p.host.bgm, "bg_daily");
    // The second line has no Bgm. That means silence, unlike an empty Background, which keeps the
    // picture.
    p.Next();
    EXPECT_EQ(p.host.bgm, "");
}

// The first line has no command, so each command is reached through Next. Three "dark" lines in a
// row give on, off, on, and two "org" lines start and then end OrgMagic.
TEST(StoryCommands, PopDarkAndParticles) {
    Player p(ChapterOf({Line("start"), Line("a", 0, "pop_orange"), Line("b"), Line("c", 0, "pop_x"),
                        Line("d", 0, "dark"), Line("e", 0, "dark"), Line("f", 0, "dark"),
                        Line("g", 0, "par_smoke"), Line("h", 0, "org"), Line("i", 0, "org")}));
    p.Open();
    p.Next();
    EXPECT_TRUE(p.view.popup);
    EXPECT_EQ(p.view.popupName, "orange");
    p.Next();
    EXPECT_TRUE(p.view.popup);  // a line without command leaves it
    p.Next();
    EXPECT_FALSE(p.view.popup);
    p.Next();
    EXPECT_EQ(p.Text(), "d");
    // Start hooks have run by the time Next returns, so no frames are needed here; "org" below has
    // a Finish hook and does need them.
    EXPECT_TRUE(p.view.dark);
    p.Next();
    EXPECT_FALSE(p.view.dark);
    p.Next();
    EXPECT_TRUE(p.view.dark);
    p.Next();
    EXPECT_EQ(p.view.played.back(), "DustStorm_2");
    p.Next();
    EXPECT_EQ(p.Text(), "h");
    p.Frames(0.5f);  // the finish hook runs once the line is written
    EXPECT_TRUE(p.view.playing.count("OrgMagic"));
    p.Next();
    p.Frames(0.5f);
    EXPECT_FALSE(p.view.playing.count("OrgMagic"));
}

TEST(StoryCommands, BookSceneBlocksTapsUntilItReturns) {
    Player p(ChapterOf({Line("a"), Line("book line", 0, "book"), Line("after")}));
    p.Open();
    p.Next();
    p.Frames(0.5f);
    EXPECT_EQ(p.host.log.back(), "book");
    // The flag is a static of StoryUI, not part of the player, and while it is set a tap leaves
    // the line standing.
    EXPECT_TRUE(StoryUI::isSpacalAnimation);
    p.Tap();
    EXPECT_EQ(p.Text(), "book line");
    StoryUI::isSpacalAnimation = false;  // the book scene's return
    p.Tap();
    EXPECT_EQ(p.Text(), "after");
}

TEST(StoryCommands, MedicineFadesToBlackAndBack) {
    Player p(ChapterOf({Line("start"), Line("a", 0, "drug_3"), Line("b")}));
    p.Open();
    p.Next();
    p.Frames(0.25f);  // written out: the mask panel fades in
    EXPECT_TRUE(StoryUI::isSpacalAnimation);
    EXPECT_EQ(StoryUI::SpacalAnimationNumber, 3);
    // The emptiness test comes first because back() on an empty vector is undefined.
    EXPECT_TRUE(p.host.log.empty() || p.host.log.back() != "drug");
    p.Frames(0.45f);
    // The scene opens at 0.7 s in all, when the mask is full, so the change of scene is hidden
    // behind it.
    EXPECT_EQ(p.host.log.back(), "drug");
    EXPECT_EQ(p.view.allMask, 1);
    ASSERT_TRUE(DrugAnimationRoot::DrugAnimationCallBack);
    // The test plays the medicine scene's part by calling the callback, which starts the fade
    // back. Taps stay blocked at 0.3 s and are free again at 0.65 s, with the mask at 0.
    DrugAnimationRoot::DrugAnimationCallBack();
    p.Frames(0.3f);
    EXPECT_TRUE(StoryUI::isSpacalAnimation);
    p.Frames(0.35f);
    EXPECT_FALSE(StoryUI::isSpacalAnimation);
    EXPECT_EQ(p.view.allMask, 0);
    p.Tap();
    EXPECT_EQ(p.Text(), "b");
}

}  // namespace
}  // namespace storytest
