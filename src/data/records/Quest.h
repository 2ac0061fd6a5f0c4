#pragma once
// Level rows, quest rows and reward lines.
#include <cstdint>

#include "foundation/Types.h"

namespace Data {

// One player level of the level table.
struct Level {
    std::int64_t Lv = 0;
    // Total experience at which this level begins.
    std::int64_t Exp = 0;
    std::int32_t Follow = 0;
    std::int64_t ChapterId = 0;
    std::int32_t MissionCount = 0;

    bool operator==(const Level&) const = default;
};

// Board of a quest; the member name is also the file name of its table.
enum class MissionCategory : std::int32_t {
    Solo = 1,   // the wish board
    Multi = 2,  // the mission board
};

// One reward or request line.
struct Gift {
    // An item code, or "coin", "exp", "gem", "ticket_a" ... "ticket_d".
    Tarvel::String Code;
    std::int32_t Count = 0;
    std::int32_t Coin = 0;
    std::int32_t Exp = 0;

    bool operator==(const Gift&) const = default;
};

struct Quest {
    std::int64_t Lv = 0;
    Tarvel::String Title;
    MissionCategory Category{};
    // Character code of the client who asks.
    Tarvel::String Client;
    std::int64_t Coin = 0;
    std::int64_t Exp = 0;
    std::int64_t Love = 0;
    Tarvel::Array<Gift> Offer;
    Gift Present;
    std::int64_t Point = 0;

    bool operator==(const Quest&) const = default;

    // Ticket rewards, read from Present only.
    std::int64_t TicketA() const { return PresentCount("ticket_a"); }
    std::int64_t TicketB() const { return PresentCount("ticket_b"); }
    std::int64_t TicketC() const { return PresentCount("ticket_c"); }
    std::int64_t TicketD() const { return PresentCount("ticket_d"); }
    std::int64_t Ticket() const { return TicketA() + TicketB() + TicketC() + TicketD(); }

    // Sameness test of the boards: client, title, coins, experience, affection
    // and the number of offered lines. Both Offer lists must be present.
    bool Equal(const Quest& q) const;

    // Text copy kept by a board slot: Base64 of the LZ4 container of this quest.
    // Defined by the serialisation library.
    Tarvel::String Serialize() const;

  private:
    std::int64_t PresentCount(const char* code) const {
        return Present.Code == std::string_view(code) ? Present.Count : 0;
    }
};

}  // namespace Data
