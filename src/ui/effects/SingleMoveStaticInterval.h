#pragma once
// Decorative motion of clouds and sea sand.
#include <cstdint>

class SingleMoveStaticInterval {
  public:
    enum class MoveType : std::int32_t {
        NoneMove = 0,
        CloudUpDown = 1,
        SeaSandLeftRight = 2,
    };
};
