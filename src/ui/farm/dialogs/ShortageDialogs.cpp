/*
 * Shows what a refused operation lacks and lets the player carry on from there. Each Open unboxes
 * its own parameter type and takes over the submit callback before BaseOpen; with another
 * parameter the former callback stays. The shortage dialog buys the missing units before it runs
 * the callback, the last-items dialog runs it at once, and both then close. The storage dialogs
 * run it without closing, or close and open the wagon.
 */
#include "ui/farm/dialogs/ShortageDialogs.h"

#include "foundation/EngineEx.h"
#include "foundation/WidgetEx.h"
#include "platform/base/Format.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Transform.h"
#include "platform/widgets/Grid.h"
#include "ui/farm/dialogs/StorageDialogs.h"
#include "ui/framework/BaseUI.h"
#include "ui/framework/DialogParameters.h"
#include "ui/framework/DialogRegistry.h"
#include "ui/framework/Find.h"
#include "ui/framework/Lists.h"
#include "ui/framework/ScreenServices.h"
#include "ui/framework/cells/ItemCell.h"

namespace Tarvel::UI {

using platform::engine::SceneObject;

// The grid is cleared first, so a null list ends as an empty grid and not as the lines of an
// earlier error.
void FillItemGrid(SceneObject& dialog, const Array<NotItem>& items, float iconScale) {
    SceneObject* grid = Find(dialog, "Grid");
    if (!grid) return;
    ClearList(grid);
    for (const auto& line : items ? *items : std::vector<NotItem>{}) {
        SceneObject* cell = AddListCell(grid, "Components/item");
        if (!cell) continue;
        if (SceneObject* icon = Find(*cell, "UISprite/Icon"))
            icon->GetTransform().SetLocalScale({iconScale, iconScale, 1});
        if (auto* item = cell->GetComponent<Cells::Item>())
            item->SetItemError(line.Code, line.Count);
    }
    RevealList(grid, ListReveal{.resetScrollAfter = -1});
}

// The price is the sum of unit price times count: two units at 3 and one at 5 give 11. A line for
// which ItemGem returns nothing adds nothing.
void ItemErrorDialog::SetNotItemException(const NotItemException& error) {
    // Buy needs the error after this call has returned, so the dialog keeps its own copy.
    error_ = std::make_shared<NotItemException>(error);
    useGem_ = 0;
    auto& s = ScreenServices::Get();
    if (error.ItemList())
        for (const auto& line : *error.ItemList())
            if (s.ItemGem)
                if (auto gem = s.ItemGem(line.Code))
                    useGem_ += *gem * static_cast<std::int64_t>(line.Count);
    FillItemGrid(Object(), error.ItemList(), 1.0f);
    Show(Object(), "Submit/Gem", true);
    Show(Object(), "Submit/Normal", false);
    SetText(Object(), "Submit/Gem/Label", platform::Format("{0}", useGem_));
    OnClick(Object(), "Submit", [this] {
        if (BaseUI* screen = BaseUI::Current()) screen->gemUseCall(useGem_, [this] { Buy(); });
    });
}

ShowStream ItemErrorDialog::Open(ShowKind kind, const UI::Parameter& parameter) {
    if (const auto* p = Unbox<ItemShortage>(parameter)) {
        OnSubmit = p->onSubmit;
        SetNotItemException(p->error);
    }
    return BaseOpen(kind);
}

void ItemErrorDialog::Buy() {
    auto& s = ScreenServices::Get();
    // A refused purchase ends here, with the dialog still open and the callback not run.
    if (!error_ || !s.BuyMissing || !s.BuyMissing(*error_)) return;
    if (OnSubmit) {
        // A copy is run, because assigning OnSubmit during the call would destroy the function
        // being executed.
        auto run = OnSubmit;
        run();
    }
    BaseDialog::Close();
}

void LastItemErrorDialog::SetLastItemException(const LastItemException& error) {
    FillItemGrid(Object(), error.ItemList(), 0.6f);
    OnClick(Object(), "Submit", [this] {
        if (OnSubmit) {
            auto run = OnSubmit;
            run();
        }
        BaseDialog::Close();
    });
}

ShowStream LastItemErrorDialog::Open(ShowKind kind, const UI::Parameter& parameter) {
    if (const auto* p = Unbox<LastItems>(parameter)) {
        OnSubmit = p->onSubmit;
        SetLastItemException(p->error);
    }
    return BaseOpen(kind);
}

// Both handlers look up their target at the click, so they can be wired before a callback is set.
void StorageErrorDialog::init() {
    FollowCapacity(*this, silo_);
    OnClick(Object(), "Submit", [this] {
        if (OnSubmit) {
            auto run = OnSubmit;
            run();
        }
    });
    OnClick(Object(), "Button", [this] {
        BaseDialog::Close();
        if (auto& wagon = ScreenServices::Get().OpenWagon) wagon();
    });
}

ShowStream StorageErrorDialog::Open(ShowKind kind, const UI::Parameter& parameter) {
    if (const auto* p = Unbox<StorageFullNotice>(parameter)) OnSubmit = p->onSubmit;
    // Written at each opening, since FollowCapacity reacts to a changed capacity but not to a
    // changed stock.
    SetText(Object(), "Count", StorageCountText(silo_));

    return BaseOpen(kind);
}

void RegisterShortageDialogs() {
    DialogRegistry::Register<ItemErrorDialog>("ItemErrorDialog");
    DialogRegistry::Register<LastItemErrorDialog>("LastItemErrorDialog");
    DialogRegistry::Register<SiloErrorDialog>("SiloErrorDialog");
    DialogRegistry::Register<WarehouseErrorDialog>("WarehouseErrorDialog");
}

}  // namespace Tarvel::UI
