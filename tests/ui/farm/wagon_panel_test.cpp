// The wagon panel: collecting, rebuilding, the shortcuts, buying on a
// visited farm and the visit bar.
#include <set>

#include "PanelScreenFixture.h"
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

// Drives the wagon panel against canned replies. The fixture follows five players, ids 101 to 105,
// who each offer 2 apples at 7, and gives the own wagon an empty slot 0 and a sold slot 1 before
// the farm is made and the wagon opened. Tests tap slots, shortcuts and the visit bar, then
// compare the panel with the own user's data. Cells are looked up again for each use, because a
// rebuild replaces them.
class WagonPanelTest : public FarmPanelsTest {
  protected:
    void SetUp() override {
        FarmPanelsTest::SetUp();
        own->SetTutorialCode(TC::Complete);
        for (int i = 1; i <= 5; ++i) {
            auto p = Player(100 + i, "friend" + std::to_string(i));
            p->Wagon()->Add(
                ::Data::Wagon{String("s"), String("apple"), 2, 7, 0, ::Data::WagonState::Shipping});
            ServePlayer(p);
            Follow(p);
        }
        own->Wagon()->Add(::Data::Wagon{String("w0"), String(""), 0, 0, 0, {}});
        own->Wagon()->Add(
            ::Data::Wagon{String("w1"), String("milk"), 2, 5, 0, ::Data::WagonState::Sold});
        farm = MakeFarm();
        farm->Wagon().OpenWagon({}, 0);
        Settle();
    }
    platform::engine::SceneObject* View() { return farm->Wagon().wagonView.Get(); }
    // Destroyed cells can still be listed among the grid's children after a rebuild, so they are
    // skipped and n counts live cells only. Past the last cell the result is null, which callers
    // use to end a loop.
    platform::engine::SceneObject* Slot(int n) {
        std::vector<platform::engine::SceneObject*> live;
        for (auto* c : View()->Find("Scroll View/UIGrid")->Children())
            if (!c->IsDestroyed()) live.push_back(c);
        return n < static_cast<int>(live.size()) ? live[n] : nullptr;
    }
    PanelScreen* farm = nullptr;
};

TEST_F(WagonPanelTest, CollectingAddsTheProceedsAndEmptySlotsOpenTheSaleDialog) {
    EXPECT_EQ(Text(*View(), "Title"), platform::Format("{0}のお店", own->Name().str()));
    const auto coins = own->Coin().NonPurchase();
    ClickObject(Slot(1));
    Frames(3);
    // The sold row holds 2 milk at 5, so collecting adds 2 x 5 = 10. The row itself stays in the
    // list with its state cleared, so later slots keep their index.
    EXPECT_EQ(own->Coin().NonPurchase(), coins + 10);
    EXPECT_EQ(own->Wagon()->Get(1).State, ::Data::WagonState::None);
    ClickObject(Slot(0));
    Settle();
    EXPECT_TRUE(DialogOpen(farm, "WagonDialog"));
}

// Every rebuild lays its cells out again: a grid that has laid out once
// before (the view's first opening) does not leave the new cells stacked on
// the first one.
TEST_F(WagonPanelTest, ARebuiltGridLaysItsCellsOutAgain) {
    // Counts distinct positions, not cells: cells stacked on one spot collapse into a single set
    // entry.
    auto places = [this] {
        std::set<std::pair<float, float>> at;
        for (int n = 0; Slot(n); ++n) {
            const auto p = Slot(n)->GetTransform().LocalPosition();
            at.insert({p.x, p.y});
        }
        return at.size();
    };
    EXPECT_EQ(places(), 2u);
    // Nothing asks the panel to rebuild: the change to the own wagon alone has to bring up the
    // third cell.
    own->Wagon()->Add(
        ::Data::Wagon{String("w2"), String("milk"), 1, 5, 0, ::Data::WagonState::Sold});
    Settle();
    ASSERT_TRUE(Slot(2));
    EXPECT_EQ(places(), 3u);
}

TEST_F(WagonPanelTest, ShortcutsPageInStepsOfTwoAndIgnoreAStaleIndex) {
    EXPECT_TRUE(View()->Find("Left")->ActiveSelf());
    ClickObject(View()->Find("Right"));
    Visit();
    EXPECT_FALSE(DataManager::IsOwner);
    EXPECT_EQ(DataManager::Instance().Other->Id(), 102);
    EXPECT_EQ(farm->Wagon().currentPage, 2);
    EXPECT_EQ(Text(*View(), "Title"), "friend2のお店");
    // Page 4 puts the left shortcut on index 4, the fifth and last friend. The right one would
    // need index 5, so it is hidden.
    farm->Wagon().currentPage = 4;
    farm->Wagon().createWagonGrid();
    Frames(2);
    EXPECT_FALSE(View()->Find("Right")->ActiveSelf());
    // An unfollow since the build leaves the left shortcut pointing past the
    // list: the tap rebuilds instead of visiting.
    own->Follows()->RemoveAt(4);
    // Emptied so that a request recorded from here on can only come from the tap.
    calls.clear();
    ClickObject(View()->Find("Left"));
    Visit();
    EXPECT_TRUE(calls.empty());
    EXPECT_FALSE(View()->Find("Left")->ActiveSelf());
}

TEST_F(WagonPanelTest, BuyingOnAVisitedFarmMarksTheCellSoldAndRunsStageTwoOnce) {
    ClickObject(View()->Find("Left"));
    Visit();
    ASSERT_FALSE(DataManager::IsOwner);
    platform::engine::Prefs::SetInt("org_home", 1);
    // The own user's record serves as the trade reply, stored under both paths. The 100 coins
    // added below cover the apples' price of 2 x 7 = 14.
    HttpOutcome reply = Ok(own->SizedByteArray());
    replies["trade"] = reply;
    replies["users/trade"] = reply;
    own->ExecuteItemGet(String("coin"), 100);
    ClickObject(Slot(0));
    Pump();
    Settle();
    EXPECT_EQ(Text(*Slot(0), "Coin"), "売り切れ");
    EXPECT_TRUE(DialogOpen(farm, "TutorialDialog31"));
    EXPECT_EQ(platform::engine::Prefs::GetInt("org_home"), 2);
}

TEST_F(WagonPanelTest, VisitBarLikesFollowsAndGoesHome) {
    ClickObject(View()->Find("Left"));
    Visit();
    auto* bar = farm->Object().Find("Panel/Other");
    ASSERT_TRUE(bar && bar->ActiveSelf());
    EXPECT_EQ(Text(*bar, "Title/Name"), "friend1");
    // The reply carries 12 likes, so the label shows whether the bar takes the server's total.
    // ExecLike() counts the own player's like and goes to 1.
    auto liked = Player(101, "friend1");
    liked->SetLike(12);
    replies["users/like/101"] = Ok(liked->SizedByteArray());
    farm->Friends().LikeVisited();
    Pump();
    EXPECT_EQ(Text(*bar, "Like/Label"), "12");
    EXPECT_EQ(own->ExecLike(), 1);
    farm->Friends().FollowVisited();  // followed already: unfollows
    EXPECT_FALSE(Cells::Friend::IsFollowed(101));
    farm->Friends().GoHome();
    Visit();
    EXPECT_TRUE(DataManager::IsOwner);
    EXPECT_FALSE(bar->ActiveSelf());
}

}  // namespace
}  // namespace Tarvel::UI::testing
