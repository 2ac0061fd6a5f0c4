#pragma once
// Cells of the farm's diamond grid as templates and scene files write them.
#include <nlohmann/json_fwd.hpp>
#include <vector>

#include "data/MapData.h"

namespace Tarvel::Map {

// Cells written in a template or scene file: an array of objects with "X" and
// "Y" and optionally "Index" (default -1), "Size" ([w, h], default [1, 1]) and
// "offset" ([x, y, z], default zero), stored as written. An absent key gives an
// empty list; anything else is a FormatException naming the key.
std::vector<MapData> ReadCells(const nlohmann::json& properties, const char* key);

}  // namespace Tarvel::Map
