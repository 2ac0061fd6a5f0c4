// Storage expansion: one step of the silo's or the warehouse's expansion table,
// paid with materials or with crystals for the missing ones.
#include <algorithm>

#include "data/CoreServices.h"
#include "data/player/Guid.h"
#include "data/player/User.h"
#include "platform/base/Errors.h"

namespace Data {

void User::ExecuteSilo(std::int64_t insteadGem) {
    expandStorage(::Data::SaveCategory::Silo, insteadGem);
}

void User::ExecuteWarehouse(std::int64_t insteadGem) {
    expandStorage(::Data::SaveCategory::Warehouse, insteadGem);
}

// Raises the silo or warehouse capacity by one table step. An insteadGem of 0 or less pays with
// materials through itemUse; a positive one is charged in gems and also takes what is held of the
// materials.
void User::expandStorage(::Data::SaveCategory category, std::int64_t insteadGem) {
    const bool silo = category == ::Data::SaveCategory::Silo;
    const auto table = Tarvel::CoreServices::Get()->LoadBoost(category);
    const std::int64_t capacity = silo ? maxSilo_ : maxWarehouse_;

    // The next step: the first row, in table order, above the capacity.
    const ::Data::Ex* step = nullptr;
    // The comparison is strict, so a step already reached is passed over: with limits 50, 75 and
    // 100 and a capacity of 75, the step is 100. The pointer stays usable because table is held
    // until the end.
    if (table)
        for (const auto& row : *table)
            if (row.Limit > capacity) {
                step = &row;
                break;
            }
    if (!step) return;  // fully expanded

    // The first three material lines; the first line's count is required of all.
    std::vector<Tarvel::String> codes;
    std::int32_t required = 0;
    if (step->Devote) {
        for (std::size_t i = 0; i < step->Devote->size() && i < 3; ++i)
            codes.push_back((*step->Devote)[i].Code);
        if (!step->Devote->empty()) required = step->Devote->front().Count;
    }
    const auto setCapacity = [&](std::int64_t limit) {
        if (silo)
            SetMaxSilo(limit);
        else
            SetMaxWarehouse(limit);
    };

    // The capacity is set after itemUse, so an exception there leaves it unchanged.
    if (insteadGem <= 0) {
        itemUse(codes, required);
        setCapacity(step->Limit);
        return;
    }

    // Both refusals come before SetGem, so neither costs anything.
    if (!item_) throw platform::InvalidOperationException("The record has no inventory");
    if (gem_ < insteadGem) throw Tarvel::NotGemException();
    const ::Data::Property gem = gem_ - insteadGem;
    SetGem(gem);

    for (const auto& code : codes) {
        // Get and Set below work on an existing entry, so a code the user has not held yet gets
        // one first.
        if (!item_->ContainsKey(code)) {
            ::Data::UserItem fresh;
            fresh.Id = NewTimeGuid();
            fresh.Code = code;
            item_->Add(code, fresh);
        }
        ::Data::UserItem entry = item_->Get(code);
        // Takes the required count or whatever is there, if less. With 5 required, 8 held become 3
        // and a change of -5 is reported; 3 held become 0 with a change of -3.
        if (entry.Count > required) {
            entry.Count -= required;
            watchItemCount(entry, -static_cast<std::int64_t>(required));
        } else {
            // Saved before the count is zeroed, since watchItemCount needs the amount that was
            // taken.
            const std::int64_t held = entry.Count;
            entry.Count = 0;
            watchItemCount(entry, -held);
        }
        item_->Set(code, entry);
    }
    setCapacity(step->Limit);

    ::Data::Payload payload;
    payload.action = silo ? "ExecuteSilo" : "ExecuteWarehouse";
    payload.volume = step->Limit;
    payload.gem_purchase = gem.ResultPurchase();
    payload.gem_nonpurchase = gem.ResultNonPurchase();
    publishBehavior(payload);
}

}  // namespace Data
