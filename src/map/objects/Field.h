#pragma once
// A crop field; its state follows its production slot.
#include <cstdint>

#include "map/objects/MapObject.h"

namespace MapObjects {

class Field : public MapObject {
  public:
    enum class State : std::int32_t {
        none = 0,
        seed = 1,
        bud = 2,
        young = 3,
        harvest = 4,
    };
};

}  // namespace MapObjects
