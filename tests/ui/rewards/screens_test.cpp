// The login bonus, album and shop screens built from their layouts.
#include <filesystem>
#include <functional>

#include <nlohmann/json.hpp>

#include "RewardFixture.h"
#include "core/assets/AssetManager.h"
#include "platform/character/CharacterModel.h"
#include "platform/engine/Bundle.h"
#include "platform/engine/Camera.h"
#include "platform/engine/Template.h"
#include "platform/rx/Observable.h"
#include "platform/widgets/Button.h"
#include "platform/widgets/Panel.h"
#include "platform/widgets/ScrollView.h"
#include "platform/widgets/TextureWidget.h"
#include "ui/framework/Lists.h"
#include "ui/story/rewards/AlbumUI.h"
#include "ui/story/rewards/LoginBonusUI.h"
#include "ui/story/rewards/ShopUI.h"
#include "ui/story/rewards/StoryDialogs.h"

namespace Tarvel::UI::testing {
namespace {

using platform::engine::SceneObject;
using Category = Data::BonusCategory;

// A day with one gift of three pieces. All days share one comment, so a test can expect that text
// whichever day is current.
Data::Bonus Day(const char* gift, bool today = false) {
    Data::Bonus b;
    b.Present = MakeArray<Data::Gift>({Data::Gift{gift, 3, 0, 0}});
    b.Currently = today;
    b.Comment = "今日もよろしくね";
    b.Background = "spring";
    return b;
}

// Base for the login bonus tests. They fill loginBonus, build the screen, and then call the
// curtain callback it left behind to start the stamp, the comment and the gift dialog.
class LoginBonusTest : public RewardTest {
  protected:
    std::vector<SceneObject*> Days(LoginBonusUI& ui) {
        return Cells(ui.Object().Find("Main/board/Grid"));
    }
};

TEST_F(LoginBonusTest, BuildsTheBoardStampsTheDaysBeforeTodayAndLeavesAfterTheGift) {
    auto days = std::vector{Day("hair_a"), Day("coin"), Day("cap_a", true), Day("sofa")};
    // The base time is 09:00 UTC on the first of the month; 3 days, 5 hours and 7 minutes later it
    // is 14:07 on the fourth. The end is set on the first day of the series, not on the current
    // one, and the period text comes from there.
    days[0].EndTime = 1714554000 + 86400 * 3 + 3600 * 5 + 60 * 7;  // 05/04 14:07 UTC
    loginBonus[Category::Normal] = days;
    // A second series that is still waiting when the first is done; the scene change at the end
    // depends on it.
    loginBonus[Category::Event] = {Day("lamp", true)};
    auto* ui = MakeLayoutScreen<LoginBonusUI>("LoginBonusUI");
    Frames(2);
    EXPECT_EQ(Text(ui->Object(), "Main/board/title"), "ログインボーナス");
    EXPECT_EQ(Text(ui->Object(), "Main/date"), "開催期間：05月04日 14時07分まで");
    const auto cells = Days(*ui);
    ASSERT_EQ(cells.size(), 4u);
    // The gift picks the template: hair_a and cap_a use the hair cell, coin and sofa the default
    // one.
    const char* templates[] = {"login_hair", "login_default", "login_hair", "login_default"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(cells[i]->Name(), templates[i]) << i;
        EXPECT_EQ(Text(*cells[i], "date"), std::to_string(i + 1) + "日目");
        // Days one and two carry their stamp from the start. The current day, at index 2, has none
        // yet, since its stamp lands only after the curtain.
        EXPECT_EQ(cells[i]->Find("Sprite/Stamp")->ActiveSelf(), i < 2) << i;
    }
    EXPECT_EQ(ui->currentCell(), cells[2]);
    // The series is taken out of the pending ones as soon as it is on the board, not when the
    // player leaves.
    EXPECT_EQ(loginBonus.count(Category::Normal), 0u);

    // The first of three taps. It must be ignored, as must the third after the screen has been
    // left, so a single tap sound is counted at the end.
    ui->onClick(nullptr);  // not ready yet
    ASSERT_TRUE(curtain);
    curtain();
    Frames(30 * 12);  // stamp, typed comment, gift dialog
    EXPECT_TRUE(Called("se se_login_stump"));
    EXPECT_EQ(Text(ui->Object(), "Main/CharaComment/text"), "今日もよろしくね");
    EXPECT_TRUE(ui->GetDialog("LoginGetItemDialog")->Object().ActiveSelf());
    ASSERT_TRUE(ui->isNextScene());
    ui->onClick(nullptr);
    ui->onClick(nullptr);
    EXPECT_EQ(CountOf("se se_tap"), 1u);
    // The event series is still pending, so the screen loads itself again instead of going home;
    // "force" goes with the request for the scene that is already showing.
    EXPECT_TRUE(Called("scene LoginBonus force"));
}

// The shipped scene's hostess ("CharaA" of the built LoginBonus bundle): the
// screen shows what her camera draws in "Main/Chara", switches her lip sync on
// when the stamp lands and plays the day's voice, whose playing moves her lips.
TEST_F(LoginBonusTest, TheShippedHostessStandsInItsPictureAndSpeaksTheComment) {
    namespace fs = std::filesystem;
    // Files in the built content carry the signed form of their asset name, so the path has to go
    // through SignText too.
    const fs::path file =
        fs::path(TARVEL_BINARY_DIR) / "content/assets" / AssetManager::SignText("LoginBonus.scene");
    ASSERT_TRUE(fs::exists(file)) << "LoginBonus.scene is not in the built content";
    auto bundle = platform::engine::Bundle::Open(file);
    platform::engine::AssetBytes bytes;
    ASSERT_TRUE(bundle->ReadBytes("Scenes/LoginBonus.scene", bytes));
    const auto roots = nlohmann::json::parse(std::string(bytes.begin(), bytes.end()));
    SceneObject* hostess = nullptr;
    // Only the hostess is built from the scene file, not the other root objects. She has no
    // parent, so destroying the screen would not remove her and the test does it itself at the
    // end.
    for (const auto& r : roots)
        if (r.value("name", std::string()) == "CharaA")
            hostess =
                platform::engine::Template::FromJson(r, "LoginBonus.scene")->Instantiate(nullptr);
    ASSERT_NE(hostess, nullptr);
    std::vector<std::string> voices;
    // Just(true) reports once and completes, so the screen sees a voice that plays at once. The
    // handler holds a reference to the local list and is therefore taken out again before the test
    // ends.
    ScreenServices::Get().PlayVoice = [&voices](const std::string& name) {
        voices.push_back(name);
        return platform::rx::Just(true);
    };
    auto today = Day("gem", true);
    today.Hero = Data::CharMotion{"mio", "wait", "smile"};
    today.Voice = "mio_v001";
    // The beginner series is the one with an intro, whose fading is checked below. The current day
    // comes first, so no earlier day has a stamp.
    loginBonus[Category::Beginner] = {today, Day("coin")};
    auto* ui = MakeLayoutScreen<LoginBonusUI>("LoginBonusUI");
    Frames(2);
    auto* camera = hostess->GetComponent<platform::engine::Camera>();
    auto* picture =
        ui->Object().Find("Main/Chara")->GetComponent<platform::widgets::TextureWidget>();
    ASSERT_NE(camera->TargetTexture(), nullptr);
    // Camera and widget must share one and the same texture object; an equal-looking copy would
    // not show what the camera draws later.
    EXPECT_EQ(picture->Texture(), camera->TargetTexture()->ColorTexture());
    auto* model = hostess->GetComponentInChildren<platform::character::CharacterModel>(true);
    ASSERT_NE(model, nullptr);
    // Checked before the curtain, so that the later true can only come from the stamp sequence.
    EXPECT_FALSE(model->LipSync());
    curtain();
    Frames(30 * 12);  // the intro, the stamp, the comment
    EXPECT_TRUE(ui->Object().Find("Main/Chara")->ActiveInHierarchy());
    EXPECT_TRUE(model->LipSync());
    EXPECT_EQ(voices, std::vector<std::string>{"mio_v001"});
    // The intro has faded off the board.
    auto* intro = ui->Object().Find("Animation")->GetComponent<platform::widgets::Panel>();
    ASSERT_NE(intro, nullptr);
    EXPECT_FLOAT_EQ(intro->Alpha(), 0.0f);
    ScreenServices::Get().PlayVoice = nullptr;
    platform::engine::Engine::Destroy(hostess);
}

// A series with no current day, or no series at all, still lets the player
// leave with a tap.
TEST_F(LoginBonusTest, NothingToStampStillLeavesOnTheTap) {
    // The first round has two days but none of them current, the second has no series at all. In
    // neither is the curtain called, so the screen must be ready to leave without it.
    for (bool noList : {false, true}) {
        loginBonus.clear();
        if (!noList) loginBonus[Category::Beginner] = {Day("sofa"), Day("lamp")};
        // Without this the "scene Home" of the first round would satisfy the check of the second.
        calls.clear();
        auto* ui = MakeLayoutScreen<LoginBonusUI>("LoginBonusUI");
        Frames(2);
        EXPECT_TRUE(ui->isNextScene()) << noList;
        ui->onClick(nullptr);
        EXPECT_TRUE(Called("scene Home")) << noList;
        platform::engine::Engine::Destroy(&ui->Object());
        Frames(1);
    }
    EXPECT_TRUE(log_.Contains(platform::engine::LogLevel::Error,
                              "ログインボーナスデータがないおかしい:0@0"));
}

// The day has no end time, so the date goes and the header frame behind it goes too. No frame runs
// before the checks, so both must be hidden while the screen is built.
TEST_F(LoginBonusTest, ThePeriodIsHiddenWithoutAnEnd) {
    loginBonus[Category::Beginner] = {Day("sofa", true)};
    auto* ui = MakeLayoutScreen<LoginBonusUI>("LoginBonusUI");
    EXPECT_EQ(Text(ui->Object(), "Main/board/title"), "初心者ログインボーナス");
    EXPECT_FALSE(Active(ui->Object(), "Main/date"));
    EXPECT_FALSE(Active(ui->Object(), "Main/BackGround/Sprite_HeaderFrame"));
    EXPECT_TRUE(Active(ui->Object(), "Animation"));  // the beginner intro waits for the curtain
}

// The series come in the order of the server's reply, not by category value.
TEST_F(LoginBonusTest, TheFirstSeriesOfTheReplyIsShownFirst) {
    loginBonus[Category::Beginner] = {Day("sofa", true)};
    loginBonus[Category::Event] = {Day("lamp", true)};
    loginBonusOrder = {Category::Event, Category::Beginner};
    MakeLayoutScreen<LoginBonusUI>("LoginBonusUI");
    Frames(2);
    // A series is removed when it is shown, so the missing entry tells which one was picked: the
    // event series, though the beginner one was added first.
    EXPECT_EQ(loginBonus.count(Category::Event), 0u);
    EXPECT_EQ(loginBonus.count(Category::Beginner), 1u);
}

// ---- album --------------------------------------------------------------------------------

class AlbumTest : public RewardTest {
  protected:
    void SetUp() override {
        RewardTest::SetUp();
        // Page and hero are static and outlive the screen, so a page left open by one test would
        // otherwise decide where the next one starts.
        AlbumUI::SelectPage = AlbumUI::Page::Main;
        AlbumUI::ReaderHero.reset();
        platform::engine::Prefs::SetInt("albumui", 1);
    }
    // Adds the user's record of a chapter. A count of 0 means released but unread, which is what
    // the badges count; a section with no record at all stays locked.
    void Read(std::int64_t chapter, Data::StoryCategory c, const char* code, std::int64_t section,
              std::int32_t count) {
        Data::Reader r;
        r.Category = c;
        r.Code = code;
        r.SectionId = section;
        r.ChapterId = chapter;
        r.Count = count;
        user->Reader()->Add(chapter, r);
    }
    void Meet(const char* code) {
        Data::UserHero h;
        h.Code = code;
        user->Characters()->Add(code, h);
    }
};

TEST_F(AlbumTest, SectionsWithoutReadersAreLockedAndBadgesCountUnreadChapters) {
    // Section 1 has one read and one unread chapter, so it is open and marked new, while section 2
    // has no record and is locked. org has three unread chapters, two gacha and one after story;
    // ren is met but has none, so no badge shows.
    Read(1, Data::StoryCategory::MainStory, "", 1, 1);
    Read(2, Data::StoryCategory::MainStory, "", 1, 0);
    Read(41, Data::StoryCategory::GachaStory, "org", 0, 0);
    Read(42, Data::StoryCategory::GachaStory, "org", 0, 0);
    Read(31, Data::StoryCategory::AfterStory, "org", 0, 0);
    Meet("org");
    Meet("ren");
    auto* ui = MakeLayoutScreen<AlbumUI>("AlbumUI");
    SceneObject& root = ui->Object();
    auto button = [&](const char* p) {
        return root.Find(p)->GetComponent<platform::widgets::Button>()->Interactable();
    };
    EXPECT_TRUE(button("MainStory/Scroll View/Grid/section1"));
    EXPECT_TRUE(Active(root, "MainStory/Scroll View/Grid/section1/New"));
    EXPECT_FALSE(button("MainStory/Scroll View/Grid/section2"));
    EXPECT_EQ(Text(root, "CharaStory/CharaTab/org/count/Label"), "3");
    EXPECT_FALSE(Active(root, "CharaStory/CharaTab/ren/count"));

    ui->showChara(user->Characters()->Get("org"));
    Frames(2);
    // The tabs split org's badge of 3 by category: love 0, which hides the badge, gacha 2 and
    // after 1.
    EXPECT_FALSE(Active(root, "CharaPage/Tab/Love/count"));
    EXPECT_EQ(Text(root, "CharaPage/Tab/Gacha/count/Label"), "2");
    EXPECT_EQ(Text(root, "CharaPage/Tab/After/count/Label"), "1");
    EXPECT_TRUE(Active(root, "CharaPage/charalist/org"));
    EXPECT_FALSE(Active(root, "CharaPage/charalist/ren"));

    // Reading one gacha chapter lowers the numbers; the tabs keep one handler.
    const auto handlers = root.Find("CharaPage/Tab/Gacha")
                              ->GetComponent<platform::widgets::Toggle>()
                              ->OnChange()
                              .Count();
    // Only the first round turns chapter 41 from unread to read. The other two raise its count to
    // 2 and 3, which must leave the numbers alone but still sets off updates that could add
    // handlers.
    for (int i = 0; i < 3; ++i) {
        auto r = user->Reader()->Get(41);
        r.Count = i + 1;
        user->Reader()->Set(41, r);
    }
    // The change reaches both levels: the gacha tab goes from 2 to 1 and org's total from 3 to 2.
    EXPECT_EQ(Text(root, "CharaPage/Tab/Gacha/count/Label"), "1");
    EXPECT_EQ(Text(root, "CharaStory/CharaTab/org/count/Label"), "2");
    EXPECT_EQ(root.Find("CharaPage/Tab/Gacha")
                  ->GetComponent<platform::widgets::Toggle>()
                  ->OnChange()
                  .Count(),
              handlers);
    EXPECT_GE(CountOf("bgm bg_daily"), 4u);
}

TEST_F(AlbumTest, OpensOnTheRememberedPageOrTheCharacterAskedFor) {
    Meet("org");
    // Set before the screen is built, since it is read on opening. It is used up there, or every
    // later visit would open this character again.
    AlbumUI::ReaderHero = "org";
    auto* ui = MakeLayoutScreen<AlbumUI>("AlbumUI");
    Frames(3);
    EXPECT_FALSE(AlbumUI::ReaderHero.has_value());
    EXPECT_EQ(AlbumUI::SelectPage, AlbumUI::Page::Character);
    EXPECT_TRUE(Active(ui->Object(), "CharaPage"));
    // Close goes back one level at a time: from the character's page to the list of characters,
    // and only from there to the home scene.
    Tap(ui->Object(), "BackButton/Close");
    Settle();
    EXPECT_FALSE(Active(ui->Object(), "CharaPage"));
    EXPECT_TRUE(Active(ui->Object(), "CharaStory"));
    Tap(ui->Object(), "BackButton/Close");
    EXPECT_TRUE(Called("scene Home"));
}

// The shipped layout: each tab shows its own page, and on a character's page
// each story tab its own list.
TEST_F(AlbumTest, EachTabShowsItsOwnPageAndList) {
    Meet("org");
    auto* ui = MakeLayoutScreen<AlbumUI>("AlbumUI");
    Frames(2);
    SceneObject& root = ui->Object();
    // Puts the state of several pages into one string, so "010" says both that the second is shown
    // and that the others are hidden. A single check per page could miss two being open at once.
    auto shown = [&root](std::initializer_list<const char*> paths) {
        std::string out;
        for (const char* p : paths) out += Active(root, p) ? "1" : "0";
        return out;
    };
    const auto pages = {"MainStory", "CharaStory", "EventStory"};
    const auto lists = {"CharaPage/LoveStory", "CharaPage/GachaStory", "CharaPage/AfterStory"};
    EXPECT_EQ(shown(pages), "100");
    TurnOn(root, "StoryChange/CharaStory");
    EXPECT_EQ(shown(pages), "010");
    // The page is remembered at the switch itself, not on leaving the screen.
    EXPECT_EQ(AlbumUI::SelectPage, AlbumUI::Page::Character);

    Tap(root, "CharaStory/CharaTab/org/Button");
    Frames(2);
    EXPECT_TRUE(Active(root, "CharaPage"));
    EXPECT_EQ(shown(lists), "100");
    TurnOn(root, "CharaPage/Tab/After");
    EXPECT_EQ(shown(lists), "001");

    // Pressed while the character's page is still open on top, so the change of tab has to close
    // that page as well.
    TurnOn(root, "StoryChange/EventStory");
    EXPECT_EQ(shown(pages), "001");
    EXPECT_FALSE(Active(root, "CharaPage"));
    TurnOn(root, "StoryChange/MainStory");
    EXPECT_EQ(shown(pages), "100");
}

// A rebuilt list comes back on the next frame; the section page's list
// returns to its start two frames after that, a character's list at once.
TEST_F(AlbumTest, RebuiltListsReturnToTheirStartOnTheirOwnFrame) {
    Read(1, Data::StoryCategory::MainStory, "", 1, 1);
    Meet("org");
    auto* ui = MakeLayoutScreen<AlbumUI>("AlbumUI");
    Frames(2);
    SceneObject& root = ui->Object();
    struct Case {
        const char* scroll;
        std::function<void()> rebuild;
        int framesUntilReset;  // counted from the rebuild; the list is back after one
    };
    // The section list is built by opening the page. The love list first needs its page shown and
    // settled; going to the gacha tab and back then rebuilds it, and the frames are counted from
    // that last switch.
    const Case cases[] = {
        {"SectionPage/Scroll View", [&] { Tap(root, "MainStory/Scroll View/Grid/section1"); }, 3},
        {"CharaPage/LoveStory",
         [&] {
             ui->showChara(user->Characters()->Get("org"));
             Frames(2);
             TurnOn(root, "CharaPage/Tab/Gacha");
             TurnOn(root, "CharaPage/Tab/Love");
         },
         1},
    };
    for (const auto& c : cases) {
        c.rebuild();
        auto* scroll = root.Find(c.scroll)->GetComponent<platform::widgets::ScrollView>();
        SceneObject* grid = GridUnder(&scroll->Object());
        ASSERT_NE(grid, nullptr) << c.scroll;
        // Moves the list away from its start, so that the reset is a change that can be seen.
        scroll->MoveRelative({0, 120, 0});
        const float away = scroll->ContentPosition().y;
        for (int frame = 1; frame <= c.framesUntilReset; ++frame) {
            Frames(1);
            EXPECT_TRUE(grid->ActiveSelf()) << c.scroll << " frame " << frame;
            const float now = scroll->ContentPosition().y;
            // For the section list, frames 1 and 2 must leave the position alone and frame 3 must
            // move it. An earlier reset fails here, a later one below.
            if (frame < c.framesUntilReset) {
                EXPECT_EQ(now, away) << c.scroll << " frame " << frame;
                continue;
            }
            EXPECT_NE(now, away) << c.scroll;
            // Shows that the list is at its start without naming a coordinate: another reset must
            // not move it any further.
            scroll->ResetPosition();
            EXPECT_EQ(scroll->ContentPosition().y, now) << c.scroll;
        }
    }
}

TEST_F(AlbumTest, OnlyStartedEventsAreListedByStartTime) {
    auto ev = [](const char* code, std::int64_t start) {
        Data::Event e;
        e.Code = code;
        e.StartTime = start;
        return e;
    };
    // With the time at 1000 the event starting at 2000 is left out. The rest come by start time,
    // and the two that start at 900 keep their order from the input, "late" before "tie".
    const auto listed = AlbumUI::StartedEvents(
        {ev("late", 900), ev("future", 2000), ev("early", 100), ev("tie", 900)}, 1000);
    ASSERT_EQ(listed.size(), 3u);
    EXPECT_EQ(listed[0].Code, "early");
    EXPECT_EQ(listed[1].Code, "late");
    EXPECT_EQ(listed[2].Code, "tie");
}

TEST_F(AlbumTest, TheTutorialPageOpensOnTheFirstVisitOnly) {
    // Removes the value that SetUp wrote, which makes this a first visit. Building the screen must
    // then write the 1 that marks the page as seen.
    platform::engine::Prefs::DeleteAll();
    MakeLayoutScreen<AlbumUI>("AlbumUI");
    EXPECT_EQ(platform::engine::Prefs::GetInt("albumui"), 1);
}

// ---- shop ------------------------------------------------------------------------------------

class ShopTest : public RewardTest {
  protected:
    void SetUp() override {
        RewardTest::SetUp();
        Data::Love row;
        row.Code = "org";
        row.ChapterId = 301;
        row.Gem = 80;
        row.Category = Data::StoryCategory::AfterStory;
        // The row is captured by value because the handler is called long after SetUp has
        // returned. It comes back for whatever category is asked.
        ScreenServices::Get().LoadLove = [row](Data::StoryCategory) {
            return MakeArray<Data::Love>({row});
        };
    }
};

TEST_F(ShopTest, PagesAndBackAndTheCoinStore) {
    auto* ui = MakeLayoutScreen<ShopUI>("ShopUI");
    Settle();
    SceneObject& root = ui->Object();
    // The cell is named after the row's code, and the text is the row's price of 80 with its
    // counter. The list is filled before its page is opened.
    EXPECT_EQ(Text(root, "AfterStoryPage/Scroll View/Grid/afterstory_org/panel/Gem"), "80個");
    Tap(root, "TopPage/AfterStory");
    Settle();
    EXPECT_TRUE(Active(root, "AfterStoryPage"));
    EXPECT_FALSE(Active(root, "TopPage"));
    Tap(root, "BackButton/Close");
    Settle();
    EXPECT_TRUE(Active(root, "TopPage"));
    // The same button does two things: on the after story page it returns to the top page, and on
    // the top page it leaves for home.
    Tap(root, "BackButton/Close");
    EXPECT_TRUE(Called("scene Home"));
    Tap(root, "TopPage/Gacha");
    EXPECT_TRUE(Called("scene Gacha"));
}

// A refused purchase keeps the confirmation open and spends nothing.
TEST_F(ShopTest, ARefusedAfterStoryPurchaseLeavesTheConfirmationOpen) {
    payOption = false;
    // Ten crystals against a price of 80, so the purchase cannot go through.
    user->SetGem(TarvelTest::Amount(0, 10));
    auto* ui = MakeLayoutScreen<ShopUI>("ShopUI");
    Settle();
    Tap(ui->Object(), "TopPage/AfterStory");
    Settle();
    Tap(ui->Object(), "AfterStoryPage/Scroll View/Grid/afterstory_org");
    Settle();
    auto* confirm = ui->GetDialog<ConfirmDialog>();
    EXPECT_EQ(Text(confirm->Object(), "Message"), "アフターストーリーを購入しますか？");
    // Submits the dialog directly instead of tapping a button. The amount must still be 10
    // afterwards, and the release notice, which would announce a purchase, must stay closed.
    confirm->Submit();
    Settle();
    EXPECT_EQ(user->Gem().Value(), 10);
    EXPECT_TRUE(confirm->Object().ActiveSelf());
    EXPECT_FALSE(ui->GetDialog<StoryReleaseDialog>()->Object().ActiveSelf());
}

}  // namespace
}  // namespace Tarvel::UI::testing
