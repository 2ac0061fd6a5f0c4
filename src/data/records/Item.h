#pragma once
// Rows of the item table: everything the player can own, grow, build, place,
// wear or be given.
#include <cstdint>
#include <optional>

#include "data/records/Crafting.h"
#include "foundation/Types.h"
#include "platform/base/Math.h"

namespace Data {

// Kind of an item: one bit per kind. An item carries exactly one of them, and
// every category test compares the whole value.
enum class ItemCategory : std::uint32_t {
    Background = 1u,
    Field = 2u,
    Tree = 4u,
    Animal = 8u,
    Barn = 16u,
    Incubator = 32u,
    Deco_Default = 64u,
    Obstacle = 128u,
    Component = 256u,
    Unique = 512u,
    Mix = 1024u,
    Tuple = 2048u,
    Hat = 4096u,
    Hair = 8192u,
    Face = 16384u,
    Dress = 32768u,
    Necklace = 65536u,
    Glasses = 131072u,
    Earring = 262144u,
    Hand = 524288u,
    Bag = 1048576u,
    Skin = 2097152u,
    Cape = 4194304u,
    Deco_Tarvel = 8388608u,
    Deco_Heart = 16777216u,
    Deco_Gorgeous = 33554432u,
    Deco_Yume = 67108864u,
    Deco_Gothic = 134217728u,
    Deco_Sweets = 268435456u,
    Deco_Snow = 536870912u,
    Deco_Gacha = 1073741824u,
    Deco_Event = 2147483648u,
};

constexpr ItemCategory operator|(ItemCategory a, ItemCategory b) {
    return static_cast<ItemCategory>(static_cast<std::uint32_t>(a) | static_cast<std::uint32_t>(b));
}
constexpr ItemCategory operator&(ItemCategory a, ItemCategory b) {
    return static_cast<ItemCategory>(static_cast<std::uint32_t>(a) & static_cast<std::uint32_t>(b));
}

// A decoration kind: Deco_Default and every kind from Deco_Tarvel to Deco_Event
// (a single kind; a value with several kind bits is none).
bool IsDecoCategory(ItemCategory category);

enum class ItemRare : std::int16_t {
    Normal = 1,
    Rare = 2,
    Super = 3,
};

// The storage that holds units of an item (also of an inventory entry).
enum class SaveCategory : std::int32_t {
    Shop = 0,  // no capacity limit
    Silo = 1,
    Warehouse = 2,
};

// A player level at which an item unlocks, with the units granted then.
struct ItemLevel {
    std::int64_t Lv = 0;
    std::int32_t Grant = 0;

    bool operator==(const ItemLevel&) const = default;
};

// Affection (or event point) bonus of a placed decoration.
struct LoveBonus {
    Tarvel::String Code;
    float Boost = 0;
    Tarvel::String Description;

    bool operator==(const LoveBonus&) const = default;
};

struct Item {
    Tarvel::String Code;
    Tarvel::String Name;
    std::int64_t Coin = 0;
    // Ticket prices by position: A, B, C, D; missing positions count as 0.
    Tarvel::Array<std::int64_t> Tickets;
    std::int64_t Gem = 0;
    std::int64_t SaleCoin = 0;
    Tarvel::Array<ItemLevel> Levels;
    ItemCategory Category{};
    std::int64_t InitCount = 0;
    std::int32_t FixSecond = 0;
    std::int64_t FixExp = 0;
    std::int64_t FixGem = 0;
    Tarvel::Array<Crafting> Craftings;
    Tarvel::Array<Material> Materials;
    // Footprint as width, 'x', height ("2x2").
    Tarvel::String Dimension;
    ::Data::SaveCategory SaveCategory{};
    ItemRare Rare{};
    Tarvel::String Description;
    std::optional<::Data::LoveBonus> LoveBonus;
    // 1: walking characters may pass over the item's cells.
    std::int32_t PassingType = 0;
    std::int16_t SlotCount = 0;
    bool IsVisible = false;

    bool operator==(const Item&) const = default;

    // Footprint parsed from Dimension; empty when it does not parse.
    std::optional<platform::engine::Vector2Int> Size() const;
    // One of the twelve crop codes (exact comparison).
    bool IsGrain() const;
    bool IsBuy() const;
    bool IsDeco() const;
    std::int64_t TicketA() const { return TicketAt(0); }
    std::int64_t TicketB() const { return TicketAt(1); }
    std::int64_t TicketC() const { return TicketAt(2); }
    std::int64_t TicketD() const { return TicketAt(3); }
    std::int64_t Ticket() const { return TicketA() + TicketB() + TicketC() + TicketD(); }
    // Smallest unlock level above userLv, else the largest unlock level.
    std::int64_t GetReleaseLv(std::int64_t userLv) const;
    // Some unlock level is at most userLv.
    bool IsShowLv(std::int64_t userLv) const;

  private:
    std::int64_t TicketAt(std::size_t i) const {
        return Tickets && i < Tickets->size() ? (*Tickets)[i] : 0;
    }
};

}  // namespace Data
