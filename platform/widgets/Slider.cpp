/*
 * Keeps a value between 0 and 1 and shows it as the width of a fill widget. Touches on a slider
 * are turned into a fraction of its rectangle and go through ProgressBar::SetValue, which clamps,
 * snaps, redraws through Show and then runs the handlers. Loading properties stores the value
 * directly and runs no handlers. The full width is remembered when the foreground is taken,
 * because Show then overwrites the widget's own width.
 */
#include "platform/widgets/Slider.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "platform/engine/SceneObject.h"
#include "platform/widgets/BoxCollider.h"
#include "platform/widgets/InputRouter.h"
#include "platform/widgets/JsonRead.h"

namespace platform::widgets {

void ProgressBar::SetValue(float value) {
    // NaN is caught first because clamp would pass it through.
    float v = std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, 1.0f);
    // With 5 steps n is 4, so 0.6 becomes round(2.4) / 4 = 0.5.
    if (steps_ > 1) {
        const float n = static_cast<float>(steps_ - 1);
        v = std::round(v * n) / n;
    }
    // An unchanged value still redraws the fill but runs no handlers.
    if (v == value_) {
        Show();
        return;
    }
    value_ = v;
    Show();
    onChange_.Invoke("progress bar change handler");
}

namespace {
// The fill grows from the bar's left end: a foreground whose pivot is not on
// its left edge gets the left pivot of the same row, moved so that at its full
// width it covers the same place as before.
void PinLeft(Widget& fill) {
    const float px = PivotOffset(fill.GetPivot()).x;
    if (px == 0.0f) return;
    // Indexed by the pivot's enum value, so the order here must match the declaration of Pivot.
    static constexpr Pivot kLeftOf[] = {Pivot::TopLeft,    Pivot::TopLeft,    Pivot::TopLeft,
                                        Pivot::Left,       Pivot::Left,       Pivot::Left,
                                        Pivot::BottomLeft, Pivot::BottomLeft, Pivot::BottomLeft};
    auto& t = fill.GetTransform();
    engine::Vector3 p = t.LocalPosition();
    // A pivot offset of 0.5 on a fill 200 wide at scale 1 moves it 100 to the left, which makes up
    // for the pivot change below.
    p.x -= static_cast<float>(fill.Width()) * px * t.LocalScale().x;
    t.SetLocalPosition(p);
    fill.SetPivot(kLeftOf[static_cast<int>(fill.GetPivot())]);
}
}  // namespace

Widget* ProgressBar::Foreground() const {
    if (Widget* w = foreground_.Get()) return w;
    if (auto* child = Object().Find("Foreground"))
        if (auto* w = child->GetComponent<Widget>()) {
            foreground_ = w;
            fullWidth_ = w->Width();
            PinLeft(*w);
            return w;
        }
    return nullptr;
}

void ProgressBar::SetForeground(Widget* widget) {
    foreground_ = widget;
    fullWidth_ = widget ? widget->Width() : -1;
    if (widget) PinLeft(*widget);
    Show();
}

void ProgressBar::Show() {
    // Must come before fullWidth_ is read, since the first lookup sets it.
    Widget* fg = Foreground();
    if (!fg) return;
    fg->SetEnabled(value_ > 0);
    // A full width of 200 at value 0.25 gives 50.
    const auto w = static_cast<std::int32_t>(std::lround(static_cast<float>(fullWidth_) * value_));
    fg->SetSize(w, fg->Height());
}

void ProgressBar::OnCreate() {
    Show();
}

void ProgressBar::ReadProperties(const nlohmann::json& p) {
    json::Read(p, "value", value_);
    value_ = std::isnan(value_) ? 0.0f : std::clamp(value_, 0.0f, 1.0f);
    std::int32_t steps = steps_;
    json::Read(p, "steps", steps);
    SetSteps(steps);
}

void Slider::SetFromTouch() {
    const TouchInfo* touch = InputRouter::CurrentTouch();
    engine::Vector3 world;
    if (!touch || !InputRouter::ScreenToUiWorld(touch->position, world)) return;
    engine::Rect r;
    if (const Widget* w = GetComponent<Widget>())
        r = w->LocalRect();
    else if (const BoxCollider* c = GetComponent<BoxCollider>())
        r = c->LocalRect();
    else
        return;
    if (!(r.width > 0)) return;
    const auto local = GetTransform().InverseTransformPoint(world);
    // With r.x at -100 and a width of 200, a touch at local x 50 gives 0.75; SetValue clamps
    // touches past either end.
    SetValue((local.x - r.x) / r.width);
}

void Slider::HandlePress(bool pressed) {
    if (pressed) SetFromTouch();
}

// The delta is ignored: the value follows the finger's absolute place, so no error adds up over a
// drag.
void Slider::HandleDrag(engine::Vector2) {
    SetFromTouch();
}

}  // namespace platform::widgets
