#pragma once
// Store products, storage-expansion steps and book-scene pages.
#include <cstdint>

#include "foundation/Types.h"

namespace Data {

// A store tab and its table.
enum class StoreCategory : std::int32_t {
    Coin = 0,
    Gem = 1,
    Ticket = 2,
    Special = 3,
};

struct Store {
    Tarvel::String Icon;
    // For products of the Ticket tab: the ticket it gives ("ticket_a" ...).
    Tarvel::String Code;
    Tarvel::String Name;
    // Price; crystals for products of the Coin and Ticket tabs.
    std::int64_t Purchase = 0;
    StoreCategory Category{};
    // Corner badge caption; no badge when empty.
    Tarvel::String Gate;
    std::int64_t Limited = 0;
    // Coins or tickets the product gives.
    std::int64_t Count = 0;
    // Bargain badge caption; no badge when empty.
    Tarvel::String Otoku;
    std::int64_t StartTime = 0;
    std::int64_t EndTime = 0;
    Tarvel::Array<std::int64_t> Tickets;

    bool operator==(const Store&) const = default;
};

// One material line of a storage-expansion step.
struct Devote {
    Tarvel::String Code;
    std::int32_t Count = 0;

    bool operator==(const Devote&) const = default;
};

// One storage-expansion step.
struct Ex {
    // Capacity of the storage after this step.
    std::int32_t Limit = 0;
    Tarvel::Array<::Data::Devote> Devote;

    bool operator==(const Ex&) const = default;
};

// One page of the book scene.
struct Animation {
    Tarvel::String Text;
    std::int32_t FunctionID = 0;

    bool operator==(const Animation&) const = default;
};

}  // namespace Data
