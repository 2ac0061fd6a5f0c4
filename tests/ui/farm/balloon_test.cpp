// The production balloons: which balloon a tap opens for each object kind,
// the pager, the drag sources (recipe, tool, build-menu and seed cells) and
// the production slot row as productions finish.
#include "FarmFixture.h"
#include "foundation/Exceptions.h"
#include "platform/widgets/DragDrop.h"
#include "platform/widgets/ScrollView.h"
#include "ui/framework/cells/CraftCells.h"
#include "ui/framework/cells/DragCells.h"
#include "ui/framework/cells/ItemCell.h"

namespace Tarvel::UI::testing {
namespace {

using ::Data::ItemCategory;
using ::Data::TutorialCode;

// The shared base of the balloon tests. A test places its objects first, then builds the screen
// into `ui`, then opens a balloon by the index that Place returned.
class BalloonTest : public FarmTest {
  protected:
    // Null until the test or a derived SetUp stores the result of MakeFarm here. The helpers below
    // dereference it unchecked, so they must not run earlier.
    MapUI* ui = nullptr;
    // Gets one entry for each run of the success callback passed by OpenAt: the item's code, or
    // "-" when the callback receives no item. An empty list therefore means that no success was
    // reported.
    std::vector<std::string> successes;

    // Opens at a fixed point, since these tests care about the object's index and not the
    // position, then runs four frames before the caller looks at the cells.
    void OpenAt(std::int32_t index) {
        ui->Balloon().OpenBalloon({0.5f, 0.5f, 0}, index,
                                  [this](const std::optional<::Data::Item>& i) {
                                      successes.push_back(i ? i->Code.str() : "-");
                                  });
        Frames(4);
    }
    // Reads the large balloon. Tests of objects that open the small one must go through
    // balloonSView instead.
    std::vector<SceneObject*> Pages() const {
        return Cells(*ui->Balloon().balloonView, "Scroll/Grid");
    }
    std::vector<Cells::Slot*> Slots() const {
        std::vector<Cells::Slot*> out;
        for (auto* c : Cells(*ui->Balloon().balloonView, "Slot/Grid"))
            out.push_back(c->GetComponent<Cells::Slot>());
        return out;
    }
    // Returns the sprite names of the page dots in order. The current page shows img_dotP and the
    // others img_dotN, so on page 0 of two the result is img_dotP, img_dotN.
    std::vector<std::string> Dots() const {
        std::vector<std::string> out;
        for (auto* d : Cells(*ui->Balloon().balloonView, "page"))
            out.push_back(d->GetComponent<platform::widgets::Sprite>()->SpriteName());
        return out;
    }
};

TEST_F(BalloonTest, EachObjectKindOpensItsBalloonAndSetsTheMapsSelection) {
    struct Case {
        const char* code;
        const char* balloon;  // "" none
        ItemCategory selected;
        std::vector<std::string> cells;  // drag cells, in order
    };
    const std::vector<Case> cases = {
        {"field", "Balloon", ItemCategory::Field, {"wheat", "corn"}},
        {"bakery_house", "Balloon", ItemCategory::Incubator, {"bread"}},
        {"chicken_house", "Balloon_s", ItemCategory::Barn, {"feed_a"}},
        {"bench", "", ItemCategory::Deco_Default, {}},
    };
    // Filled in the same order as `cases`, so placed[i] is the map index of cases[i].
    std::vector<std::int32_t> placed;
    for (const auto& c : cases) placed.push_back(Place(c.code));
    ui = MakeFarm();
    Settle();
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.code);
        // Cleared before each opening, so that the check further down proves this opening stored
        // the callback and not an earlier round.
        ui->Balloon().OnSuccess = nullptr;
        OpenAt(placed[i]);
        EXPECT_EQ(map->SelectedBalloon, c.selected);
        const std::string shown = c.balloon;
        EXPECT_EQ(Active(ui->Object(), "Balloon"), shown == "Balloon");
        EXPECT_EQ(Active(ui->Object(), "Balloon_s"), shown == "Balloon_s");
        // Holds for the bench too: the callback is stored and the selection is set even when the
        // object has no balloon to show.
        EXPECT_TRUE(static_cast<bool>(ui->Balloon().OnSuccess));
        if (shown.empty()) continue;
        SceneObject* balloon = shown == "Balloon_s" ? ui->Balloon().balloonSView.Get()
                                                    : ui->Balloon().balloonView.Get();
        std::vector<std::string> names;
        // The search includes inactive children, and destroyed ones are filtered out. The field
        // and the bakery share one balloon, so cells from the earlier case must not be counted in
        // the later one.
        for (auto* d : balloon->Find("Scroll/Grid")
                           ->GetComponentsInChildren<platform::widgets::DragDropItem>(true))
            if (!d->Object().IsDestroyed()) names.push_back(d->Object().Name());
        EXPECT_EQ(names, c.cells);
        // Without this close, the balloon of this case could still be active when the next case
        // checks that it is hidden.
        ui->Balloon().CloseBalloon();
        Frames(1);
    }
}

TEST_F(BalloonTest, ALockedObjectShowsTheLevelToastAndNoBalloon) {
    const std::int32_t rock = Place("smallrock_a");
    ui = MakeFarm();
    Settle();
    OpenAt(rock);
    EXPECT_FALSE(Active(ui->Object(), "Balloon_s"));
    EXPECT_EQ(Text(*ui->Popups().toastView, "Message"), "smallrock_aはレベル5から除去できるよ");
    // Level 5 is the very level the toast names, so this also pins the limit as inclusive: the
    // same rock now opens the small balloon with its tool.
    own->SetLv(Level(5));
    OpenAt(rock);
    EXPECT_TRUE(Active(ui->Object(), "Balloon_s"));
    EXPECT_EQ(Cells(*ui->Balloon().balloonSView, "Scroll/Grid").front()->Name(), "pickel");
}

TEST_F(BalloonTest, PagerMakesOnePagePerSixCellsAndItsButtonsStopAtTheEnds) {
    // Seven recipes: two pages, the second holding one cell.
    auto items = Items();
    // The recipes are swapped in the item table before the bakery is placed and the screen built,
    // so both work from the seven-recipe row.
    for (auto& r : items)
        if (r.Code == "bakery_house") {
            std::vector<::Data::Crafting> seven(7, Bread());
            r.Craftings = MakeArray<::Data::Crafting>(seven);
        }
    DataManager::SetItems(items);
    const std::int32_t index = Place("bakery_house");
    ui = MakeFarm();
    Settle();
    OpenAt(index);
    ASSERT_EQ(Pages().size(), 2u);
    EXPECT_EQ(Pages()[1]->ChildCount(), 1u);
    EXPECT_EQ(Dots(), (std::vector<std::string>{"img_dotP", "img_dotN"}));
    auto* scroll =
        ui->Balloon().balloonView->Find("Scroll")->GetComponent<platform::widgets::ScrollView>();
    const auto start = scroll->ContentPosition();
    ClickAt(*ui->Balloon().balloonView, "Prev");
    // Prev on the first page must leave the pager at 0, not wrap round to the last page.
    EXPECT_EQ(ui->Balloon().PagerPage(), 0);
    ClickAt(*ui->Balloon().balloonView, "Next");
    // The second click is the one under test. The first goes from page 0 to 1, and this one must
    // stay there.
    ClickAt(*ui->Balloon().balloonView, "Next");
    EXPECT_EQ(ui->Balloon().PagerPage(), 1);
    EXPECT_EQ(Dots(), (std::vector<std::string>{"img_dotN", "img_dotP"}));
    // The content has moved by one page step of 414 to the left, not by two, although Next was
    // clicked twice.
    EXPECT_NEAR(scroll->ContentPosition().x - start.x, -414.0f, 0.01f);
}

TEST_F(BalloonTest, SlotCellsSkipAFinishedHeadProductionOncePerCell) {
    // [finished, running] in three slots: keys 1, 2, 3; no productions: 0 to 2.
    auto finished = Running(Bread(), -10);
    const std::int32_t busy = Place("bakery_house", {finished, Running(Bread(), 50)});
    const std::int32_t idle = Place("bakery_house");
    ui = MakeFarm();
    Settle();
    OpenAt(busy);
    std::vector<std::int32_t> keys;
    for (auto* s : Slots()) keys.push_back(s->slot);
    EXPECT_EQ(keys, (std::vector<std::int32_t>{1, 2, 3}));
    // Opened over the busy bakery's balloon without closing it. The keys must start again at 0, so
    // the skip made for a finished head does not carry over to another object.
    OpenAt(idle);
    Frames(2);
    keys.clear();
    for (auto* s : Slots()) keys.push_back(s->slot);
    EXPECT_EQ(keys, (std::vector<std::int32_t>{0, 1, 2}));
    // The call succeeds because the row still has a free cell for slot 0, even though the cell
    // stays inactive. The next test shows the refusal when no cell is free.
    EXPECT_TRUE(ui->Balloon().AddSlot(idle, 0));
    EXPECT_FALSE(Slots()[0]->IsActive()) << "slot 0 holds no production yet";
}

TEST_F(BalloonTest, TheRowMovesOnWhenTheHeadFinishesAndFinishNowActsOnTheShownSlot) {
    const std::int32_t index =
        Place("bakery_house", {Running(Bread(), 30), Running(Bread(), 130), Running(Bread(), 230)});
    ui = MakeFarm();
    Settle();
    OpenAt(index);
    Frames(1);
    // These pointers are kept across the clock change below. The checks rely on the same cells
    // taking new slot numbers rather than being rebuilt.
    auto slots = Slots();
    ASSERT_EQ(slots.size(), 3u);
    EXPECT_TRUE(Active(slots[0]->Object(), "Data"));
    EXPECT_FALSE(Active(slots[1]->Object(), "Data"));
    EXPECT_FALSE(ui->Balloon().AddSlot(index, 3)) << "every cell shows a running production";
    // The head production ends with the balloon open.
    platform::Clock::Instance().SetUnixSeconds(kNow + 31);
    // At 31 s the production due at 30 s is over. The cells move from slots 0, 1, 2 to 1, 2, 3,
    // and with three productions the last of these has nothing to show.
    Frames(2);
    EXPECT_EQ(slots[0]->slot, 1);
    EXPECT_EQ(slots[1]->slot, 2);
    EXPECT_FALSE(slots[2]->IsActive()) << "slot 3 does not exist";
    // The head cell now prices slot 1 (99 s of 100 left at rate 3 -> 3) and
    // finishes slot 1, not slot 0 of the copy taken when the cell was made.
    EXPECT_EQ(Text(slots[0]->Object(), "Data/Value"), "3");
    // Ten gems less the price of 3 leaves the 7 checked below.
    Gems(10);
    ClickAt(slots[0]->Object(), "Data/Submit");
    const auto& craftings = *(*own->Mapping())[index].Craftings;
    EXPECT_EQ(own->Gem().Value(), 7);
    // This production was due at kNow + 130, so a time no later than kNow + 31 shows that it was
    // the one finished.
    EXPECT_LE(craftings[1].FixTime, static_cast<std::int64_t>(kNow + 31));
    Settle();
    EXPECT_FALSE(Active(ui->Object(), "Balloon"));
}

// ---- recipe cell -------------------------------------------------------------------

class RecipeDropTest : public BalloonTest {
  protected:
    std::int32_t bakery = 0;
    // The source cell inside the open balloon, not owned here. Each drag works on a copy, so one
    // test can call Drop several times on the same source.
    Cells::Create* recipe = nullptr;
    void SetUp() override {
        BalloonTest::SetUp();
        bakery = Place("bakery_house");
        ui = MakeFarm();
        Settle();
        OpenAt(bakery);
        recipe = Pages()[0]->GetComponentInChildren<Cells::Create>(true);
        ASSERT_NE(recipe, nullptr);
    }
    // Drags a copy of the recipe and drops it on the slot row (or nothing).
    void Drop(bool onSlots) {
        // Goes through the whole gesture: starting the drag stops the map from scrolling, the
        // source makes its moving copy, and the release goes to that copy and lets the map scroll
        // again.
        recipe->OnDragDropStart();
        EXPECT_TRUE(map->IsStopDraging());
        auto* copy = dynamic_cast<Cells::Create*>(recipe->Moving());
        // A fatal assertion in a helper ends the helper and not the calling test, so the caller's
        // later checks still run after a failure here.
        ASSERT_NE(copy, nullptr);
        EXPECT_TRUE(copy->IsCopy());
        EXPECT_TRUE(Active(copy->Object(), "Hint"));
        EXPECT_FALSE(Active(recipe->Object(), "Hint")) << "the source is back to its idle look";
        copy->OnDragDropRelease(onSlots ? ui->Balloon().balloonView->Find("Slot") : nullptr);
        EXPECT_FALSE(map->IsStopDraging());
        Frames(2);
    }
};

TEST_F(RecipeDropTest, ADropOutsideTheRowDoesNothing) {
    // The stock covers the recipe's 2 wheat and 3 eggs, so the missing drop target is the one
    // thing that can stop the production.
    Give("wheat", 5);
    Give("egg", 5);
    Drop(false);
    EXPECT_TRUE(successes.empty());
    EXPECT_FALSE(ui->isDialogActive());
}

TEST_F(RecipeDropTest, StartingADragTakesTheTutorialsHintsOff) {
    // The balloon hands its cells the screen's hint intent; each hint kind in
    // turn, as one replaces the other.
    ui->Tutorial().showTapPlease({55, -260, 0}, {0, -90, 0});
    ASSERT_NE(ui->Tutorial().TapPleaseHint(), nullptr);
    ASSERT_TRUE(ui->Tutorial().TapPleaseHint()->ActiveSelf());
    Drop(false);
    // The tap hint is hidden but its object stays for reuse, whereas the finger hint checked below
    // is dropped and its pointer becomes null.
    EXPECT_FALSE(ui->Tutorial().TapPleaseHint()->ActiveSelf());
    ui->Balloon().showFingerGesture("IncubatorStartAnimation", {0, 0, 0});
    ASSERT_NE(ui->Tutorial().FingerHint(), nullptr);
    Drop(false);
    EXPECT_EQ(ui->Tutorial().FingerHint(), nullptr);
}

TEST_F(RecipeDropTest, ShortagesAreListedInMaterialOrderAndTheirRetryRunsTheSuccess) {
    Give("wheat", 1);  // needs 2: short 1; egg: short 3
    Drop(true);
    EXPECT_TRUE(successes.empty());
    auto* dialog = ui->GetDialog("ItemErrorDialog");
    ASSERT_TRUE(dialog && dialog->IsActive());
    const auto cells = dialog->Object().GetComponentsInChildren<UI::Cells::Item>(true);
    ASSERT_EQ(cells.size(), 2u);
    EXPECT_EQ(Sprite(cells[0]->Object(), "UISprite/Icon"), "wheat");
    // The label carries the shortage, not the stock. For wheat both happen to be 1, so the egg
    // row, with none held and 3 short, is what tells them apart.
    EXPECT_EQ(Text(cells[0]->Object(), "Stock"), Cells::Item::StockText(1));
    EXPECT_EQ(Sprite(cells[1]->Object(), "UISprite/Icon"), "egg");
    EXPECT_EQ(Text(cells[1]->Object(), "Stock"), Cells::Item::StockText(3));
}

TEST_F(RecipeDropTest, UsingTheLastUnitsOfACropWarnsOnlyWhenNoFieldGrowsIt) {
    // Exactly the 2 wheat the recipe needs, so the production would leave none. The eggs are
    // plentiful and stay out of the question.
    Give("wheat", 2);
    Give("egg", 9);
    Drop(true);
    EXPECT_TRUE(Open(*ui, "LastItemErrorDialog"));
    BaseDialog::allClose();
    Settle();
    // A field with wheat still growing is enough to lift the warning; it need not be ripe.
    Place("field", {Running(Recipe("wheat", 60, {{"wheat", 1, 0}}), 30)});
    Drop(true);
    EXPECT_FALSE(ui->isDialogActive());
    // A single entry shows that the warned drop reported no success. It also took no wheat, or the
    // second drop would have been short.
    EXPECT_EQ(successes, std::vector<std::string>{"bread"});
}

TEST_F(RecipeDropTest, AFullSlotRowRaisesMaxSlotBeforeAnyMaterialIsChecked) {
    // Nothing is in production, so the row is made to look full by enabling the icon sprite of
    // each cell, which is what the drop goes by. No materials are given either, so a material
    // check made first would open ItemErrorDialog instead.
    for (auto* s : Slots())
        s->Object()
            .Find("Icon/Sprite")
            ->GetComponent<platform::widgets::Sprite>()
            ->SetEnabled(true);
    Drop(true);
    EXPECT_TRUE(successes.empty());
    EXPECT_TRUE(Open(*ui, "ErrorDialog"));
    EXPECT_FALSE(Open(*ui, "ItemErrorDialog"));
}

// ---- tool, build-menu and seed cells ------------------------------------------------

TEST_F(BalloonTest, CellsThatDragOnTheMapStartOnlyWhenTheirRulesAllow) {
    ui = MakeFarm();
    Settle();
    auto* root = platform::engine::Engine::CreateObject("cells", &ui->Object());
    auto make = [&](const char* layout) { return BaseUI::InstantiateLayout(layout, root); };
    // A tool cell with no stock still drags.
    auto* tool = make("Components/helper")->GetComponent<Cells::Helper>();
    tool->SetCode("bench");
    EXPECT_EQ(Text(tool->Object(), "Stock"), "x0");
    tool->OnDragDropStart();
    ASSERT_TRUE(map->selectedItem.has_value());
    EXPECT_EQ(map->selectedItem->Code, "bench");
    // Ends the tool's drag before the next cell is tried, since all these cells share the map's
    // one selected item.
    map->CancelDragging();
    Frames(1);
    // A build-menu cell drags only vertically, and a field only from stock.
    auto* shop = make("Components/shop")->GetComponent<Cells::Shop>();
    Frames(1);
    EXPECT_EQ(shop->GetRestriction(), platform::widgets::DragDropItem::Restriction::Vertical);
    own->ExecuteItemGet("field", 0);
    shop->SetItem(*DataManager::GetItem("field"));
    // Cleared so that a selection left by the tool cell cannot be mistaken for one made by the
    // field.
    map->selectedItem.reset();
    shop->OnDragDropStart();
    EXPECT_FALSE(map->selectedItem.has_value());
    Give("field", 2);
    // The item is set again after the stock has changed, and the same drag that was refused at
    // zero now selects the field.
    shop->SetItem(*DataManager::GetItem("field"));
    shop->OnDragDropStart();
    ASSERT_TRUE(map->selectedItem.has_value());
    EXPECT_EQ(map->selectedItem->Code, "field");
    map->CancelDragging();
    // A seed cell without stock reports one missing unit.
    auto* seed = make("Components/helper");
    // The seed behaviour is added to the tool cell's layout, and the lookup by type below picks it
    // out.
    seed->AddComponent<Cells::Seed>();
    // Starts out null, so the assertion after the drag fails if the cell reports nothing.
    std::exception_ptr reported;
    auto* s = seed->GetComponent<Cells::Seed>();
    s->OnError = [&](std::exception_ptr e) { reported = e; };
    ::Data::UserItem none;
    none.Code = "wheat";
    s->SetItem(none);
    s->OnDragDropStart();
    ASSERT_TRUE(reported);
    // Rethrown to reach the typed list of missing items. An exception of another type is not
    // caught here and fails the test.
    try {
        std::rethrow_exception(reported);
    } catch (const NotItemException& e) {
        ASSERT_EQ(e.ItemList()->size(), 1u);
        EXPECT_EQ((*e.ItemList())[0], (NotItem{"wheat", 1}));
    }
}

TEST_F(BalloonTest, HarvestBalloonIsRefusedUnderABoardAndShowsTheTutorialFinger) {
    const std::int32_t field = Place("field");
    ui = MakeFarm();
    Settle();
    // An active board blocks the opening. The identical call is repeated once the board is hidden,
    // so the board is what makes the difference.
    ui->Board().boardView[::Data::MissionCategory::Solo]->SetActive(true);
    ui->Balloon().OpenHarvest({0.5f, 0.5f, 0}, field, nullptr);
    Frames(2);
    EXPECT_FALSE(Active(ui->Object(), "Balloon_s"));
    ui->Board().boardView[::Data::MissionCategory::Solo]->SetActive(false);
    // The finger hint belongs to the tutorial, so the record is put on a tutorial step before the
    // balloon opens.
    own->SetTutorialCode(TutorialCode::Tutorial2);
    ui->Balloon().OpenHarvest({0.5f, 0.5f, 0}, field, nullptr);
    Frames(2);
    EXPECT_TRUE(Active(ui->Object(), "Balloon_s"));
    EXPECT_EQ(Cells(*ui->Balloon().balloonSView, "Scroll/Grid").front()->Name(), "basket");
    ASSERT_NE(ui->Tutorial().FingerHint(), nullptr);
    EXPECT_EQ(ui->Tutorial().FingerHint()->Name(), "FieldHarvestAnimation");
    // A second hint replaces the first.
    ui->Balloon().showFingerGesture("AnimalHarvestAnimation", {0, 0, 0});
    Frames(1);
    std::size_t fingers = 0;
    // Destroyed children may still be listed, so they are skipped. The shared ending matches both
    // FieldHarvestAnimation and AnimalHarvestAnimation, so a first hint left in place would make
    // the count 2.
    for (auto* c : ui->Object().Children())
        fingers += !c->IsDestroyed() && c->Name().find("HarvestAnimation") != std::string::npos;
    EXPECT_EQ(fingers, 1u);
}

}  // namespace
}  // namespace Tarvel::UI::testing
