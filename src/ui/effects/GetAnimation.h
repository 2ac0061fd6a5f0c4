#pragma once
// Header targets of flying item icons; the value indexes the targets of the
// header's item-particle component.
#include <cstdint>

enum class GetAnimation : std::int32_t {
    COIN = 0,
    GEM = 1,
    TICKET = 2,
    EXP = 3,
    LOVE = 4,
    SILO = 5,
    WAREHOUSE = 6,
    MAX = 7,  // count; never a target
};
