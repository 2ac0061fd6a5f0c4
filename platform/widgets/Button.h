#pragma once
// A tappable control. Its click handlers form a list that can be added to or
// replaced as a whole. A tap (real or injected with Click) runs the handlers
// when the button is interactable and its component is active and enabled; each
// handler runs inside the callback boundary.
#include <nlohmann/json_fwd.hpp>

#include "platform/engine/Component.h"
#include "platform/widgets/Callbacks.h"

namespace platform::widgets {

class Button : public engine::Component {
  public:
    Callbacks& OnClick() { return onClick_; }
    const Callbacks& OnClick() const { return onClick_; }

    // A button that is not interactable ignores taps.
    bool Interactable() const { return interactable_; }
    void SetInteractable(bool on) { interactable_ = on; }

    // Injects a tap. True when the handlers ran.
    bool Click();

    // The button whose handlers are running, or null.
    static Button* Current() { return current_; }

    // "interactable".
    void ReadProperties(const nlohmann::json& properties) override;

  private:
    Callbacks onClick_;
    bool interactable_ = true;
    static inline Button* current_ = nullptr;
};

}  // namespace platform::widgets
