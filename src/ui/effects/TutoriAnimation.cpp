/*
 * Runs a list of keyframe moves one after another as a single routine. ReadProperties fills the
 * list from the layout; Play optionally puts the object at defPos and starts the routine, which
 * steps an inner tween for the current keyframe. When a tween is done its events have their turn,
 * the next keyframe begins, and the callback follows the last one.
 */
#include "ui/effects/TutoriAnimation.h"

#include <memory>
#include <nlohmann/json.hpp>

#include "platform/engine/SceneObject.h"
#include "platform/engine/Transform.h"
#include "platform/widgets/JsonRead.h"
#include "ui/effects/Easing.h"

using platform::engine::Routine;
using platform::engine::RoutineStep;
using platform::engine::Vector3;

void TutoriAnimation::Play() {
    // Has to come before the routine starts, because the first keyframe takes its starting point
    // from the object's current position.
    if (isSetDefPos) GetTransform().SetLocalPosition(defPos);
    StartRoutine(AllAnimation());
}

Routine TutoriAnimation::AllAnimation() {
    // One keyframe tween at a time; the keyframes are copied so that a layout
    // change during a run does not move the index under it.
    struct Run {
        std::vector<AnimationData> keys;
        std::size_t index = 0;
        std::shared_ptr<Routine> tween;
        bool done = false;
    };
    // Shared, so that copies of the step function work on the same progress.
    auto run = std::make_shared<Run>();
    run->keys = animationDatas;
    return Routine([this, run]() -> RoutineStep {
        // Looping lets the next keyframe begin in the same step in which the last one finished,
        // without an idle frame between them.
        for (;;) {
            if (!run->tween) {
                // With an empty list the callback runs on the first step.
                if (run->index >= run->keys.size()) {
                    if (callback) callback();
                    return RoutineStep::Done();
                }
                const AnimationData& k = run->keys[run->index];
                // Taken when the keyframe begins, not from the previous target: if the last curve
                // value applied was 0.9, a move from 0 to 100 ends at 90 and the next one starts
                // there.
                const Vector3 start = GetTransform().LocalPosition();
                run->tween = std::make_shared<Routine>(Easing::Tween(
                    k.time,
                    [this, start, target = k.targetPosition, curve = k.curve](float t) {
                        GetTransform().SetLocalPosition(
                            Easing::Lerp(start, target, curve.Evaluate(t)));
                    },
                    [events = k.events] {
                        for (const auto& e : events)
                            if (e) e();
                    }));
            }
            const RoutineStep step = run->tween->Step();
            // Any other result is handed on, so the outer routine waits just as the inner tween
            // asks.
            if (step.GetKind() != RoutineStep::Kind::Done) return step;
            run->tween.reset();
            ++run->index;
        }
    });
}

void TutoriAnimation::ReadProperties(const nlohmann::json& p) {
    namespace json = platform::widgets::json;
    json::Read(p, "defPos", defPos);
    json::Read(p, "isSetDefPos", isSetDefPos);
    // Without this key the present keyframes stay; with it they are all replaced, including events
    // attached to them in code, since events are not read from the layout.
    if (!p.contains("animationDatas")) return;
    animationDatas.clear();
    for (const auto& k : p.at("animationDatas")) {
        AnimationData d;
        json::Read(k, "time", d.time);
        json::Read(k, "targetPosition", d.targetPosition);
        if (k.contains("curve")) {
            std::vector<platform::widgets::Keyframe> keys;
            // Each key is an array of two to four numbers, the missing ones being 0: [0.5, 1]
            // becomes {0.5, 1, 0, 0}. Fewer than two numbers throw.
            for (const auto& c : k.at("curve"))
                keys.push_back({c.at(0).get<float>(), c.at(1).get<float>(),
                                c.size() > 2 ? c.at(2).get<float>() : 0.0f,
                                c.size() > 3 ? c.at(3).get<float>() : 0.0f});
            d.curve = platform::widgets::Curve(std::move(keys));
        } else {
            d.curve = platform::widgets::Curve::Linear();
        }
        animationDatas.push_back(std::move(d));
    }
}
