#pragma once
// The base of the walking characters.
#include <cstdint>

namespace MapObjects {

class BaseActor {
  public:
    enum class State : std::int32_t {
        dash = 0,
        happy = 1,
        nobi = 2,
        ojigi = 3,
        tane = 4,
        tanedash = 5,
        wait = 6,
        walk = 7,
    };
};

}  // namespace MapObjects
