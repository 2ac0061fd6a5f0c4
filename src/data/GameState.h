#pragma once
// The process-wide state of the game-state manager that the player rules read:
// which record is displayed, whether a server copy is being taken over, and the
// item table. It lives here, below the application core, so that the rules need
// no link to it; DataManager (core/DataManager.h) names the same variables.
#include <optional>
#include <vector>

#include "data/records/Item.h"
#include "foundation/Selectable.h"
#include "foundation/Types.h"

namespace Tarvel {

struct GameState {
    using ItemTable = Dictionary<String, ::Data::Item>;

    // True while the own record is displayed (DataManager::IsOwner).
    static inline bool IsOwner = true;
    // True while a server copy is taken over (DataManager::isLoad); the player
    // record publishes no change topic meanwhile.
    static inline bool isLoad = false;
    // The item table: item code -> row, first row of a code wins, in file order.
    static inline ItemTable items;

    // Replaces the item table with these rows (first row of a code wins; a row
    // without a code is left out).
    static void SetItems(const std::vector<::Data::Item>& rows) {
        items.Clear();
        for (const auto& row : rows) {
            if (row.Code.IsNull() || items.ContainsKey(row.Code)) continue;
            items.Add(row.Code, row);
        }
    }

    // The row of an item code; empty for an absent code, an unknown code or any
    // fault of the lookup.
    static std::optional<::Data::Item> GetItem(const String& code) {
        try {
            if (code.IsNull()) return std::nullopt;
            const ::Data::Item* row = items.Find(code);
            if (!row) return std::nullopt;
            return *row;
        } catch (...) {
            return std::nullopt;
        }
    }
};

}  // namespace Tarvel
