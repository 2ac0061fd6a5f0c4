/*
 * Answers questions about an item row: its footprint, kind and unlock levels. Kind tests compare
 * the whole Category value, so a combination of bits matches none of them. The level queries
 * accept Levels in any order and throw when the array is null, but they differ on an empty one.
 */
#include "data/records/Item.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "foundation/CoreEx.h"
#include "platform/base/Errors.h"

namespace Data {

std::optional<platform::engine::Vector2Int> Item::Size() const {
    return Tarvel::CoreEx::ToVector2Int(Dimension);
}

bool Item::IsGrain() const {
    static constexpr std::array<std::string_view, 12> kCrops = {
        "wheat", "rye",    "sugarcane", "carrot",     "spinach", "tomato",
        "rose",  "potato", "pumpkin",   "strawberry", "onion",   "marigold"};
    // A null code matches no crop and is turned away before its text is viewed.
    if (Code.IsNull()) return false;
    return std::find(kCrops.begin(), kCrops.end(), Code.view()) != kCrops.end();
}

// Trees and eight decoration kinds qualify; Deco_Gacha and Deco_Event, though decorations, do not.
bool Item::IsBuy() const {
    using C = ItemCategory;
    switch (Category) {
        case C::Tree:
        case C::Deco_Default:
        case C::Deco_Tarvel:
        case C::Deco_Heart:
        case C::Deco_Gorgeous:
        case C::Deco_Yume:
        case C::Deco_Gothic:
        case C::Deco_Sweets:
        case C::Deco_Snow:
            return true;
        default:
            return false;
    }
}

bool IsDecoCategory(ItemCategory category) {
    using C = ItemCategory;
    switch (category) {
        case C::Deco_Default:
        case C::Deco_Tarvel:
        case C::Deco_Heart:
        case C::Deco_Gorgeous:
        case C::Deco_Yume:
        case C::Deco_Gothic:
        case C::Deco_Sweets:
        case C::Deco_Snow:
        case C::Deco_Gacha:
        case C::Deco_Event:
            return true;
        default:
            return false;
    }
}

bool Item::IsDeco() const {
    return IsDecoCategory(Category);
}

std::int64_t Item::GetReleaseLv(std::int64_t userLv) const {
    if (!Levels) throw platform::ArgumentNullException("Levels");
    if (Levels->empty()) throw platform::InvalidOperationException("Sequence contains no elements");
    // The flag marks smallestAbove as set, so its initial 0 is never taken for a level. Levels 3,
    // 8, 5 give 5 for user level 4, and 8 for user level 8.
    bool above = false;
    std::int64_t smallestAbove = 0;
    std::int64_t largest = (*Levels)[0].Lv;
    for (const ItemLevel& l : *Levels) {
        largest = std::max(largest, l.Lv);
        if (l.Lv > userLv && (!above || l.Lv < smallestAbove)) {
            smallestAbove = l.Lv;
            above = true;
        }
    }
    return above ? smallestAbove : largest;
}

bool Item::IsShowLv(std::int64_t userLv) const {
    if (!Levels) throw platform::ArgumentNullException("Levels");
    // An empty array yields false here, where GetReleaseLv throws.
    return std::any_of(Levels->begin(), Levels->end(),
                       [userLv](const ItemLevel& l) { return l.Lv <= userLv; });
}

}  // namespace Data
