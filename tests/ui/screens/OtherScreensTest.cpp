// The screens outside the title road: the footer's scene toggles and badges,
// the home screen's partner and presents, the challenge list, the paged views,
// the character profile and the story cells.
#include <gtest/gtest.h>

#include "foundation/Define.h"
#include "platform/engine/Template.h"
#include "platform/widgets/Grid.h"
#include "platform/widgets/Spring.h"
#include "platform/widgets/Sprite.h"
#include "platform/widgets/Toggle.h"
#include "tests/ui/Shots.h"
#include "tests/ui/screens/TitleFixture.h"
#include "ui/framework/Find.h"
#include "ui/framework/TutorialPages.h"
#include "ui/framework/bars/FooterNav.h"
#include "ui/framework/screens/HomeUI.h"
#include "ui/framework/screens/PagedViews.h"
#include "ui/framework/screens/ProfileUI.h"
#include "ui/story/rewards/RewardServices.h"
#include "ui/story/rewards/StoryCell.h"

namespace Tarvel::UI::testing {
namespace {

using ::Data::TutorialCode;
using platform::engine::SceneObject;
namespace W = platform::widgets;

// The helpers build on the flow fixture, whose recorded scene requests, sounds and voices the
// tests read back instead of running real scene changes or audio.
class OtherScreensTest : public FlowTest {
  protected:
    // The layout built and started; its set-up found every child it binds.
    SceneObject* Layout(const std::string& path, SceneObject* parent = nullptr) {
        // Discards paths missed by earlier steps, so the check after the first frame speaks about
        // this layout alone.
        TakeMissedPaths();
        SceneObject* o = BaseUI::InstantiateLayout(path, parent);
        EXPECT_NE(o, nullptr) << path;
        // Components start in their first frame, and that is when they look up their children;
        // without it the list of missed paths would be empty for the wrong reason.
        Frames(1);
        EXPECT_EQ(TakeMissedPaths(), std::vector<std::string>{}) << path;
        return o;
    }
    // The path must exist and carry a toggle: there is no null check, so a wrong path stops the
    // test here.
    static W::Toggle* ToggleAt(SceneObject& root, const std::string& path) {
        return root.Find(path)->GetComponent<W::Toggle>();
    }
    static ::Data::Level Level(std::int64_t lv) {
        ::Data::Level l;
        l.Lv = lv;
        return l;
    }
    // Adds readers to the own record's dictionary (a change topic each).
    void Readers(std::vector<std::pair<std::int64_t, std::int32_t>> rows) {
        // The dictionary is made only if there is none. Later calls add to the same one, so a
        // footer already watching it sees the new rows.
        if (!owner->Reader()) owner->SetReader(std::make_shared<::Data::User::ReaderDictionary>());
        for (auto [id, count] : rows) {
            ::Data::Reader r;
            r.ChapterId = id;
            r.Count = count;
            owner->Reader()->Add(id, r);
        }
    }
};

TEST_F(OtherScreensTest, FooterRefusesLockedScenesWithTheirReasons) {
    auto* screen = MakeScreen();
    SceneObject* footer = Layout("Prefabs/Components/FooterNav", &screen->Object());
    // Level 6 is one below what the Dress scene asks for, so the refusal is tested right at the
    // edge.
    owner->SetLv(Level(6));
    ToggleAt(*footer, "Grid/Album/Toggle")->SetValue(true);
    // The refused toggle springs back to off, so the footer does not show a scene the player never
    // reached.
    EXPECT_FALSE(ToggleAt(*footer, "Grid/Album/Toggle")->Value());
    auto* error = screen->GetDialog<ErrorDialog>();
    ASSERT_TRUE(error->IsActive());
    EXPECT_EQ(Text(error->Object(), "Title"), "まだ使えないよ");
    EXPECT_EQ(Text(error->Object(), "Message"), "もう少しプレイしたら\n使えるようになるよ");
    // The message dialog is still open from the album tap, and its text is replaced by the new
    // reason.
    ToggleAt(*footer, "Grid/Dress/Toggle")->SetValue(true);
    EXPECT_EQ(Text(error->Object(), "Message"), "レベル7になってから\n使えるようになるよ");
    // Two refusals must not have left any request to change the scene.
    EXPECT_TRUE(flow.scenes.empty());
    owner->SetLv(Level(7));
    ToggleAt(*footer, "Grid/Dress/Toggle")->SetValue(true);
    // Level 7 itself is enough. The single entry also shows that the earlier refusals were not
    // queued up.
    ASSERT_EQ(flow.scenes.size(), 1u);
    EXPECT_EQ(flow.scenes[0].scene, SceneName::Dress);
    // Home is tried with the tutorial completed; the Dress request stays in the record, so the
    // newest entry is read.
    owner->SetTutorialCode(TutorialCode::Complete);
    ToggleAt(*footer, "Grid/Home/Toggle")->SetValue(true);
    EXPECT_EQ(flow.scenes.back().scene, SceneName::Home);
}

TEST_F(OtherScreensTest, FooterBadgeFollowsUnreadChaptersAndTheMenuSlides) {
    auto* screen = MakeScreen();
    // A count of 1 marks chapter 1 as read, so the badge starts hidden.
    Readers({{1, 1}});
    SceneObject* footer = Layout("Prefabs/Components/FooterNav", &screen->Object());
    auto* nav = footer->GetComponent<FooterNav>();
    EXPECT_FALSE(footer->Find("Grid/Album/count")->ActiveSelf());
    // A count of 0 is an unread chapter. Adding it lights the badge without a frame in between, so
    // the footer reacts to the change itself and does not poll.
    Readers({{2, 0}});
    EXPECT_TRUE(footer->Find("Grid/Album/count")->ActiveSelf());
    EXPECT_FALSE(footer->Find("Grid/Gacha/count")->ActiveSelf());
    EXPECT_FALSE(nav->IsOpen());
    SceneObject* hint =
        platform::engine::Engine::CreateObject("TapPleaseAnimation", &screen->Object());
    // Switched off first, so that finding it active later shows the footer did it.
    hint->SetActive(false);
    // Only creates page 38 on the screen without opening it; the hint must be shown and moved to x
    // = 130 when the menu opens.
    screen->GetDialog<TutorialDialog<38>>();
    footer->Find("Bg/Menu")->GetComponent<W::Button>()->Click();
    Settle();
    EXPECT_TRUE(nav->IsOpen());
    EXPECT_TRUE(hint->ActiveSelf());
    EXPECT_FLOAT_EQ(hint->GetTransform().LocalPosition().x, 130);
    // Any dialog opening closes the footer.
    screen->GetDialog<ErrorDialog>()->Open();
    Settle();
    EXPECT_FALSE(nav->IsOpen());
    // The footer is not switched off but slid away, so its position tells that it is closed.
    EXPECT_FLOAT_EQ(footer->GetTransform().LocalPosition().y, FooterNav::kClosedY);
}

TEST_F(OtherScreensTest, HomeCountsPresentsAndOpensTheNewsOncePerDay) {
    auto presents = std::make_shared<::Data::User::PresentList>();
    // State 0 is a waiting present and state 1 a received one: three of these four are waiting, so
    // the badge reads 3.
    for (int state : {0, 0, 1, 0}) {
        ::Data::Present p;
        p.State = state;
        presents->Add(p);
    }
    // Presents and tutorial state are set before the layout is built, so the home screen finds
    // them when it starts.
    owner->SetPresent(presents);
    owner->SetTutorialCode(TutorialCode::Complete);
    SceneObject* home = Layout("Screens/Home");
    auto* ui = home->GetComponent<HomeUI>();
    SceneObject* badge = home->Find("Mypage/Post/count");
    EXPECT_TRUE(badge->ActiveSelf());
    EXPECT_EQ(Text(*badge, "Label"), "3");
    EXPECT_FALSE(ui->Hero().has_value());  // nobody met yet
    // Gives the screen time to open the news unasked; the flag read next is false once today's
    // opening has been used up.
    Seconds(0.5);
    EXPECT_FALSE(owner->IsMailbox());  // opened by itself today
    for (std::int32_t i = 0; i < presents->Count(); ++i) {
        // This is a copy, so changing the state alone would leave the list as it was. Writing it
        // back through Set changes the list and lets the badge count again.
        auto p = presents->Get(i);
        p.State = 1;
        presents->Set(i, p);
    }
    // The last write brings the count to zero, and the badge hides instead of showing 0.
    EXPECT_FALSE(badge->ActiveSelf());
    EXPECT_EQ(flow.sounds.front(), "bgm bg_daily");
}

// The sample content: "mio" has one love row (level 1, threshold 0) with a
// voice line, the profile voice "いらっしゃいませ！" and a still of chapter 2101.
void Meet(::Data::User& owner, const char* code, std::int64_t love) {
    // An existing dictionary is kept, so several characters can be met one after the other; a
    // record without one gets a new one.
    auto heroes = owner.Characters() ? owner.Characters()
                                     : std::make_shared<::Data::User::CharacterDictionary>();
    ::Data::UserHero h;
    h.Code = code;
    h.Lv = 1;
    h.Love = love;
    heroes->Add(String(code), h);
    // Set even when the dictionary was already there, so the record is given it in both cases.
    owner.SetCharacters(heroes);
}

TEST_F(OtherScreensTest, HomePartnerIsAMetCharacterAndSpeaksOnEveryTap) {
    Meet(*owner, "mio", 0);
    owner->SetTargetHeroCode(String("ren"));  // chosen, but never met
    SceneObject* home = Layout("Screens/Home");
    auto* ui = home->GetComponent<HomeUI>();
    ASSERT_TRUE(ui->Hero().has_value());
    // The chosen character is passed over because the record has no row for it, and the one
    // actually met takes its place.
    EXPECT_EQ(ui->Hero()->Code.str(), "mio");
    Frames(2);
    // One voice has played before any tap: the partner greets when the screen opens.
    ASSERT_EQ(flow.voices.size(), 1u);
    // A prefix test, since the rest of the name says which of the character's lines was picked.
    EXPECT_EQ(flow.sounds.back().rfind("voice mio_v", 0), 0u) << flow.sounds.back();
    EXPECT_FALSE(Text(*home, "Mypage/Sprite/Label").empty());
    home->Find("Mypage/Partner")->GetComponent<W::Button>()->Click();
    EXPECT_EQ(flow.voices.size(), 2u);
}

TEST_F(OtherScreensTest, ProfileVoiceUnlocksAtItsThresholdAndStillsNeedAReading) {
    // The voice's threshold is 0: love 0 just reaches it and unlocks the line, while -1 is the
    // nearest value that does not.
    for (std::int64_t love : {0LL, -1LL}) {
        // Clears the row of the previous round, so Meet starts from an empty dictionary with the
        // new love value.
        owner->SetCharacters(nullptr);
        Meet(*owner, "mio", love);
        SceneObject* o = Layout("Screens/Profile");
        auto* ui = o->GetComponent<ProfileUI>();
        ui->createProfileInfo("mio");
        Frames(3);
        SceneObject* view = ui->CharaView();
        // The profile page is added to the view last, so the last child is the page just created.
        SceneObject* page = view->Child(view->ChildCount() - 1);
        EXPECT_TRUE(page->GetComponent<Cells::ProfileInit>()->Met());
        SceneObject* voices = page->Find("Voice/Grid");
        // The row is there in both rounds; only its title is masked while the voice is locked.
        ASSERT_EQ(voices->ChildCount(), 1u);
        EXPECT_EQ(Text(*voices->Child(0), "Title"), love >= 0 ? "いらっしゃいませ！" : "?????");
        EXPECT_EQ(page->Find("Still/Grid")->ChildCount(), 1u);
        // The layout of this round is removed, and two frames let it go before the next one is
        // built.
        platform::engine::Engine::Destroy(o);
        Frames(2);
    }
}

TEST_F(OtherScreensTest, HomeAtTutorial28ShowsThePageThenReturnsToTheTitle) {
    owner->SetTutorialCode(TutorialCode::Tutorial28);
    SceneObject* home = Layout("Screens/Home");
    // GetDialog returns the page that the screen has already opened by itself because of the
    // tutorial code, so it is active without a call to Open.
    auto* page = home->GetComponent<HomeUI>()->GetDialog<TutorialDialog<43>>();
    ASSERT_TRUE(page->IsActive());
    page->Close();
    // Closing the page moves the code on by one and asks for the title in the same call, so no
    // frame is needed before the checks.
    EXPECT_EQ(owner->TutorialCode(), TutorialCode::Tutorial29);
    ASSERT_EQ(flow.scenes.size(), 1u);
    EXPECT_EQ(flow.scenes[0].scene, SceneName::Top);
}

TEST_F(OtherScreensTest, ChallengeListShowsTodaysReachedChallengesFirst) {
    const std::string today = HomeDialog::Today();
    auto badges = std::make_shared<::Data::User::BadgeList>();
    auto badge = [](const char* code, const std::string& week, std::int64_t progress) {
        ::Data::Badge b;
        b.Code = code;
        b.Week = week;
        b.Progress = progress;
        ::Data::Goal goal;
        // Every goal is 5: a progress of 5 counts as reached, a progress of 1 does not.
        goal.Value = 5;
        b.Goal = MakeArray(std::vector<::Data::Goal>{goal});
        return b;
    };
    badges->Add(badge("slow", today, 1));
    // Picks a weekday that differs from today on whatever day the test runs. Its progress of 9 is
    // beyond the goal, so nothing but the day can keep it off the list.
    badges->Add(badge("other", today == "Monday" ? "Tuesday" : "Monday", 9));
    badges->Add(badge("done", today, 5));
    // Without a weekday, the challenge belongs to the Normal tab and not to the daily one.
    badges->Add(badge("always", "", 0));
    owner->SetBadges(badges);
    auto* screen = MakeScreen();
    auto* d = screen->GetDialog<HomeDialog>();
    d->Open();
    Settle();
    auto names = [d] {
        std::string s;
        // Cells that are destroyed but not yet removed are skipped, because rebuilding the list
        // can leave them among the children for a while.
        for (SceneObject* c : d->Object().Find("Scroll View/UIGrid")->Children())
            if (!c->IsDestroyed()) s += c->Name() + " ";
        return s;
    };
    // "done" was added after "slow" but stands first, because its goal is reached.
    EXPECT_EQ(names(), "done slow ");
    ToggleAt(d->Object(), "Tab/Normal")->SetValue(true);
    Frames(3);
    EXPECT_EQ(names(), "always ");
    d->Close();
    Settle();
    // The dialog was closed on the Normal tab; opening it again starts from the Daily tab with its
    // list.
    d->Open();
    Settle();
    EXPECT_TRUE(ToggleAt(d->Object(), "Tab/Daily")->Value());
    EXPECT_EQ(names(), "done slow ");
}

TEST_F(OtherScreensTest, BannerStripPagesAndSkipsPicturesOffTheContentHost) {
    ::Data::Banner good, bad;
    // Addresses are built from the configured content host, so the test follows whatever host is
    // set.
    good.Url = Define::ContentHostBase() + "/banner/a.png";
    bad.Url = "http://elsewhere.example/banner/b.png";
    flow.banners = {good, good, bad};
    auto* screen = MakeScreen();
    SceneObject* home = Layout("Screens/Home", &screen->Object());
    Frames(3);
    SceneObject* strip = home->Find("Banner");
    auto* banner = strip->GetComponent<Cells::Banner>();
    // The banner from the other host still counts as a page and gets its dot; only its picture is
    // left out.
    EXPECT_EQ(banner->PageCount(), 3);
    EXPECT_TRUE(strip->Find("Panel/Next")->ActiveSelf());
    EXPECT_EQ(strip->Find("Dot")->ChildCount(), 3u);
    // No recorded request may name the other host: skipping means never asking, not ignoring the
    // answer.
    for (const auto& r : web_->Sent()) EXPECT_EQ(r.url.find("elsewhere"), std::string::npos);
    auto* dot0 = strip->Find("Dot")->Child(0)->GetComponent<W::Sprite>();
    EXPECT_EQ(dot0->SpriteName(), "img_dotP");
    // Prev does not wrap round to the last page: the first dot stays lit.
    banner->Prev();  // on the first page
    EXPECT_EQ(dot0->SpriteName(), "img_dotP");
    banner->Next();
    EXPECT_EQ(strip->Find("Dot")->Child(1)->GetComponent<W::Sprite>()->SpriteName(), "img_dotP");
    // A category without a tab gives an empty value, which keeps it apart from a real tab number.
    EXPECT_EQ(Cells::Banner::TabOf(::Data::BannerCategory::Shop), std::nullopt);
    EXPECT_EQ(Cells::Banner::TabOf(::Data::BannerCategory::Home), 1);
    EXPECT_EQ(Cells::Banner::TabOf(::Data::BannerCategory::Story), 2);
}

TEST_F(OtherScreensTest, OneBannerShowsNoDotsOrButtons) {
    ::Data::Banner one;
    one.Url = Define::ContentHostBase() + "/banner/a.png";
    flow.banners = {one};
    SceneObject* home = Layout("Screens/Home");
    Frames(3);
    // With one page there is nowhere to go, so dots and buttons disappear while the grid with the
    // picture stays.
    EXPECT_FALSE(home->Find("Banner/Dot")->ActiveSelf());
    EXPECT_FALSE(home->Find("Banner/Panel/Prev")->ActiveSelf());
    EXPECT_TRUE(home->Find("Banner/Scroll/Grid")->ActiveSelf());
}

TEST_F(OtherScreensTest, PageFlickerStaysWithinItsPagesExceptSetPage) {
    SceneObject* grid = platform::engine::Engine::CreateObject("Pages");
    auto* g = grid->AddComponent<W::Grid>();
    // Pages are one cell width apart, so page n, counted from 0, lies at x = -300 * n.
    g->SetCellSize(300, 100);
    for (int i = 0; i < 3; ++i) platform::engine::Engine::CreateObject("p", grid);
    auto* f = grid->AddComponent<PageFlicker>();
    Frames(1);
    EXPECT_EQ(f->pageMax, 3);
    // Already on the first page, so the number stays at 0 and does not go to -1.
    f->LeftPage();
    EXPECT_EQ(f->pageNum, 0);
    f->RightPage();
    f->RightPage();
    // The third step would reach page 3, but the highest index is pageMax - 1 = 2. The spring's
    // target is therefore -2 * 300 = -600.
    f->RightPage();
    EXPECT_EQ(f->pageNum, 2);
    EXPECT_FLOAT_EQ(grid->GetComponent<W::SpringPosition>()->Target().x, -600);
    // Sets the position at once, without the spring. The names count from 1, so page 3 lies at -(3
    // - 1) * 300 = -600.
    f->setPage3();
    EXPECT_FLOAT_EQ(grid->GetTransform().LocalPosition().x, -600);
    // This path is not held to the three existing pages: -(7 - 1) * 300 = -1800.
    f->setPage7();
    EXPECT_FLOAT_EQ(grid->GetTransform().LocalPosition().x, -1800);
}

TEST_F(OtherScreensTest, EventPagesWalkAndStartOverOnReopening) {
    auto* screen = MakeScreen();
    auto* d = screen->GetDialog<EventTutorialDialog>();
    int closes = 0;
    d->OnClose = [&closes] { ++closes; };
    d->Open();
    ASSERT_EQ(d->Pages().size(), 3u);
    // One digit per page, 1 for shown: exactly one 1 means that turning a page also hides the one
    // before it.
    auto shown = [d] {
        std::string s;
        for (const auto& p : d->Pages()) s += p->ActiveSelf() ? "1" : "0";
        return s;
    };
    EXPECT_EQ(shown(), "100");
    d->Pages()[0]->Find("Next")->GetComponent<W::Button>()->Click();
    d->Pages()[1]->Find("Next")->GetComponent<W::Button>()->Click();
    EXPECT_EQ(shown(), "001");
    // Goes back and forward once, so the walk is shown to work in both directions before closing.
    d->Pages()[2]->Find("Back")->GetComponent<W::Button>()->Click();
    EXPECT_EQ(shown(), "010");
    d->Pages()[1]->Find("Next")->GetComponent<W::Button>()->Click();
    d->Pages()[2]->Find("Close")->GetComponent<W::Button>()->Click();
    // Turning pages does not count as closing; only the last page's button runs the handler, and
    // it runs it once.
    EXPECT_EQ(closes, 1);
    Settle();
    d->Open();
    // The walk ended on the third page, so the first one showing means that Open resets the
    // position.
    EXPECT_EQ(shown(), "100");
}

TEST_F(OtherScreensTest, ProfileOfAnUnmetCharacterIsLockedAndBackLeadsHome) {
    SceneObject* o = Layout("Screens/Profile");
    auto* ui = o->GetComponent<ProfileUI>();
    o->Find("TopPage/Grid/mio")->GetComponent<W::Button>()->Click();
    Settle();
    SceneObject* page = ui->CharaView()->Find("CharaProfile(Clone)");
    // If no child has the cloned name, the last child is taken, as the page is the newest one in
    // the view.
    if (!page) page = ui->CharaView()->Child(ui->CharaView()->ChildCount() - 1);
    ASSERT_NE(page, nullptr);
    auto* init = page->GetComponent<Cells::ProfileInit>();
    EXPECT_FALSE(init->Met());
    EXPECT_EQ(Text(*page, "Name"), "?????");
    // An unmet character gets no voice rows at all, whereas a met one keeps the row and masks only
    // its title.
    EXPECT_EQ(page->Find("Voice/Grid")->ChildCount(), 0u);
    // The picture still belongs to the character that was tapped; the name and the reading button
    // are what is locked.
    EXPECT_TRUE(page->Find("charalist/charadet_mio")->ActiveSelf());
    EXPECT_FALSE(page->Find("charalist/charadet_org")->ActiveSelf());
    EXPECT_FALSE(page->Find("Reader")->GetComponent<W::Button>()->Interactable());
    // The first Back only returns from the character's page to the list inside this screen and
    // asks for no scene. The second, from the list, leaves for Home.
    ui->Back();
    Settle();
    EXPECT_TRUE(ui->TopView()->ActiveSelf());
    EXPECT_TRUE(flow.scenes.empty());
    ui->Back();
    ASSERT_EQ(flow.scenes.size(), 1u);
    EXPECT_EQ(flow.scenes[0].scene, SceneName::Home);
}

TEST_F(OtherScreensTest, StoryCellsLockUnreleasedChaptersAndVoices) {
    // The story cell acts through the screens' services.
    const ScreenServices saved = ScreenServices::Get();
    auto& r = ScreenServices::Get();
    r.OwnRecord = [this] { return owner; };
    r.ChangeScene = [this](SceneName scene, bool, bool force, platform::engine::LoadMode,
                           std::optional<SceneName> back) {
        flow.scenes.push_back({scene, force, back});
        // An empty sequence completes without a value, so the cell's request ends at once and
        // leaves just the recorded entry.
        return platform::rx::Empty<Unit>();
    };
    r.PlayVoice = [this](const std::string& name) {
        flow.sounds.push_back("voice " + name);
        return platform::rx::Empty<bool>();
    };
    // Chapter 10 is released but unread, 11 has been read twice, and 99 has no row at all, which
    // is what locks it.
    Readers({{10, 0}, {11, 2}});
    auto tpl = platform::engine::Templates::Load(BaseUI::LayoutFile("Components/chapter"));
    SceneObject* cell = tpl->Instantiate(nullptr);
    Frames(1);
    auto* story = cell->GetComponent<Cells::Story>();
    ::Data::Chapter locked;
    locked.Id = 99;
    locked.Title = "秘密";
    story->SetChapter(locked);
    EXPECT_EQ(Text(*cell, "Title/Label"), "?????");
    // A locked chapter is not marked as new, although it was never read.
    EXPECT_FALSE(cell->Find("New")->ActiveSelf());
    cell->GetComponent<W::Button>()->Click();
    EXPECT_TRUE(flow.scenes.empty());
    ::Data::Chapter open;
    open.Id = 10;
    open.Title = "はじまり";
    // The same cell is filled again, so title, mark and tap must all follow the new chapter and
    // keep nothing of the locked one.
    story->SetChapter(open);
    EXPECT_EQ(Text(*cell, "Title/Label"), "はじまり");
    EXPECT_TRUE(cell->Find("New")->ActiveSelf());
    cell->GetComponent<W::Button>()->Click();
    ASSERT_EQ(flow.scenes.size(), 1u);
    EXPECT_EQ(flow.scenes[0].scene, SceneName::Story);
    // The tap stores the chapter in the player's record as well as asking for the story scene, so
    // the scene can find out what to play.
    EXPECT_EQ(owner->SelectedChapterId(), 10);
    // The readers here have no readings yet, so the section counts as new; the single one with a
    // count of 1 below clears the mark.
    story->SetSection({::Data::Reader{}, ::Data::Reader{}});
    EXPECT_TRUE(cell->Find("New")->ActiveSelf());
    ::Data::Reader read;
    read.Count = 1;
    story->SetSection({read});
    EXPECT_FALSE(cell->Find("New")->ActiveSelf());
    ::Data::Love love;
    love.Profile = ::Data::Voice{};
    love.Profile->Comment = "おはよう";
    love.Profile->Audio = "voice_a";
    // The flag decides between the masked title and the voice's comment; the voice data is the
    // same in both calls.
    story->SetVoiceLove(love, false);
    EXPECT_EQ(Text(*cell, "Title/Label"), "?????");
    story->SetVoiceLove(love, true);
    EXPECT_EQ(Text(*cell, "Title/Label"), "おはよう");
    // The tap now plays the voice: what the button does depends on the content that was set last.
    cell->GetComponent<W::Button>()->Click();
    EXPECT_EQ(flow.sounds.back(), "voice voice_a");
    ScreenServices::Get() = saved;
}

}  // namespace
}  // namespace Tarvel::UI::testing
