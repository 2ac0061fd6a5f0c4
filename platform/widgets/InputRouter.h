#pragma once
// The input router: turns each frame's touches into UI events.
//
// Hit testing under the UI camera: every active tree below an enabled UI root
// (engine::UiRoot, at a scene root or the current one) is searched for enabled box colliders and
// hit-target widgets that contain the point; a point outside the clipping rectangle of a panel
// hides everything below that panel. Of the hits the one drawn on top wins: higher panel (sorting
// layer, then sorting order where the panel uses it, then depth), then higher widget depth (a
// collider counts the depth of the widget on its object; without one it is below every widget of
// its panel), then later in the hierarchy. When nothing of the UI is hit, the world hit test
// (installed by the world's physics) names the object.
//
// Per finger: Began presses the object under it (and selects it); moving
// further than the drag threshold from the press starts a drag (the press is
// released first); while dragging, the object under the finger gets drag over
// and out; Ended drops on the object under the finger and ends the drag, or,
// without a drag, releases the press and clicks when the finger is still over
// the pressed object. A click on the same object within the double-click
// interval is also a double click. Canceled releases without click or drop.
// Touches hover too: the pressed object is hovered from the press until the
// finger lifts.
//
// Every event goes to the object's handlers (InputHandler) and then to the
// global events (UIEvents), each call inside the callback boundary.
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "platform/base/Math.h"
#include "platform/engine/Input.h"
#include "platform/engine/Ref.h"
#include "platform/widgets/UIEvents.h"

namespace platform::engine {
class SceneObject;
}

namespace platform::widgets {

struct TouchInfo {
    std::int32_t fingerId = 0;
    engine::Vector2 position;       // screen pixels
    engine::Vector2 pressPosition;  // where the finger went down
    engine::Vector2 delta;          // since the last event of this finger
    double pressTime = 0;           // game time of the press
    engine::Ref<engine::SceneObject> pressed;
    engine::Ref<engine::SceneObject> dragged;  // the drag target while dragging
    engine::Ref<engine::SceneObject> over;     // under the finger (last hit test)
    bool dragging = false;

    engine::Vector2 TotalTravel() const { return position - pressPosition; }
};

class InputRouter {
  public:
    // Routes the engine's touches at the start of every frame (done by the
    // widget registration; again is harmless).
    static void Install();
    // Routes touches now (what the frame hook does with the frame's touches).
    static void Process(const std::vector<engine::Touch>& touches);

    // The top object under a screen point: UI first, then the world.
    static engine::SceneObject* Raycast(engine::Vector2 screen);
    // The top UI object only; null when the point is over no UI.
    static engine::SceneObject* RaycastUi(engine::Vector2 screen);
    static bool IsOverUi(engine::Vector2 screen) { return RaycastUi(screen) != nullptr; }
    // A screen point to the world point under the current UI root's camera;
    // false when there is no UI camera.
    static bool ScreenToUiWorld(engine::Vector2 screen, engine::Vector3& world);

    // Installed by the world's physics: the top object under a screen point
    // under the world camera, or null.
    using WorldRaycaster = std::function<engine::SceneObject*(engine::Vector2 screen)>;
    static void SetWorldRaycaster(WorldRaycaster raycaster);

    // Screens laid out without a UI root, straight in world units that a host
    // maps to screen pixels itself (the headless client draws its screens with
    // one pixel per unit around the origin). When a mapping is set, every
    // active scene root that carries a Panel and no UiRoot is hit tested too,
    // a screen point taken to the world point the mapping names, and
    // ScreenToUiWorld uses the mapping while no UI root is current. Empty
    // (the default): only UI roots are hit tested.
    using ScreenMapping = std::function<engine::Vector3(engine::Vector2 screen)>;
    static void SetScreenMapping(ScreenMapping mapping);

    // Keys and wheel input from outside the touch stream: a key goes to the
    // selected object (arrows and tab are also navigation), a scroll or pan
    // to the object under the point.
    static void InjectKey(KeyCode key);
    // Typed text, to the selected object's handlers (no global event).
    static void InjectText(std::string_view text);
    static void InjectScroll(engine::Vector2 screen, float delta);
    static void InjectPan(engine::Vector2 screen, engine::Vector2 delta);

    // Screen pixels; default 10.
    static float DragThreshold();
    static void SetDragThreshold(float pixels);
    // Seconds of game time; default 0.25.
    static double DoubleClickInterval();
    static void SetDoubleClickInterval(double seconds);

    // The touch being routed while its events run, else null.
    static const TouchInfo* CurrentTouch();
    // The touches held down now.
    static std::vector<TouchInfo> ActiveTouches();
    static engine::SceneObject* Selected();

    // Tests: forgets touches, selection, settings, the world hit test and the
    // screen mapping.
    static void Reset();
};

}  // namespace platform::widgets
