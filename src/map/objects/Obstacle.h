#pragma once
// An obstacle cleared with tools.
#include <cstdint>

#include "map/objects/MapObject.h"

namespace MapObjects {

class Obstacle : public MapObject {
  public:
    enum class State : std::int32_t {
        wait = 0,
        remove = 1,
    };
};

}  // namespace MapObjects
