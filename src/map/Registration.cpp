#include "map/Registration.h"

#include "map/Area.h"
#include "map/Map.h"
#include "map/objects/Barn.h"
#include "map/objects/Deco.h"
#include "map/objects/FarmTree.h"
#include "map/objects/Field.h"
#include "map/objects/Incubator.h"
#include "map/objects/Obstacle.h"
#include "map/objects/Tuple.h"
#include "platform/base/Errors.h"
#include "platform/engine/Layers.h"
#include "platform/engine/Template.h"

namespace Tarvel::Map {

namespace {

void DefineMapLayer() {
    using platform::engine::Layers;
    if (Layers::NameToLayer(MapLayerName) >= 0) return;
    for (std::int32_t layer = 8; layer < Layers::kCount; ++layer) {
        if (Layers::LayerToName(layer).empty()) {
            Layers::Define(layer, MapLayerName);
            return;
        }
    }
    throw platform::InvalidOperationException("No free layer for the map");
}

}  // namespace

void RegisterComponents() {
    DefineMapLayer();
    using platform::engine::ComponentRegistry;
    ComponentRegistry::Register<Map>("Map");
    ComponentRegistry::Register<Area>("Area");
    ComponentRegistry::Register<MapObjects::Field>("Field");
    ComponentRegistry::Register<MapObjects::FarmTree>("FarmTree");
    ComponentRegistry::Register<MapObjects::Barn>("Barn");
    ComponentRegistry::Register<MapObjects::Incubator>("Incubator");
    ComponentRegistry::Register<MapObjects::Deco>("Deco");
    ComponentRegistry::Register<MapObjects::Obstacle>("Obstacle");
    ComponentRegistry::Register<MapObjects::Tuple>("Tuple");
}

}  // namespace Tarvel::Map
