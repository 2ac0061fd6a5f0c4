#pragma once
// A tappable control. Its click handlers form a list that can be added to or
// replaced as a whole. A tap (real, through the input router, or injected with
// Click) runs the handlers when the button is interactable and its component
// is active and enabled; each handler runs inside the callback boundary.
//
// Colours: the target widget (by default the widget on the button's object)
// shows the normal colour, the pressed colour while a finger holds it and the
// disabled colour while it is not interactable. A button that is not
// interactable also switches the box collider on its object off, so touches
// pass to what lies below. A click plays the click sound, if any.
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "platform/base/Math.h"
#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/widgets/Callbacks.h"
#include "platform/widgets/Clone.h"
#include "platform/widgets/InputHandler.h"
#include "platform/widgets/Widget.h"

namespace platform::widgets {

class Button : public engine::Component, public InputHandler, public Cloneable {
  public:
    Callbacks& OnClick() { return onClick_; }
    const Callbacks& OnClick() const { return onClick_; }

    // A button that is not interactable ignores taps.
    bool Interactable() const { return interactable_; }
    void SetInteractable(bool on);

    // Injects a tap. True when the handlers ran.
    bool Click();

    // The button whose handlers are running, or null.
    static Button* Current() { return current_; }

    // The widget that shows the colours; null: the widget on the same object.
    Widget* Target() const;
    void SetTarget(Widget* widget) { target_ = widget; }
    engine::Color DefaultColor() const { return normal_; }
    // Sets the normal colour and shows it unless pressed or disabled.
    void SetDefaultColor(engine::Color color);
    engine::Color PressedColor() const { return pressed_; }
    void SetPressedColor(engine::Color color) { pressed_ = color; }
    engine::Color DisabledColor() const { return disabled_; }
    void SetDisabledColor(engine::Color color);

    const std::string& ClickSound() const { return clickSound_; }
    void SetClickSound(std::string clip) { clickSound_ = std::move(clip); }

    // "interactable", "color", "pressedColor", "disabledColor", "clickSound".
    void ReadProperties(const nlohmann::json& properties) override;

    std::shared_ptr<engine::Component> CloneComponent() const override { return CloneWith(*this); }
    void CopyFrom(const Button& other);

    void HandlePress(bool pressed) override;
    void HandleClick() override;

  protected:
    void OnCreate() override;

  private:
    void ShowState();

    Callbacks onClick_;
    bool interactable_ = true;
    bool held_ = false;
    bool colorsSet_ = false;
    engine::Ref<Widget> target_;
    engine::Color normal_ = engine::Color::White();
    engine::Color pressed_{0.72f, 0.72f, 0.72f, 1};
    engine::Color disabled_{0.5f, 0.5f, 0.5f, 1};
    std::string clickSound_;
    static inline Button* current_ = nullptr;
};

}  // namespace platform::widgets
