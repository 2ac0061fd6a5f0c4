/*
 * Turns touches into press, click, drag, hover and select calls on the handlers of the objects
 * hit, each followed by its global event where there is one. Route keeps one TouchInfo per finger,
 * works on a copy while handlers run and stores it back only if no Reset happened meanwhile. The
 * object hit comes from HitSearch, which walks the UI trees and uses the registry to skip
 * component lookups, with the world raycaster as fallback. Handlers may destroy objects, so
 * targets are held as references and read again between stages. Touches, selection, click history
 * and settings share one static state.
 */
#include "platform/widgets/InputRouter.h"

#include <algorithm>
#include <climits>
#include <exception>
#include <map>
#include <string>
#include <tuple>
#include <unordered_map>

#include "platform/base/ErrorSink.h"
#include "platform/base/Log.h"
#include "platform/engine/Camera.h"
#include "platform/engine/Engine.h"
#include "platform/engine/SceneObject.h"
#include "platform/widgets/BoxCollider.h"
#include "platform/widgets/HitRegistry.h"
#include "platform/widgets/InputHandler.h"
#include "platform/widgets/Panel.h"
#include "platform/widgets/ScreenBlocker.h"
#include "platform/widgets/Widget.h"

namespace platform::widgets {

using engine::Matrix4x4;
using engine::SceneObject;
using engine::Vector2;
using engine::Vector3;

// ---------------------------------------------------------------- registry

namespace detail {

namespace {
// Keyed by address, so registrations must be undone before the object goes away; otherwise a later
// object at the same address would inherit its counts.
std::unordered_map<const SceneObject*, HitFlags>& Registry() {
    static std::unordered_map<const SceneObject*, HitFlags> map;
    return map;
}

std::uint16_t& Slot(HitFlags& f, HitKind kind) {
    switch (kind) {
        case HitKind::Collider:
            return f.colliders;
        case HitKind::Widget:
            return f.widgets;
        case HitKind::Panel:
            break;
    }
    return f.panels;
}
}  // namespace

void HitRegister(const SceneObject& object, HitKind kind) {
    ++Slot(Registry()[&object], kind);
}

// An unmatched call is ignored rather than wrapping the unsigned count round. The entry goes once
// all three counts are 0, which is what lets HitLookup answer null.
void HitUnregister(const SceneObject& object, HitKind kind) {
    auto& map = Registry();
    auto it = map.find(&object);
    if (it == map.end()) return;
    auto& n = Slot(it->second, kind);
    if (n > 0) --n;
    const auto& f = it->second;
    if (f.colliders == 0 && f.widgets == 0 && f.panels == 0) map.erase(it);
}

const HitFlags* HitLookup(const SceneObject& object) {
    const auto& map = Registry();
    auto it = map.find(&object);
    return it == map.end() ? nullptr : &it->second;
}

}  // namespace detail

// ---------------------------------------------------------------- hit tests

namespace {

// Local matrix without trigonometry when the object is not rotated (most UI).
Matrix4x4 LocalMatrix(const engine::Transform& t) {
    const Vector3 e = t.LocalEulerAngles();
    if (e.x != 0 || e.y != 0 || e.z != 0) return t.LocalMatrix();
    const Vector3 p = t.LocalPosition(), s = t.LocalScale();
    Matrix4x4 m;
    m.m[0][0] = s.x, m.m[1][1] = s.y, m.m[2][2] = s.z;
    m.m[0][3] = p.x, m.m[1][3] = p.y, m.m[2][3] = p.z;
    return m;
}

// Multiplies only the upper three rows and takes the bottom row of b as (0, 0, 0, 1), which is why
// a's translation is simply added to the last column.
Matrix4x4 Affine(const Matrix4x4& a, const Matrix4x4& b) {
    Matrix4x4 r;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 4; ++j)
            r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j];
        r.m[i][3] += a.m[i][3];
    }
    return r;
}

// A panel's place in the drawing order: its key, then its tie-break.
using PanelRank = std::tuple<Panel::SortKey, std::uint32_t>;
using HitKey = std::tuple<PanelRank, std::int32_t, std::uint64_t>;
// The lowest sort key, so that a hit under no panel loses to a hit in a panel with a higher key,
// whatever their depths.
const PanelRank kNoPanel{Panel::SortKey{INT_MIN, INT_MIN, INT_MIN}, 0};

// Keeps the topmost hit over one or more walks. Keys compare by panel rank, then depth, then
// visiting order: within one panel, depth 5 visited third beats depth 3 visited ninth, and at
// equal depth the later visit wins. The order keeps counting from one root to the next, so the key
// also settles ties between roots.
struct HitSearch {
    Vector3 point;
    SceneObject* best = nullptr;
    HitKey bestKey{};
    std::uint64_t order = 0;

    void Offer(SceneObject& o, const PanelRank& panel, std::int32_t depth) {
        HitKey key{panel, depth, order};
        if (!best || key > bestKey) {
            best = &o;
            bestKey = key;
        }
    }

    // The panel rank is passed by value, so a panel found on this object applies to it and its
    // subtree but not to its siblings. The world matrix is likewise built up on the way down.
    void Walk(SceneObject& o, const Matrix4x4& world, PanelRank panel) {
        ++order;
        if (const auto* flags = detail::HitLookup(o)) {
            // The inverse matrix is worked out at most once per object, and only when a clip
            // rectangle, collider or widget needs it.
            bool haveLocal = false;
            Vector3 local;
            auto localPoint = [&] {
                if (!haveLocal) local = world.InverseAffine().MultiplyPoint(point);
                haveLocal = true;
                return Vector2{local.x, local.y};
            };
            if (flags->panels)
                if (const Panel* p = o.GetComponent<Panel>()) {
                    panel = {p->Key(), p->Order()};
                    if (p->GetClipping() == Panel::Clipping::Rect) {
                        const Vector2 lp = localPoint();
                        const auto c = p->ClipCenter() + p->ClipOffset();
                        const auto s = p->ClipSize();
                        // A point outside the clip rectangle rules out the whole subtree, not just
                        // this object. With a width of 200 a distance of 100 from the centre is
                        // still inside.
                        if (std::abs(lp.x - c.x) > s.x / 2 || std::abs(lp.y - c.y) > s.y / 2)
                            return;
                    }
                }
            if (flags->colliders || flags->widgets) {
                const Vector2 lp = localPoint();
                const Widget* own = flags->widgets ? o.GetComponent<Widget>() : nullptr;
                if (flags->colliders)
                    for (const BoxCollider* c : o.GetComponents<BoxCollider>())
                        if (c->Enabled() && c->LocalRect().Contains(lp)) {
                            // A collider ranks at the depth of the widget on its object, or below
                            // the other depths of its panel when there is none. Further colliders
                            // here would offer the same depth, so the first match is enough.
                            Offer(o, panel, own ? own->Depth() : INT_MIN);
                            break;
                        }
                if (flags->widgets)
                    for (const Widget* w : o.GetComponents<Widget>())
                        if (w->Enabled() && w->HitTarget() && w->LocalRect().Contains(lp))
                            Offer(o, panel, w->Depth());
            }
        }
        // Children come after their parent, so at equal panel and depth a child wins over the
        // object that holds it.
        for (std::size_t i = 0, n = o.ChildCount(); i < n; ++i) {
            SceneObject* c = o.Child(i);
            if (!c->ActiveInHierarchy()) continue;
            Walk(*c, Affine(world, LocalMatrix(c->GetTransform())), panel);
        }
    }
};

// ---------------------------------------------------------------- state

struct RouterState {
    std::map<std::int32_t, TouchInfo> touches;
    // Points at a TouchInfo local to Route, so it is valid only while that touch's events run.
    const TouchInfo* current = nullptr;
    engine::Ref<SceneObject> selected;
    engine::Ref<SceneObject> lastClick;
    double lastClickTime = 0;
    float dragThreshold = 10;
    double doubleClickInterval = 0.25;
    InputRouter::WorldRaycaster world;
    InputRouter::ScreenMapping screen;
    // Raised by Reset, so that Route can tell after running handlers whether one of them reset the
    // router.
    std::uint64_t generation = 0;
};

RouterState& R() {
    static RouterState s;
    return s;
}

// Stops an exception at this call, so that one failing handler does not keep the remaining
// handlers and events from running.
template <class Fn>
void Guard(const char* where, Fn&& fn) {
    try {
        fn();
    } catch (const std::exception& e) {
        engine::Log::Error(std::string(where) + " failed: " + e.what());
        NotifyFailure(std::current_exception());
    } catch (...) {
        engine::Log::Error(std::string(where) + " failed: unknown error");
        NotifyFailure(std::current_exception());
    }
}

// Runs fn on every enabled handler of the object.
template <class Fn>
void Deliver(SceneObject* o, const char* where, Fn&& fn) {
    if (!o || o->IsDestroyed()) return;
    for (engine::Component* c : o->Components()) {
        auto* h = dynamic_cast<InputHandler*>(c);
        // Checked right before each call, because an earlier handler may have destroyed or
        // disabled this component.
        if (!h || c->IsDestroyed() || !c->IsActiveAndEnabled()) continue;
        Guard(where, [&] { fn(*h); });
    }
}

template <class E, class... Args>
void Publish(const E& event, const char* where, SceneObject* o, Args... rest) {
    if (event.Empty()) return;
    // A touch on the top-layer blocker is swallowed whole.
    if (o && o->GetComponent<ScreenBlocker>()) return;
    Guard(where, [&] { event.Invoke(o, rest...); });
}

SceneObject* Live(const engine::Ref<SceneObject>& r) {
    return r.Get();
}

SceneObject* FindDragTarget(SceneObject* pressed, Vector2 travel) {
    for (SceneObject* o = pressed; o; o = o->Parent())
        for (engine::Component* c : o->Components()) {
            auto* h = dynamic_cast<InputHandler*>(c);
            if (h && c->IsActiveAndEnabled() && h->WantsDrag(travel)) return o;
        }
    return pressed;
}

// The out and over calls run only when the object under the finger changes, not on every move.
// t.over is switched between them, so the current touch names the old object during the out calls
// and the new one during the over calls.
void UpdateOver(TouchInfo& t) {
    SceneObject* target = Live(t.dragged);
    SceneObject* hit = InputRouter::Raycast(t.position);
    SceneObject* over = Live(t.over);
    if (hit == over) return;
    if (over) {
        Deliver(over, "drag out handler", [&](InputHandler& h) { h.HandleDragOut(target); });
        Publish(UIEvents::onDragOut, "drag out event", over, target);
    }
    t.over = hit;
    if (hit) {
        Deliver(hit, "drag over handler", [&](InputHandler& h) { h.HandleDragOver(target); });
        Publish(UIEvents::onDragOver, "drag over event", hit, target);
    }
}

// Runs the stages in a fixed order: deselect the old object, select the new one, then hover, then
// press. A press on empty space clears the selection.
void Press(TouchInfo& t) {
    auto& r = R();
    SceneObject* pressed = InputRouter::Raycast(t.position);
    t.pressed = pressed;
    t.over = pressed;
    SceneObject* selected = Live(r.selected);
    if (selected != pressed) {
        if (selected) {
            Deliver(selected, "select handler", [](InputHandler& h) { h.HandleSelect(false); });
            Publish(UIEvents::onSelect, "select event", selected, false);
        }
        // Changed only after the deselect calls, so handlers there still get the old object from
        // Selected().
        r.selected = pressed;
        if (pressed) {
            Deliver(pressed, "select handler", [](InputHandler& h) { h.HandleSelect(true); });
            Publish(UIEvents::onSelect, "select event", pressed, true);
        }
    }
    // Read again because a select handler may have destroyed the object. Deliver does nothing for
    // null, while Publish still sends the event with a null object.
    pressed = Live(t.pressed);
    Deliver(pressed, "hover handler", [](InputHandler& h) { h.HandleHover(true); });
    Publish(UIEvents::onHover, "hover event", pressed, true);
    pressed = Live(t.pressed);
    Deliver(pressed, "press handler", [](InputHandler& h) { h.HandlePress(true); });
    Publish(UIEvents::onPress, "press event", pressed, true);
}

void Unpress(TouchInfo& t) {
    SceneObject* pressed = Live(t.pressed);
    Deliver(pressed, "press handler", [](InputHandler& h) { h.HandlePress(false); });
    Publish(UIEvents::onPress, "press event", pressed, false);
}

void Finish(TouchInfo& t, bool canceled);

void Move(TouchInfo& t, Vector2 position) {
    t.delta = position - t.position;
    t.position = position;
    if (!t.dragging) {
        // The comparison includes the threshold itself: at 10 pixels, travel (6, 8) has length 10
        // and is still a press, while (6, 9) starts a drag.
        if (t.TotalTravel().Magnitude() <= R().dragThreshold) return;
        // The press ends before the drag target is looked for, and the target may be a parent of
        // the pressed object.
        Unpress(t);
        SceneObject* target = FindDragTarget(Live(t.pressed), t.TotalTravel());
        t.dragged = target;
        t.dragging = true;
        Deliver(target, "drag start handler", [](InputHandler& h) { h.HandleDragStart(); });
        Publish(UIEvents::onDragStart, "drag start event", target);
        // The first drag step carries the travel held back by the threshold: after moves of 4, 4
        // and 4 pixels along one axis, the first HandleDrag gets 12.
        t.delta = t.TotalTravel();
    } else if (t.delta == Vector2::Zero()) {
        // A resting finger sends no drag event, and what lies under it is not looked up again.
        return;
    }
    SceneObject* target = Live(t.dragged);
    const Vector2 d = t.delta;
    Deliver(target, "drag handler", [&](InputHandler& h) { h.HandleDrag(d); });
    Publish(UIEvents::onDrag, "drag event", target, d);
    UpdateOver(t);
}

void EndHover(TouchInfo& t) {
    SceneObject* pressed = Live(t.pressed);
    Deliver(pressed, "hover handler", [](InputHandler& h) { h.HandleHover(false); });
    Publish(UIEvents::onHover, "hover event", pressed, false);
}

// Finish returns early on several paths, so the end of the hover sits here, where it runs after a
// click, a drag and a cancel alike.
void Release(TouchInfo& t, bool canceled) {
    Finish(t, canceled);
    EndHover(t);
}

void Finish(TouchInfo& t, bool canceled) {
    auto& r = R();
    if (t.dragging) {
        SceneObject* target = Live(t.dragged);
        if (!canceled) {
            SceneObject* hit = InputRouter::Raycast(t.position);
            // Set before the drop and drag end calls, since DragDropItem::HandleDragEnd takes its
            // surface from the current touch's over. A canceled drag keeps the object found by the
            // last move.
            t.over = hit;
            Deliver(hit, "drop handler", [&](InputHandler& h) { h.HandleDrop(target); });
        }
        // The drop handler may have destroyed the dragged object, so it is read again before the
        // drag end.
        target = Live(t.dragged);
        Deliver(target, "drag end handler", [](InputHandler& h) { h.HandleDragEnd(); });
        Publish(UIEvents::onDragEnd, "drag end event", target);
        return;
    }
    Unpress(t);
    // A canceled touch still releases its press but does not click.
    if (canceled) return;
    SceneObject* pressed = Live(t.pressed);
    SceneObject* hit = InputRouter::Raycast(t.position);
    t.over = hit;
    // Two nulls compare equal, so a tap on empty space publishes a click event with a null object.
    if (hit != pressed) return;
    Deliver(pressed, "click handler", [](InputHandler& h) { h.HandleClick(); });
    Publish(UIEvents::onClick, "click event", pressed);
    const double now = engine::Engine::Time();
    if (pressed && Live(r.lastClick) == pressed && now - r.lastClickTime <= r.doubleClickInterval) {
        // Forgetting the click keeps a third one from pairing with the second: with an interval of
        // 0.25, clicks at 1.0 and 1.2 make a double click, and one at 1.3 starts a new pair.
        r.lastClick.Reset();
        Deliver(pressed, "double click handler", [](InputHandler& h) { h.HandleDoubleClick(); });
        Publish(UIEvents::onDoubleClick, "double click event", pressed);
    } else {
        r.lastClick = pressed;
        r.lastClickTime = now;
    }
}

// Makes t the current touch while its events run.
struct CurrentScope {
    // Put back on exit, so that a touch processed from inside another touch's handler leaves the
    // outer one current again.
    const TouchInfo* previous;
    explicit CurrentScope(const TouchInfo* t) : previous(R().current) { R().current = t; }
    ~CurrentScope() { R().current = previous; }
};

void Route(const engine::Touch& touch) {
    auto& r = R();
    const std::uint64_t generation = r.generation;
    auto it = r.touches.find(touch.fingerId);
    if (touch.phase == engine::TouchPhase::Began) {
        if (it != r.touches.end()) {
            // A finger that went down again without lifting: end the old touch.
            TouchInfo old = it->second;
            // Taken out of the map before its handlers run; they work on the copy. It is released
            // as canceled, so it causes neither a click nor a drop.
            r.touches.erase(it);
            CurrentScope scope(&old);
            Release(old, true);
        }
        TouchInfo t;
        t.fingerId = touch.fingerId;
        t.position = t.pressPosition = touch.position;
        t.pressTime = engine::Engine::Time();
        {
            CurrentScope scope(&t);
            Press(t);
        }
        // Stored only now, so ActiveTouches() does not list the finger while its press handlers
        // run. After a Reset in one of them the touch is dropped.
        if (r.generation == generation) r.touches[touch.fingerId] = t;
        return;
    }
    if (it == r.touches.end()) return;  // moves of a finger that never went down here
    // A copy, because a handler may call Reset and empty the map while the touch is still in use.
    TouchInfo t = it->second;
    CurrentScope scope(&t);
    switch (touch.phase) {
        case engine::TouchPhase::Moved:
        case engine::TouchPhase::Stationary:
            Move(t, touch.position);
            if (r.generation == generation) r.touches[touch.fingerId] = t;
            return;
        case engine::TouchPhase::Ended:
        case engine::TouchPhase::Canceled:
            r.touches.erase(touch.fingerId);
            // A last position that differs from the stored one is handled as a move first. A swipe
            // whose whole travel arrives with its end thus still becomes a drag instead of a
            // click.
            if (touch.position != t.position) Move(t, touch.position);
            Release(t, touch.phase == engine::TouchPhase::Canceled);
            return;
        case engine::TouchPhase::Began:
            break;
    }
}

}  // namespace

// ---------------------------------------------------------------- interface

void InputRouter::Install() {
    engine::Input::SetRouter([] { Process(engine::Input::Touches()); });
}

void InputRouter::Process(const std::vector<engine::Touch>& touches) {
    for (const auto& t : touches) Route(t);
}

namespace {
// The UI roots: those at the roots of the scenes, and the current one.
std::vector<engine::UiRoot*> UiRoots() {
    std::vector<engine::UiRoot*> roots;
    for (SceneObject* o : engine::Engine::RootObjects())
        if (auto* r = o->GetComponent<engine::UiRoot>()) roots.push_back(r);
    if (engine::UiRoot* current = engine::UiRoot::Current())
        if (std::find(roots.begin(), roots.end(), current) == roots.end()) roots.push_back(current);
    return roots;
}
}  // namespace

SceneObject* InputRouter::RaycastUi(Vector2 screen) {
    // A blocker ends the search before any panel is looked at. Its own handlers can still run,
    // while Publish holds back the events.
    if (SceneObject* top = ScreenBlocker::Top()) return top;
    // One search serves all roots, so hits seen through different cameras compete by the same key.
    HitSearch search;
    for (engine::UiRoot* root : UiRoots()) {
        const engine::Camera* camera = root->UiCamera();
        if (!camera || root->IsDestroyed() || !root->IsActiveAndEnabled()) continue;
        // Worked out per root, since each root's camera maps the screen in its own way.
        search.point = camera->ScreenToWorldPoint({screen.x, screen.y, 0});
        SceneObject& o = root->Object();
        search.Walk(o, o.GetTransform().LocalToWorld(), kNoPanel);
    }
    // Covers root objects that carry a panel but no UiRoot and so have no UI camera to map the
    // point. Those with a UiRoot belong to the loop above.
    if (const auto& mapping = R().screen) {
        search.point = mapping(screen);
        for (SceneObject* o : engine::Engine::RootObjects()) {
            if (!o->ActiveInHierarchy() || !o->GetComponent<Panel>() ||
                o->GetComponent<engine::UiRoot>())
                continue;
            search.Walk(*o, o->GetTransform().LocalToWorld(), kNoPanel);
        }
    }
    return search.best;
}

// Uses the current root's camera if there is one and the screen mapping otherwise. With neither it
// returns false and leaves world untouched, so callers must check the result.
bool InputRouter::ScreenToUiWorld(Vector2 screen, Vector3& world) {
    const engine::UiRoot* root = engine::UiRoot::Current();
    const engine::Camera* camera = root ? root->UiCamera() : nullptr;
    if (!camera) {
        if (!R().screen) return false;
        world = R().screen(screen);
        return true;
    }
    world = camera->ScreenToWorldPoint({screen.x, screen.y, 0});
    return true;
}

// UI comes before the world: the world raycaster is asked only when no UI object is hit.
SceneObject* InputRouter::Raycast(Vector2 screen) {
    if (SceneObject* ui = RaycastUi(screen)) return ui;
    auto& r = R();
    if (!r.world) return nullptr;
    SceneObject* hit = nullptr;
    // If the raycaster throws, hit stays null and the test counts as a miss.
    Guard("world hit test", [&] { hit = r.world(screen); });
    return hit && !hit->IsDestroyed() ? hit : nullptr;
}

void InputRouter::SetWorldRaycaster(WorldRaycaster raycaster) {
    R().world = std::move(raycaster);
}

void InputRouter::SetScreenMapping(ScreenMapping mapping) {
    R().screen = std::move(mapping);
}

void InputRouter::InjectKey(KeyCode key) {
    SceneObject* selected = Live(R().selected);
    Deliver(selected, "key handler", [&](InputHandler& h) { h.HandleKey(key); });
    Publish(UIEvents::onKey, "key event", selected, key);
    const bool navigation = key == KeyCode::UpArrow || key == KeyCode::DownArrow ||
                            key == KeyCode::LeftArrow || key == KeyCode::RightArrow ||
                            key == KeyCode::Tab;
    if (!navigation) return;
    // A key handler may have moved the selection or destroyed the object, so navigation goes to
    // whatever is selected now.
    selected = Live(R().selected);
    Deliver(selected, "navigate handler", [&](InputHandler& h) { h.HandleNavigate(key); });
    Publish(UIEvents::onNavigate, "navigate event", selected, key);
}

// Text goes to the selected object's handlers alone; no global event is published for it.
void InputRouter::InjectText(std::string_view text) {
    Deliver(Live(R().selected), "text handler", [&](InputHandler& h) { h.HandleText(text); });
}

void InputRouter::InjectScroll(Vector2 screen, float delta) {
    SceneObject* o = Raycast(screen);
    Deliver(o, "scroll handler", [&](InputHandler& h) { h.HandleScroll(delta); });
    Publish(UIEvents::onScroll, "scroll event", o, delta);
}

void InputRouter::InjectPan(Vector2 screen, Vector2 delta) {
    SceneObject* o = Raycast(screen);
    Deliver(o, "pan handler", [&](InputHandler& h) { h.HandlePan(delta); });
    Publish(UIEvents::onPan, "pan event", o, delta);
}

float InputRouter::DragThreshold() {
    return R().dragThreshold;
}

void InputRouter::SetDragThreshold(float pixels) {
    // At 0 the first movement of any length starts a drag, as Move compares with <=.
    R().dragThreshold = pixels > 0 ? pixels : 0;
}

double InputRouter::DoubleClickInterval() {
    return R().doubleClickInterval;
}

void InputRouter::SetDoubleClickInterval(double seconds) {
    R().doubleClickInterval = seconds;
}

const TouchInfo* InputRouter::CurrentTouch() {
    return R().current;
}

// Ordered by finger id, as the map is. A finger whose press or final release is being handled is
// not in the list.
std::vector<TouchInfo> InputRouter::ActiveTouches() {
    std::vector<TouchInfo> out;
    for (const auto& [id, t] : R().touches) out.push_back(t);
    return out;
}

SceneObject* InputRouter::Selected() {
    return Live(R().selected);
}

// Drops touches and selection without running release or deselect handlers, and also puts the
// thresholds, the world raycaster and the screen mapping back to their defaults. The generation
// has to outlive the new state, one higher, or a Route call in progress would store its old touch
// again.
void InputRouter::Reset() {
    auto& r = R();
    const auto generation = r.generation + 1;
    r = RouterState{};
    r.generation = generation;
}

void UIEvents::ClearAll() {
    onClick.Clear();
    onDoubleClick.Clear();
    onHover.Clear();
    onPress.Clear();
    onSelect.Clear();
    onScroll.Clear();
    onNavigate.Clear();
    onPan.Clear();
    onKey.Clear();
    onDragStart.Clear();
    onDragOver.Clear();
    onDragOut.Clear();
    onDrag.Clear();
    onDragEnd.Clear();
}

}  // namespace platform::widgets
