#pragma once
// Small value records held by the player record: followed and following
// players, the volume settings, the on/off options and the tutorial progress.
#include <cstdint>
#include <memory>

#include "foundation/Types.h"

namespace Data {

class User;

// One followed or following player.
struct Friend {
    Tarvel::String Id;              // entry id, a time-based GUID text
    std::int64_t FriendUserId = 0;  // the other player's user id
    Tarvel::String Serialize;       // Base64 of the other player's plain snapshot

    // The other player's record decoded from Serialize (defined with the
    // player record).
    std::shared_ptr<::Data::User> User() const;

    bool operator==(const Friend&) const = default;
};

// One volume setting.
struct Audio {
    float Volume = 0;  // 0 to 1

    // The setting is switched on. Written with the record, ignored on reading.
    bool Flag() const { return Volume > 0; }

    bool operator==(const Audio&) const = default;
};

// One on/off option, keyed by Code in the player record.
struct Option {
    Tarvel::String Id;
    Tarvel::String Code;
    bool Flag = false;

    // The label shown in the options dialog; empty for an unknown code.
    Tarvel::String Name() const;

    bool operator==(const Option&) const = default;
};

// Tutorial progress; Complete means the tutorial is finished.
enum class TutorialCode : std::int32_t {
    None = 0,
    Tutorial1 = 1,
    Tutorial2 = 2,
    Tutorial3 = 3,
    Tutorial4 = 4,
    Tutorial5 = 5,
    Tutorial6 = 6,
    Tutorial7 = 7,
    Tutorial8 = 8,
    Tutorial9 = 9,
    Tutorial10 = 10,
    Tutorial11 = 11,
    Tutorial12 = 12,
    Tutorial13 = 13,
    Tutorial14 = 14,
    Tutorial15 = 15,
    Tutorial16 = 16,
    Tutorial17 = 17,
    Tutorial18 = 18,
    Tutorial19 = 19,
    Tutorial20 = 20,
    Tutorial21 = 21,
    Tutorial22 = 22,
    Tutorial23 = 23,
    Tutorial24 = 24,
    Tutorial25 = 25,
    Tutorial26 = 26,
    Tutorial27 = 27,
    Tutorial28 = 28,
    Tutorial29 = 29,
    Tutorial30 = 30,
    Tutorial31 = 31,
    Tutorial32 = 32,
    Complete = 33,
};

}  // namespace Data
