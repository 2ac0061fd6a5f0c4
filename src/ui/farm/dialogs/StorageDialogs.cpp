/*
 * Lists what the silo or the warehouse holds and sells the next capacity step, one class of each
 * kind serving both storages through silo_. The submit button of the contents dialog opens the
 * matching expansion dialog by name. Both write the count before BaseOpen and fill their grid only
 * when its stream first emits. In the expansion, Fill builds the materials and the shown price,
 * Submit recounts the price and asks for the crystals, and Expand carries it out and passes
 * failures to the screen's error display.
 */
#include "ui/farm/dialogs/StorageDialogs.h"

#include "core/DataManager.h"
#include "core/MasterData.h"
#include "foundation/EngineEx.h"
#include "foundation/Exceptions.h"
#include "foundation/WidgetEx.h"
#include "platform/base/Format.h"
#include "platform/engine/Engine.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Transform.h"
#include "platform/widgets/Grid.h"
#include "platform/widgets/ScrollView.h"
#include "ui/farm/dialogs/ShortageDialogs.h"
#include "ui/framework/BaseUI.h"
#include "ui/framework/DialogRegistry.h"
#include "ui/framework/Find.h"
#include "ui/framework/Lists.h"
#include "ui/framework/MessageDialogs.h"
#include "ui/framework/ScreenServices.h"
#include "ui/framework/cells/ItemCell.h"

namespace Tarvel::UI {

using platform::engine::Ref;
using platform::engine::SceneObject;
using Target = ::Data::User::Target;

namespace {

// The crystal price of the step's missing units at the inventory of now.
std::int64_t MissingPrice(const ::Data::Ex& step) {
    // Each material held short adds its missing units times its crystal price: 10 needed, 7 held
    // at a price of 4 gives 12. Surplus of one material does not lower the sum, and without an own
    // record everything counts as missing.
    auto owner = BaseUI::Own();
    std::int64_t gem = 0;
    if (!step.Devote) return 0;
    // The limit of three matches Fill, so the price covers the same lines that the grid shows.
    for (std::size_t i = 0; i < step.Devote->size() && i < 3; ++i) {
        const auto& line = (*step.Devote)[i];
        const std::int64_t owned = owner ? owner->GetItemCount(line.Code) : 0;
        if (owned >= line.Count) continue;
        if (auto row = DataManager::GetItem(line.Code)) gem += (line.Count - owned) * row->Gem;
    }
    return gem;
}

}  // namespace

// A CountText service, when set, supplies the whole text. Otherwise entries of 30 and 12 units
// under a capacity of 50 give 42/50, and without an own record the text is empty.
std::string StorageCountText(bool silo) {
    if (auto& count = ScreenServices::Get().CountText) return count(silo);
    auto owner = BaseUI::Own();
    if (!owner) return {};
    // The used count is summed from the entries each time, never a stored total.
    std::int64_t held = 0;
    for (const auto& i : silo ? owner->SiloItem() : owner->WarehouseItem()) held += i.Count;
    return platform::Format("{0}/{1}", held, silo ? owner->MaxSilo() : owner->MaxWarehouse());
}

void FollowCapacity(BaseDialog& dialog, bool silo) {
    auto owner = BaseUI::Own();
    if (!owner || !owner->ObserveProperty()) return;
    const Target topic = silo ? Target::MaxSilo : Target::MaxWarehouse;
    // The subscription is bound to the dialog's object, and the Ref covers a change that is
    // reported when that object is already gone.
    Ref<SceneObject> ref = &dialog.Object();
    platform::engine::AddTo(owner->ObserveProperty()->Subscribe([ref, topic, silo](Target t) {
        if (t != topic) return;
        if (SceneObject* o = ref.Get()) SetText(*o, "Count", StorageCountText(silo));
    }),
                            dialog.Object());
}

// The rows must be in ascending order of Limit for the first match to be the nearest step: with
// limits 50, 75 and 100, a capacity of 75 gives the row of 100. At the last limit, or without a
// table or own record, there is no step.
std::optional<::Data::Ex> NextStorageStep(bool silo) {
    auto owner = BaseUI::Own();
    if (!owner) return std::nullopt;
    const std::int64_t capacity = silo ? owner->MaxSilo() : owner->MaxWarehouse();
    const auto table =
        MasterData::LoadBoost(silo ? ::Data::SaveCategory::Silo : ::Data::SaveCategory::Warehouse);
    if (table)
        for (const auto& row : *table)
            if (row.Limit > capacity) return row;
    return std::nullopt;
}

// ---- contents ---------------------------------------------------------------

void StorageContentsDialog::init() {
    FollowCapacity(*this, silo_);
    OnClick(Object(), "Submit", [silo = silo_] {
        if (BaseUI* ui = BaseUI::Current())
            if (BaseDialog* d = ui->GetDialog(silo ? "SiloItemDialog" : "WarehouseItemDialog"))
                d->Open();
    });
}

ShowStream StorageContentsDialog::Open(ShowKind kind, const UI::Parameter&) {
    SetText(Object(), "Count", StorageCountText(silo_));
    auto stream = BaseOpen(kind);
    Ref<SceneObject> self = &Object();
    // Only the first emission fills the list, and nothing happens if the dialog was destroyed
    // before it.
    stream.Take(1).Subscribe([self](platform::widgets::Tween*) {
        if (SceneObject* o = self.Get())
            if (auto* d = o->GetComponent<StorageContentsDialog>()) d->Fill();
    });
    return stream;
}

void StorageContentsDialog::Fill() {
    SceneObject* grid = Find(Object(), "Scroll View/UIGrid");
    if (!grid) return;
    ClearList(grid);
    auto owner = BaseUI::Own();
    if (owner)
        for (const auto& entry : silo_ ? owner->SiloItem() : owner->WarehouseItem()) {
            if (entry.Count <= 0) continue;
            SceneObject* cell = AddListCell(grid, "Components/listitem");
            if (!cell) continue;
            if (auto* item = cell->GetComponent<Cells::Item>()) item->SetUserItem(entry);
            // The entry is only a reference inside this loop, so the handler keeps the code and
            // looks the row up at the click.
            const std::string code = entry.Code;
            WidgetEx::AddClickListener(cell, [code] {
                BaseUI* ui = BaseUI::Current();
                BaseDialog* d = ui ? ui->GetDialog("ItemDetailDialog") : nullptr;
                if (!d) return;
                if (auto row = DataManager::GetItem(code))
                    d->Open(ShowKind::Scale, *row);
                else
                    d->Open(ShowKind::Scale);
            });
        }
    // The silo's list returns to its start as it comes back, the warehouse's a
    // frame later.
    RevealList(grid, ListReveal{.resetScrollAfter = silo_ ? 0 : 1,
                                .scroll = Find(Object(), "Scroll View")});
}

// ---- expansion -----------------------------------------------------------------

void StorageExpansionDialog::init() {
    FollowCapacity(*this, silo_);
    OnClick(Object(), "Submit", [this] { Submit(); });
}

ShowStream StorageExpansionDialog::Open(ShowKind kind, const UI::Parameter&) {
    SetText(Object(), "Count", StorageCountText(silo_));
    auto stream = BaseOpen(kind);
    Ref<SceneObject> self = &Object();
    stream.Take(1).Subscribe([self](platform::widgets::Tween*) {
        if (SceneObject* o = self.Get())
            if (auto* d = o->GetComponent<StorageExpansionDialog>()) d->Fill();
    });
    return stream;
}

// One of the two button faces is shown at a time. At a price of zero the hidden crystal label
// keeps its old text.
void StorageExpansionDialog::ShowPrice() {
    Show(Object(), "Submit/Gem", insteadGem > 0);
    Show(Object(), "Submit/Normal", insteadGem <= 0);
    if (insteadGem > 0) SetText(Object(), "Submit/Gem/Label", platform::Format("{0}", insteadGem));
}

void StorageExpansionDialog::Fill() {
    SceneObject* grid = Find(Object(), "Grid");
    ClearList(grid);
    // Reset before the loop because each cell is handed this total; ShowPrice has to wait until
    // the last cell is done.
    insteadGem = 0;
    if (grid)
        if (auto step = NextStorageStep(silo_); step && step->Devote)
            for (std::size_t i = 0; i < step->Devote->size() && i < 3; ++i) {
                SceneObject* cell = AddListCell(grid, "Components/exitem");
                if (!cell) continue;
                if (auto* item = cell->GetComponent<Cells::Item>())
                    item->SetDevote((*step->Devote)[i], insteadGem);
            }
    ShowPrice();
    RevealList(grid, ListReveal{.resetScrollAfter = -1});
}

void StorageExpansionDialog::Submit() {
    BaseUI* ui = BaseUI::Current();
    if (!ui) return;
    // The price shown was taken at the opening; the inventory may have changed
    // since, so the crystals asked for are counted again from what is held now.
    const auto step = NextStorageStep(silo_);
    const std::int64_t price = step ? MissingPrice(*step) : 0;
    // The button is corrected before the crystals are asked for, so it agrees with the price in
    // the request.
    if (price != insteadGem) {
        insteadGem = price;
        ShowPrice();
    }
    Ref<SceneObject> self = &Object();
    // The price is captured, so Expand gets the sum that was asked for even if insteadGem changes
    // in the meantime.
    ui->gemUseCall(price, [self, price] {
        if (SceneObject* o = self.Get())
            if (auto* d = o->GetComponent<StorageExpansionDialog>()) d->Expand(price);
    });
}

void StorageExpansionDialog::Expand(std::int64_t price) {
    const bool silo = silo_;
    // Holds plain values instead of the dialog, because the error display can call it again after
    // the dialog is gone.
    auto run = [silo, price] {
        auto owner = BaseUI::Own();
        if (!owner) return;
        if (silo)
            owner->ExecuteSilo(price);
        else
            owner->ExecuteWarehouse(price);
        // Not reached when the expansion throws, so a failure leaves the dialogs open.
        BaseDialog::allClose();
    };
    try {
        run();
    } catch (const NotItemException&) {
        // A shortage is shown with run as its retry, which the shortage dialog calls after buying
        // the missing units. Other game errors are shown without one.
        if (BaseUI* ui = BaseUI::Current())
            ui->ShowError(
                std::current_exception(),
                [run] {
                    // A failure of the retry must not escape into the caller's click handler; it
                    // is shown with no further retry.
                    try {
                        run();
                    } catch (...) {
                        if (BaseUI* u = BaseUI::Current()) u->ShowError(std::current_exception());
                    }
                },
                nullptr);
    } catch (const BaseException&) {
        if (BaseUI* ui = BaseUI::Current())
            ui->ShowError(std::current_exception(), nullptr, nullptr);
    }
}

// StorageContentsDialog asks for the two item dialogs by these names, so a changed name has to
// change there too.
void RegisterStorageDialogs() {
    DialogRegistry::Register<SiloDialog>("SiloDialog");
    DialogRegistry::Register<WarehouseDialog>("WarehouseDialog");
    DialogRegistry::Register<SiloItemDialog>("SiloItemDialog");
    DialogRegistry::Register<WarehouseItemDialog>("WarehouseItemDialog");
}

}  // namespace Tarvel::UI
