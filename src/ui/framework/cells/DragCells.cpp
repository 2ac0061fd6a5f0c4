/*
 * Fills three kinds of menu cell and turns a drag on them into a drag on the map. Each fill stores
 * the catalogue row in item; OnDragDropStart reads it back, applies the cell's own conditions and
 * hands the row to the map. Shop looks at level or stock, Seed looks at stock and reports a lack
 * of it, and Helper needs only a known item. Seed also passes the later drag events on to the map.
 */
#include "ui/framework/cells/DragCells.h"

#include "core/DataManager.h"
#include "data/DataExMap.h"
#include "data/DataExRows.h"
#include "foundation/Define.h"
#include "foundation/Exceptions.h"
#include "map/Map.h"
#include "platform/base/Format.h"
#include "platform/base/Log.h"
#include "platform/engine/SceneObject.h"
#include "platform/widgets/Tween.h"
#include "ui/framework/BaseUI.h"
#include "ui/framework/Find.h"
#include "ui/framework/cells/FinishPrice.h"

namespace Tarvel::UI::Cells {

using platform::engine::Log;
using platform::engine::SceneObject;

namespace {
// Level 0 stands in while there is no own record.
std::int64_t OwnLevel() {
    const auto u = BaseUI::Own();
    return u ? u->Lv().Lv : 0;
}
// Does nothing while there is no map instance.
void StartDragging(const ::Data::Item& item) {
    if (auto* map = Map::Map::Instance()) map->StartDragging(item);
}
}  // namespace

// ---- build-menu cell -------------------------------------------------------------

void Shop::OnStart() {
    SetRestriction(Restriction::Vertical);
}

// Craft-display goods and owned decorations show the owned count, anything else its price, with
// coin tested before gem and ticket as the last resort. The lock step greys the cell and also
// keeps the hint button from being wired.
void Shop::SetItem(const ::Data::Item& row) {
    item = row;
    auto u = BaseUI::Own();
    const std::int64_t limit = u ? u->GetItemLimit(row.Code) : 0;
    const std::int64_t owned = u ? u->GetItemCount(row.Code) : 0;
    SceneObject& o = Object();
    // All blocks start hidden, so the branches below need only show the one they choose.
    for (const char* path : {"Coin", "Ticket", "Gem", "Gacha", "Hint"}) Show(o, path, false);
    SetText(o, "Hint/Name", row.Name);
    bool hint = true;
    auto lock = [&] {
        SetInteractable(o, "", false);
        TintSprites(o, "", Define::MASK);
        hint = false;
    };
    const std::string ownedText = platform::Format("所持数：{0}個", owned);
    if (DataEx::IsCraftDisplay(row.Category)) {
        Show(o, "Gacha", true);
        SetText(o, "Gacha/Amount", ownedText);
        if (owned == 0) lock();
    } else {
        Show(o, row.Coin > 0 ? "Coin" : row.Gem > 0 ? "Gem" : "Ticket", true);
    }
    // An owned decoration may be showing its price from the branch above, so that is hidden before
    // the count takes its place.
    if (owned > 0 && row.IsDeco()) {
        for (const char* path : {"Coin", "Ticket", "Gem"}) Show(o, path, false);
        Show(o, "Gacha", true);
        SetText(o, "Gacha/Amount", ownedText);
    }
    if (!row.IsShowLv(OwnLevel())) lock();
    if (hint) {
        // The click runs later, so it keeps its own copy of the row.
        const ::Data::Item shown = row;
        OnClick(o, "HintBtn", [shown] {
            if (BaseUI* ui = BaseUI::Current())
                if (auto* d = ui->GetDialog("ItemDetailDialog")) d->Open(ShowKind::Scale, shown);
        });
    }
    SetText(o, "Coin/Amount", platform::Format("{0}", row.Coin));
    SetText(o, "Gem/Amount", platform::Format("{0}", row.Gem));
    SetText(o, "Ticket/AmountA", platform::Format("{0}", row.TicketA()));
    SetText(o, "Ticket/AmountB", platform::Format("{0}", row.TicketB()));
    SetText(o, "Ticket/AmountC", platform::Format("{0}", row.TicketC()));
    SetText(o, "Ticket/AmountD", platform::Format("{0}", row.TicketD()));
    SetText(o, "Name", row.Name);
    SetSprite(o, "UISprite/Icon", row.Code);
    Show(o, "Stock", row.Category != ::Data::ItemCategory::Tree && !row.IsDeco());
    // Shows how many more may be had: a limit of 10 with 3 owned reads 7/10.
    SetText(o, "Stock", platform::Format("{0}/{1}", limit - owned, limit));
    o.SetName(row.Code);
}

// Swells the held icon to 1.4 times its scale over half a second. An icon that already has a tween
// is not given another.
void Shop::HandlePress(bool pressed) {
    DragDropItemOf<Shop>::HandlePress(pressed);
    SceneObject* icon = Find(Object(), "UISprite/Icon");
    if (!icon) return;
    using platform::widgets::TweenScale;
    auto* tween = icon->GetComponent<TweenScale>();
    if (pressed) {
        if (tween) return;
        tween = platform::widgets::Tween::Begin<TweenScale>(*icon, 0.5f, {1.4f, 1.4f, 1});
        tween->SetCurve(platform::widgets::Curve{{0, 0, 0, 0}, {1, 1, 0, 0}});
        tween->ResetToBeginning();
        return;
    }
    // Set directly, so the icon is back at scale 1 even when it has no tween.
    icon->GetTransform().SetLocalScale({1, 1, 1});
    if (tween) {
        tween->ResetToBeginning();
        tween->Play(false);
    }
}

// An item for sale needs only the level here, not the price; any other must be owned and of a map
// category. OnDragStart runs before these tests, so it is called even when the drag is then
// refused.
void Shop::OnDragDropStart() {
    Log::Info("dragging start");
    if (!item) return;
    if (OnDragStart) OnDragStart();
    if (item->IsBuy()) {
        if (!item->IsShowLv(OwnLevel())) return;
    } else {
        Log::Info(
            platform::Format("dragging Item:{0}", static_cast<std::uint32_t>(item->Category)));
        auto u = BaseUI::Own();
        if (!u || u->GetItemCount(item->Code) <= 0 || !DataEx::IsMapShop(item->Category)) return;
    }
    StartDragging(*item);
}

// ---- tool cell ---------------------------------------------------------------------

void Helper::SetCode(const Tarvel::String& code) {
    // An unknown code leaves the look as it was, though both members are already replaced. An item
    // missing from the inventory shows x0; whether the cell can be used depends on the level, not
    // on the stock.
    auto u = BaseUI::Own();
    userItem = u ? u->GetUserItem(code) : std::nullopt;
    item = DataManager::GetItem(code);
    if (!item) return;
    SceneObject& o = Object();
    SetText(o, "Name", item->Name);
    SetSprite(o, "UISprite/Icon", item->Code);
    SetText(o, "Stock", platform::Format("x{0}", userItem ? userItem->Count : 0));
    const bool unlocked = item->IsShowLv(OwnLevel());
    if (!unlocked) Tint(o, "UISprite/Icon", Define::MASK);
    SetInteractable(o, "", unlocked);
    o.SetName(item->Code);
}

// The basket has no stock to show, so name and count are blanked and no level is checked.
void Helper::SetHarvest() {
    item = DataManager::GetItem("basket");
    SceneObject& o = Object();
    SetText(o, "Name", "");
    SetText(o, "Stock", "");
    SetSprite(o, "UISprite/Icon", "basket");
    o.SetName("basket");
}

void Helper::OnDragDropStart() {
    Log::Info("dragging start");
    if (item) StartDragging(*item);
}

// ---- seed cell ---------------------------------------------------------------------

void Seed::SetItem(const ::Data::UserItem& entry) {
    // Icon and count come from the entry, so they are set even when the catalogue has no row for
    // the code; such a cell gets no name and starts no drag.
    userItem = entry;
    item = DataManager::GetItem(entry.Code);
    SceneObject& o = Object();
    if (item) SetText(o, "Name", item->Name);
    SetSprite(o, "UISprite/Icon", entry.Code);
    SetText(o, "Stock", platform::Format("{0}", entry.Count));
    o.SetName(entry.Code);
}

void Seed::OnDragDropStart() {
    Log::Info("dragging start");
    if (!item || !userItem) return;
    // The error is packed and passed to the callback instead of thrown. It names one missing unit,
    // and the map is not told of a drag.
    if (userItem->Count <= 0) {
        if (OnError) OnError(std::make_exception_ptr(NotItemException(item->Code, 1)));
        return;
    }
    StartDragging(*item);
}

// The movement itself is not passed on; the map is only told that the drag continues.
void Seed::HandleDrag(platform::engine::Vector2) {
    if (auto* map = Map::Map::Instance()) map->OnDrag();
}

void Seed::HandleDragEnd() {
    if (auto* map = Map::Map::Instance()) map->OnDragEnd();
}

}  // namespace Tarvel::UI::Cells
