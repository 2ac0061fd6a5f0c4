#pragma once
// Inventory entries and placed objects (UserItem) with their production slots
// (UserCrafting), and the result of a harvest.
#include <cstdint>
#include <limits>
#include <optional>
#include <type_traits>

#include "data/records/Crafting.h"
#include "data/records/EnumMembers.h"
#include "data/records/Item.h"
#include "data/records/Quest.h"
#include "foundation/CoreEx.h"
#include "foundation/Exceptions.h"
#include "foundation/Types.h"

namespace Data {

// Remaining fraction of a duration: the remaining seconds divided by the full
// duration, 0 once nothing remains. A zero duration with time remaining gives
// +infinity (a quest slot, whose copy has no duration, relies on it).
inline double RemainingFraction(double remainingSeconds, std::int32_t fixSecond) {
    if (!(remainingSeconds > 0)) return 0;
    if (fixSecond == 0) return std::numeric_limits<double>::infinity();
    return remainingSeconds / static_cast<double>(fixSecond);
}

// One production, growing, animal or quest slot of a placed object.
struct UserCrafting {
    Tarvel::String Id;         // kept when the slot is refilled
    Tarvel::String Serialize;  // Base64 copy of the recipe or quest; absent when empty
    std::int64_t FixTime = 0;  // Unix seconds when done; 0 for an empty slot
    std::int32_t State = 0;    // meaning set by the object kind
    bool IsBooking = false;

    // The slot's copy decoded afresh as a recipe or a quest (defined with the
    // layouts). A missing or malformed copy fails with the decoder's error.
    ::Data::Crafting Crafting() const;
    ::Data::Quest Quest() const;
    // The item row of the recipe's product (defined with the game-state manager).
    std::optional<::Data::Item> Item() const;
    // FixTime minus now; negative once passed.
    Tarvel::TimeSpan TimeLimit() const;
    // Remaining fraction of the recipe's time; 0 once done (the copy is decoded
    // only while time remains). Defined with the layouts.
    double Countdown() const;

    // State as a TState, without a range check.
    template <class TState>
    TState ToState() const {
        static_assert(std::is_enum_v<TState>, "a state is an enumeration");
        return static_cast<TState>(State);
    }

    bool operator==(const UserCrafting&) const = default;
};

// An inventory entry (User.Item) or a placed object (User.Mapping).
struct UserItem {
    Tarvel::String Id;
    Tarvel::String Code;
    std::int64_t Count = 0;                 // inventory: units held
    std::int64_t Limit = 0;                 // inventory: units received through forced gains
    Tarvel::String Position;                // placed: "{0}x{1}x{2}"; inventory: empty
    std::int64_t FixTime = 0;               // placed: Unix seconds when construction or a run ends
    std::int64_t OperationCount = 0;        // tree cycles, or delivered mission lines (bit mask)
    std::int32_t State = 0;                 // the map object's state number
    bool IsDeleted = false;                 // removed from the map or put back
    Tarvel::Array<UserCrafting> Craftings;  // slots in order; absent on inventory entries
    ::Data::SaveCategory SaveCategory = ::Data::SaveCategory::Shop;

    // The item row of Code, empty when the table has none (defined with the
    // game-state manager).
    std::optional<::Data::Item> Item() const;
    // FixTime minus now; negative once passed.
    Tarvel::TimeSpan TimeLimit() const;
    // Remaining fraction of the construction time; 0 without an item row or once
    // done.
    double Countdown() const {
        const auto item = Item();
        if (!item) return 0;
        return RemainingFraction(TimeLimit().TotalSeconds(), item->FixSecond);
    }

    // The stored State as a member of TState. NotStateException when TState is
    // not an enumeration or State is outside 0 .. member count - 1.
    template <class TState>
    TState ToState() const {
        if constexpr (!std::is_enum_v<TState>) {
            throw Tarvel::NotStateException();
        } else {
            static_assert(HasEnumMemberCount<TState>::value,
                          "the state enumeration must specialise Data::EnumMemberCount");
            if (State < 0 || State >= EnumMemberCount<TState>::value)
                throw Tarvel::NotStateException();
            return static_cast<TState>(State);
        }
    }

    bool operator==(const UserItem&) const = default;
};

// The result of one harvest; never stored or transmitted.
struct HarvestResult {
    Tarvel::String bonusItem;  // bonus item granted with the harvest, or empty
    std::int64_t exp = 0;      // experience granted

    bool operator==(const HarvestResult&) const = default;
};

}  // namespace Data
