#pragma once
// A decoration: idles, and can be lifted, moved or taken back into storage.
// A tap is declined.
#include "map/objects/MapObject.h"

namespace MapObjects {

class Deco : public MapObject {
  public:
    bool OnEvent(const Tarvel::Map::MapEvent& event, std::function<void()> action) override;

    void OnEnter() override;
};

}  // namespace MapObjects
