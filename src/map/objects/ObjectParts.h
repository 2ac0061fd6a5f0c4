#pragma once
// Small pieces shared by the farm's buildings, decorations, obstacles and
// boards: finding their skeletons and particle systems by name, showing and
// hiding them, the tap pattern (glide, then open a pop-up with the delayed
// completion), the lift-and-move gestures, and the guard that shows a game
// error on the farm screen instead of letting it escape a handler.
#include <functional>
#include <string_view>

#include "map/MapEvent.h"

namespace platform::skeleton {
class SkeletonAnimation;
}
namespace platform::render {
class ParticleSystem;
}
namespace platform::engine {
class Component;
}

namespace MapObjects {

class MapObject;

namespace Parts {

// The first skeleton on the object or its descendants, inactive ones
// included; null when none.
platform::skeleton::SkeletonAnimation* FirstSkeleton(const MapObject& object);
// The first skeleton whose scene object has the name; null when none.
platform::skeleton::SkeletonAnimation* FindSkeleton(const MapObject& object, std::string_view name);
// The first particle system among the descendants, hidden ones included.
platform::render::ParticleSystem* FirstParticle(const MapObject& object);
// Shows or hides the scene object of a part; nothing for null.
void Show(platform::engine::Component* part, bool shown);
// Runs handler on each completion of an animation of the skeleton, for the
// lifetime of owner; nothing for a skeleton without data.
void OnComplete(platform::skeleton::SkeletonAnimation* skeleton, MapObject& owner,
                std::function<void()> handler);

// Runs fn; a game error it raises goes to the farm screen's error display.
void Guard(const std::function<void()>& fn);

// The tap pattern: glide the camera to the object; when it arrives, schedule
// the completion action 0.4 s later and run open (guarded).
void GlideThenOpen(MapObject& object, std::function<void()> action, std::function<void()> open);

// The tap of a building that opens a pop-up: a tap (optionally pulsing
// first) glides and then opens; any other gesture is declined at once.
bool TapOpens(MapObject& object, const Tarvel::Map::MapEvent& event, std::function<void()> action,
              bool pulse, std::function<void()> open);

// The gestures of a movable building or decoration: a drag of the lifted
// object starts the map's drag, a long press lifts it (unless some object is
// already lifted) and shows the move bar. True when taken; the completion
// action runs at once either way.
bool MoveGesture(MapObject& object, const Tarvel::Map::MapEvent& event,
                 const std::function<void()>& action);

}  // namespace Parts
}  // namespace MapObjects
