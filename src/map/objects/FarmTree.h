#pragma once
// A fruit tree.
#include <cstdint>

#include "map/objects/MapObject.h"

namespace MapObjects {

class FarmTree : public MapObject {
  public:
    enum class State : std::int32_t {
        nil = 0,
        plant = 1,
        bud = 2,
        grow = 3,
        wait = 4,
        harvest = 5,
        wither = 6,
        none = 7,
        remove = 8,
    };
};

}  // namespace MapObjects
