#pragma once
// Flying reward icons: the header's manager flies an icon along curves to the
// counter of its kind, trails it and bumps the counter on arrival; the cost
// label shows a payment rising and vanishing.
#include <array>
#include <functional>
#include <vector>

#include "data/records/Property.h"
#include "platform/base/Math.h"
#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/widgets/Curve.h"
#include "ui/effects/GetAnimation.h"

// The arrival bump of a header counter icon.
class ItemInAnimation : public platform::engine::Component {
  public:
    void AddItem();

  protected:
    void OnStart() override;
    void OnUpdate() override;
};

class ItemParticleManager : public platform::engine::Component {
  public:
    using ObjectRef = platform::engine::Ref<platform::engine::SceneObject>;
    std::vector<ObjectRef> objs;
    std::array<ObjectRef, static_cast<std::size_t>(GetAnimation::MAX)> targets{};
    float time = 1.5f;
    platform::widgets::Curve anim, animationX, animationY, animSize;

    // Gives the icon a trail (the child of its index, made from
    // "Particle/ItemParticle" when missing).
    void ObjParticle(platform::engine::SceneObject* obj);
    // Flies the icon to the header target; callback runs exactly once, at
    // arrival or at once when the header lacks the target (or the target is
    // out of range). The icon is always destroyed.
    void GoTarget(platform::engine::SceneObject* obj, GetAnimation target,
                  std::function<void()> callback);
    // Reads the seven targets from the header (the manager's parent).
    void FindTargets();

  protected:
    void OnStart() override { FindTargets(); }
    void OnUpdate() override;
};

// The floating cost label: the currency icon and the paid amount, rising.
class CostAnimation : public platform::engine::Component {
  public:
    platform::widgets::Curve bound = platform::widgets::Curve::Linear();
    void SetValue(Cost icon, std::int64_t cost);
    void AnimationPlay(platform::engine::Vector3 position);
    // The sprite name of a currency.
    static const char* IconName(Cost icon);

  protected:
    void OnStart() override;

  private:
    // A value set before the start-up is kept (the start-up only clears).
    bool valueSet_ = false;
};

void RegisterItemParticles();
