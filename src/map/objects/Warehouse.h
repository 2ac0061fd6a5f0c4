#pragma once
// The warehouse.
#include <cstdint>

namespace MapObjects {

class Warehouse {
  public:
    enum class State : std::int32_t {
        wait = 0,
        dev = 1,
    };
};

}  // namespace MapObjects
