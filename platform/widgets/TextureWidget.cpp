/*
 * Draws a texture or part of one, whatever source it came from, and manages the download that may
 * replace it. Download numbers each request, and its callback checks that number and a weak
 * reference before touching the widget. MakeShape reads the current texture each time, so a new
 * picture shows at the next shape built.
 */
#include "platform/widgets/TextureWidget.h"

#include <exception>
#include <nlohmann/json.hpp>

#include "platform/base/Log.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Resources.h"
#include "platform/widgets/JsonRead.h"

namespace platform::widgets {

namespace {
TextureWidget::Downloader& CurrentDownloader() {
    static TextureWidget::Downloader d;
    return d;
}
}  // namespace

void TextureWidget::SetTexture(std::shared_ptr<engine::Texture> texture) {
    texture_ = std::move(texture);
}

void TextureWidget::SetRenderTexture(const std::shared_ptr<engine::RenderTexture>& target) {
    // A null target clears the texture.
    texture_ = target ? target->ColorTexture() : nullptr;
}

bool TextureWidget::LoadAsset(const std::string& name) {
    try {
        if (auto t = engine::Resources::Load<engine::Texture>(name)) {
            // Assigned only once a load succeeds; a null result or an exception leaves the old
            // texture in place.
            texture_ = std::move(t);
            return true;
        }
    } catch (const std::exception& e) {
        engine::Log::Error("texture \"" + name + "\" not loaded: " + e.what());
    }
    return false;
}

void TextureWidget::MakePixelPerfect() {
    if (!texture_) return;
    // The casts cut off fractions: 101 pixels at a uv width of 0.5 give 50.
    SetSize(static_cast<std::int32_t>(static_cast<float>(texture_->Width()) * uv_.width),
            static_cast<std::int32_t>(static_cast<float>(texture_->Height()) * uv_.height));
}

void TextureWidget::Download(const std::string& url) {
    // download_ is emptied before the disposal, so anything run by it already sees no download in
    // progress.
    if (auto d = std::exchange(download_, nullptr)) d->Dispose();
    auto& downloader = CurrentDownloader();
    if (!downloader) {
        engine::Log::Warning("no picture downloader installed; " + url + " not fetched");
        return;
    }
    // The callback may outlive the widget, so it holds this reference instead of a bare pointer.
    engine::Ref<TextureWidget> self(this);
    // Each request has its own number, so a late answer to a replaced one is
    // dropped; one answered at once never counts as running.
    const auto id = ++downloadId_;
    auto d = downloader(url, [self, id](std::shared_ptr<engine::Texture> picture) {
        TextureWidget* w = self.Get();
        if (!w || w->downloadId_ != id || w->answered_ == id) return;
        w->answered_ = id;
        w->download_.reset();
        if (picture) w->texture_ = std::move(picture);
    });
    // If the callback already ran inside the downloader call, keeping the handle would leave
    // IsDownloading true for a finished request.
    if (answered_ != id) download_ = std::move(d);
}

void TextureWidget::OnDestroy() {
    if (auto d = std::exchange(download_, nullptr)) d->Dispose();
}

bool TextureWidget::MakeShape(render::Shape& shape) {
    // Runs before the texture check, so the callback is called even when nothing is drawn, and a
    // texture it sets is used at once.
    if (onRender_) onRender_(material_);
    if (!texture_) return false;
    render::QuadShape q;
    q.texture = texture_;
    // For a 100 pixel high texture, uv y 0 and height 0.25 give a source top of 75 and height of
    // 25.
    const float w = static_cast<float>(texture_->Width()),
                h = static_cast<float>(texture_->Height());
    // uv from the bottom; the source rectangle counts from the top.
    q.source = {uv_.x * w, (1 - uv_.y - uv_.height) * h, uv_.width * w, uv_.height * h};
    q.rect = LocalRect();
    if (material_.Shader() == render::Shaders::kPage)
        render::FoldPage(q, material_.FindFloat("_Flip").value_or(1.0f));
    shape = std::move(q);
    return true;
}

// The render callback and the download state are not copied here; they stay with the original.
void TextureWidget::CopyFrom(const TextureWidget& o) {
    Widget::CopyFrom(o);
    texture_ = o.texture_;
    uv_ = o.uv_;
    material_ = o.material_;
}

void TextureWidget::SetDownloader(Downloader downloader) {
    CurrentDownloader() = std::move(downloader);
}

void TextureWidget::ReadProperties(const nlohmann::json& p) {
    Widget::ReadProperties(p);
    std::string name;
    json::Read(p, "texture", name);
    if (!name.empty()) LoadAsset(name);
    std::string shader;
    json::Read(p, "shader", shader);
    if (!shader.empty()) material_.SetShader(shader);
}

}  // namespace platform::widgets
