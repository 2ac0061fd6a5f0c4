#pragma once
// A widget that shows a whole texture (or the part given by its uv rectangle)
// over its rectangle, tinted by its colour. The texture comes from code, from
// the built-in resources by name, from a render texture (what a camera draws
// into it shows as it is drawn) or from a picture downloaded from an address.
//
// Downloads go through the downloader the network layer installs (a plain
// request without the game server's headers). A download ends with the widget:
// destroying it disposes the request, and its picture never arrives. A newer
// download replaces an older one still running; a failure leaves the texture
// as it was.
#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "platform/engine/Camera.h"
#include "platform/engine/Texture.h"
#include "platform/render/Material.h"
#include "platform/rx/Disposable.h"
#include "platform/widgets/Widget.h"

namespace platform::widgets {

class TextureWidget : public Widget {
  public:
    const std::shared_ptr<engine::Texture>& Texture() const { return texture_; }
    void SetTexture(std::shared_ptr<engine::Texture> texture);
    void SetRenderTexture(const std::shared_ptr<engine::RenderTexture>& target);
    // From the built-in resources; false (texture unchanged) when not found.
    bool LoadAsset(const std::string& name);

    // The part of the texture shown, in 0..1 from the bottom left.
    engine::Rect UvRect() const { return uv_; }
    void SetUvRect(engine::Rect uv) { uv_ = uv; }

    // Sizes the widget to the texture's pixels.
    void MakePixelPerfect();

    // Starts a download of the picture at the address (see above).
    void Download(const std::string& url);
    bool IsDownloading() const { return download_ != nullptr; }

    // The network layer's downloader: fetches the address and calls done with
    // the picture, or with null on a failure, on the main thread; the result
    // cancels the request when disposed.
    using Done = std::function<void(std::shared_ptr<engine::Texture>)>;
    using Downloader = std::function<rx::Disposable(const std::string& url, Done done)>;
    static void SetDownloader(Downloader downloader);

    render::Material& GetMaterial() { return material_; }
    const render::Material& GetMaterial() const { return material_; }
    using OnRender = std::function<void(render::Material&)>;
    void SetOnRender(OnRender callback) { onRender_ = std::move(callback); }

    // Widget properties, "texture" (a resource name) and "shader".
    void ReadProperties(const nlohmann::json& properties) override;

    std::shared_ptr<engine::Component> CloneComponent() const override { return CloneWith(*this); }
    void CopyFrom(const TextureWidget& other);

  protected:
    bool MakeShape(render::Shape& shape) override;
    void OnDestroy() override;

  private:
    std::shared_ptr<engine::Texture> texture_;
    engine::Rect uv_{0, 0, 1, 1};
    render::Material material_;
    OnRender onRender_;
    rx::Disposable download_;
    std::uint64_t downloadId_ = 0;
    std::uint64_t answered_ = 0;
};

}  // namespace platform::widgets
