#pragma once
// The toolkit's global input events. Every event the input router delivers to
// an object is also published here, after the object's own handlers, with the
// object it went to (null when the touch hit nothing). Screens add their
// handlers and remove them when they go; the list may change while an event
// runs (the running delivery keeps the list it started with).
#include <cstdint>

#include "platform/base/Event.h"
#include "platform/base/Math.h"

namespace platform::engine {
class SceneObject;
}

namespace platform::widgets {

// Key codes of injected keys (navigation and the few keys a touch UI sees).
enum class KeyCode : std::int32_t {
    None = 0,
    Backspace = 8,
    Tab = 9,
    Return = 13,
    Escape = 27,
    UpArrow = 273,
    DownArrow = 274,
    RightArrow = 275,
    LeftArrow = 276,
};

struct UIEvents {
    using Object = engine::SceneObject*;

    static inline Event<Object> onClick;
    static inline Event<Object> onDoubleClick;
    static inline Event<Object, bool> onHover;
    static inline Event<Object, bool> onPress;
    static inline Event<Object, bool> onSelect;
    static inline Event<Object, float> onScroll;
    static inline Event<Object, KeyCode> onNavigate;
    static inline Event<Object, engine::Vector2> onPan;
    static inline Event<Object, KeyCode> onKey;
    static inline Event<Object> onDragStart;
    // (the object under the finger, the dragged object)
    static inline Event<Object, Object> onDragOver;
    static inline Event<Object, Object> onDragOut;
    static inline Event<Object, engine::Vector2> onDrag;
    static inline Event<Object> onDragEnd;

    // Tests: drops every handler of all fourteen.
    static void ClearAll();
};

}  // namespace platform::widgets
