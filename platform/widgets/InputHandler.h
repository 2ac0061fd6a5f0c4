#pragma once
// What a component implements to receive input from the router. The router
// delivers each event to every enabled handler component on the object the
// event goes to, in component order, each inside the callback boundary.
//
// Drags go to the drag target: the nearest object, from the pressed one up
// through its parents, with a handler whose WantsDrag accepts the travel the
// finger made before the drag began (a list cell that only drags vertically
// leaves a sideways drag to the scroll view above it). Without one the pressed
// object itself is the drag target.
#include <string_view>

#include "platform/base/Math.h"
#include "platform/widgets/UIEvents.h"

namespace platform::engine {
class SceneObject;
}

namespace platform::widgets {

class InputHandler {
  public:
    virtual ~InputHandler() = default;

    // Pressed (true) and released (false). A press that turns into a drag is
    // released before the drag starts.
    virtual void HandlePress(bool /*pressed*/) {}
    // Released over the pressed object without dragging.
    virtual void HandleClick() {}
    // A second click on the same object within the double-click interval
    // (after its click).
    virtual void HandleDoubleClick() {}
    // Touch-downs move the selection; selected objects get keys.
    virtual void HandleSelect(bool /*selected*/) {}
    virtual void HandleHover(bool /*over*/) {}
    virtual void HandleScroll(float /*delta*/) {}
    virtual void HandleKey(KeyCode /*key*/) {}
    // Typed text (UTF-8), to the selected object.
    virtual void HandleText(std::string_view /*text*/) {}
    virtual void HandleNavigate(KeyCode /*key*/) {}
    virtual void HandlePan(engine::Vector2 /*delta*/) {}

    // travel: the finger's movement from the press, in screen pixels.
    virtual bool WantsDrag(engine::Vector2 /*travel*/) const { return false; }
    virtual void HandleDragStart() {}
    // delta: screen pixels since the last drag event (the first one carries the
    // whole travel from the press, so a dragged thing stays under the finger).
    virtual void HandleDrag(engine::Vector2 /*delta*/) {}
    virtual void HandleDragEnd() {}
    // On the object under the finger while something is dragged over it.
    virtual void HandleDragOver(engine::SceneObject* /*dragged*/) {}
    virtual void HandleDragOut(engine::SceneObject* /*dragged*/) {}
    // On the object under the finger when a drag is released over it.
    virtual void HandleDrop(engine::SceneObject* /*dragged*/) {}
};

}  // namespace platform::widgets
