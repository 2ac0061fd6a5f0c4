#pragma once
// The rasteriser: a cairo image the render list is drawn into. Drawing is
// deterministic: the same list on the same machine gives the same bytes.
#include <cstdint>
#include <memory>

#include "platform/engine/Texture.h"
#include "platform/render/RenderList.h"
#include "platform/render/View.h"

namespace platform::render {

class Canvas {
  public:
    // 1 to Texture::kMaxSize a side; transparent black.
    Canvas(std::int32_t width, std::int32_t height);
    // Straight into the renderer's own copy of a render target, starting from
    // its pixels; once the canvas ends, that copy is the target's picture and
    // the texture's pixels follow from it when something reads them (an
    // upload). A null target is an ArgumentNullException.
    explicit Canvas(const TextureHandle& target);
    ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    std::int32_t Width() const { return width_; }
    std::int32_t Height() const { return height_; }

    // Pictures drawn through cairo are filled only where they can show a
    // texel that is not transparent; true fills their whole rectangles
    // instead (slower, the same pixels).
    void SetWholePictures(bool whole);

    void Clear(engine::Color color);
    // Replaces the pixels with a texture's of the same size (an
    // ArgumentException else).
    void Load(const engine::Texture& texture);
    // One camera: clears its viewport when it has a clear colour, then its
    // world pass and its UI pass, each clipped to the viewport.
    void DrawView(const RenderList& list, const View& view);
    // The immediate-mode GUI items, in screen pixels.
    void DrawGui(const RenderList& list);
    // One item seen through a view (clips of the list apply).
    void DrawItem(const RenderList& list, const render::DrawItem& item, const View& view);

    // The pixels as a texture (straight alpha, rows from the bottom).
    std::shared_ptr<engine::Texture> ToTexture() const;
    // Into an existing texture of the same size (an ArgumentException else);
    // counts as an upload.
    void CopyTo(engine::Texture& texture) const;
    // Premultiplied 0xAARRGGBB words, rows from the top, Stride() bytes apart.
    const std::uint8_t* Data() const;
    std::int32_t Stride() const;

    struct Impl;

  private:
    std::int32_t width_;
    std::int32_t height_;
    std::unique_ptr<Impl> impl_;
};

// Screenshots and camera images.
class Capture {
  public:
    static constexpr std::int32_t kScreenWidth = 1334;
    static constexpr std::int32_t kScreenHeight = 750;

    // The screen: black, then every view of the RenderServer that has no
    // target, by depth, then the GUI items. Size: the application's screen
    // size.
    static std::shared_ptr<engine::Texture> Screen();
    static std::shared_ptr<engine::Texture> Screen(std::int32_t width, std::int32_t height);
    // One camera alone. With a target texture it draws into it (the size of
    // the target) and returns it; else into a new texture of the viewport's
    // far corner size.
    static std::shared_ptr<engine::Texture> Camera(const View& view);
    // Every view of the RenderServer that has a target texture, by depth. A
    // target drawn by one view alone, which clears it, is left as it is when
    // that view and everything it would draw are the same as at its last draw
    // and nothing else changed the texture since.
    static void RenderTargets();
    // With true, RenderTargets leaves such a target's new picture undrawn
    // until something reads it (a camera or the screen that shows it, its
    // pixels): the same picture, drawn from the list and view of its frame,
    // for a host that does not draw every frame. False draws what waits.
    static void DrawTargetsWhenRead(bool wait);

    // PNG file of a texture, written atomically (temporary file and rename);
    // an IOException when it cannot be written. Encoded for speed (zlib level
    // 1), as screenshots are written many at a time.
    static void WritePng(const engine::Texture& texture, const std::string& path);
    static void ScreenToPng(const std::string& path);
};

}  // namespace platform::render
