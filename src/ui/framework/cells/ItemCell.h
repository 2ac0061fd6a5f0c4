#pragma once
// The item-like list cell: one fill operation per use finds its children by
// path below the cell and shows one record. The cell keeps no state beyond
// what its buttons need (the challenge row's badge, the wardrobe row's item).
#include <cstdint>
#include <optional>
#include <string>

#include "data/records/Event.h"
#include "data/records/Item.h"
#include "data/records/ServerPayload.h"
#include "data/records/Store.h"
#include "data/records/UserItem.h"
#include "foundation/Exceptions.h"
#include "map/objects/Tuple.h"
#include "platform/engine/Component.h"

namespace Tarvel::UI::Cells {

class Item : public platform::engine::Component {
  public:
    // "[505050FF]x{0}[-]".
    static std::string StockText(std::int64_t count);
    // "[505050FF]{0}/{1}[-]", or with the owned number in red when fewer are
    // owned than needed.
    static std::string OwnedOfNeeded(std::int64_t owned, std::int64_t needed);
    // "レベル{0}で解放".
    static std::string ReleaseText(std::int64_t lv);
    // "yyyy/MM/dd" of a UTC time in seconds since 1970 (empty when out of range).
    static std::string DateText(std::int64_t unixSeconds);

    // One inventory entry with its stock.
    void SetUserItem(const std::string& code, std::int64_t count);
    void SetUserItem(const ::Data::UserItem& item) { SetUserItem(item.Code, item.Count); }
    // An item with price, level lock and the owned-of-limit stock; nothing for
    // an empty one.
    void SetItem(const std::optional<::Data::Item>& item);
    // The same for an inventory entry, the stock from the entry.
    void SetItem(const ::Data::UserItem& entry);
    // One challenge row with its collect button.
    void SetBadge(const ::Data::Badge& badge);
    // One missing item; an empty stock for a count of 0.
    void SetItemError(const std::string& code, std::int64_t count);
    void SetItemError(const NotItem& item) { SetItemError(item.Code, item.Count); }
    // One store row priced in crystals.
    void SetStore(const ::Data::Store& store);
    // One watering tool of a locked land patch: owned of the units needed.
    void SetTupleItem(const ::Data::Item& item, std::int64_t itemCount);
    void SetTupleItem(const ::Data::Item& item, const ::MapObjects::Tuple::SendParam& param) {
        SetTupleItem(item, param.ItemCount);
    }
    // One wardrobe entry; nothing for an empty one.
    void SetAvatar(const std::optional<::Data::Item>& item);
    // The item picture of the item detail view.
    void SetItemDetail(const ::Data::Item& item);
    // One item unlocked at a new player level.
    void SetLevelUp(const ::Data::Item& item, const ::Data::ItemLevel& level);
    // One storage-expansion material: adds the missing units' crystal price
    // (gemPerUnit, none when the item is unknown) to insteadGem.
    void SetDevote(const std::string& code, std::int64_t needed, std::int64_t owned,
                   std::optional<std::int64_t> gemPerUnit, std::int64_t& insteadGem);
    // The same with the own record's count and the item table's price.
    void SetDevote(const ::Data::Devote& devote, std::int64_t& insteadGem);
    // One mailbox row; a taken present hides the row.
    void SetPresent(const ::Data::Present& present);

  private:
    void SetIcon(const std::string& path, const std::string& sprite);
    // The icon with the item-atlas fallback; sized before the fallback when
    // sizeFirst, after it otherwise.
    void SetIconWithFallback(const std::string& path, const std::string& sprite, bool sizeFirst);
    void SetText(const std::string& path, const std::string& text);
    void Show(const std::string& path, bool on);
    void Lock(bool locked, std::int64_t releaseLv);
    void ShowGoal(const ::Data::Goal& goal, const std::string& name);
    void ClearLook();
    void Collect();

    std::optional<::Data::Badge> badge_;
};

void RegisterCells();

}  // namespace Tarvel::UI::Cells
