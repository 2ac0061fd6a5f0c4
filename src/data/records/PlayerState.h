#pragma once
// Player-state records: wagon sale slots, characters met, joined events, the
// behaviour record and the worn wardrobe parts.
#include <cstdint>
#include <optional>
#include <vector>

#include "data/Handles.h"
#include "data/records/Event.h"
#include "data/records/Story.h"
#include "foundation/Types.h"

namespace Data {

enum class WagonState : std::int32_t {
    None = 0,      // empty
    Shipping = 1,  // on sale
    Sold = 2,      // sold, proceeds not yet collected
};

// One sale slot of the player's wagon.
struct Wagon {
    Tarvel::String Id;  // slot identity, kept when loaded or collected
    Tarvel::String Code;
    std::int64_t Count = 0;
    std::int64_t Coin = 0;         // coins per unit
    std::int64_t CreatedTime = 0;  // Unix seconds when put on sale
    WagonState State = WagonState::None;

    // Proceeds of the load: Count times Coin (platform::OverflowException when
    // the product leaves 64 bits).
    std::int64_t Sale() const;

    bool operator==(const Wagon&) const = default;
};

// A character the player has met, keyed by character code.
struct UserHero {
    Tarvel::String Id;
    Tarvel::String Code;
    std::int64_t Love = 0;  // affection points
    std::int64_t Lv = 0;    // affection level

    // Derived from the character's game tables, read again on every access
    // (defined with the player record); a loader's failure passes on.
    // The love-story rows of "Love/{Code}.bytes", in table order.
    std::vector<::Data::Love> Story() const;
    // The row whose Exp the next level needs: the first love story of level Lv,
    // else the last one; none without any love-story row.
    std::optional<::Data::Love> NextStory() const;
    // "{points since the previous threshold}/{span to the next threshold}".
    std::string Exp() const;
    // The same fraction as a 32-bit float.
    float ExpBar() const;
    // The character's profile row, "Hero/{Code}.bytes".
    ::Data::Hero Data() const;

    bool operator==(const UserHero&) const = default;
};

// An event the player has joined, keyed by event code.
struct UserEvent {
    Tarvel::String Id;
    Tarvel::String Code;
    std::int64_t Point = 0;      // event points collected
    std::int64_t KeepPoint = 0;  // points up to which reward tiers were granted

    // Derived from the game tables, read again at every access.
    // The event's row of "events.bytes"; empty when there is none or the table
    // cannot be read.
    std::optional<::Data::Event> Data() const;
    // The event's story rows of "Love/{Code}.bytes" (category EventStory), in
    // table order; a row's Exp is the number of points that unlocks its chapter.
    // The loader's failure passes to the caller.
    std::vector<::Data::Love> Story() const;
    // The first story row, by Exp ascending, whose Exp is above Point; empty
    // when there is none or on any failure.
    std::optional<::Data::Love> NextStory() const;
    // The first reward tier of Data, by Point ascending, whose Point is above
    // Point; empty when there is none, the row is missing, or on any failure.
    std::optional<::Data::EventReward> NextReward() const;
    // The smallest tier Point or story Exp above Point; empty when no threshold
    // lies above the points or the event row is missing.
    std::optional<std::int64_t> NextPoint() const;

    bool operator==(const UserEvent&) const = default;
};

// The behaviour record posted to the server.
struct Payload {
    Tarvel::String action;
    Tarvel::String code;
    std::int32_t volume = 0;
    std::int64_t gem_purchase = 0;
    std::int64_t gem_nonpurchase = 0;
    std::int64_t coin_purchase = 0;
    std::int64_t coin_nonpurchase = 0;
    std::int64_t ticket_a_purchase = 0;
    std::int64_t ticket_a_nonpurchase = 0;
    std::int64_t ticket_b_purchase = 0;
    std::int64_t ticket_b_nonpurchase = 0;
    std::int64_t ticket_c_purchase = 0;
    std::int64_t ticket_c_nonpurchase = 0;
    std::int64_t ticket_d_purchase = 0;
    std::int64_t ticket_d_nonpurchase = 0;

    bool operator==(const Payload&) const = default;
};

// The worn wardrobe parts: item codes, or empty, or a code containing
// "_remove"; the last two show nothing.
struct Avatar {
    Tarvel::String Id;
    Tarvel::String Hair;
    Tarvel::String Face;
    Tarvel::String Dress;
    Tarvel::String Skin;
    Tarvel::String Hat;
    Tarvel::String Necklace;
    Tarvel::String Glasses;
    Tarvel::String Earring;
    Tarvel::String Hand;
    Tarvel::String Bag;

    // Repaints every part of this record into the avatar's atlas (defined with
    // the avatar parts table).
    void Load(Tarvel::AtlasHandle atlas) const;

    bool operator==(const Avatar&) const = default;
};

}  // namespace Data
