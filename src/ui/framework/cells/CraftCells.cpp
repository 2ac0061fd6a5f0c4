/*
 * Lets a player start a production by dragging a recipe onto a slot row, and shows that row
 * counting down. A drag of Create fills the material hint and holds the map; the release checks
 * slots and stock, then runs the success action or hands the error to the current screen. Slot
 * stores only two indexes and reads its production from the own record whenever it needs it. The
 * first cell of the grid drives the countdown and moves the whole row on.
 */
#include "ui/framework/cells/CraftCells.h"

#include "core/DataManager.h"
#include "data/DataExRecords.h"
#include "foundation/CoreEx.h"
#include "foundation/Define.h"
#include "foundation/Exceptions.h"
#include "map/Map.h"
#include "platform/base/Format.h"
#include "platform/base/Log.h"
#include "platform/engine/SceneObject.h"
#include "platform/widgets/Button.h"
#include "platform/widgets/Grid.h"
#include "platform/widgets/Label.h"
#include "platform/widgets/Slider.h"
#include "platform/widgets/Sprite.h"
#include "ui/framework/BaseUI.h"
#include "ui/framework/Find.h"
#include "ui/framework/cells/FinishPrice.h"

namespace Tarvel::UI::Cells {

using platform::engine::Log;
using platform::engine::SceneObject;
using platform::widgets::DragDropItem;

namespace {
// Counts as 0 while there is no own record, so callers need no null check.
std::int64_t Owned(const Tarvel::String& code) {
    auto u = BaseUI::Own();
    return u ? u->GetItemCount(code) : 0;
}
void StopMapDrag(bool on) {
    if (auto* map = Map::Map::Instance()) map->SetIsStopDraging(on);
}
}  // namespace

// ---- recipe cell ---------------------------------------------------------------

void Create::OnStart() {
    // The cell itself stays in the menu while a copy is dragged; OnClone gives that copy its data.
    SetCloneOnDrag(true);
}

void Create::SetItem(const ::Data::Item& product) {
    item = product;
    const std::int64_t owned = Owned(product.Code);
    const auto own = BaseUI::Own();
    // With no own record the level counts as 0.
    if (!product.IsShowLv(own ? own->Lv().Lv : 0)) {
        Tint(Object(), "UISprite/Icon", Define::MASK);
        SetInteractable(Object(), "", false);
    }
    Show(Object(), "Hint", false);
    SetText(Object(), "Hint/Name", product.Name);
    SetText(Object(), "Hint/Limit", CoreEx::Format(DataEx::TimeLimit(product), 0));
    SetSprite(Object(), "UISprite/Icon", product.Code);
    SetText(Object(), "Stock", platform::Format("x{0}", owned));
    Object().SetName(product.Code);
}

void Create::AddOnSuccess(ItemAction action) {
    if (!action) return;
    if (!OnSuccess) {
        OnSuccess = std::move(action);
        return;
    }
    // The held action is moved into the new one, so actions run in the order they were added, each
    // with the same item.
    OnSuccess = [first = std::move(OnSuccess),
                 then = std::move(action)](const std::optional<::Data::Item>& i) {
        first(i);
        then(i);
    };
}

// Prepares the hint before the base class starts the drag. It lists at most four materials as
// owned/needed, for example 3/5, and switches off the grid lines left over. A cell without an item
// still swaps Stock for Hint but leaves the map alone.
void Create::OnDragDropStart() {
    Log::Info("dragging start");
    if (item) {
        if (OnDragStart) OnDragStart();
        Log::Info(
            platform::Format("dragging Item:{0}", static_cast<std::uint32_t>(item->Category)));
        SceneObject* grid = Find(Object(), "Hint/Grid");
        const std::size_t materials = item->Materials ? item->Materials->size() : 0;
        for (std::size_t i = 0; grid && i < 4 && i < grid->ChildCount(); ++i) {
            SceneObject* line = grid->Child(i);
            if (i >= materials) {
                line->SetActive(false);
                continue;
            }
            const auto& m = (*item->Materials)[i];
            line->SetActive(true);
            SetFirstSprite(*line, "", m.Code);
            SetFirstText(*line, "", platform::Format("{0}/{1}", Owned(m.Code), m.Count));
        }
        StopMapDrag(true);
    }
    Show(Object(), "Stock", false);
    Show(Object(), "Hint", true);
    DragDropItem::OnDragDropStart();
}

// Readies the dragged copy and puts the source back to its resting look, undoing the swap made in
// OnDragDropStart. The copy takes over item and OnSuccess because the release works from the
// members of the cell it is called on.
void Create::OnClone(DragDropItem& source) {
    auto* panel = Object().GetComponent<platform::widgets::Panel>();
    if (!panel) panel = Object().AddComponent<platform::widgets::Panel>();
    panel->SetDepth(400);
    Show(source.Object(), "Stock", true);
    Show(source.Object(), "Hint", false);
    if (auto* from = dynamic_cast<Create*>(&source); from && from->item) {
        item = from->item;
        OnSuccess = from->OnSuccess;
    }
}

// Tests in a fixed order: a free slot first, then missing materials, then materials that would be
// used up. The item must be set, since it is read without a check here; OnDragDropRelease tests it
// before calling.
void Create::CheckDrop(SceneObject& root) const {
    bool free = false;
    for (auto* s : root.GetComponentsInChildren<Slot>(true))
        if (!s->IsActive()) free = true;
    if (!free) throw MaxSlotException();
    auto shortage = std::make_shared<std::vector<NotItem>>();
    auto last = std::make_shared<std::vector<NotItem>>();
    if (item->Materials)
        for (const auto& m : *item->Materials) {
            const std::int64_t owned = Owned(m.Code);
            const std::int64_t needed = m.Count;
            if (needed > owned) {
                // Needing 5 with 3 owned records a shortage of 2.
                shortage->push_back(NotItem{m.Code, static_cast<std::int32_t>(needed - owned)});
            } else if (needed == owned) {
                // Using the last units of a crop warns only when no field is
                // growing it.
                const auto row = DataManager::GetItem(m.Code);
                // Unknown codes and anything that is not grain may be used up without a warning.
                if (!row || !row->IsGrain()) continue;
                // Only the front production of a field counts; the same crop further back in its
                // queue does not.
                bool growing = false;
                if (auto u = BaseUI::Own(); u && u->Mapping())
                    for (const auto& placed : *u->Mapping())
                        if (placed.Code == "field" && placed.Craftings &&
                            !placed.Craftings->empty() &&
                            placed.Craftings->front().Crafting().Code == m.Code)
                            growing = true;
                if (!growing) last->push_back(NotItem{m.Code, 0});
            }
        }
    // A shortage outranks the last-units warning, so the two are not reported together.
    if (!shortage->empty()) throw NotItemException(shortage);
    if (!last->empty()) throw LastItemException(last);
}

// Runs the checks when the surface carries a DragDropRoot; a drop elsewhere just ends the drag.
// Success, a reported error and a rethrown one all go through finish, which completes the base
// release and lets the map drag again.
void Create::OnDragDropRelease(SceneObject* surface) {
    auto finish = [this, surface] {
        DragDropItem::OnDragDropRelease(surface);
        StopMapDrag(false);
    };
    // Copied to locals and captured by value, so the retry given to ShowError works even if this
    // cell is gone by then.
    const auto product = item;
    const auto success = OnSuccess;
    // Does not repeat CheckDrop: a retry goes straight to the success action despite the shortage
    // or last-units error.
    auto retry = [product, success] {
        if (success) success(product);
    };
    try {
        if (surface && product) {
            Log::Info("surface object check:" + surface->Name());
            if (surface->GetComponent<platform::widgets::DragDropRoot>()) {
                Log::Info("slotRoot ok");
                CheckDrop(*surface);
                if (success) success(product);
            }
        }
    } catch (const NotItemException&) {
        if (BaseUI* ui = BaseUI::Current()) ui->ShowError(std::current_exception(), retry, nullptr);
    } catch (const LastItemException&) {
        if (BaseUI* ui = BaseUI::Current()) ui->ShowError(std::current_exception(), retry, nullptr);
    } catch (const MaxSlotException&) {
        // A full row offers no retry, so no action is passed.
        if (BaseUI* ui = BaseUI::Current())
            ui->ShowError(std::current_exception(), nullptr, nullptr);
    } catch (...) {
        // An unexpected error travels on, but the drag is ended first; otherwise the map would
        // stay held.
        finish();
        throw;
    }
    finish();
}

// ---- slot cell ---------------------------------------------------------------------

void Slot::OnCreate() {
    findParts();
}

// The cell may be filled before it is first activated, so its parts are looked
// up on first use.
void Slot::findParts() {
    // Set before the lookups, so a part that is missing stays null and is not searched for again.
    if (found_) return;
    found_ = true;
    SceneObject& o = Object();
    if (SceneObject* i = Find(o, "Icon/Sprite"))
        icon_ = i->GetComponent<platform::widgets::Sprite>();
    if (SceneObject* t = Find(o, "Data/Timer"))
        timer_ = t->GetComponent<platform::widgets::Label>();
    if (SceneObject* v = Find(o, "Data/Value"))
        gemCount_ = v->GetComponentsInChildren<platform::widgets::Label>(true);
    if (SceneObject* b = Find(o, "Data/Bar"))
        bar_ = b->GetComponent<platform::widgets::ProgressBar>();
    data_ = Find(o, "Data");
}

// Goes by the icon sprite, which SetItem enables just for a running production. CheckDrop takes
// false as a free slot. The cast is needed because the first call may have to look the parts up.
bool Slot::IsActive() const {
    const_cast<Slot*>(this)->findParts();
    return icon_ && icon_->Enabled();
}

// Resolves both indexes against the own record on each call and returns a copy. The range checks
// matter in normal use: moving the row on can leave slot past the last production.
std::optional<::Data::UserCrafting> Slot::crafting() const {
    auto u = BaseUI::Own();
    if (!u || !u->Mapping() || index < 0 || index >= u->Mapping()->Count()) return std::nullopt;
    const auto placed = (*u->Mapping())[index];
    if (!placed.Craftings || slot < 0 || static_cast<std::size_t>(slot) >= placed.Craftings->size())
        return std::nullopt;
    return (*placed.Craftings)[static_cast<std::size_t>(slot)];
}

// Binds the cell and sets its look at once. Only a production with a code and time left gets an
// icon, and only slot 0 gets its timer block here.
void Slot::SetItem(std::int32_t placedIndex, std::int32_t slotKey) {
    findParts();
    index = placedIndex;
    slot = slotKey;
    const auto c = crafting();
    if (c && !c->Crafting().Code.empty() && c->Countdown() > 0) {
        if (icon_) {
            NamePicture(*icon_, c->Crafting().Code);
            icon_->MakePixelPerfect();
            icon_->SetEnabled(true);
        }
        if (data_) data_->SetActive(slot == 0);
    } else {
        if (icon_) icon_->SetEnabled(false);
        if (data_) data_->SetActive(false);
    }
}

// Each lookup is retried until it succeeds and then kept, so the cell's place in the grid is
// settled by the first one that works.
void Slot::lookUp() {
    if (!grid_)
        if (SceneObject* parent = Object().Parent())
            grid_ = parent->GetComponentInParent<platform::widgets::Grid>();
    if (gridIndex_ == -1)
        if (auto* g = grid_.Get()) gridIndex_ = g->IndexOf(Object());
}

// Runs the row from its first cell; the others return early. Once crafting() finds nothing at the
// head, the row rests.
void Slot::OnUpdate() {
    lookUp();
    if (gridIndex_ != 0) return;
    const auto c = crafting();
    if (!c) return;
    // The countdown is the fraction still to go: 0.25 fills the bar to 0.75 and, with a FixGem of
    // 10, gives a price of 3.
    const double f = c->Countdown();
    if (f > 0) {
        // After a move the first cell is bound to slot 1 or later and SetItem has switched its
        // block off; this brings it back.
        if (data_ && !data_->ActiveSelf() && grid_) data_->SetActive(true);
        if (timer_) timer_->SetText(CoreEx::Format(c->TimeLimit(), 0));
        if (bar_) bar_->SetValue(static_cast<float>(1 - f));
        const auto product = c->Item();
        const std::string price =
            platform::Format("{0}", FinishPrice(f, product ? product->FixGem : 0));
        for (auto* l : gemCount_) l->SetText(price);
        return;
    }
    // The head production is done: the row moves on by one slot.
    auto* g = grid_.Get();
    if (!g) return;
    // Kept aside because the loop also calls SetItem on this cell, which overwrites slot. With
    // slot 0 finished, three cells move on to slots 1, 2 and 3.
    const std::int32_t from = slot;
    const auto cells = g->Cells();
    for (std::size_t i = 0; i < cells.size(); ++i)
        if (auto* s = cells[i]->GetComponent<Slot>())
            s->SetItem(index, from + static_cast<std::int32_t>(i) + 1);
}

}  // namespace Tarvel::UI::Cells
