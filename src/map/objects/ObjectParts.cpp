/*
 * Finds and toggles the parts of map objects and turns map events into their reactions. A tap goes
 * through GlideThenOpen, which waits for the camera, schedules the completion action and opens the
 * pop-up under Guard; TapOpens puts the gesture check in front of it. MoveGesture handles lifting
 * and dragging and calls its action directly. No state is kept here: callbacks that run later hold
 * a Ref or are tied to their owner.
 */
#include "map/objects/ObjectParts.h"

#include <exception>
#include <string>

#include "foundation/Exceptions.h"
#include "map/Map.h"
#include "map/MapScreen.h"
#include "map/objects/MapObject.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Ref.h"
#include "platform/engine/SceneObject.h"
#include "platform/render/Renderer.h"
#include "platform/skeleton/SkeletonAnimation.h"

namespace MapObjects::Parts {

using platform::skeleton::SkeletonAnimation;

SkeletonAnimation* FirstSkeleton(const MapObject& object) {
    return object.Object().GetComponentInChildren<SkeletonAnimation>(true);
}

SkeletonAnimation* FindSkeleton(const MapObject& object, std::string_view name) {
    // Inactive parts are searched too, so a skeleton hidden with Show can still be found.
    for (auto* s : object.Object().GetComponentsInChildren<SkeletonAnimation>(true))
        if (s->Object().Name() == name) return s;
    return nullptr;
}

platform::render::ParticleSystem* FirstParticle(const MapObject& object) {
    return object.Object().GetComponentInChildren<platform::render::ParticleSystem>(true);
}

void Show(platform::engine::Component* part, bool shown) {
    if (part) part->Object().SetActive(shown);
}

void OnComplete(SkeletonAnimation* skeleton, MapObject& owner, std::function<void()> handler) {
    if (!skeleton || !skeleton->State()) return;
    // Tying the subscription to owner lets a handler capture the owner's pointer, as it is dropped
    // together with the owner.
    platform::engine::AddTo(
        skeleton->State()->Complete.Add([handler](platform::skeleton::TrackEntry&) { handler(); }),
        owner);
}

void Guard(const std::function<void()>& fn) {
    try {
        fn();
    } catch (const Tarvel::BaseException&) {
        Tarvel::Map::Screen().Request(Ask::ShowError{std::current_exception()});
    }
}

void GlideThenOpen(MapObject& object, std::function<void()> action, std::function<void()> open) {
    // The object may be gone when the camera arrives; then neither action nor open runs.
    platform::engine::Ref<MapObject> self(&object);
    object.mapCameraCenter([self, action = std::move(action), open = std::move(open)] {
        auto* o = self.Get();
        if (!o) return;
        // Scheduled before open runs, so an error raised in open does not lose the completion
        // action.
        o->delayTimer(action);
        Guard(open);
    });
}

bool TapOpens(MapObject& object, const Tarvel::Map::MapEvent& event, std::function<void()> action,
              bool pulse, std::function<void()> open) {
    if (event.state != Tarvel::Map::EventState::Clicked) {
        if (action) action();
        return false;
    }
    if (pulse) object.ScaleAnimation();
    GlideThenOpen(object, std::move(action), std::move(open));
    return true;
}

bool MoveGesture(MapObject& object, const Tarvel::Map::MapEvent& event,
                 const std::function<void()>& action) {
    using Tarvel::Map::EventState;
    bool taken = false;
    // A drag of a selected object counts as taken even when the map, its entry or its item is
    // absent and no dragging starts.
    if (event.state == EventState::Dragged && object.IsSelected()) {
        if (auto* map = Tarvel::Map::Map::Instance()) {
            if (const auto shop = object.Shop()) {
                if (const auto item = shop->Item()) map->StartDragging(&object.Object(), *item);
            }
        }
        taken = true;
    } else if (event.state == EventState::LongTaped && !object.IsSelected() &&
               !MapObject::isSelectedStatic) {
        object.SetSelected(true);
        if (auto* map = Tarvel::Map::Map::Instance()) map->RemoveLockField(&object.Object());
        Tarvel::Map::Screen().Request(Ask::OpenMoveBar{&object, object.Index});
        taken = true;
    }
    if (action) action();
    return taken;
}

}  // namespace MapObjects::Parts
