#include "platform/render/MeshRaster.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/Log.h"

namespace platform::render {

namespace {

struct Texel {
    float r, g, b, a;  // premultiplied, 0..1
};

Texel Unpack(std::uint32_t p) {
    return {static_cast<float>((p >> 16) & 255) / 255.0f,
            static_cast<float>((p >> 8) & 255) / 255.0f, static_cast<float>(p & 255) / 255.0f,
            static_cast<float>(p >> 24) / 255.0f};
}

struct Sampler {
    const unsigned char* data = nullptr;
    int w = 0, h = 0, stride = 0;
    Filter filter = Filter::Bilinear;

    std::uint32_t At(int x, int y) const {
        x = std::clamp(x, 0, w - 1);
        y = std::clamp(y, 0, h - 1);
        return reinterpret_cast<const std::uint32_t*>(data +
                                                      static_cast<std::ptrdiff_t>(y) * stride)[x];
    }

    // uv: 0..1 from the left and the bottom; clamped to the edges.
    Texel Sample(float u, float v) const {
        const float px = u * static_cast<float>(w);
        const float py = (1 - v) * static_cast<float>(h);
        if (filter == Filter::Nearest)
            return Unpack(At(static_cast<int>(std::floor(px)), static_cast<int>(std::floor(py))));
        const float fx = px - 0.5f, fy = py - 0.5f;
        const float x0f = std::floor(fx), y0f = std::floor(fy);
        const float tx = fx - x0f, ty = fy - y0f;
        const int x0 = static_cast<int>(x0f), y0 = static_cast<int>(y0f);
        const Texel a = Unpack(At(x0, y0)), b = Unpack(At(x0 + 1, y0));
        const Texel c = Unpack(At(x0, y0 + 1)), d = Unpack(At(x0 + 1, y0 + 1));
        auto mix = [&](float p, float q, float r, float s) {
            return (p * (1 - tx) + q * tx) * (1 - ty) + (r * (1 - tx) + s * tx) * ty;
        };
        return {mix(a.r, b.r, c.r, d.r), mix(a.g, b.g, c.g, d.g), mix(a.b, b.b, c.b, d.b),
                mix(a.a, b.a, c.a, d.a)};
    }
};

std::uint32_t ToByte(float v) {
    if (!(v > 0)) return 0;
    if (v >= 1) return 255;
    return static_cast<std::uint32_t>(std::lround(v * 255.0f));
}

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
        for (int y = ty0; y < ty1; ++y) {
            auto* row = reinterpret_cast<std::uint32_t*>(
                out + static_cast<std::ptrdiff_t>(y - by0) * outStride);
            const float py = static_cast<float>(y) + 0.5f;
            for (int x = tx0; x < tx1; ++x) {
                const float px = static_cast<float>(x) + 0.5f;
                const float w0 = edge(b, c, px, py), w1 = edge(c, a, px, py),
                            w2 = edge(a, b, px, py);
                if (w0 < 0 || w1 < 0 || w2 < 0) continue;
                if ((w0 == 0 && !tl0) || (w1 == 0 && !tl1) || (w2 == 0 && !tl2)) continue;
                const float l0 = w0 / area, l1 = w1 / area, l2 = 1 - l0 - l1;
                const engine::Color vc = col[0] * l0 + col[1] * l1 + col[2] * l2;
                float r, g, bl, al;
                if (texture) {
                    const float u = uv[0].x * l0 + uv[1].x * l1 + uv[2].x * l2;
                    const float vv = uv[0].y * l0 + uv[1].y * l1 + uv[2].y * l2;
                    const Texel s = sampler.Sample(u, vv);
                    r = s.r * tint.r, g = s.g * tint.g, bl = s.b * tint.b, al = s.a;
                    if (twoColor) {
                        r += std::max(0.0f, s.a - s.r) * black.r;
                        g += std::max(0.0f, s.a - s.g) * black.g;
                        bl += std::max(0.0f, s.a - s.b) * black.b;
                    }
                } else {
                    r = tint.r, g = tint.g, bl = tint.b, al = 1;
                }
                // Vertex colour (straight alpha) times the premultiplied sample.
                const float va = vc.a;
                r *= vc.r * va, g *= vc.g * va, bl *= vc.b * va, al *= va;
                // Over what earlier triangles left.
                const Texel d = Unpack(row[x - bx0]);
                const float k = 1 - al;
                row[x - bx0] = (ToByte(al + d.a * k) << 24) | (ToByte(r + d.r * k) << 16) |
                               (ToByte(g + d.g * k) << 8) | ToByte(bl + d.b * k);
            }
        }
    }
    cairo_surface_mark_dirty(surface_);
}

}  // namespace platform::render
