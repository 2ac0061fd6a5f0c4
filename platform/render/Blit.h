#pragma once
// Direct pixel paths of the canvas for pictures whose clip is a rectangle of
// whole target pixels: premultiplied ARGB32 surfaces composited OVER the
// target without cairo's path and clip machinery. Unfaded whole-pixel
// placements at their own size copy runs of opaque pixels and blend the rest;
// faded ones and axis-aligned scalings go to pixman's composite fast paths;
// turned or skewed pictures are sampled here along each row.
#include <cairo.h>

#include <cstdint>

#include "platform/render/Draw.h"
#include "platform/render/RenderInternal.h"

namespace platform::render::detail {

// Half-open pixel box [x0, x1) x [y0, y1) on the target.
struct PixelBox {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool Empty() const { return x1 <= x0 || y1 <= y0; }
};

PixelBox Intersect(PixelBox a, PixelBox b);

inline constexpr PixelBox kEverywhere{-(1 << 30), -(1 << 30), 1 << 30, 1 << 30};

// Composites `source` OVER `target` through the map from target pixels to
// source pixels (both top origin; samples at pixel centres, outside the
// source is transparent), faded by alpha (0..255), inside `clip` and `area`.
// `area` bounds the pixels the picture can reach. Only pixels inside `limit`
// are written, each exactly as drawing without it would write it (a part of
// a frame redrawn gives the same bytes as the whole frame).
void DrawPicture(cairo_surface_t* target, PixelBox clip, PixelBox area, cairo_surface_t* source,
                 const cairo_matrix_t& targetToSource, Filter filter, std::uint8_t alpha,
                 PixelBox limit = kEverywhere);

// The row sampler alone (bilinear or nearest, 8-bit weights), for any map.
// Rows and their first pixels follow from `box`; pixels outside `limit` are
// left as they are.
void SampleRows(cairo_surface_t* target, PixelBox box, cairo_surface_t* source,
                const cairo_matrix_t& targetToSource, Filter filter, std::uint8_t alpha,
                PixelBox limit = kEverywhere);

// Copies groups of four pixels swapping their first and third bytes (RGBA to
// BGRA order and back, which is all an opaque pixel needs between a texture
// and a surface) while every pixel of the group is opaque; returns how many
// pixels it copied, a multiple of four, at most n.
int CopyOpaqueSwapped(void* out, const void* in, int n);

// Marks a texel of FlatFootprints whose bilinear footprint mixes colours; no
// premultiplied pixel has colour without alpha.
inline constexpr std::uint32_t kMixedFootprint = 1;

// For each texel (i, j) of a small surface (width entries a row): its colour
// when it equals its right, lower and lower-right neighbours (clamped to the
// edge), so that a bilinear sample there is that colour whatever its weights;
// kMixedFootprint otherwise. Null for large surfaces or one that holds that
// word. Kept on the surface until its pixels change (ForgetPixelRuns).
const std::uint32_t* FlatFootprints(cairo_surface_t* surface);

// The box of a surface's pixels that are not all zero (source pixels, top
// origin); empty when every pixel is. Kept on the surface until its pixels
// change (ForgetPixelRuns).
PixelBox ShownPixels(cairo_surface_t* surface);

// Drops what the direct paths learnt about a surface's pixels; called when
// they are rewritten in place.
void ForgetPixelRuns(cairo_surface_t* surface);

}  // namespace platform::render::detail
