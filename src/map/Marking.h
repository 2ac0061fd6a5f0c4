#pragma once
// The highlight tints of map objects, shared by the map's tap highlight and
// the map objects' own tints. A renderer drawn with the plain skeleton
// shader takes a new two-colour tint material for Lift, Removal and
// CantPut; one drawn with the tint shader changes its colours, and goes back
// to a plain material for Default (kind SkeletonAnimation) or to neutral
// colours (kind None). Put changes nothing; other shaders are left alone.
#include "map/MapEnums.h"
#include "platform/render/Renderer.h"

namespace Tarvel::Map {

void TintRenderer(platform::render::Renderer& renderer, MarkingType type,
                  MarkingFookComponentType kind = MarkingFookComponentType::SkeletonAnimation);

}  // namespace Tarvel::Map
