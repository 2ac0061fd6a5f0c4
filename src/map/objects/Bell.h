#pragma once
// The bell: opens the decoration-bonus list on a tap.
#include "map/objects/MapObject.h"

namespace MapObjects {

class Bell : public Unique {
  public:
    bool OnEvent(const Tarvel::Map::MapEvent& event, std::function<void()> action) override;
};

}  // namespace MapObjects
