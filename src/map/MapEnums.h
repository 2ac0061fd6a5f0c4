#pragma once
// Enumerations of the farm map: the gesture offered to a map object and the
// highlight tints of map objects.
#include <cstdint>

namespace Tarvel::Map {

// The gesture offered to a map object.
enum class EventState : std::int32_t {
    None = 0,
    Clicked = 1,    // tap
    LongTaped = 2,  // long press
    Dragged = 3,
    DragEnd = 4,
    Pinch = 5,
};

// Highlight tint.
enum class MarkingType : std::int32_t {
    Default = 0,  // remove the tint
    Lift = 1,
    Removal = 2,
    CantPut = 3,
    Put = 4,
};

// Which renderers of an object carry the tint.
enum class MarkingFookComponentType : std::int32_t {
    SkeletonAnimation = 0,  // skeleton renderers
    None = 1,               // plain sprite renderers
};

}  // namespace Tarvel::Map
