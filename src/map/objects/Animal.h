#pragma once
// An animal kept in a barn.
#include <cstdint>

namespace MapObjects {

class Animal {
  public:
    enum class State : std::int32_t {
        wait = 0,
        making = 1,
        harvest = 2,
    };
};

}  // namespace MapObjects
