/*
 * Eases an object towards a target and disables itself on arrival, so Begin can restart the same
 * component.
 */
#include "platform/widgets/Spring.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "platform/engine/Engine.h"
#include "platform/widgets/JsonRead.h"
#include "platform/widgets/ScrollView.h"

namespace platform::widgets {

SpringPosition* SpringPosition::Begin(engine::SceneObject& object, engine::Vector3 target,
                                      float strength) {
    auto* s = object.GetComponent<SpringPosition>();
    if (!s) s = object.AddComponent<SpringPosition>();
    s->target_ = target;
    s->strength_ = strength;
    s->SetEnabled(true);
    return s;
}

void SpringPosition::MoveTo(engine::Vector3 p) {
    auto& t = GetTransform();
    if (ScrollView* sv = GetComponent<ScrollView>())
        sv->MoveRelative(p - t.LocalPosition());
    else
        t.SetLocalPosition(p);
}

void SpringPosition::OnUpdate() {
    const auto p = GetTransform().LocalPosition();
    // Depends on elapsed time, not frame count: strength 10 over 0.1 s keeps exp(-1), so 100 units
    // become about 37.
    const float keep = std::exp(-strength_ * engine::Engine::DeltaTime());
    const auto next = target_ + (p - target_) * keep;
    // Without a positive strength the distance would never shrink, so the motion ends at once.
    if ((next - target_).Magnitude() < 0.01f || !(strength_ > 0)) {
        MoveTo(target_);
        // Disabled before the handlers run, so one that begins a new motion is not switched off
        // afterwards.
        SetEnabled(false);
        onFinished_.Invoke("spring finish handler");
        return;
    }
    MoveTo(next);
}

void SpringPosition::ReadProperties(const nlohmann::json& p) {
    json::Read(p, "target", target_);
    json::Read(p, "strength", strength_);
}

}  // namespace platform::widgets
