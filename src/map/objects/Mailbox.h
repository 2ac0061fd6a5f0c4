#pragma once
// The mailbox: raises its flag while an unreceived present waits and opens
// the mailbox on a tap.
#include "map/objects/MapObject.h"

namespace MapObjects {

class Mailbox : public Unique {
  public:
    bool OnEvent(const Tarvel::Map::MapEvent& event, std::function<void()> action) override;

    void OnEnter() override;
};

}  // namespace MapObjects
