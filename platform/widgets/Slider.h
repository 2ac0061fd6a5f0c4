#pragma once
// A progress bar: a value from 0 to 1 shown by its foreground widget, whose
// width becomes that part of its full width (the width it had when it became
// the foreground); at 0 the foreground is switched off. With steps the value
// snaps to the nearest of that many evenly spaced values. Every change runs
// the change handlers. The foreground is set in code or found as the child
// "Foreground". The fill grows from the bar's left end whatever pivot the
// foreground was laid out with.
//
// A slider is a progress bar that takes touches: pressing or dragging on it
// sets the value from the finger's place along its own widget (or collider).
#include <cstdint>
#include <memory>
#include <nlohmann/json_fwd.hpp>

#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/widgets/Callbacks.h"
#include "platform/widgets/Clone.h"
#include "platform/widgets/InputHandler.h"
#include "platform/widgets/Widget.h"

namespace platform::widgets {

class ProgressBar : public engine::Component, public Cloneable {
  public:
    float Value() const { return value_; }
    // Clamped to 0..1 (NaN reads as 0), snapped to the steps.
    void SetValue(float value);

    Widget* Foreground() const;
    void SetForeground(Widget* widget);

    // 0 or 1: continuous.
    std::int32_t Steps() const { return steps_; }
    void SetSteps(std::int32_t steps) { steps_ = steps > 1 ? steps : 0; }

    Callbacks& OnChange() { return onChange_; }

    // "value", "steps".
    void ReadProperties(const nlohmann::json& properties) override;

    std::shared_ptr<engine::Component> CloneComponent() const override { return CloneWith(*this); }
    void CopyFrom(const ProgressBar& o) {
        value_ = o.value_;
        steps_ = o.steps_;
    }

  protected:
    void OnCreate() override;
    void Show();

  private:
    float value_ = 1;
    std::int32_t steps_ = 0;
    mutable engine::Ref<Widget> foreground_;
    mutable std::int32_t fullWidth_ = -1;
    Callbacks onChange_;
};

class Slider : public ProgressBar, public InputHandler {
  public:
    std::shared_ptr<engine::Component> CloneComponent() const override { return CloneWith(*this); }
    void CopyFrom(const Slider& o) { ProgressBar::CopyFrom(o); }

    bool WantsDrag(engine::Vector2) const override { return true; }
    void HandlePress(bool pressed) override;
    void HandleDrag(engine::Vector2 delta) override;

  private:
    void SetFromTouch();
};

}  // namespace platform::widgets
