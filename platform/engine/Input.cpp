/*
 * Turns queued touches into one frame's touch list and tracks held fingers between frames. Inject
 * fills the queue; BeginFrame drains it through Track, adds a Stationary touch for each held
 * finger without a new one, drops the lifted fingers and then calls the router.
 */
#include "platform/engine/Input.h"

#include <algorithm>

#include "platform/engine/MainThread.h"

namespace platform::engine {

namespace {

struct Finger {
    std::int32_t id = 0;
    Vector2 position;
    float travel = 0;
    bool seenThisFrame = false;
};

struct State {
    std::vector<Touch> queued;
    std::vector<Touch> current;
    Input::Router router;
    std::vector<Finger> held;  // in the order they began
};

State& S() {
    static State s;
    return s;
}

// The returned reference points into held, so it is good only until the next push or erase there.
Finger& Track(State& s, const Touch& t) {
    auto it = std::find_if(s.held.begin(), s.held.end(),
                           [&](const Finger& f) { return f.id == t.fingerId; });
    if (it != s.held.end() && t.phase != TouchPhase::Began) return *it;
    if (it != s.held.end()) s.held.erase(it);  // a new Began restarts the finger
    s.held.push_back({t.fingerId, t.position, 0, false});
    return s.held.back();
}

}  // namespace

void Input::Inject(const Touch& touch) {
    AssertMainThread("Input::Inject");
    S().queued.push_back(touch);
}

const std::vector<Touch>& Input::Touches() {
    return S().current;
}

std::size_t Input::HeldCount() {
    return S().held.size();
}

void Input::BeginFrame() {
    auto& s = S();
    s.current.clear();
    for (auto& f : s.held) f.seenThisFrame = false;
    // Ids whose last touch this frame ended them. Ended followed by Began in one frame takes the
    // id off again, so the restarted finger stays held.
    std::vector<std::int32_t> lifted;
    for (Touch t : s.queued) {
        Finger& f = Track(s, t);
        // A newly tracked finger starts at this touch's own position, so its first delta is zero.
        // Began at (0,0), then moves to (3,4) and (3,0), give travel 0, 5 and 9.
        t.deltaPosition = t.position - f.position;
        f.travel += t.deltaPosition.Magnitude();
        f.position = t.position;
        f.seenThisFrame = true;
        t.totalTravel = f.travel;
        if (t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled)
            lifted.push_back(t.fingerId);
        else
            std::erase(lifted, t.fingerId);
        s.current.push_back(t);
    }
    s.queued.clear();
    for (const auto& f : s.held)
        if (!f.seenThisFrame)
            s.current.push_back({f.id, TouchPhase::Stationary, f.position, {0, 0}, f.travel});
    for (std::int32_t id : lifted)
        std::erase_if(s.held, [id](const Finger& f) { return f.id == id; });
    if (s.router) s.router();
}

void Input::SetRouter(Router router) {
    S().router = std::move(router);
}

// The router stays installed.
void Input::Reset() {
    S().queued.clear();
    S().current.clear();
    S().held.clear();
}

}  // namespace platform::engine
