// Inventory gains and uses, storage totals and capacity.
#include <algorithm>
#include <limits>

#include "data/GameState.h"
#include "data/player/Guid.h"
#include "data/player/User.h"
#include "platform/base/Errors.h"
#include "platform/base/Format.h"
#include "platform/base/Log.h"
#include "platform/base/Numeric.h"

namespace Data {

namespace {

// These codes never become inventory entries: userItemUpdate adds them to exp_ or to a Property
// balance. The list has to agree with the branches there, because the closing else takes whatever
// was not named before it. That is ticket_d today; a code added only here would be paid out as
// ticket_d.
bool IsCurrencyCode(const Tarvel::String& code) {
    static constexpr const char* kCodes[] = {"exp",      "gem",      "coin",    "ticket_a",
                                             "ticket_b", "ticket_c", "ticket_d"};
    return std::any_of(std::begin(kCodes), std::end(kCodes),
                       [&](const char* c) { return code == std::string_view(c); });
}

std::int64_t CheckedAdd(std::int64_t a, std::int64_t b) {
    return platform::CheckedAdd(a, b, "Item count outside the 64-bit range");
}

// Shortfalls are computed in 64 bits but reported in 32. A shortfall of 3000000000 is reported as
// 2147483647 instead of wrapping to a negative number.
std::int32_t ClampToInt32(std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(
        v, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

::Data::Property WithFreeGain(::Data::Property p, std::int32_t count) {
    // Gains go to the non-purchased part alone; the purchased part is carried over unchanged in
    // the copy.
    p.SetNonPurchase(CheckedAdd(p.NonPurchase(), count));
    return p;
}

}  // namespace

// Returns false only when a storage cap refuses an unforced gain; the refusal is also published as
// an exception. An empty code counts as done. A sum outside 64 bits throws.
bool User::userItemUpdate(const Tarvel::String& code, std::int32_t count, bool force) {
    if (code.IsNullOrEmpty()) return true;

    ::Data::Payload payload;
    payload.action = "userItemUpdate";
    payload.code = code;
    payload.volume = count;
    publishBehavior(payload);

    if (IsCurrencyCode(code)) {
        // SetExp takes the new total, not the gain. It may run levelUp, which calls back into this
        // method for the items a level unlocks.
        if (code == std::string_view("exp"))
            SetExp(CheckedAdd(exp_, count));
        else if (code == std::string_view("gem"))
            SetGem(WithFreeGain(gem_, count));
        else if (code == std::string_view("coin"))
            SetCoin(WithFreeGain(coin_, count));
        else if (code == std::string_view("ticket_a"))
            SetTicketA(WithFreeGain(TicketA(), count));
        else if (code == std::string_view("ticket_b"))
            SetTicketB(WithFreeGain(TicketB(), count));
        else if (code == std::string_view("ticket_c"))
            SetTicketC(WithFreeGain(TicketC(), count));
        else
            SetTicketD(WithFreeGain(TicketD(), count));
        return true;
    }

    if (!item_) throw platform::InvalidOperationException("The record has no inventory");
    // A code met for the first time gets its entry here, so that Get below finds one. The gain
    // itself is stored only by the later Set.
    if (!item_->ContainsKey(code)) {
        ::Data::UserItem fresh;
        fresh.Id = NewTimeGuid();
        fresh.Code = code;
        item_->Add(code, fresh);
    }

    ::Data::UserItem entry = item_->Get(code);
    // Forced gains, such as presents and level unlocks, skip the caps and raise Limit along with
    // Count: Count 3 and Limit 5 become 5 and 7 after a forced gain of 2.
    if (force) {
        entry.Limit = CheckedAdd(entry.Limit, count);
    } else {
        // The category of the row picks the cap. Filling storage exactly is allowed: with 48
        // stored and a cap of 50, a gain of 2 passes and a gain of 3 is refused. Without a row no
        // cap applies and the gain goes on.
        const auto row = Tarvel::GameState::GetItem(code);
        if (!row) {
            platform::engine::Log::Warning("userItemUpdate: no item row for " + code.str());
        } else if (row->SaveCategory == ::Data::SaveCategory::Silo &&
                   CheckedAdd(siloCount_, count) > maxSilo_) {
            publishException(Tarvel::MaxSiloException());
            return false;
        } else if (row->SaveCategory == ::Data::SaveCategory::Warehouse &&
                   CheckedAdd(warehouseCount_, count) > maxWarehouse_) {
            publishException(Tarvel::MaxWarehouseException());
            return false;
        }
    }

    // entry is a copy, so nothing is stored until Set. Both this sum and the storage total can
    // throw on overflow, and they come first so that a throw leaves the stored count as it was.
    entry.Count = CheckedAdd(entry.Count, count);
    watchItemCount(entry, count);
    item_->Set(code, entry);

    // The badge step is 1 per successful gain, whatever the count. Currency codes have returned
    // before this point.
    BadgeUpdate(platform::Format("get_{0}", code.str()), 1);
    return true;
}

::Data::PresentResult User::ExecuteItemGet(const Tarvel::String& code, std::int32_t count) {
    // The result can be ignored, because a forced gain is never refused by a cap.
    userItemUpdate(code, count, true);
    return ::Data::PresentResult{code, count};
}

// Keeps the running totals in step with each change, so the cap checks need no recount; Relation
// rebuilds them from the entries. count is the signed change, and only the code of item is read. A
// total stops at 0: 3 stored and a change of -5 gives 0.
void User::watchItemCount(const ::Data::UserItem& item, std::int64_t count) {
    const auto row = Tarvel::GameState::GetItem(item.Code);
    if (!row) return;
    if (row->SaveCategory == ::Data::SaveCategory::Silo)
        siloCount_ = std::max<std::int64_t>(0, CheckedAdd(siloCount_, count));
    else if (row->SaveCategory == ::Data::SaveCategory::Warehouse)
        warehouseCount_ = std::max<std::int64_t>(0, CheckedAdd(warehouseCount_, count));
}

// Only checks and changes nothing; a refusal is an exception. With 3 held and 5 wanted the
// shortfall is 2 and it throws. With 8 held it is -3 and the use is fine. Exactly 0 means the use
// would take the last unit, which matters only when lastItemException is set.
void User::CheckItemUse(const Tarvel::String& code, std::int32_t count, bool lastItemException) {
    const auto entry = GetUserItem(code);
    if (!entry) throw Tarvel::NotItemException(code, count);
    const std::int64_t shortfall = static_cast<std::int64_t>(count) - entry->Count;
    if (shortfall >= 1) throw Tarvel::NotItemException(code, ClampToInt32(shortfall));
    if (shortfall != 0 || !lastItemException) return;

    const auto row = Tarvel::GameState::GetItem(code);
    // The last-unit rule covers grain only. Using up a grain is accepted if some field still has
    // the same one in its first slot.
    if (!row || !row->IsGrain() || !mapping_) return;
    for (const auto& placed : *mapping_) {
        if (placed.Code != std::string_view("field") || Tarvel::Length(placed.Craftings) == 0)
            continue;
        try {
            if (placed.Craftings->front().Crafting().Code == code) return;  // still growing
        } catch (const std::exception&) {
            // A slot whose copy cannot be read grows nothing we know of.
        }
    }
    // Nothing is short here, hence the 0: the player holds enough, but the use would leave no unit
    // of this grain in stock or in a field's first slot.
    throw Tarvel::LastItemException(code, 0);
}

void User::ExecuteItemUse(const Tarvel::String& code, std::int32_t count, bool lastItemException) {
    // Throws before anything is changed. Once it returns the entry is known to exist, so Get needs
    // no check of its own.
    CheckItemUse(code, count, lastItemException);
    ::Data::UserItem entry = item_->Get(code);
    entry.Count -= count;
    // Widened before the sign is turned, since the lowest 32-bit value has no positive counterpart
    // in 32 bits.
    watchItemCount(entry, -static_cast<std::int64_t>(count));
    item_->Set(code, entry);
}

// Takes count units of each listed code, not count in total. The first pass only checks, so one
// short code leaves every entry untouched. The last-grain rule of CheckItemUse is not applied
// here.
void User::itemUse(const std::vector<Tarvel::String>& code, std::int32_t count) {
    auto missing = Tarvel::MakeArray<Tarvel::NotItem>();
    for (const auto& c : code) {
        const auto entry = GetUserItem(c);
        if (!entry) {
            // Without an entry the whole count is missing, not just a difference.
            missing->push_back(Tarvel::NotItem{c, count});
            continue;
        }
        const std::int64_t shortfall = static_cast<std::int64_t>(count) - entry->Count;
        if (shortfall > 0) missing->push_back(Tarvel::NotItem{c, ClampToInt32(shortfall)});
    }
    // Thrown after the loop so that the exception lists all short codes at once.
    if (!missing->empty()) throw Tarvel::NotItemException(missing);
    for (const auto& c : code) {
        ::Data::UserItem entry = item_->Get(c);
        entry.Count -= count;
        watchItemCount(entry, -static_cast<std::int64_t>(count));
        item_->Set(c, entry);
    }
}

std::optional<::Data::UserItem> User::GetUserItem(const Tarvel::String& code) const {
    // A missing inventory, a null code and an unknown code all give the same empty answer.
    if (!item_ || code.IsNull()) return std::nullopt;
    ::Data::UserItem entry;
    if (!item_->TryGetValue(code, entry)) return std::nullopt;
    return entry;
}

std::int64_t User::GetItemCount(const Tarvel::String& code) const {
    const auto entry = GetUserItem(code);
    return entry ? entry->Count : 0;
}

std::int64_t User::GetItemLimit(const Tarvel::String& code) const {
    const auto entry = GetUserItem(code);
    return entry ? entry->Limit : 0;
}

// Returns copies, so changing them does not touch the inventory. Entries without an item row
// belong to no storage and are left out, which also keeps them out of the totals Relation
// computes.
std::vector<::Data::UserItem> User::storageItems(::Data::SaveCategory category) const {
    std::vector<::Data::UserItem> out;
    if (!item_) return out;
    for (const auto& pair : *item_) {
        const auto row = Tarvel::GameState::GetItem(pair.Value.Code);
        if (row && row->SaveCategory == category) out.push_back(pair.Value);
    }
    return out;
}

std::vector<::Data::UserItem> User::SiloItem() const {
    return storageItems(::Data::SaveCategory::Silo);
}

std::vector<::Data::UserItem> User::WarehouseItem() const {
    return storageItems(::Data::SaveCategory::Warehouse);
}

float User::SiloProgress() const {
    // Can exceed 1, because forced gains ignore the cap: 60 stored with a cap of 50 gives 1.2.
    return static_cast<float>(siloCount_) / static_cast<float>(maxSilo_);
}

float User::WarehouseProgress() const {
    return static_cast<float>(warehouseCount_) / static_cast<float>(maxWarehouse_);
}

}  // namespace Data
