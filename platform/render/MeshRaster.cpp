#include "platform/render/MeshRaster.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/Log.h"

namespace platform::render {

namespace {

inline std::uint32_t Div255(std::uint32_t x) {
    x += 128;
    return (x + (x >> 8)) >> 8;
}

// floor for values well inside the int range, without a library call.
inline int FloorInt(float x) {
    const int i = static_cast<int>(x);
    return x < static_cast<float>(i) ? i - 1 : i;
}

struct Sampler {
    const unsigned char* data = nullptr;
    int w = 0, h = 0, stride = 0;
    Filter filter = Filter::Bilinear;

    inline std::uint32_t At(int x, int y) const {
        x = x < 0 ? 0 : (x >= w ? w - 1 : x);
        y = y < 0 ? 0 : (y >= h ? h - 1 : y);
        return reinterpret_cast<const std::uint32_t*>(data +
                                                      static_cast<std::ptrdiff_t>(y) * stride)[x];
    }

    // uv: 0..1 from the left and the bottom; clamped to the edges. Returns a
    // premultiplied 0xAARRGGBB word.
    inline std::uint32_t Sample(float u, float v) const {
        const float px = u * static_cast<float>(w);
        const float py = (1 - v) * static_cast<float>(h);
        if (filter == Filter::Nearest)
            return At(FloorInt(std::clamp(px, -1.0f, static_cast<float>(w))),
                      FloorInt(std::clamp(py, -1.0f, static_cast<float>(h))));
        // 8-bit weights of the four texels around the sample.
        const float fx = std::clamp(px - 0.5f, -1.0f, static_cast<float>(w));
        const float fy = std::clamp(py - 0.5f, -1.0f, static_cast<float>(h));
        const int ix = FloorInt(fx), iy = FloorInt(fy);
        const auto wx = static_cast<std::uint32_t>((fx - static_cast<float>(ix)) * 256.0f);
        const auto wy = static_cast<std::uint32_t>((fy - static_cast<float>(iy)) * 256.0f);
        std::uint32_t a, b, c, d;
        if (ix >= 0 && iy >= 0 && ix + 1 < w && iy + 1 < h) {
            // Inside the texture: no clamping.
            const auto* r0 = reinterpret_cast<const std::uint32_t*>(
                                 data + static_cast<std::ptrdiff_t>(iy) * stride) +
                             ix;
            const auto* r1 = reinterpret_cast<const std::uint32_t*>(
                reinterpret_cast<const unsigned char*>(r0) + stride);
            a = r0[0], b = r0[1], c = r1[0], d = r1[1];
        } else {
            a = At(ix, iy), b = At(ix + 1, iy), c = At(ix, iy + 1), d = At(ix + 1, iy + 1);
        }
        const std::uint32_t wa = (256 - wx) * (256 - wy), wb = wx * (256 - wy),
                            wc = (256 - wx) * wy, wd = wx * wy;
        // Two channels at a time, 32 bits apart: a weighted channel takes up
        // to 24 bits, so narrower lanes would spill one channel into the next.
        auto spread = [](std::uint32_t px, int shift) {
            return static_cast<std::uint64_t>((px >> shift) & 255u) |
                   (static_cast<std::uint64_t>((px >> (shift + 16)) & 255u) << 32);
        };
        auto lanes = [&](int shift) {
            const std::uint64_t sum = spread(a, shift) * wa + spread(b, shift) * wb +
                                      spread(c, shift) * wc + spread(d, shift) * wd;
            return static_cast<std::uint32_t>(((sum >> 16) & 255u) | (((sum >> 48) & 255u) << 16));
        };
        return lanes(0) | (lanes(8) << 8);
    }
};

}  // namespace

MeshRaster::~MeshRaster() {
    if (surface_) cairo_surface_destroy(surface_);
}

void MeshRaster::Draw(const MeshData& mesh, detail::IntRect clip) {
    const auto& v = mesh.vertices;
    const auto& tris = mesh.triangles;
    std::vector<engine::Vector2> p(v.size());
    for (std::size_t i = 0; i < v.size(); ++i) p[i] = transform.Apply({v[i].x, v[i].y});

    // Bounds of every valid triangle, within the clip.
    float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
    bool bad = false;
    for (std::size_t t = 0; t + 2 < tris.size(); t += 3) {
        for (std::size_t k = 0; k < 3; ++k) {
            const std::int32_t i = tris[t + k];
            if (i < 0 || static_cast<std::size_t>(i) >= v.size()) {
                bad = true;
                continue;
            }
            const auto q = p[static_cast<std::size_t>(i)];
            if (!std::isfinite(q.x) || !std::isfinite(q.y)) continue;
            x0 = std::min(x0, q.x), x1 = std::max(x1, q.x);
            y0 = std::min(y0, q.y), y1 = std::max(y1, q.y);
        }
    }
    if (bad) engine::Log::Warning("Mesh triangles refer to missing vertices; those are skipped");
    if (x0 > x1 || y0 > y1) return;
    const int bx0 = std::max(clip.x, static_cast<int>(std::floor(std::max(x0, -1e6f))));
    const int by0 = std::max(clip.y, static_cast<int>(std::floor(std::max(y0, -1e6f))));
    const int bx1 = std::min(clip.x + clip.w, static_cast<int>(std::ceil(std::min(x1, 1e6f))));
    const int by1 = std::min(clip.y + clip.h, static_cast<int>(std::ceil(std::min(y1, 1e6f))));
    if (bx1 <= bx0 || by1 <= by0) return;
    bounds_ = {bx0, by0, bx1 - bx0, by1 - by0};
    surface_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, bounds_.w, bounds_.h);
    cairo_surface_flush(surface_);
    unsigned char* out = cairo_image_surface_get_data(surface_);
    const int outStride = cairo_image_surface_get_stride(surface_);

    Sampler sampler;
    if (texture) {
        cairo_surface_flush(texture);
        sampler.data = cairo_image_surface_get_data(texture);
        sampler.w = cairo_image_surface_get_width(texture);
        sampler.h = cairo_image_surface_get_height(texture);
        sampler.stride = cairo_image_surface_get_stride(texture);
        sampler.filter = filter;
    }
    const bool hasUv = mesh.uv.size() == v.size();
    const bool hasColors = mesh.colors.size() == v.size();

    for (std::size_t t = 0; t + 2 < tris.size(); t += 3) {
        std::int32_t idx[3] = {tris[t], tris[t + 1], tris[t + 2]};
        bool ok = true;
        for (auto i : idx) ok = ok && i >= 0 && static_cast<std::size_t>(i) < v.size();
        if (!ok) continue;
        engine::Vector2 a = p[static_cast<std::size_t>(idx[0])];
        engine::Vector2 b = p[static_cast<std::size_t>(idx[1])];
        engine::Vector2 c = p[static_cast<std::size_t>(idx[2])];
        // Edge function of (p - e0) against (e1 - e0).
        auto edge = [](engine::Vector2 e0, engine::Vector2 e1, float x, float y) {
            return (e1.x - e0.x) * (y - e0.y) - (e1.y - e0.y) * (x - e0.x);
        };
        float area = edge(a, b, c.x, c.y);
        if (!(std::fabs(area) > 0) || !std::isfinite(area)) continue;
        if (area < 0) {  // make the winding the same for every triangle
            std::swap(b, c);
            std::swap(idx[1], idx[2]);
            area = -area;
        }
        // Top-left rule (pixel rows grow downward): a pixel centre exactly on
        // an edge belongs to the triangle only for top or left edges.
        auto topLeft = [](engine::Vector2 e0, engine::Vector2 e1) {
            const float dx = e1.x - e0.x, dy = e1.y - e0.y;
            return (dy == 0 && dx < 0) || dy > 0;
        };
        const bool tl0 = topLeft(b, c), tl1 = topLeft(c, a), tl2 = topLeft(a, b);
        const int tx0 = std::max(bx0, static_cast<int>(std::floor(std::min({a.x, b.x, c.x}))));
        const int ty0 = std::max(by0, static_cast<int>(std::floor(std::min({a.y, b.y, c.y}))));
        const int tx1 = std::min(bx1, static_cast<int>(std::ceil(std::max({a.x, b.x, c.x}))));
        const int ty1 = std::min(by1, static_cast<int>(std::ceil(std::max({a.y, b.y, c.y}))));
        engine::Color col[3];
        engine::Vector2 uv[3];
        for (int k = 0; k < 3; ++k) {
            const auto i = static_cast<std::size_t>(idx[k]);
            if (hasColors) {
                const auto& c32 = mesh.colors[i];
                col[k] = {engine::Texture::ToFloat(c32.r), engine::Texture::ToFloat(c32.g),
                          engine::Texture::ToFloat(c32.b), engine::Texture::ToFloat(c32.a)};
            } else {
                col[k] = engine::Color::White();
            }
            uv[k] = hasUv ? mesh.uv[i] : engine::Vector2{0, 0};
        }
        // Barycentric weights, uv and colour change linearly across the
        // triangle: step them per pixel.
        const float inv = 1 / area;
        const float dw0x = -(c.y - b.y), dw1x = -(a.y - c.y), dw2x = -(b.y - a.y);
        const bool sameColor = col[0] == col[1] && col[1] == col[2];
        // Tint and vertex colour as 0..255 factors (alpha scales all four).
        auto factors = [&](const engine::Color& vc, std::uint32_t f[4]) {
            const float va = std::clamp(vc.a, 0.0f, 1.0f);
            f[0] = static_cast<std::uint32_t>(
                std::lround(std::clamp(tint.r * vc.r * va, 0.0f, 1.0f) * 255.0f));
            f[1] = static_cast<std::uint32_t>(
                std::lround(std::clamp(tint.g * vc.g * va, 0.0f, 1.0f) * 255.0f));
            f[2] = static_cast<std::uint32_t>(
                std::lround(std::clamp(tint.b * vc.b * va, 0.0f, 1.0f) * 255.0f));
            f[3] = static_cast<std::uint32_t>(std::lround(va * 255.0f));
        };
        std::uint32_t fixedF[4];
        factors(col[0], fixedF);
        const std::uint32_t dk[3] = {
            static_cast<std::uint32_t>(std::lround(std::clamp(black.r, 0.0f, 1.0f) * 255.0f)),
            static_cast<std::uint32_t>(std::lround(std::clamp(black.g, 0.0f, 1.0f) * 255.0f)),
            static_cast<std::uint32_t>(std::lround(std::clamp(black.b, 0.0f, 1.0f) * 255.0f))};
        const bool plain = texture && sameColor && fixedF[0] == 255 && fixedF[1] == 255 &&
                           fixedF[2] == 255 && fixedF[3] == 255 &&
                           (!twoColor || (dk[0] == 0 && dk[1] == 0 && dk[2] == 0));
        for (int y = ty0; y < ty1; ++y) {
            auto* row = reinterpret_cast<std::uint32_t*>(
                out + static_cast<std::ptrdiff_t>(y - by0) * outStride);
            const float py = static_cast<float>(y) + 0.5f;
            // The pixels of this row inside all three edges, found from the
            // edge functions' slopes and widened by a pixel on each side; the
            // exact tests below still decide every pixel.
            float lo = static_cast<float>(tx0), hi = static_cast<float>(tx1);
            const float cx = static_cast<float>(tx0) + 0.5f;
            const float e[3] = {edge(b, c, cx, py), edge(c, a, cx, py), edge(a, b, cx, py)};
            const float d[3] = {dw0x, dw1x, dw2x};
            for (int k = 0; k < 3; ++k) {
                if (d[k] > 0)
                    lo = std::max(lo, static_cast<float>(tx0) - e[k] / d[k] - 1);
                else if (d[k] < 0)
                    hi = std::min(hi, static_cast<float>(tx0) - e[k] / d[k] + 2);
                else if (e[k] < 0)
                    hi = lo;
            }
            if (!(hi > lo)) continue;
            const int sx0 = std::max(tx0, FloorInt(lo));
            const int sx1 = std::min(tx1, FloorInt(hi) + 1);
            if (sx1 <= sx0) continue;
            // Step the edge functions from the triangle's left edge as every
            // pixel did before, so that pixels on shared edges fall the same way.
            float w0 = e[0], w1 = e[1], w2 = e[2];
            for (int x = tx0; x < sx0; ++x) w0 += dw0x, w1 += dw1x, w2 += dw2x;
            if (plain) {
                // Untinted texture: the texel is the source colour.
                for (int x = sx0; x < sx1; ++x, w0 += dw0x, w1 += dw1x, w2 += dw2x) {
                    if (w0 < 0 || w1 < 0 || w2 < 0) continue;
                    if ((w0 == 0 && !tl0) || (w1 == 0 && !tl1) || (w2 == 0 && !tl2)) continue;
                    const float l0 = w0 * inv, l1 = w1 * inv, l2 = 1 - l0 - l1;
                    const std::uint32_t t =
                        sampler.Sample(uv[0].x * l0 + uv[1].x * l1 + uv[2].x * l2,
                                       uv[0].y * l0 + uv[1].y * l1 + uv[2].y * l2);
                    const std::uint32_t sa = t >> 24;
                    if (sa == 0) continue;
                    std::uint32_t& dst = row[x - bx0];
                    if (sa == 255 || dst == 0) {
                        dst = t;
                        continue;
                    }
                    const std::uint32_t k = 255 - sa;
                    const std::uint32_t da = dst >> 24, dr = (dst >> 16) & 255,
                                        dg = (dst >> 8) & 255, db = dst & 255;
                    dst = ((sa + Div255(da * k)) << 24) |
                          ((((t >> 16) & 255) + Div255(dr * k)) << 16) |
                          ((((t >> 8) & 255) + Div255(dg * k)) << 8) | ((t & 255) + Div255(db * k));
                }
                continue;
            }
            for (int x = sx0; x < sx1; ++x, w0 += dw0x, w1 += dw1x, w2 += dw2x) {
                if (w0 < 0 || w1 < 0 || w2 < 0) continue;
                if ((w0 == 0 && !tl0) || (w1 == 0 && !tl1) || (w2 == 0 && !tl2)) continue;
                const float l0 = w0 * inv, l1 = w1 * inv, l2 = 1 - l0 - l1;
                std::uint32_t f[4] = {fixedF[0], fixedF[1], fixedF[2], fixedF[3]};
                if (!sameColor) factors(col[0] * l0 + col[1] * l1 + col[2] * l2, f);
                std::uint32_t sa, sr, sg, sb;
                if (texture) {
                    const std::uint32_t t =
                        sampler.Sample(uv[0].x * l0 + uv[1].x * l1 + uv[2].x * l2,
                                       uv[0].y * l0 + uv[1].y * l1 + uv[2].y * l2);
                    const std::uint32_t ta = t >> 24, tr = (t >> 16) & 255, tg = (t >> 8) & 255,
                                        tb = t & 255;
                    sa = Div255(ta * f[3]);
                    sr = Div255(tr * f[0]), sg = Div255(tg * f[1]), sb = Div255(tb * f[2]);
                    if (twoColor) {
                        // The dark parts (alpha minus colour) take the black colour.
                        sr = std::min(sa,
                                      sr + Div255(Div255((ta - std::min(ta, tr)) * dk[0]) * f[3]));
                        sg = std::min(sa,
                                      sg + Div255(Div255((ta - std::min(ta, tg)) * dk[1]) * f[3]));
                        sb = std::min(sa,
                                      sb + Div255(Div255((ta - std::min(ta, tb)) * dk[2]) * f[3]));
                    }
                } else {
                    sa = f[3], sr = f[0], sg = f[1], sb = f[2];
                }
                if (sa == 0) continue;
                std::uint32_t& dst = row[x - bx0];
                if (sa == 255 || dst == 0) {
                    dst = (sa << 24) | (sr << 16) | (sg << 8) | sb;
                    continue;
                }
                const std::uint32_t k = 255 - sa;
                const std::uint32_t da = dst >> 24, dr = (dst >> 16) & 255, dg = (dst >> 8) & 255,
                                    db = dst & 255;
                dst = ((sa + Div255(da * k)) << 24) | ((sr + Div255(dr * k)) << 16) |
                      ((sg + Div255(dg * k)) << 8) | (sb + Div255(db * k));
            }
        }
    }
    cairo_surface_mark_dirty(surface_);
}

}  // namespace platform::render
