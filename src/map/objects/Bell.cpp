#include "map/objects/Bell.h"

#include "map/MapScreen.h"
#include "map/objects/ObjectParts.h"

namespace MapObjects {

bool Bell::OnEvent(const Tarvel::Map::MapEvent& event, std::function<void()> action) {
    if (event.state != Tarvel::Map::EventState::Clicked) {
        if (action) action();
        return false;
    }
    Parts::GlideThenOpen(*this, std::move(action),
                         [this] { Tarvel::Map::Screen().OpenBell(WorldPoint(), Index); });
    return true;
}

}  // namespace MapObjects
