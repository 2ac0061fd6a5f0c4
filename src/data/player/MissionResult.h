#pragma once
// What one departure of the mission board paid. Never stored or transmitted.
#include <cstdint>

#include "foundation/Types.h"

namespace Data {

struct MissionResult {
    Tarvel::String bonusItem;  // the extra reward granted, empty when there was none
    std::int64_t exp = 0;      // experience paid
    std::int64_t coin = 0;     // coins paid

    bool operator==(const MissionResult&) const = default;
};

}  // namespace Data
