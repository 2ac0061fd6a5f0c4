#pragma once
// Internals shared by the renderer's own sources.
#include <cairo.h>

#include "platform/render/Draw.h"

namespace platform::render::detail {

// The cairo copy of a texture (premultiplied ARGB32, rows from the top), kept
// until the texture is gone or changes; null for a null texture.
cairo_surface_t* SurfaceFor(const TextureHandle& texture);
void ResetTextureCache();
// Copies a texture into a surface of its size.
void ConvertTexture(const engine::Texture& texture, cairo_surface_t* surface);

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
// The canvas's kept nine-slice pictures: all of them, or those whose texture
// is gone (called by ResetTextureCache and PruneTextureCache).
void ResetDrawnPanels();
void PruneDrawnPanels();

}  // namespace platform::render::detail
