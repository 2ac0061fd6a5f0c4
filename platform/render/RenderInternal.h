#pragma once
// Internals shared by the renderer's own sources.
#include <cairo.h>

#include <functional>

#include "platform/render/Draw.h"
#include "platform/render/View.h"

namespace platform::render::detail {

// The cairo copy of a texture (premultiplied ARGB32, rows from the top), kept
// until the texture is gone or changes; null for a null texture.
cairo_surface_t* SurfaceFor(const TextureHandle& texture);
void ResetTextureCache();
// Copies a texture into a surface of its size.
void ConvertTexture(const engine::Texture& texture, cairo_surface_t* surface);
// Premultiplied ARGB rows from the top (stride bytes apart) as straight RGBA
// rows from the bottom.
void Unpremultiply(const std::uint8_t* data, int stride, int width, int height,
                   std::uint8_t* pixels);
// A camera draws into its render target's own surface (SurfaceFor) and then
// hands it back: the surface is the picture from then on, and the texture's
// pixels follow from it only when they are read.
void TargetDrawn(const TextureHandle& target);
// A render target whose camera's draw waits for a reader
// (Capture::DrawTargetsWhenRead): the surface stays as it was, the texture
// counts an upload, and reading its pixels runs draw first.
void TargetPending(const TextureHandle& target, std::function<void()> draw);
// Runs the waiting draw of that target, if it has one (before its surface is
// read).
void DrawPendingTarget(const engine::Texture* target);
// An item's bounds on a view's target, in pixels (its shape's box; text
// glyphs may reach a little beyond).
engine::Rect PixelBounds(const View& view, const DrawItem& item);
// Forgets what the render targets' cameras drew last (RenderServer::Reset).
void ForgetLastDraws();

struct IntRect {
    int x = 0, y = 0, w = 0, h = 0;
    bool operator==(const IntRect&) const = default;
};
// The texture pixels of a source rectangle (top origin, 0 size = whole
// texture), rounded to whole pixels and kept inside the texture.
IntRect SourcePixels(const engine::Texture& texture, const engine::Rect& source);
// A surface of just that region, its colours multiplied by tint (and, with
// twoColor, the dark parts filled with black); cached. The whole texture
// untinted is the texture's own surface. Null for an empty region.
cairo_surface_t* RegionSurface(const TextureHandle& texture, IntRect region, engine::Color32 tint,
                               engine::Color32 black, bool twoColor);
// Drops copies of textures nobody holds any more.
void PruneTextureCache();
// The frame-end hook's: PruneTextureCache some frames after copies were made.
void PruneTextureCacheAtFrameEnd();
// The canvas's kept nine-slice pictures: all of them, or those whose texture
// is gone (called by ResetTextureCache and PruneTextureCache).
void ResetDrawnPanels();
void PruneDrawnPanels();

}  // namespace platform::render::detail
