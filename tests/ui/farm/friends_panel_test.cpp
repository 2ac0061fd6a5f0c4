// The friends panel on the shipped layout: the pages and boxes each tab shows,
// the lists, the one search cell, the likes' loading bar and the invitation
// reward.
#include <set>

#include "PanelScreenFixture.h"
#include "foundation/CoreEx.h"
#include "foundation/Define.h"
#include "map/objects/Barn.h"
#include "platform/device/Services.h"
#include "platform/engine/Prefs.h"
#include "platform/widgets/Slider.h"
#include "platform/widgets/Sprite.h"
#include "platform/widgets/Toggle.h"
#include "platform/widgets/Tween.h"
#include "ui/framework/Find.h"
#include "ui/framework/cells/FarmCells.h"

namespace Tarvel::UI::testing {
namespace {

using C = ::Data::ItemCategory;
using TC = ::Data::TutorialCode;

using platform::engine::SceneObject;

// True only when the object and all its parents are active. A path that is not found counts as not
// visible, so a renamed child fails the positive checks but passes the negative ones.
bool Visible(SceneObject& root, const std::string& path) {
    SceneObject* o = root.Find(path);
    return o && o->ActiveInHierarchy();
}
// Clicks the toggle at the path. A missing path ends this helper with a failure that names it,
// while the calling test carries on.
void Tap(SceneObject& root, const std::string& path) {
    SceneObject* o = root.Find(path);
    ASSERT_NE(o, nullptr) << path;
    o->GetComponent<platform::widgets::Toggle>()->Click();
}
// The names of the visible cells of a list, in order.
std::vector<std::string> Cells(SceneObject& list) {
    // Looks at direct children only and skips inactive ones, so cells that a list keeps but hides
    // do not appear in the result.
    std::vector<std::string> out;
    for (SceneObject* c : list.Children())
        if (c->ActiveInHierarchy()) out.push_back(c->Name());
    return out;
}

// Walks from the closed menu through the craft tab, the friend tab and its five inner tabs, then
// closes the menu again. Each of the three lists has different people, so a list left over from
// another tab shows up as wrong names.
TEST_F(FarmPanelsTest, EachTabShowsItsPageAndBoxOnTheShippedLayout) {
    own->SetLv(Level(10));
    auto sakura = Player(2, "さくら"), yuta = Player(3, "ゆうた"), mio = Player(4, "みお");
    Follow(sakura);
    auto followers = std::make_shared<::Data::User::FriendList>();
    ::Data::Friend f;
    f.Id = String("f3");
    f.FriendUserId = 3;
    // The follower entry carries the whole player in serialized form, which is why yuta, unlike
    // sakura and mio, is not registered with ServePlayer.
    f.Serialize = String(yuta->Serialize());
    followers->Add(f);
    own->SetFollowers(followers);
    // The server's likes hold the own player too; the list never does.
    Tarvel::Array<std::shared_ptr<::Data::User>> likes =
        std::make_shared<std::vector<std::shared_ptr<::Data::User>>>();
    // The own player sits between the two others, so leaving it out must keep both neighbours and
    // their order: friend_2, then friend_4.
    likes->push_back(sakura);
    likes->push_back(own);
    likes->push_back(mio);
    // The reply is serialized here, so likes has to be complete by now, and it must be in place
    // before the friend tab asks for it.
    replies["users/likes"] = Ok(MessagePackSerializer::Serialize(likes));
    ServePlayer(sakura);
    ServePlayer(mio);
    auto* farm = MakeFarm();
    SceneObject& nav = *farm->BuildMenu().NavView();
    Frames(1);
    EXPECT_FALSE(Visible(nav, "CraftContent"));
    EXPECT_FALSE(Visible(nav, "FriendContent"));

    Tap(nav, "Tab/btn_craft");
    Seconds(1);
    EXPECT_TRUE(Visible(nav, "CraftContent"));
    EXPECT_FALSE(Visible(nav, "FriendContent"));

    // The friend tab takes the craft tab's place.
    Tap(nav, "Tab/btn_friend");
    // The friend page fills from a server reply, so the request is pumped through before the wait;
    // the craft tab above needed time only.
    Pump();
    Seconds(1);
    EXPECT_FALSE(Visible(nav, "CraftContent"));
    // The toggle itself must go off too, or the craft tab would still look chosen with its page
    // hidden.
    EXPECT_FALSE(nav.Find("Tab/btn_craft")->GetComponent<platform::widgets::Toggle>()->Value());
    ASSERT_TRUE(Visible(nav, "FriendContent"));
    SceneObject& page = *nav.Find("FriendContent");
    SceneObject& grid = *page.Find("Scroll View/UIGrid");
    // No inner tab has been tapped yet: the page opens on the likes, the same cells the Tab/Like
    // case expects below.
    EXPECT_EQ(Cells(grid), (std::vector<std::string>{"friend_2", "friend_4"}));
    EXPECT_FALSE(Visible(page, "Scroll View/Label"));
    EXPECT_EQ(Text(page, "Scroll View/UIGrid/friend_2/Name"), "さくら");

    struct Case {
        const char* tab;
        std::vector<std::string> cells;  // the list's cells, none when hidden
        bool follows, followers, search, invite;
    };
    // Search and Invite hide the list and Like comes after them, so the last case also proves that
    // the list returns. Like is the one tab with none of the four boxes.
    const Case cases[] = {
        {"Tab/Follow", {"friend_2"}, true, false, false, false},
        {"Tab/Follower", {"friend_3"}, false, true, false, false},
        {"Tab/Search", {}, false, false, true, false},
        {"Tab/Invite", {}, false, false, false, true},
        {"Tab/Like", {"friend_2", "friend_4"}, false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tab);
        Tap(page, c.tab);
        Seconds(0.5);
        EXPECT_EQ(Cells(grid), c.cells);
        EXPECT_EQ(Visible(page, "followCount"), c.follows);
        EXPECT_EQ(Visible(page, "followerCount"), c.followers);
        EXPECT_EQ(Visible(page, "SearchBox"), c.search);
        EXPECT_EQ(Visible(page, "InviteBox"), c.invite);
    }
    // The counters are hidden by now, since Like was the last tab tapped; only their text is read.
    // One followed player of 3 allowed gives 1/3.
    EXPECT_EQ(Text(page, "followCount/count"), "1/3");
    EXPECT_EQ(Text(page, "followerCount/count"), "1");

    // Closing the menu hides the page with its tab.
    farm->BuildMenu().CloseNav();
    Seconds(1);
    EXPECT_FALSE(Visible(nav, "FriendContent"));
    EXPECT_FALSE(Visible(nav, "CraftContent"));
}

// Searches twice and checks that the second result replaces the first instead of adding a cell,
// then that unusable input never reaches the server.
TEST_F(FarmPanelsTest, ASecondSearchFillsTheOneSearchCell) {
    own->SetLv(Level(10));
    ServePlayer(Player(2, "さくら"));
    ServePlayer(Player(4, "みお"));
    auto* farm = MakeFarm();
    SceneObject& nav = *farm->BuildMenu().NavView();
    Frames(1);
    SceneObject& page = *nav.Find("FriendContent");
    // The page is switched on directly, without a click on Tab/btn_friend, because only its search
    // box matters here.
    page.SetActive(true);
    Frames(1);
    Tap(page, "Tab/Search");
    Frames(1);
    ASSERT_TRUE(Visible(page, "SearchBox"));
    EXPECT_EQ(Text(page, "SearchBox/UserId"), "7");
    SceneObject& box = *page.Find("SearchBox");
    // One full search: type, submit, and pump so that any reply has arrived before the caller
    // looks at the box.
    auto search = [&](const std::string& id) {
        SetFieldText(page, "SearchBox/Input", id);
        ClickObject(page.Find("SearchBox/Submit"));
        Pump();
    };
    // Passing true counts inactive cells as well, so an old cell that was merely hidden would make
    // this 2. Cells::Friend still names the namespace, because a lookup before :: ignores the
    // function Cells above.
    auto cells = [&] { return box.GetComponentsInChildren<Cells::Friend>(true).size(); };
    search("2");
    EXPECT_EQ(cells(), 1u);
    EXPECT_EQ(Text(box, "friend_2/Name"), "さくら");
    search("4");
    EXPECT_EQ(cells(), 1u);
    ASSERT_NE(box.Find("friend_4"), nullptr);
    EXPECT_EQ(Text(box, "friend_4/Name"), "みお");
    EXPECT_TRUE(box.Find("friend_4")->ActiveInHierarchy());
    // Text that is no id sends nothing.
    const auto sent = calls.size();
    for (const char* text : {"", "abc", "12x", "99999999999999999999"}) search(text);
    EXPECT_EQ(calls.size(), sent);
}

// Goes from a list cell to the friend's farm and back with GoHome, checking at both ends which
// tabs the menu offers.
TEST_F(FarmPanelsTest, AListCellVisitsItsFarmWithTheFriendTabLeftAndTheCraftTabHidden) {
    own->SetLv(Level(10));
    auto sakura = Player(2, "さくら");
    Follow(sakura);
    ServePlayer(sakura);
    auto* farm = MakeFarm();
    SceneObject& nav = *farm->BuildMenu().NavView();
    Frames(1);
    Tap(nav, "Tab/btn_friend");
    Pump();
    SceneObject& page = *nav.Find("FriendContent");
    Tap(page, "Tab/Follow");
    Seconds(0.5);
    ClickObject(page.Find("Scroll View/UIGrid/friend_2"));
    // The click only starts the visit; it has to run to its end before the owner flag and the
    // other player are read.
    Visit();
    // Asserted, not just expected, because the next line dereferences Other.
    ASSERT_FALSE(DataManager::IsOwner);
    EXPECT_EQ(DataManager::Instance().Other->Id(), 2);
    EXPECT_TRUE(Visible(farm->Object(), "Panel/Other"));
    EXPECT_EQ(Text(farm->Object(), "Panel/Other/Title/Name"), "さくら");
    EXPECT_FALSE(Visible(nav, "Tab/btn_craft"));
    EXPECT_TRUE(Visible(nav, "Tab/btn_friend"));
    EXPECT_FALSE(Visible(nav, "FriendContent"));  // the menu closed for the visit

    // Going home is a visit as well and needs the same run to its end before the own farm's tabs
    // are back.
    farm->Friends().GoHome();
    Visit();
    EXPECT_TRUE(DataManager::IsOwner);
    EXPECT_FALSE(Visible(farm->Object(), "Panel/Other"));
    EXPECT_TRUE(Visible(nav, "Tab/btn_craft"));
}

// Holds the likes request open halfway, which the canned replies cannot do, and reads the bar in
// that state.
TEST_F(FarmPanelsTest, TheLikesLoadingBarFollowsTheDownload) {
    own->SetLv(Level(10));
    auto* farm = MakeFarm();
    ObservableHttp::DoneFn finish;
    // This transport reports 1 of 4 and keeps the completion callback instead of calling it, so
    // the request stays pending and the bar must stand at 0.25. A caller may pass no progress
    // callback, hence the check.
    ObservableHttp::SetTransport(
        [&](HttpCall call, ObservableHttp::DoneFn done, ObservableHttp::ProgressFn progress) {
            calls.push_back(call.url);
            if (progress) progress(1, 4);
            finish = done;
        });
    auto* nav = farm->BuildMenu().NavView();
    // The tab is made active and given a frame first, so that the click lands on a live toggle.
    nav->Find("Tab/btn_friend")->SetActive(true);
    Frames(1);
    nav->Find("Tab/btn_friend")->GetComponent<platform::widgets::Toggle>()->Click();
    Pump();
    // An empty callback means that the click sent no request, and calls.back() below would have
    // nothing to show.
    ASSERT_TRUE(finish);
    EXPECT_NE(calls.back().find("users/likes"), std::string::npos);
    auto* overlay = farm->Object().Find("LoadingOverlay");
    ASSERT_NE(overlay, nullptr);
    auto* bar = overlay->Find("Obj/ProgressBar")->GetComponent<platform::widgets::ProgressBar>();
    EXPECT_FLOAT_EQ(bar->Value(), 0.25f);
    HttpOutcome fail;
    // Finished means that the exchange itself completed; the failure lies in the status. This ends
    // the pending request before the test does.
    fail.state = HttpOutcome::State::Finished;
    fail.status = 500;
    finish(fail);
    Pump();
}

// Invites through both posting services. Invite(true) uses the first one, set to succeed, and
// Invite(false) the second, set to be unavailable.
TEST_F(FarmPanelsTest, InvitationGrantsOnlyWhatTheServerReplyGrants) {
    auto* farm = MakeFarm();
    auto& posting = platform::device::SocialPosting::Instance();
    posting.SetResult(platform::device::SocialService::Line,
                      platform::device::SocialPostResult::Success);
    ::Data::Gift gift;
    gift.Code = String("gem");
    gift.Count = 2;
    replies["users/incentive"] = Ok(MessagePackSerializer::Serialize(gift));
    // The starting balance; with 2 gems per reply the balance after invitation i is this plus 2 *
    // i, so 6 more after the third.
    const auto gems = own->Gem().NonPurchase();
    // Every invitation is granted, more than the box has marks too: each
    // tints one more mark.
    auto* marks = farm->Friends().friendView.Get()->Find("InviteBox/Grid");
    ASSERT_NE(marks, nullptr);
    const auto shown = marks->ChildCount();
    // Runs one round past the number of marks. After round 3 marks 0 to 2 are tinted and the rest
    // are not; in the last round no mark is left to tint, yet the count and the gems still grow.
    for (std::size_t i = 1; i <= shown + 1; ++i) {
        farm->Friends().Invite(true);
        Pump();
        EXPECT_EQ(own->Incentive(), static_cast<std::int16_t>(i));
        EXPECT_EQ(own->Gem().NonPurchase(), gems + 2 * static_cast<std::int64_t>(i));
        for (std::size_t m = 0; m < shown; ++m) {
            auto* sprite =
                marks->Child(m)->Find("Sprite")->GetComponent<platform::widgets::Sprite>();
            EXPECT_EQ(sprite->Color() == Define::MASK, m < i) << "mark " << m << " after " << i;
        }
    }
    // Fresh baselines after the loop, so the refusal is measured against what has been granted so
    // far.
    const auto granted = own->Incentive();
    const auto gemsNow = own->Gem().NonPurchase();
    // A refused request grants nothing.
    HttpOutcome refused;
    // The post still succeeds and the exchange finishes; only the 409 differs from the rounds
    // above, so it alone must hold back both the count and the gems.
    refused.state = HttpOutcome::State::Finished;
    refused.status = 409;
    replies["users/incentive"] = refused;
    farm->Friends().Invite(true);
    Pump();
    EXPECT_EQ(own->Incentive(), granted);
    EXPECT_EQ(own->Gem().NonPurchase(), gemsNow);
    // A post that fails shows the login message.
    posting.SetResult(platform::device::SocialService::Twitter,
                      platform::device::SocialPostResult::NotAvailable);
    farm->Friends().Invite(false);
    Settle();
    EXPECT_TRUE(DialogOpen(farm, "ErrorDialog"));
}

}  // namespace
}  // namespace Tarvel::UI::testing
