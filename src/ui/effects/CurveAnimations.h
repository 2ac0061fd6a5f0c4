#pragma once
// Small curve-driven components that layouts attach to UI parts: a panel that
// slides along two curves, children that hop one after another, a pulsing
// badge, a finger hint that plays its path, an event list and sprite helpers
// for animation events.
#include <functional>
#include <vector>

#include "platform/base/Math.h"
#include "platform/engine/Component.h"
#include "platform/widgets/Curve.h"

class DetailsAnimation : public platform::engine::Component {
  public:
    platform::engine::Vector3 from, to;
    float time = 0;
    platform::widgets::Curve xCurve, yCurve;
    std::function<void()> callback;
    void AnimationPlay();
};

// Children hop to y 100 and back one after another, a pass every 1 s.
class DiscountAnimation : public platform::engine::Component {
  public:
    platform::widgets::Curve anim;

  protected:
    void OnStart() override;
};

// Two 0.5 s pulses to 1.1 times the size, then a 1 s rest, forever.
class ClearAnimation : public platform::engine::Component {
  public:
    platform::widgets::Curve anim;

  protected:
    void OnStart() override;
};

class FingerGestureAnimation : public platform::engine::Component {
  protected:
    void OnEnable() override;
};

class PutWagonAnimation : public platform::engine::Component {
  public:
    std::vector<std::function<void()>> events;
    void AnimationPlay();
};

class SpriteChange : public platform::engine::Component {
  public:
    platform::engine::Vector3 defPos;
    void ChangeSpriteName(const std::string& name);
    void SetDefPos();
    void DepthReset(std::int32_t num);
    void SetScale(float scale);

  protected:
    void OnCreate() override;
};

void RegisterCurveAnimations();
