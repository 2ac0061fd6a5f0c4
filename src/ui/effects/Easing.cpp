/*
 * Builds timing from step functions that do a piece of work and then say when to be called next,
 * or that they are done. Routines made here do nothing until a component starts them, and their
 * progress lives in shared state.
 */
#include "ui/effects/Easing.h"

#include <memory>
#include <nlohmann/json.hpp>

#include "platform/engine/Engine.h"
#include "platform/engine/SceneObject.h"

using platform::engine::Engine;
using platform::engine::Routine;
using platform::engine::RoutineStep;

Routine Easing::Tween(float time, std::function<void(float)> action,
                      std::function<void()> callback) {
    // A negative value marks the first step, which reports 0 instead of a frame's time. With time
    // 0.2 and frames of 0.1 s, action gets 0, 0.5 and 1.
    auto elapsed = std::make_shared<float>(-1);
    return Routine([=]() -> RoutineStep {
        *elapsed = *elapsed < 0 ? 0 : *elapsed + Engine::DeltaTime();
        if (*elapsed < time) {
            if (action) action(*elapsed / time);
            return RoutineStep::NextFrame();
        }
        if (action) action(1);
        if (callback) callback();
        return RoutineStep::Done();
    });
}

Routine Easing::Delay(float time, std::function<void()> action) {
    auto waited = std::make_shared<bool>(false);
    return Routine([=]() -> RoutineStep {
        if (!*waited) {
            *waited = true;
            return RoutineStep::Seconds(time);
        }
        if (action) action();
        return RoutineStep::Done();
    });
}

void ExtensionCallBack::extension(float seconds) {
    if (!Object().ActiveSelf()) return;
    // Time left means a countdown is already running, so the call only refills it and starts no
    // second routine.
    if (time <= 0) {
        time = seconds;
        counting_ = true;
        if (!StartRoutine(Routine([this] { return CountDownStep(); })).IsRunning())
            counting_ = false;
    }
    time = seconds;
}

RoutineStep ExtensionCallBack::CountDownStep() {
    time -= Engine::DeltaTime();
    if (time <= 0) {
        // Cleared before the callback, which can then see the countdown as finished and start
        // another with extension.
        counting_ = false;
        if (callback) callback();
        return RoutineStep::Done();
    }
    return RoutineStep::NextFrame();
}

void Destroy::DestroyFunc() {
    Engine::Destroy(&Object());
}

void Destroy::DestroyFuncDelay(float delay) {
    Engine::Destroy(&Object(), delay);
}

void SelfDestruct::ReadProperties(const nlohmann::json& p) {
    if (p.contains("selfdestruct_in")) selfdestruct_in = p.at("selfdestruct_in").get<float>();
}

void SelfDestruct::OnStart() {
    if (selfdestruct_in != 0) Engine::Destroy(&Object(), selfdestruct_in);
}
