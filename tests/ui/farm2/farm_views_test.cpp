// The farm screen's second half on a stand-in screen: tutorial steps and
// level milestones, build menu gates and filters, wagon view shortcuts and
// trades, visits, invitations and the event banner.
#include <set>

#include "FarmViewsFixture.h"
#include "foundation/CoreEx.h"
#include "map/objects/Barn.h"
#include "platform/device/Services.h"
#include "platform/engine/Prefs.h"
#include "platform/widgets/Slider.h"
#include "platform/widgets/Toggle.h"
#include "platform/widgets/Tween.h"
#include "ui/framework/cells/FarmCells.h"

namespace Tarvel::UI::testing {
namespace {

using C = ::Data::ItemCategory;
using TC = ::Data::TutorialCode;

// A dialog counts as open only if the screen knows it by that name and it is active. One that was
// never created gives a null pointer and reads as false, just like one that has been closed.
bool DialogOpen(BaseUI* screen, const std::string& name) {
    auto* d = screen->GetDialog(name);
    return d && d->IsActive();
}

// ---- tutorial and milestones --------------------------------------------------------

TEST_F(FarmViewsTest, PlacedObjectWatcherTable) {
    // Each row holds the current step, the codes of the objects placed on the map and the step
    // MapProgress must answer. An empty optional means the player stays where they are.
    struct Case {
        TC code;
        std::vector<const char*> placed;
        std::optional<TC> next;
    };
    // The rows sit on both sides of each count: one bench holds Tutorial15 and two pass it, eight
    // fields hold Tutorial20 and nine pass it. Tutorial2 passes with nothing placed, and Tutorial4
    // does not move even with a field on the map.
    const std::vector<Case> cases = {
        {TC::Tutorial2, {}, TC::Tutorial3},
        {TC::Tutorial9, {"bakery_house"}, TC::Tutorial10},
        {TC::Tutorial9, {"field"}, std::nullopt},
        {TC::Tutorial15, {"bench"}, std::nullopt},
        {TC::Tutorial15, {"bench", "bench"}, TC::Tutorial16},
        {TC::Tutorial20,
         {"field", "field", "field", "field", "field", "field", "field", "field"},
         std::nullopt},
        {TC::Tutorial20,
         {"field", "field", "field", "field", "field", "field", "field", "field", "field"},
         TC::Tutorial21},
        {TC::Tutorial25, {"mixer_house"}, TC::Tutorial26},
        {TC::Tutorial4, {"field"}, std::nullopt},
    };
    for (const auto& c : cases) {
        // The list is replaced for each row because MapProgress works on what is placed in total.
        // With a shared list, the single bench of the fourth row would be added to the two of the
        // fifth, and fields would pile up towards the nine that Tutorial20 asks for.
        own->SetMapping(std::make_shared<::Data::User::MappingList>());
        for (const char* code : c.placed) {
            ::Data::UserItem e;
            e.Code = String(code);
            own->Mapping()->Add(e);
        }
        own->SetTutorialCode(c.code);
        // All rows fail on the same source line, so the step's number is printed to tell them
        // apart.
        EXPECT_EQ(FarmViews::MapProgress(*own), c.next) << static_cast<int>(c.code);
    }
}

// Time is advanced by hand here, so each check sits just before or just after a deadline: with a
// delay of 1.4 s, the page is still closed at 1.0 s and open at 1.6 s.
TEST_F(FarmViewsTest, StepRunsAfterTheDelayAndNotOnceTheScreenIsGone) {
    own->SetTutorialCode(TC::Tutorial4);
    auto* farm = MakeFarm();
    farm->Views().showTutorialDialog(1.4);
    Seconds(1.0);
    EXPECT_FALSE(DialogOpen(farm, "TutorialDialog25"));
    Seconds(0.6);
    EXPECT_TRUE(DialogOpen(farm, "TutorialDialog25"));

    // Two code changes within the delay open the later step's page once.
    BaseDialog::allClose();
    Settle();
    own->SetTutorialCode(TC::Tutorial4);
    farm->Views().showTutorialDialog(1.4);
    Seconds(0.5);
    // The second call comes at 0.5 s, so its own delay ends at 0.5 + 1.4 = 1.9 s while the first
    // one ends at 1.4 s. The check at 1.5 s lies between the two and shows that the earlier
    // deadline does not open the later step's page; the check at 2.1 s finds it open.
    own->SetTutorialCode(TC::Tutorial5);
    farm->Views().showTutorialDialog(1.4);
    Seconds(1.0);
    EXPECT_FALSE(DialogOpen(farm, "TutorialDialog3"));
    Seconds(0.6);
    EXPECT_TRUE(DialogOpen(farm, "TutorialDialog3"));
    farm->GetDialog("TutorialDialog3")->Close();
    // Waiting well past both deadlines after closing the page shows that neither call is still
    // waiting to open it a second time.
    Seconds(2.0);
    EXPECT_FALSE(DialogOpen(farm, "TutorialDialog3"));

    // A step whose screen went away before the delay does nothing.
    BaseDialog::allClose();
    Settle();
    farm->Views().showTutorialDialog(1.4);
    // The delay started just above is still pending when its screen is destroyed, so the two
    // seconds that follow run past a deadline whose owner is gone. Nothing may use farm after this
    // line.
    platform::engine::Engine::Destroy(&farm->Object());
    EXPECT_NO_FATAL_FAILURE(Seconds(2.0));
}

TEST_F(FarmViewsTest, MilestonesRunForTheLevelReachedACrossedSevenOnlyRaisesTheCode) {
    // The level is set before the farm is built, so that 6 is the level the views start from and
    // the later change to 8 is seen as a rise.
    own->SetLv(Level(6));
    own->SetTutorialCode(TC::Tutorial26);
    auto* farm = MakeFarm();
    own->SetLv(Level(8));  // 6 -> 8 crosses 7
    farm->Views().LevelMilestones();
    EXPECT_EQ(own->TutorialCode(), TC::Tutorial27);

    // Crossing 7 again later never lowers a completed tutorial.
    own->SetTutorialCode(TC::Complete);
    // Winding the remembered level back to 6 while the player stands at 8 makes the same call
    // cross 7 a second time, now with the tutorial complete.
    farm->Views().milestoneLevel = 6;
    farm->Views().LevelMilestones();
    EXPECT_EQ(own->TutorialCode(), TC::Complete);

    // 8 -> 10: the friends-tab milestone only; the level-9 page never shows.
    own->SetLv(Level(10));
    // The level-9 page belongs to reaching exactly 9, and a jump from 8 to 10 passes over it. Only
    // the milestone of the level arrived at opens a page, and it also brings out the friends tab.
    farm->Views().LevelMilestones();
    Settle();
    EXPECT_TRUE(DialogOpen(farm, "TutorialDialog16"));
    farm->GetDialog("TutorialDialog16")->Close();
    Settle();
    EXPECT_FALSE(DialogOpen(farm, "TutorialDialog48"));
    EXPECT_TRUE(farm->Views().navRef().Get()->Find("Tab/btn_friend")->ActiveSelf());
}

// The friends tab's first opening loads the likes list under the loading
// overlay, whose bar follows the download.
TEST_F(FarmViewsTest, TheLikesLoadingBarFollowsTheDownload) {
    own->SetLv(Level(10));
    auto* farm = MakeFarm();
    // The completion callback is kept instead of being called, which holds the request open. The
    // overlay and its bar exist to be inspected only while the download is unfinished.
    ObservableHttp::DoneFn finish;
    ObservableHttp::SetTransport(
        [&](HttpCall call, ObservableHttp::DoneFn done, ObservableHttp::ProgressFn progress) {
            calls.push_back(call.url);
            // One part of four is reported at once, which is the 0.25 expected of the bar. The
            // callback is tested first because a caller may pass none.
            if (progress) progress(1, 4);
            finish = done;
        });
    auto* nav = farm->Views().navRef().Get();
    // The tab is switched on by hand, so the tap does not depend on a level milestone having
    // brought it out.
    nav->Find("Tab/btn_friend")->SetActive(true);
    Frames(1);
    nav->Find("Tab/btn_friend")->GetComponent<platform::widgets::Toggle>()->Click();
    Pump();
    ASSERT_TRUE(finish);
    EXPECT_NE(calls.back().find("users/likes"), std::string::npos);
    auto* overlay = farm->Object().Find("LoadingOverlay");
    ASSERT_NE(overlay, nullptr);
    auto* bar = overlay->Find("Obj/ProgressBar")->GetComponent<platform::widgets::ProgressBar>();
    EXPECT_FLOAT_EQ(bar->Value(), 0.25f);
    HttpOutcome fail;
    // Finished with status 500 is a request that was answered, but with a failure. It ends the
    // held download without needing a likes list as its body.
    fail.state = HttpOutcome::State::Finished;
    fail.status = 500;
    finish(fail);
    Pump();
}

// ---- build menu --------------------------------------------------------------------------

TEST_F(FarmViewsTest, ShopListsByMaskAndGachaDecorationsOnceGranted) {
    auto rows = Items();
    rows.push_back(MakeItem("gacha_lamp", C::Deco_Gacha, ::Data::SaveCategory::Shop));
    rows.push_back(MakeItem("oak", C::Tree, ::Data::SaveCategory::Shop));
    rows.push_back(MakeItem("plot", C::Field, ::Data::SaveCategory::Shop));
    DataManager::SetItems(rows);
    // The item codes are collected in the order ShopItems returns them, so the comparison below
    // checks the order as well as the selection.
    auto codes = [this](C mask) {
        std::vector<std::string> out;
        for (const auto& i : FarmViews::ShopItems(mask, *own)) out.push_back(i.Code.str());
        return out;
    };
    // Categories combine as bits: an item is listed when its own category is among those in the
    // mask, so Field and Tree together bring both the plot and the oak.
    EXPECT_EQ(codes(C::Field | C::Tree), (std::vector<std::string>{"oak", "plot"}));
    const C all = FarmViews::categoryList()[0].Category;
    const auto before = codes(all);
    EXPECT_EQ(std::count(before.begin(), before.end(), "gacha_lamp"), 0);
    // The lamp is given and then used up straight away, so it is not a unit in stock that lists it
    // afterwards but the fact that it was once granted. Before that it is missing even under the
    // first entry of the category list.
    Give("gacha_lamp", 1);
    own->ExecuteItemUse(String("gacha_lamp"), 1, false);
    const auto after = codes(all);
    EXPECT_EQ(std::count(after.begin(), after.end(), "gacha_lamp"), 1);
}

// Having something in stock is not enough. Two milk leave the badge off because milk cannot be
// placed, one bench turns it on, and using that bench turns it off again although the milk is
// still there.
TEST_F(FarmViewsTest, BadgeNeedsAPlaceableUnitInStock) {
    EXPECT_FALSE(FarmViews::BadgeRule(*own));
    Give("milk", 2);
    EXPECT_FALSE(FarmViews::BadgeRule(*own));
    Give("bench", 1);
    EXPECT_TRUE(FarmViews::BadgeRule(*own));
    own->ExecuteItemUse(String("bench"), 1, false);
    EXPECT_FALSE(FarmViews::BadgeRule(*own));
}

TEST_F(FarmViewsTest, MenuGatesAndThePagerWraps) {
    auto* farm = MakeFarm();
    auto& v = farm->Views();
    // Opening is asked for and then given time to settle, so the answer tells whether the menu
    // really came up and not merely whether the call returned.
    auto open = [&] {
        v.openNav(std::nullopt);
        Settle();
        return v.IsNavOpen();
    };
    // Each refusal is tried alone: first a step that is too early, then a running map action, then
    // a lifted object. Every flag is cleared before the next is set, so only one gate can be the
    // cause, and with all of them clear the same call succeeds.
    own->SetTutorialCode(TC::Tutorial3);
    EXPECT_FALSE(open());
    own->SetTutorialCode(TC::Tutorial5);
    farm->mapAction = true;
    EXPECT_FALSE(open());
    farm->mapAction = false;
    farm->lifted = true;
    EXPECT_FALSE(open());
    farm->lifted = false;
    EXPECT_TRUE(open());
    v.CloseNav();
    Settle();
    EXPECT_FALSE(v.IsNavOpen());

    // The handed-over category picks the decoration tab; the filter entry stays.
    own->SetTutorialCode(TC::Complete);
    // The index is put on the last entry before the category is handed over. The tap on the next
    // button reaches 0 only if TriggerNav left the index at 10, and the previous button then wraps
    // from 0 back to 10.
    v.selectedCategoryIndex = 10;
    v.TriggerNav(C::Deco_Sweets);
    Settle();
    // The handed-over category is one decoration kind, while the view takes on the category of the
    // filter entry at index 10. Nothing is selected for placing either.
    EXPECT_EQ(v.category(), C::Deco_Event);
    EXPECT_FALSE(v.selected().has_value());
    ClickObject(v.navRef().Get()->Find("CraftContent/category_ui/btn_next"));
    EXPECT_EQ(v.selectedCategoryIndex, 0);
    ClickObject(v.navRef().Get()->Find("CraftContent/category_ui/btn_prev"));
    EXPECT_EQ(v.selectedCategoryIndex, 10);
    Frames(2);
    EXPECT_EQ(Text(*v.navRef().Get(), "CraftContent/category_ui/Label"), "期間限定");
    // The filter bar grows in from nothing over 0.6 s as it appears.
    v.createShopGrid(true);
    // Two frames are far less than the 0.6 s of growth, so the bar must still be below its full
    // size here.
    Frames(2);
    auto* bar = v.navRef().Get()->Find("CraftContent/category_ui");
    auto* grow = bar->GetComponent<platform::widgets::TweenScale>();
    ASSERT_NE(grow, nullptr);
    EXPECT_FLOAT_EQ(grow->Duration(), 0.6f);
    EXPECT_LT(bar->GetTransform().LocalScale().x, 1.0f);
}

// ---- cells ---------------------------------------------------------------------------------

TEST_F(FarmViewsTest, WagonCellFromBothSides) {
    auto* farm = MakeFarm();
    auto* cell = BaseUI::InstantiateLayout("Components/wagon", &farm->Object());
    auto* w = cell->GetComponent<Cells::Wagon>();
    // The label shows the price of the whole lot and not of one unit: 3 apples at 7 each give 21,
    // with the count shown beside it.
    w->SetWagon(::Data::Wagon{String("a"), String("apple"), 3, 7, 0, ::Data::WagonState::Shipping});
    EXPECT_EQ(Text(*cell, "Coin"), "21");
    EXPECT_EQ(Text(*cell, "Count"), "x3");
    // The same cell is filled again with a sold lot. For the owner the price gives way to the
    // prompt to collect, and for a visitor the same state reads as sold out and the button goes
    // dead.
    w->SetWagon(::Data::Wagon{String("a"), String("apple"), 3, 7, 0, ::Data::WagonState::Sold});
    EXPECT_EQ(Text(*cell, "Coin"), "受け取る");
    // Whose farm is on screen is a static flag and not part of the cell, so it has to be set
    // before the cell is filled. It outlives the test, which is why it is put back at the end.
    DataManager::IsOwner = false;
    w->SetWagon(::Data::Wagon{String("a"), String("apple"), 3, 7, 0, ::Data::WagonState::Sold});
    EXPECT_EQ(Text(*cell, "Coin"), "売り切れ");
    EXPECT_FALSE(cell->GetComponent<platform::widgets::Button>()->Enabled());
    // An item above the visitor's level is greyed and takes no tap.
    auto* high = BaseUI::InstantiateLayout("Components/wagon", &farm->Object());
    high->GetComponent<Cells::Wagon>()->SetWagon(
        ::Data::Wagon{String("b"), String("gold_fence"), 1, 9, 0, ::Data::WagonState::Shipping});
    EXPECT_FALSE(high->GetComponent<platform::widgets::Button>()->Enabled());
    DataManager::IsOwner = true;
}

TEST_F(FarmViewsTest, FriendCellEscapesTheNameAndHidesFollowForDemoPlayers) {
    auto* farm = MakeFarm();
    auto* cell = BaseUI::InstantiateLayout("Components/friend", &farm->Object());
    // The square brackets are the label's own colour markup. Unescaped, a player could colour
    // their name in everyone's list, so the cell must show the brackets as typed.
    auto player = Player(42, "[FF0000]Ann[-]");
    cell->GetComponent<Cells::Friend>()->SetUser(player);
    EXPECT_EQ(cell->Name(), "friend_42");
    EXPECT_EQ(Text(*cell, "Name"), platform::widgets::Label::Escape("[FF0000]Ann[-]"));
    // The button that follows a player is the child called Share. One tap enters the id in the
    // followed set and changes the button's default colour, which keeps the state visible after
    // the press animation has ended.
    ClickObject(cell->Find("Share"));
    EXPECT_TRUE(Cells::Friend::IsFollowed(42));
    EXPECT_EQ(cell->Find("Share")->GetComponent<platform::widgets::Button>()->DefaultColor(),
              Cells::Friend::kFollowed);
    // The flag is set before the player is handed to the cell, because it decides whether the
    // follow button is shown at all.
    auto bot = Player(43, "demo");
    bot->SetIsBot(true);
    auto* botCell = BaseUI::InstantiateLayout("Components/friend", &farm->Object());
    botCell->GetComponent<Cells::Friend>()->SetUser(bot);
    EXPECT_FALSE(botCell->Find("Share")->ActiveSelf());
}

TEST_F(FarmViewsTest, GachaNewMarkComesFromTheInventoryBeforeTheDraw) {
    auto* farm = MakeFarm();
    Give("bench", 1);
    // The snapshot must be taken before the draw is granted. Asking the inventory afterwards would
    // find the gold_fence already owned, and no drawn item could ever be marked as new.
    const NewMarks before = NewMarks::Before(*own);
    Give("gold_fence", 1);  // the draw is applied after the snapshot
    auto fill = [&](const char* code) {
        auto* cell = BaseUI::InstantiateLayout("Components/gacha", &farm->Object());
        ::Data::Gacha g;
        // Only the code is filled in, so the rarity sprite checked below has to be found from the
        // item that the code names.
        g.Code = String(code);
        cell->GetComponent<Cells::Gacha>()->SetDeco(g, before);
        return cell;
    };
    EXPECT_TRUE(fill("gold_fence")->Find("New")->ActiveSelf());
    EXPECT_FALSE(fill("bench")->Find("New")->ActiveSelf());
    EXPECT_EQ(
        fill("gold_fence")->Find("Rare")->GetComponent<platform::widgets::Sprite>()->SpriteName(),
        "img_rarity3");
}

// ---- wagon view and visits -----------------------------------------------------------------

class WagonViewTest : public FarmViewsTest {
  protected:
    // The players, their wagons and the follows are all in place before the farm is built and its
    // wagon view opened, so each test starts from a view that already shows two own slots and the
    // shortcuts to friends.
    void SetUp() override {
        FarmViewsTest::SetUp();
        own->SetTutorialCode(TC::Complete);
        // Five followed players with ids 101 to 105 are an odd number on purpose of the paging:
        // shown two at a time, the last page has a left shortcut but no right one. Each has one
        // lot of 2 apples at 7 on offer.
        for (int i = 1; i <= 5; ++i) {
            auto p = Player(100 + i, "friend" + std::to_string(i));
            p->Wagon()->Add(
                ::Data::Wagon{String("s"), String("apple"), 2, 7, 0, ::Data::WagonState::Shipping});
            ServePlayer(p);
            Follow(p);
        }
        // Slot 0 is empty and slot 1 holds a sold lot of 2 milk at 5. The tests address the slots
        // by these positions.
        own->Wagon()->Add(::Data::Wagon{String("w0"), String(""), 0, 0, 0, {}});
        own->Wagon()->Add(
            ::Data::Wagon{String("w1"), String("milk"), 2, 5, 0, ::Data::WagonState::Sold});
        farm = MakeFarm();
        farm->Views().OpenWagon({}, 0);
        Settle();
    }
    platform::engine::SceneObject* View() { return farm->Views().wagon().Get(); }
    // Cells destroyed by a rebuild can still hang under the grid for a while, so they are skipped
    // and n counts the current cells only. Past the last cell the result is null, which ends the
    // counting loop in the rebuild test.
    platform::engine::SceneObject* Slot(int n) {
        std::vector<platform::engine::SceneObject*> live;
        for (auto* c : View()->Find("Scroll View/UIGrid")->Children())
            if (!c->IsDestroyed()) live.push_back(c);
        return n < static_cast<int>(live.size()) ? live[n] : nullptr;
    }
    FarmScreen* farm = nullptr;
};

TEST_F(WagonViewTest, CollectingAddsTheProceedsAndEmptySlotsOpenTheSaleDialog) {
    EXPECT_EQ(Text(*View(), "Title"), platform::Format("{0}のお店", own->Name().str()));
    const auto coins = own->Coin().NonPurchase();
    // Tapping the sold lot pays out 2 x 5 = 10 coins, booked as coins not bought with money, and
    // sets the slot back to None so that it cannot be collected twice.
    ClickObject(Slot(1));
    Frames(3);
    EXPECT_EQ(own->Coin().NonPurchase(), coins + 10);
    EXPECT_EQ(own->Wagon()->Get(1).State, ::Data::WagonState::None);
    ClickObject(Slot(0));
    Settle();
    EXPECT_TRUE(DialogOpen(farm, "WagonDialog"));
}

// Every rebuild lays its cells out again: a grid that has laid out once
// before (the view's first opening) does not leave the new cells stacked on
// the first one.
TEST_F(WagonViewTest, ARebuiltGridLaysItsCellsOutAgain) {
    // Positions go into a set, so cells stacked on one spot count once. The size equals the number
    // of cells only when no two of them overlap.
    auto places = [this] {
        std::set<std::pair<float, float>> at;
        for (int n = 0; Slot(n); ++n) {
            const auto p = Slot(n)->GetTransform().LocalPosition();
            at.insert({p.x, p.y});
        }
        return at.size();
    };
    EXPECT_EQ(places(), 2u);
    // Adding to the player's wagon list is all that happens here; the view follows the list and
    // rebuilds by itself.
    own->Wagon()->Add(
        ::Data::Wagon{String("w2"), String("milk"), 1, 5, 0, ::Data::WagonState::Sold});
    Settle();
    ASSERT_TRUE(Slot(2));
    EXPECT_EQ(places(), 3u);
}

TEST_F(WagonViewTest, ShortcutsPageInStepsOfTwoAndIgnoreAStaleIndex) {
    auto& v = farm->Views();
    // The page is the index of the left shortcut's friend, and the right one is the next. From
    // page 0, the right tap visits index 1, which is id 102, and moves the page on by two.
    EXPECT_TRUE(View()->Find("Left")->ActiveSelf());
    ClickObject(View()->Find("Right"));
    Visit();
    EXPECT_FALSE(DataManager::IsOwner);
    EXPECT_EQ(DataManager::Instance().Other->Id(), 102);
    EXPECT_EQ(v.page(), 2);
    EXPECT_EQ(Text(*View(), "Title"), "friend2のお店");
    // On page 4 the left shortcut stands for index 4, the fifth friend. The right one would need
    // index 5, which a list of five does not have, so it is hidden.
    v.page() = 4;
    v.createWagonGrid();
    Frames(2);
    EXPECT_FALSE(View()->Find("Right")->ActiveSelf());
    // An unfollow since the build leaves the left shortcut pointing past the
    // list: the tap rebuilds instead of visiting.
    own->Follows()->RemoveAt(4);
    // The log is emptied here so that any entry found afterwards must come from this tap; the
    // earlier visit has already left its own requests in it.
    calls.clear();
    ClickObject(View()->Find("Left"));
    Visit();
    EXPECT_TRUE(calls.empty());
    EXPECT_FALSE(View()->Find("Left")->ActiveSelf());
}

TEST_F(WagonViewTest, BuyingOnAVisitedFarmMarksTheCellSoldAndRunsStageTwoOnce) {
    ClickObject(View()->Find("Left"));
    Visit();
    ASSERT_FALSE(DataManager::IsOwner);
    // The stored stage starts at 1, and the purchase must move it to 2 and open its page.
    platform::engine::Prefs::SetInt("org_home", 1);
    HttpOutcome reply = Ok(own->SizedByteArray());
    replies["trade"] = reply;
    replies["users/trade"] = reply;
    // The lot costs 2 x 7 = 14 coins, so the 100 granted here cover it. Slot 0 is now the visited
    // friend's only lot, no longer the player's own empty slot.
    own->ExecuteItemGet(String("coin"), 100);
    ClickObject(Slot(0));
    Pump();
    Settle();
    EXPECT_EQ(Text(*Slot(0), "Coin"), "売り切れ");
    EXPECT_TRUE(DialogOpen(farm, "TutorialDialog31"));
    EXPECT_EQ(platform::engine::Prefs::GetInt("org_home"), 2);
}

TEST_F(WagonViewTest, VisitBarLikesFollowsAndGoesHome) {
    auto& v = farm->Views();
    ClickObject(View()->Find("Left"));
    Visit();
    auto* bar = farm->Object().Find("Panel/Other");
    ASSERT_TRUE(bar && bar->ActiveSelf());
    EXPECT_EQ(Text(*bar, "Title/Name"), "friend1");
    // The reply is the visited player with 12 likes. The label must take over that number from the
    // server, while the player's own count of likes given goes up by one.
    auto liked = Player(101, "friend1");
    liked->SetLike(12);
    replies["users/like/101"] = Ok(liked->SizedByteArray());
    v.LikeVisited();
    Pump();
    EXPECT_EQ(Text(*bar, "Like/Label"), "12");
    EXPECT_EQ(own->ExecLike(), 1);
    v.FollowVisited();  // followed already: unfollows
    EXPECT_FALSE(Cells::Friend::IsFollowed(101));
    // Going home loads a farm just as a visit does, so it needs the same wait before the owner
    // flag and the bar can be checked.
    v.GoHome();
    Visit();
    EXPECT_TRUE(DataManager::IsOwner);
    EXPECT_FALSE(bar->ActiveSelf());
}

TEST_F(FarmViewsTest, InvitationGrantsOnlyWhatTheServerReplyGrants) {
    auto* farm = MakeFarm();
    auto& posting = platform::device::SocialPosting::Instance();
    // The first invitation goes through Line, whose result is set to success, and Invite(false)
    // further down goes through Twitter. The results are set per service, so changing one leaves
    // the other as it was.
    posting.SetResult(platform::device::SocialService::Line,
                      platform::device::SocialPostResult::Success);
    ::Data::Gift gift;
    // The reward is whatever the reply carries, here 2 gems, so the balance is compared with the
    // one taken just before the call.
    gift.Code = String("gem");
    gift.Count = 2;
    replies["users/incentive"] = Ok(MessagePackSerializer::Serialize(gift));
    const auto gems = own->Gem().NonPurchase();
    farm->Views().Invite(true);
    Pump();
    EXPECT_EQ(own->Incentive(), 1);
    EXPECT_EQ(own->Gem().NonPurchase(), gems + 2);
    // The server refuses once its cap is reached: nothing is granted.
    HttpOutcome refused;
    // The request itself completes and only its status refuses. The post still succeeds, so the
    // unchanged count and gems show that posting alone earns nothing.
    refused.state = HttpOutcome::State::Finished;
    refused.status = 409;
    replies["users/incentive"] = refused;
    farm->Views().Invite(true);
    Pump();
    EXPECT_EQ(own->Incentive(), 1);
    EXPECT_EQ(own->Gem().NonPurchase(), gems + 2);
    // A post that fails shows the login message.
    posting.SetResult(platform::device::SocialService::Twitter,
                      platform::device::SocialPostResult::NotAvailable);
    farm->Views().Invite(false);
    Settle();
    EXPECT_TRUE(DialogOpen(farm, "ErrorDialog"));
}

// ---- event banner ------------------------------------------------------------------------------

TEST(EventCountdown, TwoUnitsAndNeverBelowZero) {
    // The clock is pinned so that the remaining time is exact to the second. It is shared by the
    // whole process and this test has no fixture, so the last line has to hand it back to the
    // system time.
    platform::Clock::Instance().SetUnixSeconds(1714554000.0);
    // Only the two largest units are shown: 3 days, 5 hours and 30 seconds read as days and hours,
    // and the seconds are dropped. Below an hour the pair becomes minutes and seconds, and 90
    // seconds past the end reads as 0 seconds.
    EXPECT_EQ(FarmViews::CountdownText(1714554000 + 3 * 86400 + 5 * 3600 + 30), "あと3日5時");
    EXPECT_EQ(FarmViews::CountdownText(1714554000 + 20 * 60 + 15), "あと20分15秒");
    EXPECT_EQ(FarmViews::CountdownText(1714554000 - 90), "あと0秒");
    platform::Clock::Instance().UseSystemTime();
}

TEST_F(FarmViewsTest, NoCurrentEventMeansNoBannerAndNoTimer) {
    auto* farm = MakeFarm();
    EXPECT_FALSE(farm->Object().Find("EventBanner")->ActiveSelf());
    EXPECT_FALSE(farm->Views().eventTimerRunning());
    // The events view can still be opened when no event is running. The footer must be switched
    // off exactly once, so the log entries are counted and not just looked for.
    farm->Views().showEvent();
    Settle();
    EXPECT_TRUE(farm->Views().events().Get()->ActiveSelf());
    EXPECT_EQ(std::count(farm->log.begin(), farm->log.end(), "footer off"), 1);
}

}  // namespace
}  // namespace Tarvel::UI::testing

namespace Tarvel::UI::testing {
namespace {

TEST_F(FarmViewsTest, CategoryTabsPassOnlyAtTheirStepOrOnceTheMapIsOpen) {
    auto* farm = MakeFarm();
    auto& v = farm->Views();
    auto* craft = v.navRef().Get()->Find("CraftContent");
    // Cells already marked as destroyed are left out, so a grid that is being rebuilt is not
    // counted twice.
    auto cells = [&] {
        std::size_t n = 0;
        for (auto* c : craft->Find("Scroll View/UIGrid")->Children())
            if (!c->IsDestroyed()) ++n;
        return n;
    };
    auto tab = [&](const char* path) {
        craft->Find(path)->GetComponent<platform::widgets::Toggle>()->Click();
        Frames(2);
    };
    // At this step the animal tab is refused, and the empty grid is the proof, since a tab that
    // passes would fill it.
    own->SetTutorialCode(TC::Tutorial7);
    tab("Tab/Animal");
    EXPECT_EQ(cells(), 0u);  // not the animal tab's step: nothing rebuilt
    own->SetTutorialCode(TC::Tutorial5);
    // Going by way of the plant tab makes the next tap on the animal tab a change of tab again.
    tab("Tab/Plant");
    tab("Tab/Animal");
    EXPECT_NE(v.finger().Get(), nullptr);  // its step shows the placing hint
    // Moving on to the incubator takes the placing hint away. The filter bar belongs to
    // decorations alone among the tabs tried here, so it is hidden now and returns with the
    // decoration tab.
    own->SetTutorialCode(TC::Tutorial18);
    tab("Tab/Incubator");
    EXPECT_EQ(v.finger().Get(), nullptr);
    EXPECT_FALSE(craft->Find("category_ui")->ActiveSelf());
    tab("Tab/Deco");
    EXPECT_TRUE(craft->Find("category_ui")->ActiveSelf());
}

}  // namespace
}  // namespace Tarvel::UI::testing
