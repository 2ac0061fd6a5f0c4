#pragma once
// Drawable elements of the widget toolkit.
//  - Element: anything with an alpha that the alpha tween and the show and hide
//    transitions can fade (widgets and panels).
//  - Widget: a drawable with a colour (its alpha is the colour's alpha), a depth
//    that orders it among the widgets of its panel, a size in UI units and a
//    pivot: the point of its rectangle that sits at the object's position.
// Whether a widget takes part at all is the component's enabled flag. A widget
// that is a hit target takes touches over its rectangle (as a box collider
// would); by default only colliders do.
//
// Drawing: an enabled widget on an active object submits one UI draw item a
// frame: its shape (MakeShape of the kind), its object's transform, its
// colour times the alpha of every panel and every enabled widget above it (a
// group fades with the element at its head), the clip of the clipping panels
// above it, and the sort key of its panel (sorting layer, order, depth) with
// its own depth.
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>

#include "platform/base/Math.h"
#include "platform/engine/Component.h"
#include "platform/render/RenderList.h"
#include "platform/widgets/Clone.h"

namespace platform::engine {
class SceneObject;
}

namespace platform::widgets {

enum class Pivot { TopLeft, Top, TopRight, Left, Center, Right, BottomLeft, Bottom, BottomRight };

// The pivot as a fraction of the rectangle: (0, 0) bottom left, (1, 1) top
// right.
engine::Vector2 PivotOffset(Pivot pivot);
// "TopLeft", "Top", ... "BottomRight"; another name is a FormatException.
Pivot ParsePivot(std::string_view name);

class Element : public engine::Component {
  public:
    virtual float Alpha() const = 0;
    // Clamped to 0..1.
    virtual void SetAlpha(float alpha) = 0;
};

class Panel;

class Widget : public Element, public Cloneable, public render::Drawable {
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

    Pivot GetPivot() const { return pivot_; }
    void SetPivot(Pivot pivot) { pivot_ = pivot; }
    // The rectangle in the object's local space (x, y: bottom-left corner).
    engine::Rect LocalRect() const;

    bool HitTarget() const { return hitTarget_; }
    void SetHitTarget(bool on) { hitTarget_ = on; }

    // "color", "alpha", "depth", "width", "height", "pivot", "hitTarget".
    void ReadProperties(const nlohmann::json& properties) override;

    std::shared_ptr<engine::Component> CloneComponent() const override { return CloneWith(*this); }
    void CopyFrom(const Widget& other);

    // The panel that draws the widget: the nearest on its object or above.
    Panel* GetPanel() const;
    // The colour as drawn: colour times the alpha of the panels and enabled
    // widgets above.
    engine::Color DrawColor() const;

    void Submit(render::RenderList& list) override;

  protected:
    // The shape to draw in the object's local space; false draws nothing.
    virtual bool MakeShape(render::Shape& /*shape*/) { return false; }

    // Subclasses that override these call them.
    void OnEnable() override;
    void OnDisable() override;

  private:
    engine::Color color_ = engine::Color::White();
    std::int32_t depth_ = 0;
    std::int32_t width_ = 100;
    std::int32_t height_ = 100;
    Pivot pivot_ = Pivot::Center;
    bool hitTarget_ = false;
};

// Sets the colour of every widget of type T in the subtree, the
// root included, except those on objects with one of the given names.
template <class T>
void TintAll(engine::SceneObject& root, engine::Color color,
             std::initializer_list<std::string_view> except = {});
void TintWidgets(engine::SceneObject& root, engine::Color color,
                 std::initializer_list<std::string_view> except, bool (*accept)(const Widget&));

template <class T>
void TintAll(engine::SceneObject& root, engine::Color color,
             std::initializer_list<std::string_view> except) {
    TintWidgets(root, color, except,
                [](const Widget& w) { return dynamic_cast<const T*>(&w) != nullptr; });
}

}  // namespace platform::widgets
