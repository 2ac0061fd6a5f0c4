#pragma once
// A text entry: its text, shown by the label on its object (or its child
// "Label"), escaped so that typed brackets show as typed. A tap selects it;
// while selected, typed text (InputRouter::InjectText) is appended and
// Backspace removes the last character. Every change of the text runs the
// change handlers; a handler that sets the text again (to shorten it) does
// not start another round. Return runs the submit handlers. A character limit
// above 0 caps the length in characters.
#include <cstdint>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>

#include "platform/engine/Component.h"
#include "platform/widgets/Callbacks.h"
#include "platform/widgets/Clone.h"
#include "platform/widgets/InputHandler.h"

namespace platform::widgets {

class Label;

class InputField : public engine::Component, public InputHandler, public Cloneable {
  public:
    const std::string& Text() const { return text_; }
    void SetText(std::string text);

    std::int32_t CharacterLimit() const { return limit_; }
    void SetCharacterLimit(std::int32_t n) { limit_ = n > 0 ? n : 0; }
    bool IsSelected() const { return selected_; }

    Callbacks& OnChange() { return onChange_; }
    Callbacks& OnSubmit() { return onSubmit_; }
    // The field whose change handlers are running, or null.
    static InputField* Current() { return current_; }

    // "text", "characterLimit".
    void ReadProperties(const nlohmann::json& properties) override;

    std::shared_ptr<engine::Component> CloneComponent() const override { return CloneWith(*this); }
    void CopyFrom(const InputField& o) {
        text_ = o.text_;
        limit_ = o.limit_;
    }

    void HandleSelect(bool selected) override;
    void HandleKey(KeyCode key) override;
    void HandleText(std::string_view text) override;

  protected:
    void OnCreate() override;

  private:
    Label* Display() const;
    void Show();

    std::string text_;
    std::int32_t limit_ = 0;
    bool selected_ = false;
    bool notifying_ = false;
    Callbacks onChange_;
    Callbacks onSubmit_;
    static inline InputField* current_ = nullptr;
};

}  // namespace platform::widgets
