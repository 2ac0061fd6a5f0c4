#pragma once
// Small pictures drawn in code, for tests, benchmarks and placeholder art:
// every one is our own and made the same way on every run.
#include <cstdint>

#include "platform/base/Math.h"
#include "platform/render/Draw.h"

namespace platform::render::ArtKit {

// A filled rectangle with a border of `border` pixels.
TextureHandle Box(std::int32_t width, std::int32_t height, engine::Color32 fill,
                  engine::Color32 edge, std::int32_t border);
// A diamond (rhombus) touching the middle of each side, transparent outside,
// with a darker rim and a light upper-left half so that tints and flips show.
TextureHandle Diamond(std::int32_t width, std::int32_t height, engine::Color32 fill);
// Squares of `cell` pixels in two colours.
TextureHandle Checker(std::int32_t width, std::int32_t height, std::int32_t cell, engine::Color32 a,
                      engine::Color32 b);
// A panel for nine-slicing: rounded corners of radius `corner`, a rim of
// `rim` pixels, a vertical shade in the fill.
TextureHandle Panel(std::int32_t size, std::int32_t corner, std::int32_t rim, engine::Color32 fill,
                    engine::Color32 edge);
// A filled circle, soft at its edge (particles).
TextureHandle Dot(std::int32_t size, engine::Color32 color);

}  // namespace platform::render::ArtKit
