#include "platform/engine/Input.h"

namespace platform::engine {

namespace {

struct State {
    std::vector<Touch> queued;
    std::vector<Touch> current;
    Input::Router router;
};

State& S() {
    static State s;
    return s;
}

}  // namespace

void Input::Inject(const Touch& touch) {
    S().queued.push_back(touch);
}

const std::vector<Touch>& Input::Touches() {
    return S().current;
}

void Input::BeginFrame() {
    S().current = std::move(S().queued);
    S().queued.clear();
    if (S().router) S().router();
}

void Input::SetRouter(Router router) {
    S().router = std::move(router);
}

void Input::Reset() {
    S().queued.clear();
    S().current.clear();
}

}  // namespace platform::engine
