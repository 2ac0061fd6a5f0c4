/*
 * Gives the touch box of an object and keeps that object in the hit registry while the component
 * is enabled.
 */
#include "platform/widgets/BoxCollider.h"

#include <nlohmann/json.hpp>

#include "platform/widgets/HitRegistry.h"
#include "platform/widgets/JsonRead.h"
#include "platform/widgets/Widget.h"

namespace platform::widgets {

// Auto size without a widget falls back to the stored box. Centre (0, 0) and size 100 x 100 give
// the rectangle (-50, -50, 100, 100).
engine::Rect BoxCollider::LocalRect() const {
    if (autoSize_)
        if (const Widget* w = GetComponent<Widget>()) return w->LocalRect();
    return {center_.x - size_.x / 2, center_.y - size_.y / 2, size_.x, size_.y};
}

void BoxCollider::OnEnable() {
    detail::HitRegister(Object(), detail::HitKind::Collider);
}

void BoxCollider::OnDisable() {
    detail::HitUnregister(Object(), detail::HitKind::Collider);
}

void BoxCollider::ReadProperties(const nlohmann::json& p) {
    json::Read(p, "center", center_);
    json::Read(p, "size", size_);
    json::Read(p, "autoSize", autoSize_);
}

}  // namespace platform::widgets
