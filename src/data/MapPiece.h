#pragma once
// What the player rules see of an object standing on the farm map: the index of
// its placed entry, where it stands, its drawing order and, for a locked-land
// patch, the cells it blocks of its own accord. The map's MapObject is one; the
// rules find it on a scene object by this type.
#include <cstdint>
#include <optional>
#include <vector>

#include "data/MapData.h"
#include "platform/base/Math.h"

namespace Tarvel::Map {

class MapPiece {
  public:
    virtual ~MapPiece() = default;

    // Position of the object's placed entry in the displayed record's Mapping;
    // -1 while the object is not placed (a preview being dragged). A template
    // may carry a value ("Index"); the map overwrites it.
    std::int32_t Index = -1;

    // The world position of the object.
    virtual platform::engine::Vector3 WorldPosition() const = 0;
    // Sets the drawing order from the object's cell.
    virtual void CheckOrderLayer() = 0;
    // The cells the object blocks itself (a locked-land patch), or none when its
    // footprint comes from its item (DataEx::GetLockField).
    virtual std::optional<std::vector<MapData>> OwnLockField() const { return std::nullopt; }

  protected:
    MapPiece() = default;
    MapPiece(const MapPiece&) = default;
    MapPiece& operator=(const MapPiece&) = default;
};

}  // namespace Tarvel::Map
