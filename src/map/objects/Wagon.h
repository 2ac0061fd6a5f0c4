#pragma once
// The wagon on the farm (not the sale-slot record Data::Wagon).
#include <cstdint>

namespace MapObjects {

class Wagon {
  public:
    enum class State : std::int32_t {
        wait = 0,
    };
};

}  // namespace MapObjects
