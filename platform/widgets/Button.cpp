/*
 * Runs click handlers and tints a target widget to match the button's state. Presses, setters and
 * creation end in ShowState, which picks the colour, with disabled winning over pressed.
 */
#include "platform/widgets/Button.h"

#include <nlohmann/json.hpp>

#include "platform/engine/SceneObject.h"
#include "platform/widgets/BoxCollider.h"
#include "platform/widgets/JsonRead.h"
#include "platform/widgets/Sound.h"
#include "platform/widgets/Widget.h"

namespace platform::widgets {

bool Button::Click() {
    if (!interactable_ || !IsActiveAndEnabled()) return false;
    // Saved and restored so that a handler may click another button and Current is right again
    // afterwards.
    Button* previous = current_;
    current_ = this;
    onClick_.Invoke("click handler");
    current_ = previous;
    return true;
}

void Button::SetInteractable(bool on) {
    interactable_ = on;
    // Releases are ignored while the button is off, so an old press could otherwise still show.
    if (on) held_ = false;
    for (BoxCollider* c : Object().GetComponents<BoxCollider>()) c->SetEnabled(on);
    ShowState();
}

Widget* Button::Target() const {
    if (Widget* w = target_.Get()) return w;
    return GetComponent<Widget>();
}

void Button::SetDefaultColor(engine::Color color) {
    normal_ = color;
    colorsSet_ = true;
    ShowState();
}

void Button::SetDisabledColor(engine::Color color) {
    disabled_ = color;
    ShowState();
}

void Button::ShowState() {
    Widget* w = Target();
    if (!w) return;
    // The target's own colour is the normal colour unless one was given.
    if (!colorsSet_) normal_ = w->Color();
    colorsSet_ = true;
    w->SetColor(!interactable_ ? disabled_ : held_ ? pressed_ : normal_);
}

void Button::HandlePress(bool pressed) {
    if (!interactable_) return;
    held_ = pressed;
    ShowState();
}

void Button::HandleClick() {
    if (Click()) Sound::Play(clickSound_);
}

void Button::OnCreate() {
    if (!interactable_)
        for (BoxCollider* c : Object().GetComponents<BoxCollider>()) c->SetEnabled(false);
    ShowState();
}

// Handlers, the target and the held state are not copied. colorsSet_ is, so a copy never takes a
// tinted widget's colour as normal.
void Button::CopyFrom(const Button& o) {
    interactable_ = o.interactable_;
    normal_ = o.normal_;
    pressed_ = o.pressed_;
    disabled_ = o.disabled_;
    colorsSet_ = o.colorsSet_;
    clickSound_ = o.clickSound_;
}

void Button::ReadProperties(const nlohmann::json& p) {
    json::Read(p, "interactable", interactable_);
    if (p.contains("color")) {
        json::Read(p, "color", normal_);
        colorsSet_ = true;
    }
    json::Read(p, "pressedColor", pressed_);
    json::Read(p, "disabledColor", disabled_);
    json::Read(p, "clickSound", clickSound_);
}

}  // namespace platform::widgets
