/*
 * Converts between screen pixels and a UI plane centred on the root's position, and keeps one
 * shared list of the enabled roots. Both conversions use the same centre and scale, which makes
 * them inverses of each other in x and y.
 */
#include "platform/widgets/UIRoot.h"

#include <algorithm>

#include "platform/engine/Application.h"
#include "platform/engine/SceneObject.h"

namespace platform::widgets {

namespace {
std::vector<UIRoot*>& Roots() {
    static std::vector<UIRoot*> roots;
    return roots;
}

engine::Vector2 ScreenCenter() {
    return {static_cast<float>(engine::Application::ScreenWidth()) / 2,
            static_cast<float>(engine::Application::ScreenHeight()) / 2};
}
}  // namespace

float UIRoot::PixelsPerUnit() {
    const float sx = static_cast<float>(engine::Application::ScreenWidth()) / kDesignWidth;
    // The smaller ratio keeps the whole design area visible: 2668 x 1000 gives min(2, 1.333) =
    // 1.333.
    const float sy = static_cast<float>(engine::Application::ScreenHeight()) / kDesignHeight;
    const float s = std::min(sx, sy);
    // A screen size of 0 falls back to 1, as ScreenToWorld divides by this.
    return s > 0 ? s : 1.0f;
}

engine::Vector3 UIRoot::ScreenToWorld(engine::Vector2 screen) const {
    const auto d = (screen - ScreenCenter()) / PixelsPerUnit();
    const auto p = GetTransform().Position();
    return {p.x + d.x, p.y + d.y, p.z};
}

engine::Vector2 UIRoot::WorldToScreen(engine::Vector3 world) const {
    const auto p = GetTransform().Position();
    return ScreenCenter() + engine::Vector2{world.x - p.x, world.y - p.y} * PixelsPerUnit();
}

const std::vector<UIRoot*>& UIRoot::All() {
    return Roots();
}

UIRoot* UIRoot::First() {
    return Roots().empty() ? nullptr : Roots().front();
}

void UIRoot::OnEnable() {
    auto& r = Roots();
    // A root is listed once, however often this runs.
    if (std::find(r.begin(), r.end(), this) == r.end()) r.push_back(this);
}

void UIRoot::OnDisable() {
    std::erase(Roots(), this);
}

void UIRoot::OnDestroy() {
    // Harmless if OnDisable has already removed it.
    std::erase(Roots(), this);
}

}  // namespace platform::widgets
