/*
 * Animates an object hopping to a target and plays a series of textures as a flip-book.
 * SpecialAnimation notes its resting position at the start; Play then chains two routines, a delay
 * and a tween, with the move particles running during the hop and the landing particles starting
 * at its end. GifAnimation maps elapsed time through a curve to a frame index and puts that
 * texture on the widget of its own object. Both report their end through an optional callback.
 */
#include "ui/effects/SpecialAnimations.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "platform/engine/Engine.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Template.h"
#include "platform/engine/Texture.h"
#include "platform/engine/Transform.h"
#include "platform/render/Renderer.h"
#include "platform/widgets/JsonRead.h"
#include "platform/widgets/TextureWidget.h"
#include "ui/effects/Easing.h"

using platform::engine::Routine;
using platform::engine::RoutineStep;
using platform::engine::SceneObject;
using platform::engine::Vector3;
using platform::render::ParticleSystem;

void SpecialAnimation::ReadProperties(const nlohmann::json& p) {
    platform::widgets::json::Read(p, "time", time);
    platform::widgets::json::Read(p, "Delaytime", Delaytime);
    platform::widgets::json::Read(p, "xCurve", xCurve);
    platform::widgets::json::Read(p, "yCurve", yCurve);
}

// Must have run before Play, which starts each hop from the position stored here, even if the last
// hop left the object at its target. The first child, if there is one, carries the landing
// particles.
void SpecialAnimation::OnStart() {
    defaultPosition = GetTransform().LocalPosition();
    moveObject_ = &Object();
    if (auto* first = GetTransform().GetChild(0)) landingObject_ = &first->Object();
}

void SpecialAnimation::Play(std::function<void()> callback) {
    auto system = [](const platform::engine::Ref<SceneObject>& o) -> ParticleSystem* {
        SceneObject* p = o.Get();
        return p ? p->GetComponent<ParticleSystem>() : nullptr;
    };
    // The lambdas hold copies of the callback and the helper because they run after Play has
    // returned. Delaytime is read now, but time only once the delay is over.
    StartRoutine(Easing::Delay(Delaytime, [this, callback, system] {
        if (auto* m = system(moveObject_)) m->Play();
        const Vector3 from = defaultPosition;
        StartRoutine(Easing::Tween(
            time,
            [this, from](float t) {
                // Looked up on every step, so the hop follows a moving target; if the target is
                // unset or destroyed, the resting position takes its place. Both positions are
                // local, so the two objects need parents with the same coordinate space.
                const SceneObject* to = target.Get();
                const Vector3 at = to ? to->GetTransform().LocalPosition() : from;
                // From y 10 to y 30 with t at 0.5 and yCurve giving 0.5, y is 20 + 2 x 0.5 = 21.
                // The object keeps its current z.
                GetTransform().SetLocalPosition(
                    {Easing::Lerp(from.x, at.x, xCurve.Evaluate(t)),
                     Easing::Lerp(from.y, at.y, std::clamp(t, 0.0f, 1.0f)) + 2 * yCurve.Evaluate(t),
                     GetTransform().LocalPosition().z});
            },
            [this, callback, system] {
                if (auto* m = system(moveObject_)) m->Stop();
                if (auto* l = system(landingObject_)) l->Play();
                if (callback) callback();
            }));
    }));
}

// ---- flip-book --------------------------------------------------------------------

void GifAnimation::ReadProperties(const nlohmann::json& p) {
    platform::widgets::json::Read(p, "time", time);
}

void GifAnimation::OnStart() {
    if (GetComponent<platform::widgets::TextureWidget>()) mainTex_ = &Object();
}

// Without a widget or with an index past the last frame, the picture stays as it is.
void GifAnimation::Show(std::size_t index) {
    SceneObject* o = mainTex_.Get();
    auto* widget = o ? o->GetComponent<platform::widgets::TextureWidget>() : nullptr;
    if (!widget || index >= textures.size()) return;
    widget->SetTexture(textures[index]);
}

// The sort key is a pair of "not a number" and the value: "9" gives (false, 9), "10" gives (false,
// 10) and "tap" gives (true, 0), in that order. A null texture also counts as (true, 0), and the
// stable sort keeps equal keys in their given order.
void GifAnimation::setDefTexture() {
    Show(0);
    auto number = [](const std::shared_ptr<platform::engine::Texture>& t) {
        long long n = 0;
        if (!t) return std::pair{true, n};
        const std::string& s = t->Name();
        const auto r = std::from_chars(s.data(), s.data() + s.size(), n);
        // A name that is not a whole number sorts after every numbered frame.
        return std::pair{r.ec != std::errc() || r.ptr != s.data() + s.size(), n};
    };
    std::stable_sort(textures.begin(), textures.end(),
                     [&](const auto& a, const auto& b) { return number(a) < number(b); });
}

std::size_t GifAnimation::FrameAt(float elapsed) const {
    if (textures.empty() || time <= 0) return 0;
    const float f = curve.Evaluate(elapsed / time) * static_cast<float>(textures.size());
    // Kept inside the frames whatever the curve gives (NaN reads as the first).
    if (!(f > 0)) return 0;
    // With 8 frames and a curve value of 0.25 the index is 2; a curve value of 1 gives 8, which is
    // lowered to the last index, 7.
    return std::min(static_cast<std::size_t>(f), textures.size() - 1);
}

Routine GifAnimation::StartAnimation() {
    // Shared, so that copies of the step function advance the same clock.
    auto elapsed = std::make_shared<float>(0.0f);
    return Routine([this, elapsed]() -> RoutineStep {
        if (*elapsed < time) {
            Show(FrameAt(*elapsed));
            *elapsed += platform::engine::Engine::DeltaTime();
            return RoutineStep::NextFrame();
        }
        if (callback) callback();
        return RoutineStep::Done();
    });
}

void RegisterSpecialAnimations() {
    platform::engine::ComponentRegistry::Register<SpecialAnimation>("SpecialAnimation");
    platform::engine::ComponentRegistry::Register<GifAnimation>("GifAnimation");
}
