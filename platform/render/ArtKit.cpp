/*
 * Draws each picture as a function from pixel position to colour. Paint creates the texture, calls
 * that function for each pixel and returns the finished handle; the public functions only supply
 * the formula. Curved and slanted shapes measure from pixel centres, at half coordinates, so they
 * come out symmetric.
 */
#include "platform/render/ArtKit.h"

#include <algorithm>
#include <cmath>

namespace platform::render::ArtKit {

using engine::Color32;

namespace {

// Calls fn(x, y) for every pixel with y counted from the top; fn returns the
// colour.
template <class F>
TextureHandle Paint(std::int32_t w, std::int32_t h, F&& fn) {
    auto t = std::make_shared<engine::Texture>(w, h);
    // Row 0 of the picture goes to texture row h - 1, turning top-down coordinates into bottom-up
    // ones.
    for (std::int32_t y = 0; y < h; ++y)
        for (std::int32_t x = 0; x < w; ++x) t->SetPixel32(x, h - 1 - y, fn(x, y));
    t->Apply();
    return t;
}

// Alpha is kept and the colour channels saturate: 200 * 1.25 gives 250, 220 * 1.25 gives 255.
Color32 Scale(Color32 c, float k) {
    auto ch = [k](std::uint8_t v) {
        return static_cast<std::uint8_t>(std::clamp(static_cast<int>(std::lround(v * k)), 0, 255));
    };
    return {ch(c.r), ch(c.g), ch(c.b), c.a};
}

}  // namespace

TextureHandle Box(std::int32_t w, std::int32_t h, Color32 fill, Color32 edge, std::int32_t border) {
    return Paint(w, h, [&](int x, int y) {
        const bool rim = x < border || y < border || x >= w - border || y >= h - border;
        return rim ? edge : fill;
    });
}

TextureHandle Diamond(std::int32_t w, std::int32_t h, Color32 fill) {
    const float cx = static_cast<float>(w) / 2, cy = static_cast<float>(h) / 2;
    return Paint(w, h, [&](int x, int y) {
        // Both distances are fractions of the half size, so the outline is where they add up to 1.
        // With w = 8, x = 0 gives 3.5 / 4 = 0.875.
        const float dx = std::fabs(static_cast<float>(x) + 0.5f - cx) / cx;
        const float dy = std::fabs(static_cast<float>(y) + 0.5f - cy) / cy;
        const float d = dx + dy;
        if (d > 1) return Color32{0, 0, 0, 0};
        if (d > 0.85f) return Scale(fill, 0.55f);
        const bool upperLeft = static_cast<float>(x) < cx && static_cast<float>(y) < cy;
        return upperLeft ? Scale(fill, 1.25f) : fill;
    });
}

TextureHandle Checker(std::int32_t w, std::int32_t h, std::int32_t cell, Color32 a, Color32 b) {
    // A cell below 1 would divide by zero.
    const int c = std::max(1, cell);
    return Paint(w, h, [&](int x, int y) { return ((x / c + y / c) % 2) ? b : a; });
}

TextureHandle Panel(std::int32_t size, std::int32_t corner, std::int32_t rim, Color32 fill,
                    Color32 edge) {
    const float r = static_cast<float>(corner);
    return Paint(size, size, [&](int x, int y) {
        // Distance inside the rounded square.
        const float px = static_cast<float>(x) + 0.5f, py = static_cast<float>(y) + 0.5f;
        const float s = static_cast<float>(size);
        // How far the pixel reaches into a corner's square; zero along the straight sides. With
        // size 32 and corner 8, pixel (0, 0) has 7.5 on both axes, so inside is 8 - 10.6, negative
        // and transparent.
        const float qx = std::max({r - px, px - (s - r), 0.0f});
        const float qy = std::max({r - py, py - (s - r), 0.0f});
        float inside;
        if (qx > 0 && qy > 0)
            inside = r - std::sqrt(qx * qx + qy * qy);
        else
            inside = std::min({px, py, s - px, s - py});
        if (inside < 0) return Color32{0, 0, 0, 0};
        if (inside < static_cast<float>(rim)) return edge;
        // The shade runs from about 1.1 at the top to 0.85 at the bottom.
        return Scale(fill, 1.1f - 0.25f * py / s);
    });
}

TextureHandle Dot(std::int32_t size, Color32 color) {
    const float c = static_cast<float>(size) / 2;
    return Paint(size, size, [&](int x, int y) {
        const float dx = static_cast<float>(x) + 0.5f - c, dy = static_cast<float>(y) + 0.5f - c;
        const float d = std::sqrt(dx * dx + dy * dy) / c;
        // Full strength up to two thirds of the radius, then a linear fall to zero at the edge.
        const float a = std::clamp((1 - d) * 3, 0.0f, 1.0f);
        return Color32{color.r, color.g, color.b,
                       static_cast<std::uint8_t>(std::lround(color.a * a))};
    });
}

}  // namespace platform::render::ArtKit
