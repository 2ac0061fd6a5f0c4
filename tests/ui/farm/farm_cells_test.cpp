// The farm's wagon, friend and gacha cells.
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

TEST_F(FarmPanelsTest, WagonCellFromBothSides) {
    auto* farm = MakeFarm();
    auto* cell = BaseUI::InstantiateLayout("Components/wagon", &farm->Object());
    auto* w = cell->GetComponent<Cells::Wagon>();
    // The coin label shows count times unit price, 3 * 7 = 21, and not the price of one.
    w->SetWagon(::Data::Wagon{String("a"), String("apple"), 3, 7, 0, ::Data::WagonState::Shipping});
    EXPECT_EQ(Text(*cell, "Coin"), "21");
    EXPECT_EQ(Text(*cell, "Count"), "x3");
    // To the owner a sold slot offers its coins for collection; the same slot seen by a visitor
    // reads as sold out below.
    w->SetWagon(::Data::Wagon{String("a"), String("apple"), 3, 7, 0, ::Data::WagonState::Sold});
    EXPECT_EQ(Text(*cell, "Coin"), "受け取る");
    // This switch is static, so it holds for everything built afterwards and has to be set back at
    // the end of the test.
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

TEST_F(FarmPanelsTest, FriendCellEscapesTheNameAndHidesFollowForDemoPlayers) {
    auto* farm = MakeFarm();
    auto* cell = BaseUI::InstantiateLayout("Components/friend", &farm->Object());
    // The name holds label colour markup. Shown unescaped, it would colour the text and hide the
    // brackets a player typed.
    auto player = Player(42, "[FF0000]Ann[-]");
    cell->GetComponent<Cells::Friend>()->SetUser(player);
    // The cell is named after the player's id, not after the display name.
    EXPECT_EQ(cell->Name(), "friend_42");
    EXPECT_EQ(Text(*cell, "Name"), platform::widgets::Label::Escape("[FF0000]Ann[-]"));
    ClickObject(cell->Find("Share"));
    // Following is kept by player id outside the cell, which is why it can be asked for without
    // one.
    EXPECT_TRUE(Cells::Friend::IsFollowed(42));
    EXPECT_EQ(cell->Find("Share")->GetComponent<platform::widgets::Button>()->DefaultColor(),
              Cells::Friend::kFollowed);
    // A second player and a fresh cell, so nothing from the followed one can influence the check.
    auto bot = Player(43, "demo");
    bot->SetIsBot(true);
    auto* botCell = BaseUI::InstantiateLayout("Components/friend", &farm->Object());
    botCell->GetComponent<Cells::Friend>()->SetUser(bot);
    EXPECT_FALSE(botCell->Find("Share")->ActiveSelf());
}

TEST_F(FarmPanelsTest, GachaNewMarkComesFromTheInventoryBeforeTheDraw) {
    auto* farm = MakeFarm();
    Give("bench", 1);
    const NewMarks before = NewMarks::Before(*own);
    Give("gold_fence", 1);  // the draw is applied after the snapshot
    // Builds a new cell for each call and passes the same earlier snapshot every time.
    auto fill = [&](const char* code) {
        auto* cell = BaseUI::InstantiateLayout("Components/gacha", &farm->Object());
        ::Data::Gacha g;
        g.Code = String(code);
        cell->GetComponent<Cells::Gacha>()->SetDeco(g, before);
        return cell;
    };
    // The fence is in the inventory by now, so asking the current stock would miss the mark; the
    // snapshot does not know it yet.
    EXPECT_TRUE(fill("gold_fence")->Find("New")->ActiveSelf());
    // The bench was already held when the snapshot was taken.
    EXPECT_FALSE(fill("bench")->Find("New")->ActiveSelf());
    EXPECT_EQ(
        fill("gold_fence")->Find("Rare")->GetComponent<platform::widgets::Sprite>()->SpriteName(),
        "img_rarity3");
}

}  // namespace
}  // namespace Tarvel::UI::testing
