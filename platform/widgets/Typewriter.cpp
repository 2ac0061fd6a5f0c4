/*
 * Reveals a label's text by deriving the visible character count from the time since the start.
 * OnEnable begins a run through Restart, OnUpdate raises the count, and Complete shows the whole
 * text and runs the finish actions. The writing_ flag limits each run to one completion.
 */
#include "platform/widgets/Typewriter.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "platform/engine/Engine.h"
#include "platform/widgets/JsonRead.h"
#include "platform/widgets/Label.h"

namespace platform::widgets {

Label* Typewriter::Target() const {
    return GetComponent<Label>();
}

void Typewriter::Restart() {
    Label* label = Target();
    if (!label || label->CharacterCount() == 0) {
        writing_ = false;
        if (label) label->SetVisibleCharacters(-1);
        return;
    }
    writing_ = true;
    started_ = engine::Engine::Time();
    label->SetVisibleCharacters(0);
    if (!(rate_ > 0)) Complete();
}

void Typewriter::Finish() {
    if (writing_) Complete();
}

void Typewriter::Complete() {
    // Cleared before the actions, so one that calls Restart leaves the new run active.
    writing_ = false;
    if (Label* label = Target()) label->SetVisibleCharacters(-1);
    onFinished_.Invoke("typewriter finish action");
}

void Typewriter::OnEnable() {
    Restart();
}

void Typewriter::OnUpdate() {
    if (!writing_) return;
    Label* label = Target();
    if (!label) {
        writing_ = false;
        return;
    }
    // The small addition stops rounding from holding back a character: 2.9999999 still counts as
    // 3.
    const double shown = std::floor((engine::Engine::Time() - started_) * rate_ + 1e-6);
    const auto total = label->CharacterCount();
    if (shown >= static_cast<double>(total)) {
        Complete();
        return;
    }
    label->SetVisibleCharacters(static_cast<std::int64_t>(shown));
}

void Typewriter::ReadProperties(const nlohmann::json& p) {
    json::Read(p, "charsPerSecond", rate_);
}

}  // namespace platform::widgets
