#pragma once
// The player's house.
#include <cstdint>

namespace MapObjects {

class Home {
  public:
    enum class State : std::int32_t {
        wait = 0,
    };
};

}  // namespace MapObjects
