#include "map/objects/Tuple.h"

#include <nlohmann/json.hpp>

#include "platform/base/Errors.h"
#include "platform/widgets/JsonRead.h"

namespace MapObjects {

void Tuple::readTupleProperties(const nlohmann::json& properties) {
    if (!properties.is_object()) return;
    if (const auto it = properties.find("LevelData"); it != properties.end() && !it->is_null()) {
        if (!it->is_object())
            throw platform::FormatException("property 'LevelData' must be an object");
        platform::widgets::json::Read(*it, "Lv", LevelData.Lv);
        platform::widgets::json::Read(*it, "Index", LevelData.Index);
        platform::widgets::json::Read(*it, "ItemCount", LevelData.ItemCount);
    }
    LockField = Tarvel::Map::ReadCells(properties, "LockField");
}

}  // namespace MapObjects
