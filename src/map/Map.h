#pragma once
// The farm map: the component at the root of the farm scene's map and the one
// map of the running scene. Here: its blocked-cell list and the scene's own
// blocked background cells.
#include <nlohmann/json_fwd.hpp>
#include <vector>

#include "map/MapData.h"
#include "platform/engine/Component.h"
#include "platform/engine/Math.h"

namespace platform::engine {
class SceneObject;
}

namespace Tarvel::Map {

class Map : public platform::engine::Component {
  public:
    // The current map: the last one created that still lives; null when none.
    static Map* Instance();

    // Scene data: the blocked background cells ("backgroundField" in the scene
    // file, cells as ReadCells reads them). Never changed at run time.
    std::vector<MapData> backgroundField;
    // The blocked cells of the farm now displayed, in insertion order,
    // duplicates allowed. The player record and the map objects change it in
    // place.
    std::vector<MapData> LockField;
    // The world position at which the object being moved started.
    platform::engine::Vector3 selectedPosition = platform::engine::Vector3::Zero();

    // The start of a move, or an object leaving the map: records the object's
    // world position in selectedPosition and removes from LockField every cell
    // whose Index is the object's Index. A missing object is an
    // ArgumentNullException, an object without a map object an
    // ArgumentException.
    void RemoveLockField(platform::engine::SceneObject* object);

    void ReadProperties(const nlohmann::json& properties) override;

  protected:
    void OnCreate() override;
    void OnDestroy() override;
};

}  // namespace Tarvel::Map
