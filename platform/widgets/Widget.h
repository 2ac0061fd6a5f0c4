#pragma once
// Drawable elements of the widget toolkit.
//  - Element: anything with an alpha that the alpha tween and the show and hide
//    transitions can fade (widgets and panels).
//  - Widget: a drawable with a colour (its alpha is the colour's alpha), a depth
//    that orders it among the widgets of its panel, and a size in UI units.
// Whether a widget takes part at all is the component's enabled flag.
#include <cstdint>
#include <nlohmann/json_fwd.hpp>

#include "platform/engine/Component.h"
#include "platform/engine/Math.h"

namespace platform::widgets {

class Element : public engine::Component {
  public:
    virtual float Alpha() const = 0;
    // Clamped to 0..1.
    virtual void SetAlpha(float alpha) = 0;
};

class Widget : public Element {
  public:
    float Alpha() const override { return color_.a; }
    void SetAlpha(float alpha) override;

    engine::Color Color() const { return color_; }
    void SetColor(engine::Color color) { color_ = color; }

    std::int32_t Depth() const { return depth_; }
    void SetDepth(std::int32_t depth) { depth_ = depth; }

    std::int32_t Width() const { return width_; }
    std::int32_t Height() const { return height_; }
    // Sizes below 2 become 2.
    void SetSize(std::int32_t width, std::int32_t height);

    // "color", "alpha", "depth", "width", "height".
    void ReadProperties(const nlohmann::json& properties) override;

  private:
    engine::Color color_ = engine::Color::White();
    std::int32_t depth_ = 0;
    std::int32_t width_ = 100;
    std::int32_t height_ = 100;
};

}  // namespace platform::widgets
