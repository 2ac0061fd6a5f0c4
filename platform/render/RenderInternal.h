#pragma once
// Internals shared by the renderer's own sources.
#include <cairo.h>

#include "platform/render/Draw.h"

namespace platform::render::detail {

// The cairo copy of a texture (premultiplied ARGB32, rows from the top), kept
// until the texture is gone or changes; null for a null texture.
cairo_surface_t* SurfaceFor(const TextureHandle& texture);
void ResetTextureCache();
// Drops copies of textures nobody holds any more.
void PruneTextureCache();

}  // namespace platform::render::detail
