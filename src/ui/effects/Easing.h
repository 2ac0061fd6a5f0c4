#pragma once
// Frame-driven timing: routines stepped once per frame on a host component
// (a 0-to-1 tween, a delay, the unclamped blend), a restartable countdown and
// two components that remove their own object.
#include <functional>

#include "platform/base/Math.h"
#include "platform/engine/Component.h"
#include "platform/engine/Routine.h"

class Easing {
  public:
    // Calls action with elapsed / time once per frame (0 at once), always ending
    // with exactly one call with 1, then callback.
    static platform::engine::Routine Tween(float time, std::function<void(float)> action,
                                           std::function<void()> callback = nullptr);
    // Calls action once, time seconds later (never earlier than the next frame).
    static platform::engine::Routine Delay(float time, std::function<void()> action);
    static float Lerp(float a, float b, float t) { return (b - a) * t + a; }
    static platform::engine::Vector3 Lerp(platform::engine::Vector3 a, platform::engine::Vector3 b,
                                          float t) {
        return {Lerp(a.x, b.x, t), Lerp(a.y, b.y, t), Lerp(a.z, b.z, t)};
    }
};

// A restartable countdown: extension refills it, at most one runs.
class ExtensionCallBack : public platform::engine::Component {
  public:
    float time = 0;
    std::function<void()> callback;
    void extension(float seconds);
    bool IsCounting() const { return counting_; }

  private:
    platform::engine::RoutineStep CountDownStep();
    bool counting_ = false;
};

// Removes its own object when a layout's animation or button asks.
class Destroy : public platform::engine::Component {
  public:
    void DestroyFunc();
    void DestroyFuncDelay(float delay);
};

// Removes its object a fixed time after it starts (0: never).
class SelfDestruct : public platform::engine::Component {
  public:
    float selfdestruct_in = 4;
    void ReadProperties(const nlohmann::json& properties) override;

  protected:
    void OnStart() override;
};

void RegisterEffects();
