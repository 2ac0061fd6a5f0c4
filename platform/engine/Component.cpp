/*
 * Switches components on and off and starts, steps and stops their routines. SetEnabled and
 * StartRoutine must be called on the main thread and pass the lifecycle work to Core. A started
 * routine's state is shared between its component, the engine's list and the returned handle;
 * stopping through the handle just sets a flag on it.
 */
#include "platform/engine/Component.h"

#include <utility>

#include "platform/base/Log.h"
#include "platform/engine/EngineInternal.h"
#include "platform/engine/MainThread.h"
#include "platform/engine/SceneObject.h"

namespace platform::engine {

using detail::Core;

Transform& Component::GetTransform() const {
    return object_->GetTransform();
}

void Component::SetEnabled(bool enabled) {
    AssertMainThread("Component::SetEnabled");
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    // Without an object, or once destruction has begun, the flag changes but no lifecycle call
    // follows.
    if (!object_ || destroying_) return;
    if (enabled)
        Core::Enable(*this);
    else
        Core::Disable(*this);
}

bool Component::IsActiveAndEnabled() const {
    return enabled_ && !destroying_ && object_ && object_->ActiveInHierarchy();
}

void Component::ReadProperties(const nlohmann::json&) {}

RoutineHandle Component::StartRoutine(Routine routine) {
    AssertMainThread("Component::StartRoutine");
    if (!routine.Valid()) return {};
    if (destroying_ || !object_ || !object_->ActiveInHierarchy()) {
        Log::Warning("A routine of " + Core::Describe(*this) +
                     " was not started: the object is inactive or destroyed");
        return {};
    }
    auto state = std::make_shared<detail::RoutineState>();
    state->routine = std::move(routine);
    state->host = this;
    // Clears out ended routines on each start, so the list does not grow with every routine ever
    // run.
    std::erase_if(routines_, [](const std::weak_ptr<detail::RoutineState>& w) {
        auto r = w.lock();
        return !r || r->stopped;
    });
    routines_.push_back(state);
    detail::State().routines.push_back(state);
    // The state is in both lists before the first step runs, since that step may itself start or
    // stop routines.
    Core::RunRoutineStep(*state);
    return RoutineHandle(state);
}

void Component::StopAllRoutines() {
    Core::StopRoutines(*this);
}

// Routine

RoutineStep Routine::Step() {
    if (IsFinished()) return RoutineStep::Done();
    RoutineStep next = RoutineStep::Done();
    try {
        next = step_();
    } catch (...) {
        // A routine that threw counts as finished, so a later Step returns Done instead of running
        // it again.
        finished_ = true;
        step_ = nullptr;
        throw;
    }
    if (next.GetKind() == RoutineStep::Kind::Done) {
        finished_ = true;
        step_ = nullptr;  // releases the captures at once
    }
    return next;
}

bool RoutineHandle::IsRunning() const {
    auto s = state_.lock();
    return s && !s->stopped;
}

void RoutineHandle::Stop() const {
    if (auto s = state_.lock()) s->stopped = true;
}

}  // namespace platform::engine
