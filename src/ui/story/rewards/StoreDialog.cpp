/*
 * Shows the store's rows for one category at a time and passes taps to whoever opened the dialog.
 * Open stores the category and callback in data_, and once the dialog has appeared it selects the
 * tab and builds the grid. The tab listeners write the same data_.Category and call createGrid,
 * which reads it from there. Balances run separately: they are written once in init and again when
 * the player's property stream reports a change.
 */
#include "ui/story/rewards/StoreDialog.h"

#include "foundation/EngineEx.h"
#include "foundation/WidgetEx.h"
#include "platform/base/Errors.h"
#include "platform/base/Format.h"
#include "platform/base/Log.h"
#include "platform/engine/Engine.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Transform.h"
#include "platform/widgets/Toggle.h"
#include "ui/framework/BaseUI.h"
#include "ui/framework/Find.h"
#include "ui/framework/Lists.h"
#include "ui/framework/cells/ItemCell.h"
#include "ui/story/rewards/RewardKit.h"
#include "ui/story/rewards/RewardServices.h"

namespace Tarvel::UI {

using platform::engine::SceneObject;
using Target = ::Data::User::Target;

void StoreDialog::init() {
    coin_ = Find(Object(), "Tab/Coin");
    ticket_ = Find(Object(), "Tab/Ticket");
    // The category has to be written before createGrid runs, since the grid takes no argument and
    // loads whatever data_ names.
    WidgetEx::AddChangeListener(coin_.Get(), [this] {
        data_.Category = ::Data::StoreCategory::Coin;
        createGrid();
    });
    WidgetEx::AddChangeListener(ticket_.Get(), [this] {
        data_.Category = ::Data::StoreCategory::Ticket;
        createGrid();
    });
    WriteBalances(true, true, true);
    // The subscription is tied to the dialog's object because its handler captures this.
    if (auto owner = BaseUI::Own(); owner && owner->ObserveProperty())
        platform::engine::AddTo(owner->ObserveProperty()->Subscribe([this](Target t) {
            WriteBalances(t == Target::Gem, t == Target::Coin, t == Target::Ticket);
        }),
                                Object());
}

// There is one flag for the tickets as a whole, so a Ticket change rewrites the four ticket labels
// together.
void StoreDialog::WriteBalances(bool gem, bool coin, bool tickets) {
    auto owner = BaseUI::Own();
    if (!owner) return;
    auto put = [this](const char* path, const ::Data::Property& p) {
        SetText(Object(), path, platform::Format("{0}", Rewards::Total(p)));
    };
    if (gem) put("have/gem/Label", owner->Gem());
    if (coin) put("have/coin/Label", owner->Coin());
    if (tickets) {
        put("have/ticket_a/Label", owner->TicketA());
        put("have/ticket_b/Label", owner->TicketB());
        put("have/ticket_c/Label", owner->TicketC());
        put("have/ticket_d/Label", owner->TicketD());
    }
}

// A wrong parameter throws before data_ is touched, so the previous category and callback stay in
// place.
ShowStream StoreDialog::Open(ShowKind kind, const UI::Parameter& parameter) {
    platform::engine::Log::Info("open");
    const Parameter* p = Unbox<Parameter>(parameter);
    if (!p) throw platform::ArgumentException("the store opens with its parameter", "parameter");
    data_.Category = p->Category;
    data_.Callback = p->Callback;
    ShowStream shown = BaseOpen(kind);
    // Waits for the first event of the show stream. createGrid is called explicitly, so the rows
    // appear even if the toggle was already on and reports no change. It clears the list first, so
    // a second run does not double them.
    platform::engine::AddTo(shown.Take(1).Subscribe([this](platform::widgets::Tween*) {
        SetCategory(data_.Category);
        createGrid();
    }),
                            Object());
    return shown;
}

void StoreDialog::SetCategory(::Data::StoreCategory category) {
    data_.Category = category;
    SceneObject* tab = nullptr;
    if (category == ::Data::StoreCategory::Coin)
        tab = coin_.Get();
    else if (category == ::Data::StoreCategory::Ticket)
        tab = ticket_.Get();
    else
        throw platform::ArgumentException("the store has no tab of this category", "category");
    if (tab)
        if (auto* t = tab->GetComponent<platform::widgets::Toggle>()) t->Set(true, true);
}

// Without a loader or rows the grid is left empty but is still revealed.
void StoreDialog::createGrid() {
    SceneObject* grid = Find(Object(), "Grid");
    if (!grid) return;
    ClearList(grid);
    auto& s = ScreenServices::Get();
    const Array<::Data::Store> rows = s.LoadStore ? s.LoadStore(data_.Category) : nullptr;
    if (rows)
        for (const auto& row : *rows) {
            SceneObject* cell = AddListCell(grid, "Components/store");
            // The rows share one template, so if it cannot be made for this row the rest are not
            // tried.
            if (!cell) break;
            if (auto* item = cell->GetComponent<Cells::Item>()) item->SetStore(row);
            // The closure keeps a Ref because a rebuild may remove the cell, and a copy of the row
            // because the loop's reference ends with the loop.
            platform::engine::Ref<SceneObject> c = cell;
            WidgetEx::AddClickListener(cell, [this, c, row] {
                SceneObject* o = c.Get();
                if (!o || !data_.Callback) return;
                data_.Callback(Callback{o->GetTransform().LocalPosition(), row});
            });
        }
    RevealList(grid, {-1});
}

}  // namespace Tarvel::UI
