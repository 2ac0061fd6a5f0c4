/*
 * Gives widgets their settings, their place in hit testing and rendering, and their draw items.
 * Enabling a widget registers it with the hit registry and the render server; Submit then builds
 * an item from the subclass's shape, the inherited colour and the nearest panel's key and clip.
 * Colour and panel come from a walk up the parents, which shares a per-build cache of each
 * object's panel and widget.
 */
#include "platform/widgets/Widget.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <unordered_map>

#include "platform/base/Errors.h"
#include "platform/engine/SceneObject.h"
#include "platform/widgets/HitRegistry.h"
#include "platform/widgets/JsonRead.h"
#include "platform/widgets/Panel.h"

namespace platform::widgets {

namespace {
float Clamp01(float v) {
    // NaN passes through std::clamp unchanged, so it is turned into 0 first.
    if (std::isnan(v)) return 0;
    return std::clamp(v, 0.0f, 1.0f);
}
// Must stay in the order of the Pivot enum, because ParsePivot casts the index.
constexpr std::string_view kPivotNames[] = {
    "TopLeft", "Top", "TopRight", "Left", "Center", "Right", "BottomLeft", "Bottom", "BottomRight"};

// The panel and the widget an object carries (its first of each, null for
// none). Every widget under an object asks for them on each render-list
// build; during the submits of one build the hierarchy stands still, so they
// are looked up once per object and build.
struct Carried {
    Panel* panel = nullptr;
    Widget* widget = nullptr;
};

Carried CarriedBy(const engine::SceneObject& o) {
    const std::int64_t build = render::RenderServer::SubmittingBuild();
    // Outside a submit the hierarchy may change between calls, so nothing is cached.
    if (build == 0) return {o.GetComponent<Panel>(), o.GetComponent<Widget>()};
    static std::unordered_map<const engine::SceneObject*, Carried> seen;
    static std::int64_t seenBuild = 0;
    // The raw pointers hold only for one build, so a new build number empties the map.
    if (seenBuild != build) {
        seen.clear();
        seenBuild = build;
    }
    auto [it, added] = seen.try_emplace(&o);
    if (added) it->second = {o.GetComponent<Panel>(), o.GetComponent<Widget>()};
    return it->second;
}

}  // namespace

engine::Vector2 PivotOffset(Pivot pivot) {
    const int i = static_cast<int>(pivot);
    // The enum runs row by row from the top, three to a row. Right is 5, so column 2 and row 1
    // give (1, 0.5).
    const int column = i % 3, row = i / 3;
    return {static_cast<float>(column) * 0.5f, 1.0f - static_cast<float>(row) * 0.5f};
}

Pivot ParsePivot(std::string_view name) {
    for (int i = 0; i < 9; ++i)
        if (kPivotNames[i] == name) return static_cast<Pivot>(i);
    throw FormatException("unknown pivot \"" + std::string(name) + "\"");
}

engine::Rect Widget::LocalRect() const {
    const auto o = PivotOffset(pivot_);
    const float w = static_cast<float>(width_), h = static_cast<float>(height_);
    // The pivot lies at the local origin: a centred 100 x 100 widget starts at (-50, -50).
    return {-o.x * w, -o.y * h, w, h};
}

void Widget::OnEnable() {
    detail::HitRegister(Object(), detail::HitKind::Widget);
    render::RenderServer::Register(this);
}

void Widget::OnDisable() {
    detail::HitUnregister(Object(), detail::HitKind::Widget);
    render::RenderServer::Unregister(this);
}

Panel* Widget::GetPanel() const {
    for (const engine::SceneObject* o = &Object(); o; o = o->Parent())
        if (Panel* p = CarriedBy(*o).panel) return p;
    return nullptr;
}

namespace {

// The widget's colour as drawn, and (in one walk up) its panel.
engine::Color ColorAndPanel(const Widget& widget, Panel*& panel) {
    engine::Color c = widget.Color();
    panel = nullptr;
    for (const engine::SceneObject* o = &widget.Object(); o; o = o->Parent()) {
        const Carried carried = CarriedBy(*o);
        if (Panel* p = carried.panel) {
            // Every panel on the way up multiplies in, but only the nearest is returned. Colour
            // alpha 0.5 under two panels of 0.5 is drawn at 0.125.
            c.a *= p->Alpha();
            if (!panel) panel = p;
        }
        // The widget's own alpha is already in c, so its own object is skipped here. Disabled
        // widgets above do not fade it.
        if (o != &widget.Object())
            if (const Widget* w = carried.widget; w && w->Enabled()) c.a *= w->Alpha();
    }
    return c;
}

}  // namespace

engine::Color Widget::DrawColor() const {
    Panel* panel = nullptr;
    return ColorAndPanel(*this, panel);
}

void Widget::Submit(render::RenderList& list) {
    render::DrawItem item;
    if (!MakeShape(item.shape)) return;
    item.pass = render::Pass::Ui;
    item.layer = Object().Layer();
    Panel* panel = nullptr;
    item.color = ColorAndPanel(*this, panel);
    // Invisible items are dropped before any transform or clip work; the negated test drops a NaN
    // alpha too.
    if (!(item.color.a > 0)) return;
    item.transform = render::Affine2D::FromMatrix(GetTransform().LocalToWorld());
    if (panel) {
        // The panel's key comes first, so a widget's depth only decides among widgets whose panel
        // parts are equal.
        const auto [layer, order, depth] = panel->Key();
        item.key = {layer, order, depth, panel->Order(), depth_};
        item.clip = panel->ClipIndex(list);
    } else {
        // Without a panel the widget sorts by depth alone under zeros and gets no clip index from
        // a panel.
        item.key = {0, 0, 0, 0, depth_};
    }
    list.Add(std::move(item));
}

// Copies settings only; registration is left to the copy's own OnEnable.
void Widget::CopyFrom(const Widget& o) {
    color_ = o.color_;
    depth_ = o.depth_;
    width_ = o.width_;
    height_ = o.height_;
    pivot_ = o.pivot_;
    hitTarget_ = o.hitTarget_;
}

// Taking the type test as a function pointer keeps this walk out of the header, where TintAll
// supplies a dynamic_cast for its type.
void TintWidgets(engine::SceneObject& root, engine::Color color,
                 std::initializer_list<std::string_view> except, bool (*accept)(const Widget&)) {
    root.Visit(true, [&](engine::SceneObject& o) {
        for (std::string_view name : except)
            if (o.Name() == name) return true;
        for (Widget* w : o.GetComponents<Widget>())
            if (accept(*w)) w->SetColor(color);
        return true;
    });
}

void Widget::SetAlpha(float alpha) {
    color_.a = Clamp01(alpha);
}

void Widget::SetSize(std::int32_t width, std::int32_t height) {
    width_ = std::max(width, 2);
    height_ = std::max(height, 2);
}

void Widget::ReadProperties(const nlohmann::json& p) {
    json::Read(p, "color", color_);
    // Read after the colour, so "alpha" overrides the colour's own. Without it, the colour's alpha
    // still goes through the clamp.
    float alpha = color_.a;
    json::Read(p, "alpha", alpha);
    SetAlpha(alpha);
    json::Read(p, "depth", depth_);
    // Starting from the current size lets one dimension be given alone, and SetSize applies the
    // minimum.
    std::int32_t w = width_, h = height_;
    json::Read(p, "width", w);
    json::Read(p, "height", h);
    SetSize(w, h);
    std::string pivot;
    json::Read(p, "pivot", pivot);
    // An unknown name throws here, after the properties above have been applied.
    if (!pivot.empty()) pivot_ = ParsePivot(pivot);
    json::Read(p, "hitTarget", hitTarget_);
}

}  // namespace platform::widgets
