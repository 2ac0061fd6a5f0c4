#pragma once
// A gesture offered to a map object: what happened and the cell under the
// finger, carrying the Index of the object it is offered to.
#include "map/MapEnums.h"
#include "map/TemplateCells.h"

namespace Tarvel::Map {

struct MapEvent {
    EventState state = EventState::None;
    MapData data;
};

}  // namespace Tarvel::Map
