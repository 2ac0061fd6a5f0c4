#pragma once
// A hit area over the whole screen on the input router's top layer. While it
// is enabled on an active object, every touch lands on it, whatever lies
// under the finger (widgets of every screen, the world): nothing below is
// pressed, hovered, clicked or dragged, and the global UI events stay
// silent for touches on it. The last one enabled is on top.
#include "platform/engine/Component.h"

namespace platform::widgets {

class ScreenBlocker : public engine::Component {
  public:
    // The blocker on top now, or null.
    static engine::SceneObject* Top();

  protected:
    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace platform::widgets
