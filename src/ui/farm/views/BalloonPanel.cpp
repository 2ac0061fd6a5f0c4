// The production balloons: seed, material and recipe pagers, feed, tool and
// harvest balloons, and the production slot cells.
#include "ui/farm/views/BalloonPanel.h"

#include <cmath>

#include "core/DataManager.h"
#include "data/DataExRows.h"
#include "foundation/EngineEx.h"
#include "foundation/Exceptions.h"
#include "map/Map.h"
#include "platform/base/Errors.h"
#include "platform/base/Format.h"
#include "platform/base/Log.h"
#include "platform/engine/Engine.h"
#include "platform/engine/SceneObject.h"
#include "platform/rx/Time.h"
#include "platform/widgets/Clone.h"
#include "platform/widgets/Grid.h"
#include "platform/widgets/ScrollView.h"
#include "platform/widgets/Sprite.h"
#include "ui/framework/Find.h"
#include "ui/framework/Lists.h"
#include "ui/framework/cells/CraftCells.h"
#include "ui/framework/cells/DragCells.h"
#include "ui/framework/cells/FinishPrice.h"

namespace Tarvel::UI::Farm {

using ::Data::ItemCategory;
using ::Data::TutorialCode;
using platform::engine::Engine;
using platform::engine::Log;
using platform::engine::Ref;
using platform::engine::SceneObject;
using platform::widgets::Grid;
using platform::widgets::TweenAlpha;

namespace {
// Move shifts the scroll view by this distance per page, so it has to agree with the spacing of
// the pages inside Scroll/Grid.
constexpr float kPageWidth = 414;
// Fills two rows of the three cells that each page's grid puts on a line.
constexpr std::size_t kPerPage = 6;

// Without an own record the tutorial counts as complete, so none of the step gestures below
// appear.
TutorialCode OwnCode() {
    auto owner = BaseUI::Own();
    return owner ? owner->TutorialCode() : TutorialCode::Complete;
}

// Runs the step after `frames` frames unless the object is gone by then.
void AfterFrames(std::int64_t frames, platform::engine::SceneObject* object,
                 std::function<void(platform::engine::SceneObject&)> step) {
    Ref<platform::engine::SceneObject> ref = object;
    platform::rx::TimerFrame(frames).Subscribe([ref, step](std::int64_t) {
        if (auto* o = ref.Get()) step(*o);
    });
}
}  // namespace

// The page state of one build of the large balloon.
struct BalloonPanel::Pager {
    // Pages count from 0 and maxPage is the last valid one. Its -1 stands for no pages at all,
    // where Move refuses every step.
    std::int32_t page = 0;
    std::int32_t maxPage = -1;
    Ref<platform::engine::SceneObject> scroll;
    Ref<platform::engine::SceneObject> dots;

    void ShowDots() const {
        auto* d = dots.Get();
        if (!d) return;
        std::int32_t i = 0;
        for (auto* dot : d->Children()) {
            // Destroyed dots can still be among the children; skipping them without counting keeps
            // i equal to the page number.
            if (dot->IsDestroyed()) continue;
            if (i > maxPage) break;
            if (auto* s = dot->GetComponent<platform::widgets::Sprite>())
                s->SetSpriteName(i == page ? "img_dotP" : "img_dotN");
            ++i;
        }
    }
    // A step past either end is ignored, so the pages do not wrap round. With pages 0 to 2 and
    // page 1 showing, a step of 1 selects page 2 and moves the content by -414, a step of -1
    // selects page 0 and moves it by 414.
    void Move(std::int32_t step) {
        const std::int32_t next = page + step;
        if (next < 0 || next > maxPage) return;
        page = next;
        ShowDots();
        if (auto* s = scroll.Get())
            if (auto* view = s->GetComponent<platform::widgets::ScrollView>())
                view->MoveRelative({-kPageWidth * static_cast<float>(step), 0, 0});
    }
};

// Tells of the large balloon only; an open small balloon does not make this true.
bool BalloonPanel::IsShown() const {
    SceneObject* b = balloonView.Get();
    return b && b->ActiveSelf();
}

// Has to run before a balloon is opened: the builders reach both balloons through these two
// references and add no cells while they are empty.
void BalloonPanel::Init() {
    balloonView = Find(ui_.Object(), "Balloon");
    balloonSView = Find(ui_.Object(), "Balloon_s");
    if (SceneObject* b = balloonView.Get()) EngineEx::Hide<TweenAlpha>(b);
    if (SceneObject* b = balloonSView.Get()) EngineEx::Hide<TweenAlpha>(b);
}

// Rebuilds the paged balloon from nothing: old cells are cleared, pager and dots are replaced, and
// fill is called once per entry with the page object that the cell belongs on. All calls of fill
// happen before this returns, so it may capture the caller's locals by reference. The steps
// delayed by frames must not use it.
void BalloonPanel::buildPager(SceneObject* balloon, std::size_t count, bool withSlots,
                              const std::function<void(SceneObject* page, std::size_t i)>& fill) {
    if (!balloon) return;
    SceneObject* container = Find(*balloon, "Scroll/Grid");
    ClearList(container);
    auto pager = std::make_shared<Pager>();
    pager->scroll = Find(*balloon, "Scroll");
    pager->dots = Find(*balloon, "page");
    // Rounded up to whole pages, less one for the zero-based last page: 13 entries give 2, 6 give
    // 0 and none gives -1. The cast to double keeps the fraction that an integer division would
    // drop.
    pager->maxPage =
        static_cast<std::int32_t>(std::ceil(static_cast<double>(count) / kPerPage)) - 1;
    if (SceneObject* dots = pager->dots.Get()) {
        // The first live child with a sprite is the pattern for all dots. It is cloned without a
        // parent before the children are removed, since the original goes with them.
        SceneObject* dotTemplate = nullptr;
        for (SceneObject* c : dots->Children())
            if (!dotTemplate && !c->IsDestroyed() && c->GetComponent<platform::widgets::Sprite>())
                dotTemplate = platform::widgets::CloneObject(*c, nullptr);
        EngineEx::RemoveAllChild(dots->GetTransform());
        if (dotTemplate) {
            for (std::int32_t i = 0; i <= pager->maxPage; ++i) {
                SceneObject* dot = platform::widgets::CloneObject(*dotTemplate, dots);
                dot->SetName("dot");
                if (auto* s = dot->GetComponent<platform::widgets::Sprite>())
                    s->SetSpriteName(i == 0 ? "img_dotP" : "img_dotN");
            }
            // The pattern has no parent, so clearing the dots would never remove it.
            Engine::DestroyImmediate(dotTemplate);
        }
    }
    pager_ = pager;
    // The buttons hold the pager weakly and pager_ keeps it alive. Once the next build replaces
    // pager_, a handler still tied to the old pager does nothing.
    std::weak_ptr<Pager> weak = pager;
    OnClick(*balloon, "Next", [weak] {
        if (auto p = weak.lock()) p->Move(1);
    });
    OnClick(*balloon, "Prev", [weak] {
        if (auto p = weak.lock()) p->Move(-1);
    });
    SceneObject* page = nullptr;
    for (std::size_t i = 0; i < count && container; ++i) {
        // Entries 0, 6, 12 and so on each start a new page, so page is set before the first call
        // of fill.
        if (i % kPerPage == 0) {
            page = Engine::CreateObject("page", container);
            auto* g = page->AddComponent<Grid>();
            g->SetArrangement(Grid::Arrangement::Horizontal);
            g->SetCellsPerLine(3);
            g->SetCellSize(143, 144);
            g->SetPivot(platform::widgets::Pivot::TopLeft);
            g->SetEnabled(true);
            g->SetRepositionNow(true);
        }
        fill(page, i);
    }
    // The slot grid is switched on only for callers that fill it; a field's balloon leaves it as
    // it is.
    AfterFrames(1, balloon, [withSlots](SceneObject& b) {
        Show(b, "Scroll/Grid", true);
        if (withSlots) Show(b, "Slot/Grid", true);
    });
    // One frame after the contents were switched on, so that the scroll reset and the layout of
    // the dots work on active objects.
    AfterFrames(2, balloon, [](SceneObject& b) {
        if (SceneObject* s = Find(b, "Scroll"))
            if (auto* view = s->GetComponent<platform::widgets::ScrollView>())
                view->ResetPosition();
        if (SceneObject* d = Find(b, "page"))
            if (auto* g = d->GetComponent<Grid>()) g->Reposition();
    });
}

std::int32_t BalloonPanel::PagerPage() const {
    return pager_ ? pager_->page : 0;
}

// Gives -1 both before the first build and after a build without entries.
std::int32_t BalloonPanel::PagerMaxPage() const {
    return pager_ ? pager_->maxPage : -1;
}

// ---- opening -------------------------------------------------------------------

void BalloonPanel::OpenBalloon(Vector3 pos, std::int32_t index, ItemAction success) {
    // A refused use leaves the hints and the former callback untouched.
    if (!ui_.isShopUse(pos, index)) return;
    ui_.HideHints();
    // Must be set before the builders run, because createIncubatorGrid hands a copy of it to each
    // recipe cell.
    OnSuccess = std::move(success);
    const auto entry = ui_.OwnEntry(index);
    const auto item = entry ? entry->Item() : std::nullopt;
    if (!item) return;
    if (auto* map = Map::Map::Instance()) map->SelectedBalloon = item->Category;
    SceneObject* balloon = nullptr;
    Vector3 offset{};
    switch (item->Category) {
        case ItemCategory::Field:
        case ItemCategory::Unique:
            createCraftingGrid(*item);
            balloon = balloonView.Get();
            offset = {320, 160, 0};
            break;
        case ItemCategory::Incubator:
            // Takes the index and not the item, because the slots show the productions of the
            // placed entry besides the recipes of its item.
            createIncubatorGrid(index);
            balloon = balloonView.Get();
            offset = {320, 160, 0};
            break;
        case ItemCategory::Barn:
            createBalloonAnimal(*item);
            balloon = balloonSView.Get();
            offset = {0, 190, 0};
            break;
        case ItemCategory::Tree:
        case ItemCategory::Obstacle:
            createBalloonObstacle(*item);
            balloon = balloonSView.Get();
            offset = {0, 190, 0};
            break;
        // Other categories open nothing, though the hints are hidden and the category is recorded
        // on the map by now.
        default:
            return;
    }
    ShowPopup(balloon, pos, offset);
}

void BalloonPanel::OpenHarvest(Vector3 pos, std::int32_t index, ItemAction action) {
    (void)action;
    if (ui_.IsMapAction()) return;
    const auto entry = ui_.OwnEntry(index);
    if (const auto item = entry ? entry->Item() : std::nullopt)
        if (auto* map = Map::Map::Instance()) map->SelectedBalloon = item->Category;
    // Barns, trees and obstacles use the same small balloon, so its cell is rebuilt at each
    // opening.
    createHarvest();
    ShowPopup(balloonSView.Get(), pos, {0, 190, 0});
}

// The name completes the layout path, so FieldHarvestAnimation loads
// Animation/FieldHarvestAnimation. The earlier tap hint and finger are removed first, even if the
// new layout then fails to load.
void BalloonPanel::showFingerGesture(const std::string& objName, Vector3 pos) {
    ui_.HideTapHint();
    ui_.DropFinger();
    SceneObject* finger =
        BaseUI::InstantiateLayout(platform::Format("Animation/{0}", objName), &ui_.Object(), true);
    if (!finger) return;
    ui_.ShowFinger(finger);
    // Placed while it is not yet switched on by the line below, so it does not have to jump to its
    // position.
    finger->GetTransform().SetLocalPosition(pos);
    finger->SetActive(true);
}

// ---- builders --------------------------------------------------------------------

void BalloonPanel::createCraftingGrid(const ::Data::Item& item) {
    SceneObject* balloon = balloonView.Get();
    if (!balloon) return;
    // The incubator fills these slots in the same balloon, and they would otherwise remain beside
    // a field's materials.
    if (SceneObject* slots = Find(*balloon, "Slot/Grid"))
        EngineEx::RemoveAllChild(slots->GetTransform());
    const auto materials = DataEx::GetCraftingMaterials(item);
    buildPager(balloon, materials.size(), false, [&materials](SceneObject* page, std::size_t i) {
        if (SceneObject* cell = BaseUI::InstantiateLayout("Components/helper", page))
            if (auto* h = cell->GetComponent<Cells::Helper>()) h->SetCode(materials[i].Code);
    });
    if (OwnCode() == TutorialCode::Tutorial3) showFingerGesture("FieldPlanttAnimation", {0, 0, 0});
}

void BalloonPanel::createIncubatorGrid(std::int32_t index) {
    SceneObject* balloon = balloonView.Get();
    if (!balloon) return;
    const auto entry = ui_.OwnEntry(index);
    const auto item = entry ? entry->Item() : std::nullopt;
    if (!item) return;
    // An item without recipes gets no pages, but its production slots are still built below.
    const std::size_t recipes = item->Craftings ? item->Craftings->size() : 0;
    const ItemAction success = OnSuccess;
    buildPager(balloon, recipes, true, [this, &item, &success](SceneObject* page, std::size_t i) {
        SceneObject* cell = BaseUI::InstantiateLayout("Components/create", page);
        auto* create = cell ? cell->GetComponent<Cells::Create>() : nullptr;
        if (!create) return;
        create->OnDragStart = HintsOff();
        if (const auto product = DataManager::GetItem((*item->Craftings)[i].Code))
            create->SetItem(*product);
        create->AddOnSuccess(success);
    });
    SceneObject* slotGrid = Find(*balloon, "Slot/Grid");
    ClearList(slotGrid);
    const auto& craftings = entry->Craftings;
    // Walks the productions separately from the slot number, passing over at most one finished
    // production per slot. With three slots and the productions finished, running, running, the
    // slots get the keys 1, 2 and 3; key 3 is past the end of the list and has no production
    // behind it.
    std::int32_t craftKey = 0;
    for (std::int32_t n = 0; n < item->SlotCount && slotGrid; ++n) {
        if (craftings && static_cast<std::size_t>(craftKey) < craftings->size() &&
            (*craftings)[static_cast<std::size_t>(craftKey)].Countdown() == 0)
            ++craftKey;
        createSlot(slotGrid, index, craftKey);
        ++craftKey;
    }
    if (OwnCode() == TutorialCode::Tutorial13)
        ui_.ShowTapHint({55, -260, 0}, {0, -90, 0});
    else if (OwnCode() == TutorialCode::Tutorial12)
        showFingerGesture("IncubatorStartAnimation", {0, 0, 0});
}

// Each builder of the small balloon calls this before adding its one cell, so cells of different
// openings do not pile up.
void BalloonPanel::clearSmall() {
    SceneObject* balloon = balloonSView.Get();
    if (!balloon) return;
    for (const char* path : {"Scroll/Grid", "Slot/Grid"})
        if (SceneObject* g = Find(*balloon, path)) {
            if (auto* grid = g->GetComponent<Grid>()) grid->SetRepositionNow(true);
            EngineEx::RemoveAllChild(g->GetTransform());
        }
}

namespace {
// Gives null when the balloon, its grid or the cell layout is missing, so callers test the result
// before setting it up.
Cells::Helper* SmallCell(platform::engine::SceneObject* balloon) {
    SceneObject* grid = balloon ? Find(*balloon, "Scroll/Grid") : nullptr;
    if (!grid) return nullptr;
    SceneObject* cell = BaseUI::InstantiateLayout("Components/helper", grid);
    return cell ? cell->GetComponent<Cells::Helper>() : nullptr;
}
}  // namespace

void BalloonPanel::createBalloonAnimal(const ::Data::Item& item) {
    if (OwnCode() == TutorialCode::Tutorial6) {
        ui_.HideTapHint();
        if (SceneObject* feed =
                BaseUI::InstantiateLayout("Animation/AnimalFeedAnimation", &ui_.Object(), true)) {
            feed->GetTransform().SetLocalPosition({0, 0, 0});
            ui_.ShowFinger(feed);
            feed->SetActive(true);
        }
    }
    if (!item.Craftings || item.Craftings->empty()) return;
    // The feed is found in two steps: the barn's first crafting names the product, and the first
    // material of that product's own first crafting is the code shown. A product without materials
    // leaves the feed code unset.
    const auto product = DataManager::GetItem(item.Craftings->front().Code);
    if (!product) return;
    Tarvel::String feed;
    if (product->Craftings && !product->Craftings->empty()) {
        const auto& first = product->Craftings->front();
        if (first.Materials && !first.Materials->empty()) feed = first.Materials->front().Code;
    }
    clearSmall();
    if (auto* cell = SmallCell(balloonSView.Get())) cell->SetCode(feed);
}

void BalloonPanel::createBalloonObstacle(const ::Data::Item& item) {
    clearSmall();
    const auto codes = DataEx::GetHelperCode(item);
    // Thrown through OpenBalloon before its ShowPopup, so an item without a helper opens no
    // balloon and the caller gets the exception.
    if (codes.empty()) throw NotItemCodeException();
    if (auto* cell = SmallCell(balloonSView.Get())) cell->SetCode(codes.front());
}

// The harvest cell is set up without an item code, which is why this builder takes no item, unlike
// the other two.
void BalloonPanel::createHarvest() {
    clearSmall();
    if (auto* cell = SmallCell(balloonSView.Get())) cell->SetHarvest();
    if (OwnCode() == TutorialCode::Tutorial8)
        showFingerGesture("AnimalHarvestAnimation", {0, 0, 0});
    else if (OwnCode() == TutorialCode::Tutorial2)
        showFingerGesture("FieldHarvestAnimation", {0, 0, 0});
}

// ---- production slots --------------------------------------------------------------

void BalloonPanel::createSlot(SceneObject* slotGrid, std::int32_t index, std::int32_t craftKey) {
    if (!slotGrid) return;
    SceneObject* cell = BaseUI::InstantiateLayout("Components/slot", slotGrid);
    if (!cell) return;
    Show(*cell, "Data", false);
    Ref<SceneObject> cellRef = cell;
    // The click handler outlives this call, so it keeps the grid's name as a string for its log
    // line and not the grid itself.
    const std::string gridName = slotGrid->Name();
    // The button acts on the slot the cell shows now, read from the live
    // record: the row moves on as productions finish.
    OnClick(*cell, "Data/Submit", ui_.Guard([this, cellRef, gridName] {
        SceneObject* c = cellRef.Get();
        auto* slot = c ? c->GetComponent<Cells::Slot>() : nullptr;
        if (!slot) return;
        // Both numbers are read once at the click and carried into the payment callback, which
        // does not consult the cell again for them; by then it may show something else.
        const std::int32_t placed = slot->index;
        const std::int32_t key = slot->slot;
        const auto entry = ui_.OwnEntry(placed);
        const std::size_t count = entry && entry->Craftings ? entry->Craftings->size() : 0;
        Log::Info(platform::Format("shop.Craftings count:{0}@{1}", count, gridName));
        const auto crafting = slot->crafting();
        // A slot without a production has nothing to finish; the exception is left to the Guard
        // around this handler.
        if (!crafting) throw platform::ArgumentOutOfRangeException("slot");
        Log::Info("shop.Craftings count ElementAt");
        const auto product = crafting->Item();
        // Worked out from the countdown left at the click and the product's FixGem, which counts
        // as 0 when the product is unknown.
        const std::int64_t price =
            Cells::FinishPrice(crafting->Countdown(), product ? product->FixGem : 0);
        // Has its own Guard because the callback can run after the outer one has returned.
        ui_.gemUseCall(price, ui_.Guard([this, cellRef, placed, key] {
            auto owner = BaseUI::Own();
            if (!owner) return;
            if (auto result = owner->ExecuteAbbreviated(placed, key, false, false)) {
                SceneObject* c = cellRef.Get();
                // The cell may be gone by the time of payment, in which case the cost is shown
                // from the zero position.
                ui_.createCostUI(*result, c ? c->GetTransform().Position() : Vector3{});
                CloseBalloon();
            }
        }));
    }));
    if (auto* slot = cell->GetComponent<Cells::Slot>()) slot->SetItem(index, craftKey);
}

// Puts a production into the first live slot cell that is not active. It never creates a cell, so
// the number of slots stays as createIncubatorGrid built it, and false means that no free cell was
// found.
bool BalloonPanel::AddSlot(std::int32_t index, std::int32_t craftKey) {
    SceneObject* balloon = balloonView.Get();
    SceneObject* grid = balloon ? Find(*balloon, "Slot/Grid") : nullptr;
    if (!grid) return false;
    for (SceneObject* cell : grid->Children()) {
        if (cell->IsDestroyed()) continue;
        auto* slot = cell->GetComponent<Cells::Slot>();
        if (!slot || slot->IsActive()) continue;
        slot->SetItem(index, craftKey);
        return true;
    }
    return false;
}

// ---- closing -------------------------------------------------------------------

void BalloonPanel::CloseBalloon() {
    // Both balloons are closed whichever was opened, so callers need not know which one is
    // showing.
    for (SceneObject* b : {balloonView.Get(), balloonSView.Get()}) {
        if (!b) continue;
        // With zero length and zero alpha, the tween leaves no balloon half faded when it is
        // switched off.
        platform::widgets::Tween::Begin<TweenAlpha>(*b, 0.0f, 0.0f);
        b->SetActive(false);
    }
}

}  // namespace Tarvel::UI::Farm
