#pragma once
// Pictures of the interface for review: the render list drawn at the capture
// size and written to <build>/screenshots/<name>.png.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/SceneObject.h"
#include "platform/engine/Texture.h"
#include "platform/widgets/Label.h"

#include "platform/render/Canvas.h"
#include "platform/render/RenderList.h"
#include "platform/render/Renderer.h"

namespace Tarvel::UI::testing {

inline std::shared_ptr<platform::engine::Texture> DrawScreen() {
    using namespace platform::render;
    RenderServer::Build();
    const int w = Capture::kScreenWidth, h = Capture::kScreenHeight;
    View v = View::Orthographic({0, 0}, static_cast<float>(h) / 2, w, h);
    v.clear = platform::engine::Color{0.55f, 0.75f, 0.55f, 1};
    Canvas canvas(w, h);
    canvas.DrawView(RenderServer::List(), v);
    return canvas.ToTexture();
}

inline std::string ShotPath(const std::string& name) {
    const std::filesystem::path dir = std::filesystem::path(TARVEL_BINARY_DIR) / "screenshots";
    std::filesystem::create_directories(dir);
    return (dir / (name + ".png")).string();
}

inline void WriteShot(const std::string& name) {
    platform::render::Capture::WritePng(*DrawScreen(), ShotPath(name));
}

// The shown labels under the root whose text does not appear on the picture
// (drawn at the capture size, 1 pixel a unit, the origin at the centre): a
// label counts as drawn when its rectangle holds pixels of two clearly
// different colours, one of them near the label's own colour (any colour for
// markup, which colours its own runs). Covered, clipped or same-coloured
// text is listed with its text; a label wholly off the screen (a panel slid
// away) is not shown and not listed.
inline std::vector<std::string> UndrawnLabels(const platform::engine::Texture& picture,
                                              const platform::engine::SceneObject& root) {
    using platform::engine::Color;
    auto near = [](Color a, Color b) {
        return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) < 0.3f;
    };
    const int w = picture.Width(), h = picture.Height();
    std::vector<std::string> undrawn;
    for (auto* label : root.GetComponentsInChildren<platform::widgets::Label>(false)) {
        const std::string text = label->PlainText();
        if (!label->IsActiveAndEnabled() || text.find_first_not_of(" \n") == std::string::npos)
            continue;
        const Color own = label->DrawColor();
        if (own.a < 0.5f) continue;
        const auto r = label->LocalRect();
        const auto m = label->Object().GetTransform().LocalToWorld();
        const auto a = m.MultiplyPoint({r.x, r.y, 0});
        const auto b = m.MultiplyPoint({r.x + r.width, r.y + r.height, 0});
        const int x0 = std::max(0, static_cast<int>(std::min(a.x, b.x) + w / 2.0f));
        const int x1 = std::min(w - 1, static_cast<int>(std::max(a.x, b.x) + w / 2.0f));
        const int y0 = std::max(0, static_cast<int>(h / 2.0f - std::max(a.y, b.y)));
        const int y1 = std::min(h - 1, static_cast<int>(h / 2.0f - std::min(a.y, b.y)));
        if (x0 > x1 || y0 > y1) continue;  // wholly off the screen: not shown
        bool ownColour = false, other = false;
        Color first{};
        bool any = false;
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) {
                const Color c = picture.GetPixel(x, h - 1 - y);
                if (!any) first = c, any = true;
                if (label->Markup() ? !near(c, first) : near(c, own)) ownColour = true;
                if (label->Markup() || !near(c, own)) other = true;
            }
        if (!(ownColour && other)) undrawn.push_back(text);
    }
    return undrawn;
}

}  // namespace Tarvel::UI::testing
