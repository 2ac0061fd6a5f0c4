#pragma once
// Pictures of the interface for review: the render list drawn at the capture
// size and written to <build>/screenshots/<name>.png.
#include <filesystem>
#include <memory>
#include <string>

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

}  // namespace Tarvel::UI::testing
