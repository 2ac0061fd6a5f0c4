#include <cairo.h>

#include "platform/base/Files.h"
#include "platform/engine/Application.h"
#include "platform/render/Canvas.h"
#include "platform/render/RenderInternal.h"
#include "platform/render/TextInternal.h"

namespace platform::render {

namespace {

const RenderList& CurrentList() {
    if (RenderServer::BuiltFrame() < 0) RenderServer::Build();
    return RenderServer::List();
}

}  // namespace

std::shared_ptr<engine::Texture> Capture::Screen() {
    return Screen(engine::Application::ScreenWidth(), engine::Application::ScreenHeight());
}

std::shared_ptr<engine::Texture> Capture::Screen(std::int32_t width, std::int32_t height) {
    const RenderList& list = CurrentList();
    Canvas canvas(width, height);
    canvas.Clear(engine::Color::Black());
    for (const View& v : RenderServer::Views())
        if (!v.target) canvas.DrawView(list, v);
    canvas.DrawGui(list);
    detail::PruneTextureCache();
    return canvas.ToTexture();
}

std::shared_ptr<engine::Texture> Capture::Camera(const View& view) {
    const RenderList& list = CurrentList();
    std::shared_ptr<engine::Texture> out = view.target;
    if (!out) {
        const auto w = static_cast<std::int32_t>(view.viewport.x + view.viewport.width);
        const auto h = static_cast<std::int32_t>(view.viewport.y + view.viewport.height);
        out = std::make_shared<engine::Texture>(std::max(1, w), std::max(1, h));
    }
    Canvas canvas(out->Width(), out->Height());
    canvas.Load(*out);
    canvas.DrawView(list, view);
    canvas.CopyTo(*out);
    return out;
}

void Capture::RenderTargets() {
    for (const View& v : RenderServer::Views())
        if (v.target) Camera(v);
}

void Capture::WritePng(const engine::Texture& texture, const std::string& path) {
    const std::vector<std::uint8_t> png = texture.EncodeToPNG(engine::Texture::PngEncoding::Fast);
    engine::Files::WriteAtomically(path, png);
}

void Capture::ScreenToPng(const std::string& path) {
    WritePng(*Screen(), path);
}

void RenderServer::Shutdown() {
    Reset();
    detail::ReleaseDefaultFont();
    cairo_debug_reset_static_data();
}

}  // namespace platform::render
