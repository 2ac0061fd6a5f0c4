/*
 * Keeps the wagon on its one looping animation, and answers a tap by centring the camera and then
 * asking the map screen for the wagon view.
 */
#include "map/objects/Wagon.h"

#include "foundation/Exceptions.h"
#include "map/MapScreen.h"
#include "map/objects/ObjectParts.h"
#include "platform/engine/Ref.h"

namespace MapObjects {

std::string Wagon::animationName(State state) {
    if (state == State::wait) return "1wait";
    throw Tarvel::NotStateException();
}

void Wagon::set_state(State value) {
    if (!skeleton_) skeleton_ = Parts::FirstSkeleton(*this);
    SkeletonEx::SetAnimation(skeleton_, animationName(value), value == State::wait);
    stateSave_ = value;
}

void Wagon::OnEnter() {
    MapObject::OnEnter();
    skeleton_ = Parts::FirstSkeleton(*this);
    set_state(State::wait);
}

void Wagon::OpenWagon() {
    // The callback holds a Ref instead of this, so if the wagon is gone when the glide ends, Get
    // gives null and no view is requested.
    platform::engine::Ref<Wagon> self(this);
    mapCameraCenter([self] {
        if (auto* w = self.Get())
            Parts::Guard([w] {
                Tarvel::Map::Screen().Request(
                    Ask::OpenBuilding{Ask::Building::Wagon, w->WorldPoint(), w->Index});
            });
    });
}

bool Wagon::OnEvent(const Tarvel::Map::MapEvent& event, std::function<void()> action) {
    const bool tap = event.state == Tarvel::Map::EventState::Clicked;
    if (tap) {
        ScaleAnimation();
        OpenWagon();
    }
    // The action runs for every event, while the result is true only for a tap.
    if (action) action();
    return tap;
}

}  // namespace MapObjects
