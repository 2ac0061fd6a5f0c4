#include "map/Map.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "map/objects/MapObject.h"
#include "platform/base/Errors.h"
#include "platform/engine/SceneObject.h"

namespace Tarvel::Map {

namespace {
Map* current = nullptr;
}  // namespace

Map* Map::Instance() {
    return current;
}

void Map::OnCreate() {
    current = this;
}

void Map::OnDestroy() {
    if (current == this) current = nullptr;
}

void Map::ReadProperties(const nlohmann::json& properties) {
    backgroundField = ReadCells(properties, "backgroundField");
}

void Map::RemoveLockField(platform::engine::SceneObject* object) {
    if (!object) throw platform::ArgumentNullException("object");
    const auto* mapObject = object->GetComponent<MapObjects::MapObject>();
    if (!mapObject) throw platform::ArgumentException("The object has no map object", "object");
    selectedPosition = object->GetTransform().Position();
    const std::int32_t index = mapObject->Index;
    std::erase_if(LockField, [index](const MapData& cell) { return cell.Index == index; });
}

}  // namespace Tarvel::Map
