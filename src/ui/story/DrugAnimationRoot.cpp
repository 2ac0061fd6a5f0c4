/*
 * Plays one medicine's colour change through the view. OnInit picks the medicine from
 * StoryUI::SpacalAnimationNumber, sets the starting colour and, a second later, applies the target
 * colour and drops the drop; landing triggers the sound and the light. ResetColorTween ends the
 * scene and returns control to the story.
 */
#include "ui/story/DrugAnimationRoot.h"

#include <algorithm>

#include "ui/story/StoryUI.h"

namespace Tarvel::UI {

std::function<void()> DrugAnimationRoot::DrugAnimationCallBack;

DrugAnimationRoot::DrugAnimationRoot(std::vector<platform::engine::Color> toColors,
                                     platform::engine::Color rainbowLightcolor, IDrugView& view,
                                     StoryClock& clock)
    : toColors_(std::move(toColors)), rainbow_(rainbowLightcolor), view_(view), clock_(clock) {}

// A medicine number outside the colour list reads as the nearest medicine,
// so a bad script line cannot index past the list.
const platform::engine::Color& DrugAnimationRoot::colorAt(std::int32_t i) const {
    static const platform::engine::Color none{};
    if (toColors_.empty()) return none;
    const auto last = static_cast<std::int32_t>(toColors_.size()) - 1;
    return toColors_[static_cast<std::size_t>(std::clamp(i, 0, last))];
}

void DrugAnimationRoot::OnInit() {
    view_.FadeMask(0, 0.6f, nullptr);
    const auto count = static_cast<std::int32_t>(toColors_.size());
    const std::int32_t n = std::clamp(StoryUI::SpacalAnimationNumber, 1, std::max(count, 1));
    colorIndex_ = n - 1;
    // The start colour wraps around: with 7 colours, medicine 1 starts from index 6 and medicine 3
    // from index 1. An empty list gives index -1, which colorAt answers with the default colour.
    view_.SetWaveFromColor(colorAt(n == 1 ? count - 1 : n - 2));
    clock_.After(1.0f, [this] {
        resetScene();
        view_.DropFall([this] {
            // resetScene has already advanced colorIndex_, so it now equals the medicine number.
            // The rainbow must follow setToColor, which gave the light the medicine's own colour.
            if (colorIndex_ == 7) {
                view_.ShowContentPicture();
                view_.SetLightColor(rainbow_);
            }
            view_.HideDrop();
            view_.PlaySe("se_medicine");
            clock_.After(0.5f, [this] { view_.PlayLight(); });
        });
    });
}

void DrugAnimationRoot::resetScene() {
    setToColor(colorAt(colorIndex_));
    ++colorIndex_;
}

void DrugAnimationRoot::setToColor(const platform::engine::Color& c) {
    view_.SetWaveToColor(c);
    view_.SetDropColor(c);
    view_.SetContentsColor(c);
    view_.SetLightColor(c);
}

void DrugAnimationRoot::ResetColorTween() {
    if (ending_) return;
    ending_ = true;
    view_.FadeMask(1, 0.6f, [this] {
        view_.Close([] {
            // Cleared before the callback, so the callback already sees the animation as over.
            StoryUI::isSpacalAnimation = false;
            if (DrugAnimationCallBack) DrugAnimationCallBack();
        });
    });
}

}  // namespace Tarvel::UI
