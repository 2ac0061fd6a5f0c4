#pragma once
// Internal: which objects carry enabled colliders, widgets and panels, so that
// hit tests look components up only where there are some. Those components
// register in OnEnable and leave in OnDisable.
#include <cstdint>

namespace platform::engine {
class SceneObject;
}

namespace platform::widgets::detail {

enum class HitKind : std::uint8_t { Collider, Widget, Panel };

struct HitFlags {
    std::uint16_t colliders = 0;
    std::uint16_t widgets = 0;
    std::uint16_t panels = 0;
};

void HitRegister(const engine::SceneObject& object, HitKind kind);
void HitUnregister(const engine::SceneObject& object, HitKind kind);
// Null when the object has none of them.
const HitFlags* HitLookup(const engine::SceneObject& object);

}  // namespace platform::widgets::detail
