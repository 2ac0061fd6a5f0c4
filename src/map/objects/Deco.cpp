/*
 * Loops "1wait" from entering the map on and leaves each map event to the shared move gesture.
 */
#include "map/objects/Deco.h"

#include "map/objects/ObjectParts.h"

namespace MapObjects {

void Deco::OnEnter() {
    MapObject::OnEnter();
    SkeletonEx::SetAnimation(Parts::FirstSkeleton(*this), "1wait", true);
}

bool Deco::OnEvent(const Tarvel::Map::MapEvent& event, std::function<void()> action) {
    return Parts::MoveGesture(*this, event, action);
}

}  // namespace MapObjects
