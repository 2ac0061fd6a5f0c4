/*
 * Passes map events to the shared tap helper with a callback that requests the Bell building at
 * this object's position.
 */
#include "map/objects/Bell.h"

#include "map/MapScreen.h"
#include "map/objects/ObjectParts.h"

namespace MapObjects {

bool Bell::OnEvent(const Tarvel::Map::MapEvent& event, std::function<void()> action) {
    return Parts::TapOpens(*this, event, std::move(action), false, [this] {
        Tarvel::Map::Screen().Request(Ask::OpenBuilding{Ask::Building::Bell, WorldPoint(), Index});
    });
}

}  // namespace MapObjects
