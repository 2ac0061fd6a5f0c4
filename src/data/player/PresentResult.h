#pragma once
// The result of one grant: the code granted and how many units. Never stored or
// transmitted.
#include <cstdint>

#include "foundation/Types.h"

namespace Data {

struct PresentResult {
    Tarvel::String itemCode;  // an item code or a currency code such as "coin"
    std::int32_t count = 0;

    bool operator==(const PresentResult&) const = default;
};

}  // namespace Data
