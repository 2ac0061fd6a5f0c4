/*
 * Shows a storage building as idle until the owner's record reports a change of the capacity topic
 * the subclass names, then plays the expansion. OnEnter links the two halves: a subscription
 * switches to kDev, and the skeleton's completion callback requests the trail and returns to
 * kWait. Taps and move gestures are split in OnEvent.
 */
#include "map/objects/Silo.h"

#include "core/DataManager.h"
#include "foundation/Exceptions.h"
#include "map/objects/ObjectParts.h"
#include "platform/engine/Engine.h"
#include "platform/skeleton/SkeletonAnimation.h"

namespace MapObjects {

std::string StorageBuilding::animationNameOf(std::int32_t state) {
    switch (state) {
        case kWait:
            return "1wait";
        case kDev:
            return "2dev";
        default:
            throw Tarvel::NotStateException();
    }
}

void StorageBuilding::setStateValue(std::int32_t value) {
    if (!skeleton_) skeleton_ = Parts::FirstSkeleton(*this);
    // An unknown value throws in animationNameOf before the state is stored, so the old state
    // stays.
    SkeletonEx::SetAnimation(skeleton_, animationNameOf(value), value == kWait);
    stateSave_ = value;
}

void StorageBuilding::OnEnter() {
    MapObject::OnEnter();
    if (!skeleton_) skeleton_ = Parts::FirstSkeleton(*this);
    setStateValue(kWait);
    // The own record's capacity, also while another farm is shown.
    const auto& owner = Tarvel::DataManager::Instance().Owner;
    // AddTo binds the subscription to this object, which the raw this in the lambda relies on.
    if (owner && owner->ObserveProperty()) {
        const auto wanted = topic();
        platform::engine::AddTo(
            owner->ObserveProperty()->Subscribe([this, wanted](const ::Data::User::Target& t) {
                if (t == wanted) setStateValue(kDev);
            }),
            *this);
    }
    Parts::OnComplete(skeleton_, *this, [this] {
        // The idle animation can complete too and must not send a trail.
        if (stateSave_ != kDev) return;
        Tarvel::Map::Screen().Request(Ask::FlyIcon{trailTarget(), "", {0, 0, 0}, true});
        setStateValue(kWait);
    });
}

bool StorageBuilding::OnEvent(const Tarvel::Map::MapEvent& event, std::function<void()> action) {
    if (event.state == Tarvel::Map::EventState::Clicked)
        return Parts::TapOpens(*this, event, std::move(action), true,
                               [this] { open(WorldPoint(), Index); });
    return Parts::MoveGesture(*this, event, action);
}

}  // namespace MapObjects
