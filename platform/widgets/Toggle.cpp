/*
 * Holds an on/off value, shows it, and keeps groups exclusive. After the start, a change goes
 * through Set in a fixed order: store, show, switch the others off, notify. The others therefore
 * notify before the toggle that was switched on. Before the start only the value and checkmark
 * change, and OnStart does the rest.
 */
#include "platform/widgets/Toggle.h"

#include <nlohmann/json.hpp>

#include "platform/engine/Engine.h"
#include "platform/engine/MainThread.h"
#include "platform/engine/Ref.h"
#include "platform/engine/SceneObject.h"
#include "platform/widgets/JsonRead.h"
#include "platform/widgets/Sprite.h"

namespace platform::widgets {

void Toggle::Set(bool value, bool notify) {
    engine::AssertMainThread("Toggle::Set");
    if (!started_) {
        value_ = value;
        ShowMark();
        return;
    }
    // Besides saving work, this stops handlers that set each other to the same value from looping.
    if (value_ == value) return;
    value_ = value;
    ShowValue();
    if (value) SwitchOthersOff();
    if (notify) Notify(value);
}

bool Toggle::ShowMark() {
    engine::SceneObject* mark = Object().Find("Checkmark");
    if (mark) mark->SetActive(value_);
    return mark != nullptr;
}

void Toggle::ShowValue() {
    if (ShowMark()) return;
    auto* sprite = Object().GetComponent<Sprite>();
    if (!sprite) return;
    // Taken once, before the first greying; reading it later could pick up the greyed colour. A
    // channel of 1.0 is drawn as 0.75 while off.
    if (!onColor_) onColor_ = sprite->Color();
    engine::Color c = *onColor_;
    if (!value_) {
        // Off: the colour pulled halfway towards a mid grey.
        c.r = (c.r + 0.5f) * 0.5f;
        c.g = (c.g + 0.5f) * 0.5f;
        c.b = (c.b + 0.5f) * 0.5f;
    }
    sprite->SetColor(c);
}

bool Toggle::Click() {
    if (!IsActiveAndEnabled()) return false;
    // Reads value_ and not Value(), which inside a handler may report an older change.
    if (value_ && group_ != 0 && !optionCanBeNone_) return false;
    const bool before = value_;
    SetValue(!before);
    // Compared afresh because a handler may have set the value back.
    return value_ != before;
}

Toggle* Toggle::GetActiveToggle(std::int32_t group) {
    if (group == 0) return nullptr;
    for (Toggle* t : engine::Engine::FindObjectsOfType<Toggle>())
        if (t->group_ == group && t->value_ && !t->IsDestroyed()) return t;
    return nullptr;
}

void Toggle::SwitchOthersOff() {
    if (group_ == 0) return;
    // Collected first, since the handlers run by Set below may destroy toggles; the references
    // then give null.
    std::vector<engine::Ref<Toggle>> others;
    for (Toggle* t : engine::Engine::FindObjectsOfType<Toggle>())
        if (t != this && t->group_ == group_ && t->value_) others.emplace_back(t);
    for (const auto& ref : others)
        if (Toggle* t = ref.Get()) t->Set(false, true);
}

void Toggle::Notify(bool value) {
    Toggle* previous = current_;
    const bool outerValue = notifiedValue_;
    current_ = this;
    notifiedValue_ = value;
    ++notifying_;
    // The destructor restores the outer notification even if a handler throws. If a handler for
    // true sets false, the nested run reports false and the remaining outer handlers see true
    // again.
    struct Restore {
        Toggle& t;
        Toggle* previous;
        bool outerValue;
        ~Restore() {
            --t.notifying_;
            t.notifiedValue_ = outerValue;
            current_ = previous;
        }
    } restore{*this, previous, outerValue};
    onChange_.Invoke("toggle change handler");
}

void Toggle::OnStart() {
    // Set first, so that changes made by handlers during the start take the full path in Set.
    started_ = true;
    ShowValue();
    if (value_) SwitchOthersOff();
    Notify(value_);
}

void Toggle::ReadProperties(const nlohmann::json& p) {
    json::Read(p, "value", value_);
    json::Read(p, "group", group_);
    json::Read(p, "optionCanBeNone", optionCanBeNone_);
    // Also a toggle that never starts (disabled) shows its value.
    ShowMark();
}

}  // namespace platform::widgets
