#pragma once
// The silo.
#include <cstdint>

namespace MapObjects {

class Silo {
  public:
    enum class State : std::int32_t {
        wait = 0,
        dev = 1,
    };
};

}  // namespace MapObjects
