#include "platform/widgets/Toggle.h"

#include <nlohmann/json.hpp>

#include "platform/engine/Engine.h"
#include "platform/engine/Ref.h"
#include "platform/widgets/JsonRead.h"

namespace platform::widgets {

void Toggle::Set(bool value, bool notify) {
    if (!started_) {
        value_ = value;
        return;
    }
    if (value_ == value) return;
    value_ = value;
    if (value) SwitchOthersOff();
    if (notify) Notify();
}

bool Toggle::Click() {
    if (!IsActiveAndEnabled()) return false;
    if (value_ && group_ != 0 && !optionCanBeNone_) return false;
    const bool before = value_;
    SetValue(!value_);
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
    std::vector<engine::Ref<Toggle>> others;
    for (Toggle* t : engine::Engine::FindObjectsOfType<Toggle>())
        if (t != this && t->group_ == group_ && t->value_) others.emplace_back(t);
    for (const auto& ref : others)
        if (Toggle* t = ref.Get()) t->Set(false, true);
}

void Toggle::Notify() {
    Toggle* previous = current_;
    current_ = this;
    onChange_.Invoke("toggle change handler");
    current_ = previous;
}

void Toggle::OnStart() {
    started_ = true;
    if (value_) SwitchOthersOff();
    Notify();
}

void Toggle::ReadProperties(const nlohmann::json& p) {
    json::Read(p, "value", value_);
    json::Read(p, "group", group_);
    json::Read(p, "optionCanBeNone", optionCanBeNone_);
}

}  // namespace platform::widgets
