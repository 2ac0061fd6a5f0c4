/*
 * Gives a panel of a farm screen its common tools: subscriptions to user data, timers, tutorial
 * pages, camera pans and popups placed within the screen. Subscriptions made through OnTopic and
 * OnAnyTopic are tied to the screen and also held in life_, so they stop at End or with the
 * screen, whichever comes first. Delayed actions check or are bound to the screen, because it may
 * be gone by the time they are due.
 */
#include "ui/farm/FarmPanel.h"

#include <algorithm>

#include "foundation/EngineEx.h"
#include "map/Map.h"
#include "platform/engine/Camera.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Ref.h"
#include "platform/rx/Time.h"
#include "platform/widgets/Tween.h"
#include "platform/widgets/Widget.h"
#include "ui/framework/Find.h"

namespace Tarvel::UI::Farm {

using platform::engine::Ref;

// Emptying the list lets the panel subscribe afresh afterwards. Timers from After are not in the
// list and go on until the screen ends.
void FarmPanel::End() {
    for (auto& d : life_)
        if (d) d->Dispose();
    life_.clear();
}

void FarmPanel::Keep(platform::rx::Disposable d) {
    if (d) life_.push_back(std::move(d));
}

SceneObject& FarmPanel::Root() const {
    return ui_.Object();
}

SceneObject* FarmPanel::Part(const std::string& name, const std::string& layout) {
    // A screen may carry the part in its layout or not: the panel makes it.
    if (SceneObject* o = FindOptional(Root(), name)) return o;
    SceneObject* made = BaseUI::InstantiateLayout(layout, &Root());
    // The name lets the next call find this object instead of making a second one.
    if (made) made->SetName(name);
    return made;
}

void FarmPanel::OnTopic(::Data::User::Target topic, std::function<void()> action) {
    auto own = BaseUI::Own();
    // Without user data nothing is subscribed and the action is dropped, so call this once the
    // data is there.
    if (!own || !own->ObserveProperty()) return;
    Keep(platform::engine::AddTo(own->ObserveProperty()
                                     ->AsObservable()
                                     .Where([topic](::Data::User::Target t) { return t == topic; })
                                     .Subscribe([action](auto) { action(); }),
                                 ui_));
}

void FarmPanel::OnAnyTopic(std::function<void()> action) {
    auto own = BaseUI::Own();
    if (!own || !own->ObserveProperty()) return;
    Keep(platform::engine::AddTo(
        own->ObserveProperty()->AsObservable().Subscribe([action](auto) { action(); }), ui_));
}

void FarmPanel::After(double seconds, std::function<void()> action) {
    // Bound to the screen: a timer that fires after the screen is gone does
    // nothing.
    platform::engine::AddTo(platform::rx::Timer(seconds).Subscribe([action](auto) { action(); }),
                            ui_);
}

void FarmPanel::OpenPage(std::int32_t page, std::function<void()> then) {
    BaseDialog* d = ui_.GetDialog("TutorialDialog" + std::to_string(page));
    // A missing page counts as already closed, so a chain of steps goes on. Page 3 is looked up as
    // "TutorialDialog3".
    if (!d) {
        if (then) then();
        return;
    }
    // Attached before opening, so that the close cannot be missed.
    if (then) d->OnClose += then;
    d->Open(ShowKind::Scale);
}

void FarmPanel::Pan(float x, float y, std::function<void()> then) {
    auto* map = Map::Map::Instance();
    platform::engine::Camera* camera = map ? map->MapCamera() : nullptr;
    // Without a map camera there is nothing to move, but the follow-up still runs, at once.
    if (!camera) {
        if (then) then();
        return;
    }
    SceneObject& o = camera->Object();
    // The pan changes only x and y; the camera keeps its depth.
    const float z = o.GetTransform().Position().z;
    auto* tween = platform::widgets::Tween::Begin<platform::widgets::TweenPosition>(
        o, 0.2f, Vector3{x, y, z});
    tween->SetValue(o.GetTransform().LocalPosition());
    // The tween sits on the camera's object, not on the screen, so the end of the pan checks that
    // the screen still exists before running the follow-up.
    Ref<SceneObject> self = &ui_.Object();
    tween->SetOnFinished([self, then] {
        if (self.Get() && then) then();
    });
}

void FarmPanel::PanTo(SceneObject* target, std::function<void()> then) {
    // Here the follow-up is dropped, whereas Pan runs it even without a camera.
    if (!target) return;  // no target on this farm: no pan and no hint
    const Vector3 p = target->GetTransform().Position();
    Pan(p.x, p.y, std::move(then));
}

void FarmPanel::ShowPopup(SceneObject* view, Vector3 worldPos, Vector3 offset) {
    if (!view) return;
    // The offset is added after the conversion, so it is in the screen's local units.
    Vector3 at = ui_.WorldToLocalPoint(worldPos.x, worldPos.y);
    at.x += offset.x;
    at.y += offset.y;
    at.z = 0;
    // A balloon beside an object near the screen's edge stays on the screen
    // and below the header (which would cover its top).
    if (SceneObject* back = FindOptional(*view, "Back"))
        if (const auto* w = back->GetComponent<platform::widgets::Widget>()) {
            // The limits are 295 at the top, -367 at the bottom and 659 to each side, for a "Back"
            // centred on the view. One of 200 x 100 keeps x within -559 to 559 and y within -317
            // to 245, so x 600 becomes 559. It must be no larger than 1318 x 662, or the lower
            // bound would exceed the upper one, which std::clamp does not allow.
            constexpr float kTop = 375 - 80, kBottom = -375 + 8, kSide = 667 - 8;
            const float hw = w->Width() / 2.0f, hh = w->Height() / 2.0f;
            at.x = std::clamp(at.x, -kSide + hw, kSide - hw);
            at.y = std::clamp(at.y, kBottom + hh, kTop - hh);
        }
    EngineEx::Show<platform::widgets::TweenAlpha>(view, at);
}

std::function<void()> FarmPanel::HintsOff() {
    // The returned function holds a Ref to the screen and not the panel itself, so it can be
    // called after either is gone and then does nothing if the screen no longer exists.
    platform::engine::Ref<FarmScreen> screen = &ui_;
    return [screen] {
        if (FarmScreen* s = screen.Get()) s->HideHints();
    };
}

}  // namespace Tarvel::UI::Farm
