#pragma once
// Text internals shared with the rasteriser.
#include <cairo.h>

#include "platform/render/Text.h"

namespace platform::render::detail {

cairo_font_face_t* CairoFace(const FontFace& face);
void ReleaseDefaultFont();

}  // namespace platform::render::detail
