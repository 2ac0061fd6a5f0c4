/*
 * Drives UI motions with routines that a component starts on itself: a tween supplies progress
 * from 0 to 1, a curve bends it and the result goes to a transform. Sequences keep their state
 * behind shared pointers captured by the step function, so it survives from one step to the next.
 * The finger and sprite helpers look up their partner component at each call and do nothing when
 * it is absent.
 */
#include "ui/effects/CurveAnimations.h"

#include <algorithm>
#include <memory>

#include "platform/engine/Engine.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Template.h"
#include "platform/engine/Transform.h"
#include "platform/widgets/Panel.h"
#include "platform/widgets/Sprite.h"
#include "ui/effects/Easing.h"
#include "ui/effects/TutoriAnimation.h"

using platform::engine::Routine;
using platform::engine::RoutineStep;
using platform::engine::Vector3;

namespace {

// Holds a curve value outside 0 to 1 at the nearer end, so 1.2 gives b.
float Clamped(float a, float b, float t) {
    return Easing::Lerp(a, b, std::clamp(t, 0.0f, 1.0f));
}

// Steps a routine inside another: returns its wait, or none once it ended.
bool StepInner(std::shared_ptr<Routine>& inner, RoutineStep& out) {
    // The inner end must not be passed on as the outer routine's step, or the whole sequence would
    // stop. Dropping the pointer tells the caller to build a fresh routine next time.
    out = inner->Step();
    if (out.GetKind() != RoutineStep::Kind::Done) return true;
    inner.reset();
    return false;
}

}  // namespace

void DetailsAnimation::AnimationPlay() {
    StartRoutine(Easing::Tween(
        time,
        [this](float t) {
            GetTransform().SetLocalPosition({from.x + (to.x - from.x) * xCurve.Evaluate(t),
                                             from.y + (to.y - from.y) * yCurve.Evaluate(t),
                                             from.z + (to.z - from.z) * t});
        },
        [this] {
            if (callback) callback();
        }));
}

void DiscountAnimation::OnStart() {
    auto child = std::make_shared<std::size_t>(0);
    StartRoutine(Routine([this, child]() -> RoutineStep {
        auto& t = GetTransform();
        // The count is read at every step, so children added or removed during a pass are taken
        // into account.
        if (*child >= t.ChildCount()) {
            *child = 0;
            return RoutineStep::Seconds(1);
        }
        // The child is found again at every step: a removed child ends its hop.
        platform::engine::Ref<platform::engine::SceneObject> c = &t.GetChild(*child)->Object();
        // Each hop is a routine of its own and lasts 0.2 s, while the next starts after 0.1 s, so
        // neighbouring hops overlap.
        StartRoutine(Easing::Tween(0.2f, [this, c](float f) {
            if (auto* o = c.Get()) {
                const Vector3 p = o->GetTransform().LocalPosition();
                o->GetTransform().SetLocalPosition({p.x, Clamped(0, 100, anim.Evaluate(f)), p.z});
            }
        }));
        ++*child;
        return RoutineStep::Seconds(0.1);
    }));
}

void ClearAnimation::OnStart() {
    struct Loop {
        int phase = 0;
        std::shared_ptr<Routine> inner;
    };
    auto loop = std::make_shared<Loop>();
    StartRoutine(Routine([this, loop]() -> RoutineStep {
        // Going round again within one step lets the second pulse begin as soon as the first ends.
        // Phase counts finished pulses: 0, 1, then 2, which gives the rest and returns to 0.
        for (;;) {
            if (loop->phase == 2) {
                loop->phase = 0;
                return RoutineStep::Seconds(1);
            }
            if (!loop->inner)
                loop->inner = std::make_shared<Routine>(Easing::Tween(0.5f, [this](float f) {
                    // A curve value of 0.5 gives scale 1.05; values above 1 stay at 1.1.
                    const float s = Clamped(1, 1.1f, anim.Evaluate(f));
                    GetTransform().SetLocalScale({s, s, 1});
                }));
            RoutineStep step = RoutineStep::Done();
            if (StepInner(loop->inner, step)) return step;
            ++loop->phase;
        }
    }));
}

void FingerGestureAnimation::OnEnable() {
    if (auto* path = Object().GetComponent<TutoriAnimation>()) path->Play();
}

void PutWagonAnimation::AnimationPlay() {
    // Iterating over a copy lets an event add or remove entries in events; such changes count from
    // the next call.
    const auto copy = events;
    for (const auto& e : copy)
        if (e) e();
}

// Records the layout's local position before later moves, so that SetDefPos can return to it.
void SpriteChange::OnCreate() {
    defPos = GetTransform().LocalPosition();
}

void SpriteChange::ChangeSpriteName(const std::string& name) {
    if (auto* s = Object().GetComponent<platform::widgets::Sprite>()) s->SetSpriteName(name);
}

void SpriteChange::SetDefPos() {
    GetTransform().SetLocalPosition(defPos);
}

void SpriteChange::DepthReset(std::int32_t num) {
    if (auto* p = Object().GetComponent<platform::widgets::Panel>()) p->SetDepth(num);
}

void SpriteChange::SetScale(float scale) {
    GetTransform().SetLocalScale({scale, scale, scale});
}

void RegisterCurveAnimations() {
    using platform::engine::ComponentRegistry;
    ComponentRegistry::Register<DetailsAnimation>("DetailsAnimation");
    ComponentRegistry::Register<DiscountAnimation>("DiscountAnimation");
    ComponentRegistry::Register<ClearAnimation>("ClearAnimation");
    ComponentRegistry::Register<FingerGestureAnimation>("FingerGestureAnimation");
    ComponentRegistry::Register<PutWagonAnimation>("PutWagonAnimation");
    ComponentRegistry::Register<SpriteChange>("SpriteChange");
}
