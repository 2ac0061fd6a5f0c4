#include "platform/widgets/Panel.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/base/Errors.h"
#include "platform/engine/Application.h"
#include "platform/widgets/JsonRead.h"

namespace platform::widgets {

void Panel::SetAlpha(float alpha) {
    alpha_ = std::isnan(alpha) ? 0.0f : std::clamp(alpha, 0.0f, 1.0f);
}

void Panel::SetClipRegion(engine::Vector2 center, engine::Vector2 size) {
    clipCenter_ = center;
    clipSize_ = {std::max(size.x, 0.0f), std::max(size.y, 0.0f)};
}

engine::Vector2 Panel::ViewSize() const {
    if (clipping_ == Clipping::Rect) return clipSize_;
    return {static_cast<float>(engine::Application::ScreenWidth()),
            static_cast<float>(engine::Application::ScreenHeight())};
}

void Panel::ReadProperties(const nlohmann::json& p) {
    float alpha = alpha_;
    json::Read(p, "alpha", alpha);
    SetAlpha(alpha);
    json::Read(p, "depth", depth_);
    std::string clipping;
    json::Read(p, "clipping", clipping);
    if (clipping == "None")
        clipping_ = Clipping::None;
    else if (clipping == "Rect")
        clipping_ = Clipping::Rect;
    else if (!clipping.empty())
        throw FormatException("property 'clipping' must be \"None\" or \"Rect\"");
    engine::Vector2 center = clipCenter_, size = clipSize_;
    json::Read(p, "clipCenter", center);
    json::Read(p, "clipSize", size);
    SetClipRegion(center, size);
    json::Read(p, "clipOffset", clipOffset_);
}

}  // namespace platform::widgets
