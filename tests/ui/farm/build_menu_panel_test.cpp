// The build menu panel: the shop list, the badge, the gates, the pager and
// the category tabs.
#include <set>

#include "PanelScreenFixture.h"
#include "foundation/CoreEx.h"
#include "map/objects/Barn.h"
#include "platform/device/Services.h"
#include "platform/engine/Prefs.h"
#include "platform/widgets/Slider.h"
#include "platform/widgets/Toggle.h"
#include "platform/widgets/Tween.h"
#include "ui/framework/cells/DragCells.h"
#include "ui/framework/cells/FarmCells.h"

namespace Tarvel::UI::testing {
namespace {

using C = ::Data::ItemCategory;
using TC = ::Data::TutorialCode;

TEST_F(FarmPanelsTest, ShopListsByMaskAndGachaDecorationsOnceGranted) {
    // Works on a copy of the fixture's rows; the three additions take effect with SetItems.
    auto rows = Items();
    rows.push_back(MakeItem("gacha_lamp", C::Deco_Gacha, ::Data::SaveCategory::Shop));
    rows.push_back(MakeItem("oak", C::Tree, ::Data::SaveCategory::Shop));
    rows.push_back(MakeItem("plot", C::Field, ::Data::SaveCategory::Shop));
    DataManager::SetItems(rows);
    // Collects the codes in the order ShopItems returns them. The first comparison below depends
    // on that order as well as on the content.
    auto codes = [this](C mask) {
        std::vector<std::string> out;
        for (const auto& i : Farm::BuildMenuPanel::ShopItems(mask, *own))
            out.push_back(i.Code.str());
        return out;
    };
    EXPECT_EQ(codes(C::Field | C::Tree), (std::vector<std::string>{"oak", "plot"}));
    // The first entry of the category list serves as the widest mask here, so that the lamp's
    // absence is due to the missing grant and not to the filter.
    const C all = Farm::BuildMenuPanel::categoryList()[0].Category;
    const auto before = codes(all);
    EXPECT_EQ(std::count(before.begin(), before.end(), "gacha_lamp"), 0);
    Give("gacha_lamp", 1);
    // The lamp is used up again right away, so the stock is back at zero. It is listed all the
    // same, because having been granted once is what counts.
    own->ExecuteItemUse(String("gacha_lamp"), 1, false);
    const auto after = codes(all);
    EXPECT_EQ(std::count(after.begin(), after.end(), "gacha_lamp"), 1);
}

TEST_F(FarmPanelsTest, BadgeNeedsAPlaceableUnitInStock) {
    EXPECT_FALSE(Farm::BuildMenuPanel::BadgeRule(*own));
    // Milk is in stock but cannot be placed, so it must not light the badge.
    Give("milk", 2);
    EXPECT_FALSE(Farm::BuildMenuPanel::BadgeRule(*own));
    Give("bench", 1);
    EXPECT_TRUE(Farm::BuildMenuPanel::BadgeRule(*own));
    // Using the only bench takes the badge off again: the rule looks at the present stock, unlike
    // the shop list with its granted decorations.
    own->ExecuteItemUse(String("bench"), 1, false);
    EXPECT_FALSE(Farm::BuildMenuPanel::BadgeRule(*own));
}

TEST_F(FarmPanelsTest, MenuGatesAndThePagerWraps) {
    auto* farm = MakeFarm();
    // Tries to open the menu, waits until things have settled and reports whether it is open, so a
    // refused attempt simply returns false.
    auto open = [&] {
        farm->BuildMenu().openNav(std::nullopt);
        Settle();
        return farm->BuildMenu().IsNavOpen();
    };
    own->SetTutorialCode(TC::Tutorial3);
    EXPECT_FALSE(open());
    // From this step on the tutorial no longer refuses, so the next two refusals come from the
    // flags. Each flag is taken back before the next check to keep the causes apart.
    own->SetTutorialCode(TC::Tutorial5);
    farm->mapAction = true;
    EXPECT_FALSE(open());
    farm->mapAction = false;
    farm->lifted = true;
    EXPECT_FALSE(open());
    farm->lifted = false;
    EXPECT_TRUE(open());
    farm->BuildMenu().CloseNav();
    Settle();
    EXPECT_FALSE(farm->BuildMenu().IsNavOpen());

    // The handed-over category picks the decoration tab; the filter entry stays.
    own->SetTutorialCode(TC::Complete);
    // Entry 10 is the last one in the pager. It must survive TriggerNav, which is why category()
    // gives Deco_Event and not the Deco_Sweets handed over.
    farm->BuildMenu().selectedCategoryIndex = 10;
    farm->BuildMenu().TriggerNav(C::Deco_Sweets);
    Settle();
    EXPECT_EQ(farm->BuildMenu().category(), C::Deco_Event);
    // The handed-over category is used up by the opening; left standing, it could steer a later
    // one.
    EXPECT_FALSE(MapUI::SelectedCategory().has_value());
    ClickObject(farm->BuildMenu().NavView()->Find("CraftContent/category_ui/btn_next"));
    // One step past entry 10 lands on 0, and one step back from 0 lands on 10 again.
    EXPECT_EQ(farm->BuildMenu().selectedCategoryIndex, 0);
    ClickObject(farm->BuildMenu().NavView()->Find("CraftContent/category_ui/btn_prev"));
    EXPECT_EQ(farm->BuildMenu().selectedCategoryIndex, 10);
    Frames(2);
    EXPECT_EQ(Text(*farm->BuildMenu().NavView(), "CraftContent/category_ui/Label"), "期間限定");
    // The filter bar grows in from nothing over 0.6 s as it appears.
    farm->BuildMenu().createShopGrid(true);
    Frames(2);
    auto* bar = farm->BuildMenu().NavView()->Find("CraftContent/category_ui");
    auto* grow = bar->GetComponent<platform::widgets::TweenScale>();
    ASSERT_NE(grow, nullptr);
    EXPECT_FLOAT_EQ(grow->Duration(), 0.6f);
    // Two frames are far less than 0.6 s, so the bar must still be below its full size.
    EXPECT_LT(bar->GetTransform().LocalScale().x, 1.0f);
}

TEST_F(FarmPanelsTest, DraggingAShopCellTakesTheTutorialsHintsOff) {
    auto rows = Items();
    // Without a field item in the shop the grid would have no cell to drag.
    rows.push_back(MakeItem("plot", C::Field, ::Data::SaveCategory::Shop));
    DataManager::SetItems(rows);
    own->SetTutorialCode(TC::Complete);
    auto* farm = MakeFarm();
    farm->BuildMenu().TriggerNav(C::Field);
    Settle();
    auto* grid = farm->BuildMenu().NavView()->Find("CraftContent/Scroll View/UIGrid");
    ASSERT_NE(grid, nullptr);
    auto* shop = grid->GetComponentInChildren<UI::Cells::Shop>(true);
    ASSERT_NE(shop, nullptr);
    // The tutorial is complete, so the hint is put up by hand; what matters is that starting a
    // drag takes it down.
    farm->Tutorial().showTapPlease({0, 0, 0}, {0, -140, 0});
    ASSERT_TRUE(farm->Tutorial().TapPleaseHint()->ActiveSelf());
    // Calls the drag handler directly, without a simulated touch.
    shop->OnDragDropStart();
    EXPECT_FALSE(farm->Tutorial().TapPleaseHint()->ActiveSelf());
}

TEST_F(FarmPanelsTest, CategoryTabsPassOnlyAtTheirStepOrOnceTheMapIsOpen) {
    auto* farm = MakeFarm();
    auto* craft = farm->BuildMenu().NavView()->Find("CraftContent");
    // The craft page as its tab shows it.
    Frames(2);
    // The menu was not opened through its navigation, so the page is switched on by hand before
    // its tabs are clicked.
    craft->SetActive(true);
    // Destroyed cells can still hang under the grid, so counting all children would give too many.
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
    own->SetTutorialCode(TC::Tutorial7);
    tab("Tab/Animal");
    EXPECT_EQ(cells(), 0u);  // not the animal tab's step: nothing rebuilt
    own->SetTutorialCode(TC::Tutorial5);
    // Plant is clicked in between, so that the next click on Animal is a change of tab and not a
    // repeat of the one above.
    tab("Tab/Plant");
    tab("Tab/Animal");
    EXPECT_NE(farm->Tutorial().FingerHint(), nullptr);  // its step shows the placing hint
    own->SetTutorialCode(TC::Tutorial18);
    tab("Tab/Incubator");
    // Leaving for the incubator tab takes the placing hint away, and the filter bar hides too; the
    // decoration tab brings the bar back.
    EXPECT_EQ(farm->Tutorial().FingerHint(), nullptr);
    EXPECT_FALSE(craft->Find("category_ui")->ActiveSelf());
    tab("Tab/Deco");
    EXPECT_TRUE(craft->Find("category_ui")->ActiveSelf());
}

}  // namespace
}  // namespace Tarvel::UI::testing
