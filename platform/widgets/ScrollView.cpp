/*
 * Scrolls by moving the object itself and shifting its panel's clip offset the opposite way, so
 * the content slides while the visible region stays in place. HandleDrag moves the content and
 * builds up a velocity; HandleDragEnd passes to Settle, which springs to a page or back inside the
 * bounds, or leaves the velocity for OnUpdate to spend. Bounds are measured in the scroll view's
 * local space. OnUpdate also reports the stop once a drag and the motion after it have ended.
 */
#include "platform/widgets/ScrollView.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/base/Errors.h"
#include "platform/engine/Engine.h"
#include "platform/engine/SceneObject.h"
#include "platform/widgets/InputRouter.h"
#include "platform/widgets/JsonRead.h"
#include "platform/widgets/Panel.h"
#include "platform/widgets/Spring.h"
#include "platform/widgets/Widget.h"

namespace platform::widgets {

namespace {
// Momentum lost per second (as exp(-k t)), the speed below which it stops, and
// the speed (units per second) that makes a release a flick to the next page.
constexpr float kDamping = 9;
// With damping 9, a speed of 300 falls to 1 in ln(300) / 9, about 0.63 seconds.
constexpr float kStopSpeed = 1;
constexpr float kFlickSpeed = 300;
}  // namespace

Panel* ScrollView::GetPanel() const {
    return GetComponent<Panel>();
}

engine::Vector2 ScrollView::ViewSize() const {
    const Panel* panel = GetPanel();
    if (!panel) throw InvalidOperationException("The scroll view has no panel");
    return panel->ViewSize();
}

engine::Vector3 ScrollView::ContentPosition() const {
    return GetTransform().LocalPosition();
}

// Position and clip offset must change together, or the visible region would travel with the
// content. An offset of (0, 30) raises the position by 30 and lowers the clip offset by 30.
void ScrollView::MoveRelative(engine::Vector3 offset) {
    auto& t = GetTransform();
    t.SetLocalPosition(t.LocalPosition() + offset);
    if (Panel* panel = GetPanel()) {
        const auto co = panel->ClipOffset();
        panel->SetClipOffset({co.x - offset.x, co.y - offset.y});
    }
}

engine::Vector3 ScrollView::Mask(engine::Vector3 v) const {
    if (movement_ == Movement::Horizontal) return {v.x, 0, 0};
    if (movement_ == Movement::Vertical) return {0, v.y, 0};
    return {v.x, v.y, 0};
}

// A widget's transform relative to the scroll view, made of the local
// transforms between them: going through world space and back fails while an
// ancestor is scaled to nothing (a dialog at the start of its scale-in), whose
// world matrix has no inverse.
static engine::Matrix4x4 RelativeTo(const engine::Transform& view, const engine::Transform& t) {
    engine::Matrix4x4 m = engine::Matrix4x4::Identity();
    for (const engine::Transform* at = &t; at; at = at->Parent()) {
        if (at == &view) return m;
        // Each parent's matrix goes on the left, so it applies after those below it.
        m = at->LocalMatrix() * m;
    }
    // Reached only when the walk passes the root without meeting the view, that is, when the
    // widget is not below it.
    return view.WorldToLocal() * t.LocalToWorld();
}

engine::Rect ScrollView::ContentBounds() const {
    bool any = false;
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    // The widgets that show when the scroll view does: the same bounds while
    // its page is hidden, so a reset made then holds once the page shows.
    const auto shown = [this](const engine::SceneObject* o) {
        // The walk stops before the scroll view, so its own active state and that of its ancestors
        // do not count.
        for (; o && o != &Object(); o = o->Parent())
            if (!o->ActiveSelf()) return false;
        return true;
    };
    for (const Widget* w : Object().GetComponentsInChildren<Widget>(true)) {
        if (!w->Enabled() || !shown(&w->Object())) continue;
        const auto m = RelativeTo(GetTransform(), w->GetTransform());
        const auto r = w->LocalRect();
        const engine::Vector3 corners[4] = {{r.x, r.y, 0},
                                            {r.x + r.width, r.y, 0},
                                            {r.x, r.y + r.height, 0},
                                            {r.x + r.width, r.y + r.height, 0}};
        // All four corners are needed, since under rotation any of them can be the outermost.
        for (const auto& c : corners) {
            const auto p = m.MultiplyPoint(c);
            // The first corner seeds both ends; otherwise the origin would always be part of the
            // bounds. With no widgets the result is an empty rectangle at the origin.
            if (!any) {
                x0 = x1 = p.x;
                y0 = y1 = p.y;
                any = true;
            }
            x0 = std::min(x0, p.x), x1 = std::max(x1, p.x);
            y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
        }
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

engine::Rect ScrollView::ViewBounds() const {
    const Panel* panel = GetPanel();
    if (!panel) return {};
    const auto size = panel->ViewSize();
    const auto c = panel->ClipCenter() + panel->ClipOffset();
    return {c.x - size.x / 2, c.y - size.y / 2, size.x, size.y};
}

// Returns the move that brings the content back into view, zero when none is needed. Content that
// fits is aligned left and top; larger content only has to leave no gap. With a view from -50 to
// 50 in y, content from -260 to 40 gives 50 - 40 = 10, and content from -30 to 270 gives -50 + 30
// = -20.
engine::Vector3 ScrollView::ConstrainOffset() const {
    const auto c = ContentBounds(), v = ViewBounds();
    engine::Vector3 d;
    if (c.width <= v.width || c.x > v.x)
        d.x = v.x - c.x;
    else if (c.x + c.width < v.x + v.width)
        d.x = v.x + v.width - (c.x + c.width);
    const float ctop = c.y + c.height, vtop = v.y + v.height;
    if (c.height <= v.height || ctop < vtop)
        d.y = vtop - ctop;
    else if (c.y > v.y)
        d.y = v.y - c.y;
    return Mask(d);
}

bool ScrollView::RestrictWithinBounds(bool instant) {
    const auto d = ConstrainOffset();
    // The tolerance keeps rounding errors from starting a correction. The result tells whether one
    // was needed, even if its spring has only begun.
    if (d.Magnitude() < 0.01f) return false;
    if (instant) {
        if (auto* s = GetComponent<SpringPosition>()) s->SetEnabled(false);
        MoveRelative(d);
    } else {
        SpringTo(ContentPosition() + d);
    }
    return true;
}

void ScrollView::ResetPosition() {
    velocity_ = {};
    dragging_ = false;
    if (auto* s = GetComponent<SpringPosition>()) s->SetEnabled(false);
    const auto c = ContentBounds(), v = ViewBounds();
    // Aligns left and top whatever the content's size, but only along the axes the movement
    // allows.
    MoveRelative(Mask({v.x - c.x, v.y + v.height - (c.y + c.height), 0}));
}

void ScrollView::SpringTo(engine::Vector3 localPosition) {
    // Leftover momentum would otherwise resume in OnUpdate once the spring ends.
    velocity_ = {};
    SpringPosition::Begin(Object(), localPosition, 13);
}

bool ScrollView::IsSpringing() const {
    const auto* s = GetComponent<SpringPosition>();
    return s && s->IsActiveAndEnabled();
}

bool ScrollView::IsMoving() const {
    return dragging_ || velocity_.Magnitude() > 0 || IsSpringing();
}

bool ScrollView::WantsDrag(engine::Vector2 travel) const {
    // An exactly diagonal travel is accepted by horizontal and vertical views alike.
    if (movement_ == Movement::Horizontal) return std::abs(travel.x) >= std::abs(travel.y);
    if (movement_ == Movement::Vertical) return std::abs(travel.y) >= std::abs(travel.x);
    return true;
}

void ScrollView::HandlePress(bool pressed) {
    if (pressed) {
        velocity_ = {};
        if (auto* s = GetComponent<SpringPosition>()) s->SetEnabled(false);
    }
}

void ScrollView::HandleDrag(engine::Vector2 delta) {
    const TouchInfo* touch = InputRouter::CurrentTouch();
    if (!touch) return;
    // The first step of a drag records where it began, which Settle needs for flicks, and stops
    // any spring or momentum.
    if (!dragging_) {
        dragging_ = true;
        moved_ = true;
        dragStart_ = ContentPosition();
        HandlePress(true);
    }
    engine::Vector3 a, b;
    // Both finger positions are converted and then subtracted in the parent's space, where the
    // local position lives, so the content follows the finger under any parent scale.
    if (!InputRouter::ScreenToUiWorld(touch->position - delta, a) ||
        !InputRouter::ScreenToUiWorld(touch->position, b))
        return;
    const engine::Transform* parent = GetTransform().Parent();
    if (parent) {
        a = parent->InverseTransformPoint(a);
        b = parent->InverseTransformPoint(b);
    }
    const auto d = Mask(b - a);
    MoveRelative(d);
    const float dt = engine::Engine::DeltaTime();
    // Averages the old velocity with the newest one to smooth uneven steps. Moving 10 units in
    // 0.02 seconds is 500 per second: from rest the velocity becomes 250, then 375. A zero frame
    // time counts as 1/30 second.
    velocity_ = velocity_ * 0.5f + d * (0.5f / (dt > 0 ? dt : 1.0f / 30));
}

void ScrollView::HandleDragEnd() {
    if (!dragging_) return;
    dragging_ = false;
    Settle();
}

void ScrollView::Settle() {
    if (pageSize_ > 0 && movement_ != Movement::Unrestricted) {
        const bool h = movement_ == Movement::Horizontal;
        const auto pos = ContentPosition();
        // Later pages lie at negative x or positive y, so the signs are turned to make progress
        // positive. With pages of 400, x = -250 gives 250 / 400 = 0.625, which rounds to page 1
        // and the target x = -400.
        const float at = h ? -pos.x : pos.y, start = h ? -dragStart_.x : dragStart_.y;
        const float speed = h ? -velocity_.x : velocity_.y;
        float page = std::round(at / pageSize_);
        // A flick counts from the page where the drag began, so it turns one page however far the
        // finger went.
        if (std::abs(speed) > kFlickSpeed)
            page = std::round(start / pageSize_) + (speed > 0 ? 1 : -1);
        const auto c = ContentBounds();
        const float extent = h ? c.width : c.height;
        // The small subtraction keeps rounding from adding an empty page: 1200.1 / 400 is 3.00025,
        // which still gives 3 pages and a last index of 2. Empty content gives 0.
        const float last = std::max(0.0f, std::ceil(extent / pageSize_ - 0.001f) - 1);
        page = std::clamp(page, 0.0f, last);
        auto target = pos;
        if (h)
            target.x = -page * pageSize_;
        else
            target.y = page * pageSize_;
        SpringTo(target);
        return;
    }
    if (ConstrainOffset().Magnitude() >= 0.01f) RestrictWithinBounds(false);
}

void ScrollView::OnUpdate() {
    if (dragging_) return;
    if (velocity_.Magnitude() > 0 && !IsSpringing()) {
        const float dt = engine::Engine::DeltaTime();
        MoveRelative(velocity_ * dt);
        // The exponential makes the decay over a given time independent of the frame rate. It
        // never reaches zero by itself, hence the cut-off below, without which IsMoving would stay
        // true.
        velocity_ = velocity_ * std::exp(-kDamping * dt);
        if (velocity_.Magnitude() < kStopSpeed) velocity_ = {};
        if (ConstrainOffset().Magnitude() >= 0.01f) {
            velocity_ = {};
            RestrictWithinBounds(false);
        }
    }
    if (moved_ && !IsMoving()) {
        // Cleared before the handlers run, so one drag reports one stop.
        moved_ = false;
        onStopped_.Invoke("scroll view stopped-moving handler");
    }
}

void ScrollView::OnCreate() {
    // The other methods find their clip and view size through this panel, and ViewSize throws
    // without one.
    if (!GetPanel()) Object().AddComponent<Panel>();
}

void ScrollView::ReadProperties(const nlohmann::json& p) {
    std::string movement;
    json::Read(p, "movement", movement);
    if (movement == "Horizontal")
        movement_ = Movement::Horizontal;
    else if (movement == "Vertical")
        movement_ = Movement::Vertical;
    else if (movement == "Unrestricted")
        movement_ = Movement::Unrestricted;
    else if (!movement.empty())
        throw FormatException(
            "property 'movement' must be \"Horizontal\", \"Vertical\" or \"Unrestricted\"");
    float page = pageSize_;
    json::Read(p, "pageSize", page);
    SetPageSize(page);
}

}  // namespace platform::widgets
