#include "platform/widgets/Button.h"

#include <nlohmann/json.hpp>

#include "platform/widgets/JsonRead.h"

namespace platform::widgets {

bool Button::Click() {
    if (!interactable_ || !IsActiveAndEnabled()) return false;
    Button* previous = current_;
    current_ = this;
    onClick_.Invoke("click handler");
    current_ = previous;
    return true;
}

void Button::ReadProperties(const nlohmann::json& p) {
    json::Read(p, "interactable", interactable_);
}

}  // namespace platform::widgets
