/*
 * Holds a UTF-8 text and mirrors it into a label. Typed text and Backspace both end in SetText,
 * which applies the limit, refreshes the label and runs the change handlers. ReadProperties writes
 * the fields directly without any of that, and OnCreate then shows the text.
 */
#include "platform/widgets/InputField.h"

#include <nlohmann/json.hpp>

#include "platform/engine/SceneObject.h"
#include "platform/widgets/JsonRead.h"
#include "platform/widgets/Label.h"

namespace platform::widgets {

namespace {
// UTF-8 continuation bytes have the form 10xxxxxx; any other byte starts a character.
bool IsLead(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
}

// The first n characters (code points) of a UTF-8 text.
std::string Prefix(const std::string& s, std::int32_t n) {
    std::size_t i = 0;
    for (std::int32_t k = 0; i < s.size() && k < n; ++k) {
        ++i;
        while (i < s.size() && !IsLead(s[i])) ++i;
    }
    return s.substr(0, i);
}
}  // namespace

Label* InputField::Display() const {
    if (Label* l = GetComponent<Label>()) return l;
    if (auto* child = Object().Find("Label")) return child->GetComponent<Label>();
    return nullptr;
}

void InputField::Show() {
    if (Label* l = Display()) l->SetText(Label::Escape(text_));
}

void InputField::SetText(std::string text) {
    if (limit_ > 0) text = Prefix(text, limit_);
    // Compared after the cut, so typing into a full field changes nothing and runs no handlers.
    if (text == text_) return;
    text_ = std::move(text);
    Show();
    // A call from inside a change handler has already updated the text and the label at this
    // point.
    if (notifying_) return;
    notifying_ = true;
    InputField* previous = current_;
    current_ = this;
    onChange_.Invoke("input change handler");
    current_ = previous;
    notifying_ = false;
}

void InputField::HandleSelect(bool selected) {
    selected_ = selected;
}

void InputField::HandleKey(KeyCode key) {
    if (!selected_) return;
    if (key == KeyCode::Backspace && !text_.empty()) {
        // Steps back to the lead byte so that a whole character goes: both bytes of a two-byte
        // one, for example.
        std::size_t cut = text_.size() - 1;
        while (cut > 0 && !IsLead(text_[cut])) --cut;
        SetText(text_.substr(0, cut));
    } else if (key == KeyCode::Return) {
        onSubmit_.Invoke("input submit handler");
    }
}

void InputField::HandleText(std::string_view text) {
    if (selected_) SetText(text_ + std::string(text));
}

void InputField::OnCreate() {
    Show();
}

void InputField::ReadProperties(const nlohmann::json& p) {
    json::Read(p, "text", text_);
    json::Read(p, "characterLimit", limit_);
    if (limit_ < 0) limit_ = 0;
}

}  // namespace platform::widgets
