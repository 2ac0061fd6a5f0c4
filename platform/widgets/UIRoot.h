#pragma once
// The root of a UI tree and its camera. The UI is laid out in design units on
// a 1334 x 750 screen; the camera looks at the root's position and fits the
// design screen into the real one (the smaller of the two scale factors), so
// one design unit is PixelsPerUnit() screen pixels. Only trees under an active
// UI root take touches under the UI camera.
#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Math.h"

namespace platform::widgets {

class UIRoot : public engine::Component {
  public:
    static constexpr std::int32_t kDesignWidth = 1334;
    static constexpr std::int32_t kDesignHeight = 750;

    // Screen pixels per design unit for the current screen size.
    static float PixelsPerUnit();

    // Screen pixels (origin bottom left) to a world point in the UI's plane,
    // and back.
    engine::Vector3 ScreenToWorld(engine::Vector2 screen) const;
    engine::Vector2 WorldToScreen(engine::Vector3 world) const;

    // The enabled roots on active objects, in the order they were enabled.
    static const std::vector<UIRoot*>& All();
    // The first of them, or null.
    static UIRoot* First();

  protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
};

}  // namespace platform::widgets
