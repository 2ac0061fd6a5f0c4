#include "map/objects/MapObject.h"

#include <nlohmann/json.hpp>

#include "core/DataManager.h"
#include "data/DataExMap.h"
#include "foundation/Exceptions.h"
#include "map/Map.h"
#include "platform/engine/Transform.h"
#include "platform/widgets/JsonRead.h"

namespace MapObjects {

std::optional<::Data::UserItem> MapObject::Shop() const {
    if (Index < 0) return std::nullopt;
    const auto& user = Tarvel::DataManager::Instance().User();
    if (!user || !user->Mapping()) return std::nullopt;
    const auto& mapping = *user->Mapping();
    if (Index >= mapping.Count()) return ::Data::UserItem{};
    return mapping.Get(Index);
}

platform::engine::Vector2 MapObject::dimension() const {
    if (const auto shop = Shop()) {
        if (const auto item = shop->Item()) {
            if (const auto size = item->Size())
                return {static_cast<float>(size->x), static_cast<float>(size->y)};
        }
    }
    return platform::engine::Vector2::One();
}

void MapObject::checkMapBase(const std::vector<Tarvel::Map::MapData>* lockField,
                             const std::optional<::Data::Item>& item) {
    if (!lockField || !item) return;
    const auto footprint = Tarvel::DataEx::GetLockField(*item, this);
    for (const auto& blocked : *lockField) {
        for (const auto& cell : footprint) {
            if (cell.X == blocked.X && cell.Y == blocked.Y) throw Tarvel::PutAreaException();
        }
    }
}

void MapObject::checkOrderLayerBase() {
    if (Index == -1 || isSelected_) {
        sortingOrder_ = 10000;
        return;
    }
    const platform::engine::Vector3 p = GetTransform().Position();
    data_ = Tarvel::Map::MapData(p.x, p.y, Index, dimension());
    X = data_.X;
    Y = data_.Y;
    sortingOrder_ = data_.SortingOrder();
}

platform::engine::Vector3 MapObject::WorldPoint() const {
    auto* map = Tarvel::Map::Map::Instance();
    auto* camera = map ? map->MapCamera() : nullptr;
    const auto p = GetTransform().Position();
    return camera ? camera->WorldToViewportPoint(p) : p;
}

platform::engine::Vector3 MapObject::UIPoint() const {
    auto* map = Tarvel::Map::Map::Instance();
    auto* camera = map ? map->MapCamera() : nullptr;
    const auto p = GetTransform().Position();
    return camera ? camera->WorldToScreenPoint(p) : p;
}

void MapObject::readMapObjectProperties(const nlohmann::json& properties) {
    platform::widgets::json::Read(properties, "Index", Index);
    platform::widgets::json::Read(properties, "X", X);
    platform::widgets::json::Read(properties, "Y", Y);
}

}  // namespace MapObjects
