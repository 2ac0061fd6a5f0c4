/*
 * Turns a JSON list of cells into MapData, checking each entry's shape before reading it, so a
 * malformed list ends in an exception and never in a partly filled result.
 */
#include "map/TemplateCells.h"

#include <nlohmann/json.hpp>
#include <string>

#include "platform/widgets/JsonRead.h"

namespace Tarvel::Map {

std::vector<MapData> ReadCells(const nlohmann::json& properties, const char* key) {
    std::vector<MapData> cells;
    // Properties that are no object count as no cells, like an absent or null key.
    if (!properties.is_object()) return cells;
    const auto it = properties.find(key);
    if (it == properties.end() || it->is_null()) return cells;
    if (!it->is_array())
        throw platform::FormatException(std::string("property '") + key +
                                        "' must be a list of cells");
    cells.reserve(it->size());
    for (const auto& entry : *it) {
        if (!entry.is_object() || !entry.contains("X") || !entry.contains("Y"))
            throw platform::FormatException(std::string("property '") + key +
                                            "' must hold cells with X and Y");
        // A fresh cell per entry keeps optional values of the previous entry from carrying over.
        MapData cell;
        platform::widgets::json::Read(entry, "X", cell.X);
        platform::widgets::json::Read(entry, "Y", cell.Y);
        platform::widgets::json::Read(entry, "Index", cell.Index);
        platform::widgets::json::Read(entry, "Size", cell.Size);
        platform::widgets::json::Read(entry, "offset", cell.offset);
        cells.push_back(cell);
    }
    return cells;
}

}  // namespace Tarvel::Map
