#include "platform/widgets/Widget.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "platform/widgets/JsonRead.h"

namespace platform::widgets {

namespace {
float Clamp01(float v) {
    if (std::isnan(v)) return 0;
    return std::clamp(v, 0.0f, 1.0f);
}
}  // namespace

void Widget::SetAlpha(float alpha) {
    color_.a = Clamp01(alpha);
}

void Widget::SetSize(std::int32_t width, std::int32_t height) {
    width_ = std::max(width, 2);
    height_ = std::max(height, 2);
}

void Widget::ReadProperties(const nlohmann::json& p) {
    json::Read(p, "color", color_);
    float alpha = color_.a;
    json::Read(p, "alpha", alpha);
    SetAlpha(alpha);
    json::Read(p, "depth", depth_);
    std::int32_t w = width_, h = height_;
    json::Read(p, "width", w);
    json::Read(p, "height", h);
    SetSize(w, h);
}

}  // namespace platform::widgets
