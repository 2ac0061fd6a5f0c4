#pragma once
// Recipes of producing objects and their material lines.
#include <cstdint>

#include "foundation/Types.h"

namespace Data {

// One material line of a recipe or of an item.
struct Material {
    Tarvel::String Code;
    std::int32_t Count = 0;
    // Productions a one-per-farm producer starts when this line is fed to it.
    std::int32_t CraftingCount = 0;

    bool operator==(const Material&) const = default;
};

// A recipe: the product, its production time and what it consumes.
struct Crafting {
    // In-memory row id only: never written, and a read recipe has 0.
    std::int64_t Id = 0;
    Tarvel::String Code;
    std::int64_t Lv = 0;
    std::int32_t FixSecond = 0;
    std::int64_t FixExp = 0;
    std::int64_t FixGem = 0;
    // Chance in percent of a bonus item at harvest.
    float BonusRate = 0;
    Tarvel::Array<Material> Materials;

    bool operator==(const Crafting&) const = default;

    // Text copy kept by a production slot: Base64 of the LZ4 container of this
    // recipe. Defined by the serialisation library.
    Tarvel::String Serialize() const;
};

}  // namespace Data
