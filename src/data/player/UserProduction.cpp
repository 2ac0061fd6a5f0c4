// Production slots: planting, queueing, feeding, harvesting and clearing.
#include <algorithm>
#include <limits>
#include <map>

#include "data/DataEx.h"
#include "data/GameState.h"
#include "data/player/Guid.h"
#include "data/player/User.h"
#include "foundation/Define.h"
#include "platform/base/Errors.h"
#include "platform/base/Numeric.h"
#include "platform/base/Random.h"

namespace Data {

using platform::CheckedAdd;

namespace {

// A valid key runs from 0 to the list length minus one: with three slots, 0 to 2 pass, while -1
// and 3 throw before the caller touches the list.
std::size_t SlotPosition(const ::Data::UserItem& placed, std::int32_t key) {
    if (key < 0 || static_cast<std::size_t>(key) >= Tarvel::Length(placed.Craftings))
        throw platform::ArgumentOutOfRangeException("key");
    return static_cast<std::size_t>(key);
}

// Units one harvest yields: c when positive, else the first material line's
// production count, or 1 for a recipe without materials.
std::int32_t HarvestCount(const ::Data::Crafting& recipe, std::int32_t c) {
    if (c > 0) return c;
    if (Tarvel::Length(recipe.Materials) == 0) return 1;
    return recipe.Materials->front().CraftingCount;
}

}  // namespace

// placedObject returns a copy, but its slot list is shared with the stored object. Appending to an
// existing list therefore changes the record at once and only needs a publish, while a list made
// here has to be stored with Set. The result is the new slot's position, or -1 for index -1.
std::int32_t User::AddCrafting(std::int32_t index, const ::Data::Crafting& crafting,
                               bool isBooking) {
    if (index == -1) return -1;
    ::Data::UserItem placed = placedObject(index);

    std::int64_t delay = 0;
    // A booked slot waits for the one at the end of the queue. If that slot has 90.7 seconds left,
    // the delay is 90; if it ended 5 seconds ago, the negative value is raised to 0.
    if (isBooking && Tarvel::Length(placed.Craftings) > 0) {
        try {
            const double remaining = placed.Craftings->back().TimeLimit().TotalSeconds();
            delay = std::max<std::int64_t>(0, platform::CheckedTruncate<std::int64_t>(remaining));
        } catch (const std::exception&) {
            // A remaining time that can't be read or converted counts as no wait, so the slot is
            // still queued.
            delay = 0;
        }
    }

    const bool created = !placed.Craftings;
    if (created) placed.Craftings = Tarvel::MakeArray<::Data::UserCrafting>();
    // Taken before the append, so it is the index of the new slot: a list of two gives 2.
    const auto n = static_cast<std::int32_t>(placed.Craftings->size());
    ::Data::UserCrafting slot;
    slot.Id = NewTimeGuid();
    slot.Serialize = crafting.Serialize();
    // The sum is made before the append, so if it throws, an existing list keeps its old slots.
    slot.FixTime = CheckedAdd(Tarvel::CoreEx::UnixTime(Tarvel::DataEx::FixTime(crafting)), delay);
    slot.State = 0;
    slot.IsBooking = false;
    placed.Craftings->push_back(std::move(slot));
    if (created)
        mapping_->Set(index, placed);  // stores the new list and publishes Mapping
    else
        publish(Target::Mapping);
    return n;
}

// Appends a slot with no recipe and hands back a copy of it; UpdateCrafting can fill it later by
// its key. Index -1 adds nothing.
std::optional<::Data::UserCrafting> User::AddCrafting(std::int32_t index) {
    if (index == -1) return std::nullopt;
    ::Data::UserItem placed = placedObject(index);
    if (!placed.Craftings) placed.Craftings = Tarvel::MakeArray<::Data::UserCrafting>();
    ::Data::UserCrafting slot;
    slot.Id = NewTimeGuid();
    slot.FixTime = 0;
    slot.State = 0;
    slot.IsBooking = false;
    // Copied rather than moved, because the same slot is returned below.
    placed.Craftings->push_back(slot);
    // Publishes Mapping only when the list was made by this call.
    mapping_->Set(index, placed);
    return slot;
}

// Puts another recipe into an existing slot. Id, State and IsBooking carry over, while the finish
// time is worked out afresh from the new recipe. The write goes through the shared list without
// mapping_->Set, which is why Mapping is published by hand.
std::optional<::Data::UserCrafting> User::UpdateCrafting(std::int32_t index, std::int32_t key,
                                                         const ::Data::Crafting& crafting) {
    if (index == -1) return std::nullopt;
    const ::Data::UserItem placed = placedObject(index);
    const std::size_t k = SlotPosition(placed, key);
    const ::Data::UserCrafting old = (*placed.Craftings)[k];
    ::Data::UserCrafting slot;
    slot.Id = old.Id;
    slot.Serialize = crafting.Serialize();
    slot.FixTime = Tarvel::CoreEx::UnixTime(Tarvel::DataEx::FixTime(crafting));
    slot.State = old.State;
    slot.IsBooking = old.IsBooking;
    (*placed.Craftings)[k] = slot;
    publish(Target::Mapping);
    return slot;
}

// Works in two passes: every code is checked first, and units are taken only when no check has
// failed, so a shortage found there leaves the inventory as it was. Lines of 2 and 3 units of one
// code become a single check for 5.
void User::ExecuteItemUse(const Tarvel::Array<::Data::Material>& materials,
                          bool lastItemException) {
    if (Tarvel::Length(materials) == 0) return;
    // Lines of one code are taken together, in the order of their first line.
    std::vector<std::string> order;
    // The map sorts by code, so the separate order list keeps the sequence of first appearance.
    // Sums are 64-bit: two lines of 1.5 billion give 3 billion here and are refused by the range
    // check below instead of wrapping.
    std::map<std::string, std::int64_t> needed;
    for (const auto& line : *materials) {
        if (line.Code.IsNullOrEmpty()) continue;
        const std::string& code = line.Code.str();
        if (!needed.count(code)) order.push_back(code);
        needed[code] = CheckedAdd(needed[code], line.Count);
    }
    // A code that needs no units is not looked at.
    std::erase_if(order, [&](const std::string& code) { return needed[code] <= 0; });
    for (const auto& code : order)
        if (needed[code] > std::numeric_limits<std::int32_t>::max())
            throw platform::OverflowException("Material count outside the 32-bit range");

    // Failures are gathered over all codes instead of stopping at the first, so one exception can
    // list everything that is short.
    auto missing = Tarvel::MakeArray<Tarvel::NotItem>();
    auto last = Tarvel::MakeArray<Tarvel::NotItem>();
    for (const auto& code : order) {
        const auto count = static_cast<std::int32_t>(needed[code]);
        try {
            CheckItemUse(Tarvel::String(code), count, lastItemException);
        } catch (const Tarvel::NotItemException& e) {
            if (e.ItemList())
                missing->insert(missing->end(), e.ItemList()->begin(), e.ItemList()->end());
        } catch (const Tarvel::LastItemException& e) {
            if (e.ItemList()) last->insert(last->end(), e.ItemList()->begin(), e.ItemList()->end());
        }
    }
    // Missing items outrank last-item warnings: when both were found, only the missing ones are
    // reported.
    if (!missing->empty()) throw Tarvel::NotItemException(missing);
    if (!last->empty()) throw Tarvel::LastItemException(last);
    // The caller's lastItemException was applied in the checking pass, so this pass hands on
    // false.
    for (const auto& code : order)
        ExecuteItemUse(Tarvel::String(code), static_cast<std::int32_t>(needed[code]), false);
}

// Credits the experience of the placed object's item row. SetExp takes the new total, not the
// increase.
void User::OpenShop(std::int32_t index) {
    if (index == -1) return;
    const auto row = placedObject(index).Item();
    if (!row) throw platform::InvalidOperationException("The placed object has no item row");
    SetExp(CheckedAdd(exp_, row->FixExp));
}

// The common core of the Harvest overloads. It stores the yield, lets the caller change the slot
// through commit, adds the experience and then draws for a bonus. An empty result means that
// nothing was harvested and commit did not run.
std::optional<::Data::HarvestResult> User::harvest(const ::Data::UserCrafting& crafting,
                                                   std::int32_t c,
                                                   const std::function<void()>& commit) {
    if (crafting.Serialize.IsNull()) return std::nullopt;
    const ::Data::Crafting recipe = crafting.Crafting();
    c = HarvestCount(recipe, c);

    // A refused yield ends the harvest before commit, so the slot keeps its crop.
    if (!userItemUpdate(recipe.Code, c, false)) return std::nullopt;
    // The slot change is recorded before the experience step, so a failing
    // level-up can never leave the crop to be harvested a second time.
    if (commit) commit();

    SetExp(CheckedAdd(exp_, recipe.FixExp));

    Tarvel::String bonus("");
    if (recipe.BonusRate > 0) {
        std::int64_t total = 0;
        for (const auto& entry : WarehouseItem()) total = CheckedAdd(total, entry.Count);
        // The total is summed after the crop was stored. The test is strict: with a capacity of
        // 50, a total of 48 allows the draw and 49 does not.
        if (CheckedAdd(total, 1) < maxWarehouse_) {
            const int d = platform::Random::Instance().Next(0, 100);
            // A draw equal to the rate also wins, so a rate of 5 wins on 0 to 5.
            if (recipe.BonusRate >= static_cast<float>(d)) {
                const std::string_view code =
                    Tarvel::CoreEx::RandomElementAt(Tarvel::Define::BonusItems);
                if (!code.empty()) {
                    bonus = Tarvel::String(code);
                    userItemUpdate(bonus, c, false);
                }
            }
        }
    }
    return ::Data::HarvestResult{bonus, recipe.FixExp};
}

// Harvests from the last slot to the first and stops at the first one that gives no result. With
// slots A, B and C and a refusal at B, C is harvested while A and B stay.
std::vector<::Data::HarvestResult> User::Harvest(std::int32_t index) {
    std::vector<::Data::HarvestResult> results;
    const ::Data::UserItem placed = placedObject(index);
    const auto slots = placed.Craftings;
    bool removed = false;
    try {
        // Going backwards keeps the erase in the callback from shifting slots not yet visited. For
        // three slots i is 2, 1, 0; a list of length 0 skips the body.
        for (std::size_t i = Tarvel::Length(slots); i-- > 0;) {
            // A copy, because harvest still holds a reference to the slot when the callback erases
            // it from the list.
            const ::Data::UserCrafting slot = (*slots)[i];
            const auto result = harvest(slot, 0, [&] {
                slots->erase(slots->begin() + static_cast<std::ptrdiff_t>(i));
                removed = true;
            });
            if (!result) break;
            results.push_back(*result);
        }
    } catch (...) {
        // Slots erased before the exception are gone from the shared list, so listeners must hear
        // of it even though the call fails.
        if (removed) publish(Target::Mapping);
        throw;
    }
    if (!results.empty()) publish(Target::Mapping);
    return results;
}

// Runs harvest for one slot and publishes Mapping once if the callback reports a change, also when
// a later step such as the experience update throws.
std::optional<::Data::HarvestResult> User::harvestSlot(const ::Data::UserCrafting& crafting,
                                                       std::int32_t c,
                                                       const std::function<bool()>& change) {
    bool changed = false;
    try {
        const auto result = harvest(crafting, c, [&] { changed = change(); });
        if (changed) publish(Target::Mapping);
        return result;
    } catch (...) {
        if (changed) publish(Target::Mapping);
        throw;
    }
}

// The harvested slot is emptied in place and keeps its Id. Erasing it would shift the keys of the
// slots behind it.
std::optional<::Data::HarvestResult> User::Harvest(std::int32_t index, std::int32_t key) {
    const ::Data::UserItem placed = placedObject(index);
    const std::size_t k = SlotPosition(placed, key);
    const auto slots = placed.Craftings;
    const ::Data::UserCrafting slot = (*slots)[k];
    return harvestSlot(slot, 0, [&] {
        ::Data::UserCrafting empty;
        empty.Id = slot.Id;
        empty.FixTime = 0;
        empty.State = 0;
        empty.IsBooking = false;
        (*slots)[k] = empty;
        return true;
    });
}

// Finds the slot by equality instead of by key, and erases it, so later slots move up by one. A
// count above 0 in c replaces the recipe's own yield.
std::optional<::Data::HarvestResult> User::Harvest(std::int32_t index,
                                                   const ::Data::UserCrafting& crafting,
                                                   std::int32_t c) {
    const ::Data::UserItem placed = placedObject(index);
    const auto slots = placed.Craftings;
    return harvestSlot(crafting, c, [&] {
        if (!slots) return false;
        const auto it = std::find(slots->begin(), slots->end(), crafting);
        if (it != slots->end()) slots->erase(it);
        return true;
    });
}

// Empties the shared list itself, so the stored object changes without a Set.
void User::CraftingClear(std::int32_t index) {
    if (!Tarvel::GameState::IsOwner) return;
    const ::Data::UserItem placed = placedObject(index);
    if (placed.Craftings) placed.Craftings->clear();
    publish(Target::Mapping);
}

// Erases only the first slot equal to the given one; later equal slots stay.
void User::CraftingRemove(std::int32_t index, const ::Data::UserCrafting& crafting) {
    if (!Tarvel::GameState::IsOwner) return;
    const ::Data::UserItem placed = placedObject(index);
    if (placed.Craftings) {
        const auto it = std::find(placed.Craftings->begin(), placed.Craftings->end(), crafting);
        if (it != placed.Craftings->end()) placed.Craftings->erase(it);
    }
    publish(Target::Mapping);
}

}  // namespace Data
