#pragma once
// A spring motion that eases its object's local position towards a target on
// game time: each frame the remaining distance shrinks by the factor
// exp(-strength * dt); within a hundredth of a unit it snaps to the target,
// switches itself off and runs its finish handlers. On a scroll view's object
// it moves through the scroll view, so the clipping follows the content.
#include <memory>
#include <nlohmann/json_fwd.hpp>

#include "platform/base/Math.h"
#include "platform/engine/Component.h"
#include "platform/engine/SceneObject.h"
#include "platform/widgets/Callbacks.h"
#include "platform/widgets/Clone.h"

namespace platform::widgets {

class SpringPosition : public engine::Component, public Cloneable {
  public:
    engine::Vector3 Target() const { return target_; }
    void SetTarget(engine::Vector3 target) { target_ = target; }
    float Strength() const { return strength_; }
    void SetStrength(float strength) { strength_ = strength; }
    // Running: the component is enabled.
    bool IsRunning() const { return Enabled(); }

    Callbacks& OnFinished() { return onFinished_; }

    // The object's spring (added when missing) set to the target and started.
    static SpringPosition* Begin(engine::SceneObject& object, engine::Vector3 target,
                                 float strength = 10);

    // "target", "strength".
    void ReadProperties(const nlohmann::json& properties) override;

    std::shared_ptr<engine::Component> CloneComponent() const override { return CloneWith(*this); }
    void CopyFrom(const SpringPosition& o) {
        target_ = o.target_;
        strength_ = o.strength_;
    }

  protected:
    void OnUpdate() override;

  private:
    void MoveTo(engine::Vector3 p);

    engine::Vector3 target_;
    float strength_ = 10;
    Callbacks onFinished_;
};

}  // namespace platform::widgets
