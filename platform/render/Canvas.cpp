#include "platform/render/Canvas.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/base/Errors.h"
#include "platform/base/Files.h"
#include "platform/base/Log.h"
#include "platform/engine/Application.h"
#include "platform/render/Blit.h"
#include "platform/render/MeshRaster.h"
#include "platform/render/RenderInternal.h"
#include "platform/render/Text.h"
#include "platform/render/TextInternal.h"

namespace platform::render {

using engine::Color;
using engine::Rect;

namespace {

cairo_matrix_t ToCairo(const Affine2D& a) {
    cairo_matrix_t m;
    cairo_matrix_init(&m, a.xx, a.yx, a.xy, a.yy, a.x0, a.y0);
    return m;
}

bool Usable(const Affine2D& a) {
    const float d = a.Determinant();
    return d != 0 && std::isfinite(d) && std::isfinite(a.x0) && std::isfinite(a.y0);
}

engine::Color32 ToBytes(Color c) {
    return {engine::Texture::ToByte(c.r), engine::Texture::ToByte(c.g),
            engine::Texture::ToByte(c.b), engine::Texture::ToByte(c.a)};
}

float Clamp01(float v) {
    return v > 0 ? (v < 1 ? v : 1) : 0;
}

// Pixel rectangle covering a local rectangle under a map, widened to whole
// pixels.
detail::IntRect DeviceBounds(const Affine2D& m, const Rect& r) {
    const Rect b = m.MapBounds(r);
    const float x0 = b.x, y0 = b.y, x1 = b.x + b.width, y1 = b.y + b.height;
    const auto lo = [](float v) {
        return static_cast<int>(std::floor(std::clamp(v, -1e6f, 1e6f)));
    };
    const auto hi = [](float v) { return static_cast<int>(std::ceil(std::clamp(v, -1e6f, 1e6f))); };
    return {lo(x0), lo(y0), hi(x1) - lo(x0), hi(y1) - lo(y0)};
}

detail::IntRect Intersect(detail::IntRect a, detail::IntRect b) {
    const int x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    const int x1 = std::min(a.x + a.w, b.x + b.w), y1 = std::min(a.y + a.h, b.y + b.h);
    return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

cairo_filter_t ToFilter(Filter f) {
    return f == Filter::Nearest ? CAIRO_FILTER_NEAREST : CAIRO_FILTER_BILINEAR;
}

// Pattern space of a region surface (sw x sh pixels) shown on a local
// rectangle (y up).
cairo_matrix_t PatternMatrix(const Rect& r, double sw, double sh, bool flipX, bool flipY) {
    cairo_matrix_t pm;
    const double sx = sw / r.width, sy = sh / r.height;
    const double xx = flipX ? -sx : sx;
    const double x0 = flipX ? (r.x + r.width) * sx : -r.x * sx;
    const double yy = flipY ? sy : -sy;
    const double y0 = flipY ? -r.y * sy : (r.y + r.height) * sy;
    cairo_matrix_init(&pm, xx, 0, 0, yy, x0, y0);
    return pm;
}

// Meshes drawn unchanged from one frame to the next (the ground while the
// camera stands still) reuse their rasterised surface. An entry matches only
// the same mesh data (meshes copy their data on write while it is shared), the
// same texture contents, placement, colours and clip.
struct MeshCacheEntry {
    std::shared_ptr<const MeshData> mesh;
    std::weak_ptr<engine::Texture> texture;
    std::int64_t uploads = 0;
    Affine2D transform;
    Color tint, black;
    bool twoColor = false;
    Filter filter = Filter::Bilinear;
    detail::IntRect clip;
    cairo_surface_t* surface = nullptr;
    engine::Vector2Int origin;
    // Rastered straight onto the target, no picture kept: drawn the same
    // again, it is rastered into a picture and kept.
    bool onTarget = false;
};

class MeshCache {
  public:
    ~MeshCache() { Clear(); }
    void Clear() {
        for (auto& e : entries_)
            if (e.surface) cairo_surface_destroy(e.surface);
        entries_.clear();
    }
    const MeshCacheEntry* Find(const MeshCacheEntry& key) {
        for (std::size_t i = 0; i < entries_.size(); ++i) {
            const MeshCacheEntry& e = entries_[i];
            if (e.mesh != key.mesh || e.transform != key.transform || !(e.tint == key.tint) ||
                !(e.black == key.black) || e.twoColor != key.twoColor || e.filter != key.filter ||
                !(e.clip == key.clip) || e.uploads != key.uploads ||
                e.texture.lock() != key.texture.lock())
                continue;
            // Most recently used first.
            std::rotate(entries_.begin(), entries_.begin() + static_cast<std::ptrdiff_t>(i),
                        entries_.begin() + static_cast<std::ptrdiff_t>(i) + 1);
            return &entries_.front();
        }
        return nullptr;
    }
    void Replace(const MeshCacheEntry* old, MeshCacheEntry entry) {
        for (auto& e : entries_)
            if (&e == old) {
                if (e.surface) cairo_surface_destroy(e.surface);
                e = std::move(entry);
                return;
            }
    }
    const MeshCacheEntry& Add(MeshCacheEntry entry) {
        if (entries_.size() >= kEntries) {
            if (entries_.back().surface) cairo_surface_destroy(entries_.back().surface);
            entries_.pop_back();
        }
        entries_.insert(entries_.begin(), std::move(entry));
        return entries_.front();
    }

  private:
    static constexpr std::size_t kEntries = 4;
    std::vector<MeshCacheEntry> entries_;
};

MeshCache& TheMeshCache() {
    static MeshCache cache;
    return cache;
}

// Target pixels -> source pixels of a picture shown on a local rectangle
// under the local -> target map m.
cairo_matrix_t TargetToSource(const Affine2D& m, const Rect& r, double sw, double sh, bool flipX,
                              bool flipY) {
    cairo_matrix_t inv = ToCairo(m);
    cairo_matrix_invert(&inv);
    const cairo_matrix_t pm = PatternMatrix(r, sw, sh, flipX, flipY);
    cairo_matrix_t out;
    cairo_matrix_multiply(&out, &inv, &pm);
    return out;
}

bool Whole(float v) {
    return std::fabs(v - std::round(v)) < 1e-3f;
}

std::uint8_t AlphaByte(float alpha) {
    return engine::Texture::ToByte(alpha);
}

// Sets `surface` shown on the local rectangle (in the context's user space)
// as the source. Samples past the surface's edge take its edge texels (pad),
// so a stretched picture does not fade at its border.
void SetPictureSource(cairo_t* cr, cairo_surface_t* s, const Rect& r, Filter filter, bool flipX,
                      bool flipY) {
    cairo_pattern_t* p = cairo_pattern_create_for_surface(s);
    cairo_pattern_set_filter(p, ToFilter(filter));
    cairo_pattern_set_extend(p, CAIRO_EXTEND_PAD);
    cairo_matrix_t pm = PatternMatrix(r, cairo_image_surface_get_width(s),
                                      cairo_image_surface_get_height(s), flipX, flipY);
    cairo_pattern_set_matrix(p, &pm);
    cairo_set_source(cr, p);
    cairo_pattern_destroy(p);
}

// Paints `surface` on the local rectangle (in the context's user space);
// alpha is applied by the caller. The rectangle's own edges are smoothed.
void FillPicture(cairo_t* cr, cairo_surface_t* s, const Rect& r, Filter filter, bool flipX,
                 bool flipY, cairo_operator_t op) {
    SetPictureSource(cr, s, r, filter, flipX, flipY);
    cairo_set_operator(cr, op);
    cairo_rectangle(cr, r.x, r.y, r.width, r.height);
    cairo_fill(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
}

// cairo keeps path points on a grid of 1/256 pixel, rounded to the nearest.
std::int64_t ToGrid(double v) {
    return static_cast<std::int64_t>(std::nearbyint(v * 256.0));
}

std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

// FillPicture OVER for an axis-aligned picture under the map m (the
// context's), inside a clip that is the rectangle `clip` of whole pixels,
// leaving out the rows and columns at its sides whose samples are all
// transparent (they would leave the target as it is). cairo places the
// pattern by the centre of the pixels the fill covers, so the path keeps
// that box: the part that shows, plus a 1/256-pixel square in each corner
// left out (whose pixels' samples are transparent). The same bytes as
// FillPicture; false (nothing drawn) where nothing can be left out.
bool FillShownPart(cairo_t* cr, cairo_surface_t* s, const Rect& r, const Affine2D& m,
                   detail::IntRect clip, Filter filter, bool flipX, bool flipY) {
    const cairo_matrix_t cm = ToCairo(m);
    if (cm.xy != 0 || cm.yx != 0) return false;
    const double rx = r.x, ry = r.y, rw = r.width, rh = r.height;
    // The corners as cairo_rectangle leaves them: the first one mapped, then
    // each side added as a mapped distance.
    const double ux = (cm.xx * rx + cm.xy * ry) + cm.x0, uy = (cm.yx * rx + cm.yy * ry) + cm.y0;
    const double dx = cm.xx * rw + cm.xy * 0.0, dy = cm.yx * 0.0 + cm.yy * rh;
    for (double v : {ux, uy, dx, dy})
        if (!(std::fabs(v) < 1e6)) return false;
    const std::int64_t gx0 = ToGrid(ux), gy0 = ToGrid(uy);
    const std::int64_t gx1 = gx0 + ToGrid(dx), gy1 = gy0 + ToGrid(dy);
    // Whole-pixel rectangles take another path in cairo.
    if (gx0 % 256 == 0 && gx1 % 256 == 0 && gy0 % 256 == 0 && gy1 % 256 == 0) return false;
    const std::int64_t l = std::max<std::int64_t>(std::min(gx0, gx1), clip.x * 256LL);
    const std::int64_t rr = std::min<std::int64_t>(std::max(gx0, gx1), (clip.x + clip.w) * 256LL);
    const std::int64_t t = std::max<std::int64_t>(std::min(gy0, gy1), clip.y * 256LL);
    const std::int64_t b = std::min<std::int64_t>(std::max(gy0, gy1), (clip.y + clip.h) * 256LL);
    if (l >= rr || t >= b) return false;
    const detail::PixelBox shown = detail::ShownPixels(s);
    if (shown.Empty()) return false;
    // The pixels the fill covers.
    const auto ex0 = FloorDiv(l, 256), ex1 = -FloorDiv(-rr, 256);
    const auto ey0 = FloorDiv(t, 256), ey1 = -FloorDiv(-b, 256);
    const int sw = cairo_image_surface_get_width(s), sh = cairo_image_surface_get_height(s);
    const cairo_matrix_t ts = TargetToSource(m, r, sw, sh, flipX, flipY);
    // A pixel's bilinear or nearest texels all lie outside the shown box
    // (past the surface's edge they are its edge texels), with room for the
    // rounding of the sampler's own arithmetic.
    const auto clear = [](double at, int size, int lo, int hi) {
        constexpr double kSlack = 1e-3;
        const auto tap = [size](double f) {
            return static_cast<int>(std::clamp(f, 0.0, static_cast<double>(size - 1)));
        };
        const double up = std::floor(at + kSlack - 0.5), down = std::floor(at - kSlack - 0.5);
        return tap(std::floor(at + kSlack)) < lo && tap(up + 1) < lo
                   ? true
                   : tap(down) >= hi && tap(std::floor(at - kSlack)) >= hi;
    };
    const auto column = [&](std::int64_t x) {
        return clear(ts.xx * (static_cast<double>(x) + 0.5) + ts.x0, sw, shown.x0, shown.x1);
    };
    const auto row = [&](std::int64_t y) {
        return clear(ts.yy * (static_cast<double>(y) + 0.5) + ts.y0, sh, shown.y0, shown.y1);
    };
    std::int64_t kl = 0, kr = 0, kt = 0, kb = 0;
    while (ex0 + kl < ex1 && column(ex0 + kl)) ++kl;
    if (ex0 + kl == ex1) return true;  // nothing shows
    while (column(ex1 - 1 - kr)) ++kr;
    while (ey0 + kt < ey1 && row(ey0 + kt)) ++kt;
    if (ey0 + kt == ey1) return true;
    while (row(ey1 - 1 - kb)) ++kb;
    if (kl + kr + kt + kb == 0) return false;
    const std::int64_t pl = kl > 0 ? (ex0 + kl) * 256 : l, pr = kr > 0 ? (ex1 - kr) * 256 : rr;
    const std::int64_t pt = kt > 0 ? (ey0 + kt) * 256 : t, pb = kb > 0 ? (ey1 - kb) * 256 : b;
    SetPictureSource(cr, s, r, filter, flipX, flipY);
    cairo_identity_matrix(cr);
    cairo_new_path(cr);
    const auto box = [cr](std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1) {
        cairo_rectangle(cr, static_cast<double>(x0) / 256, static_cast<double>(y0) / 256,
                        static_cast<double>(x1 - x0) / 256, static_cast<double>(y1 - y0) / 256);
    };
    box(pl, pt, pr, pb);
    if (kl > 0 || kt > 0) box(l, t, l + 1, t + 1);
    if (kr > 0 || kb > 0) box(rr - 1, b - 1, rr, b);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    cairo_fill(cr);
    return true;
}

// The nine patches of a nine-slice, added (ADD) into a transparent surface so
// that shared edges leave no seam, under the local -> target map m. Null when
// nothing shows.
cairo_surface_t* DrawNineSlice(const render::DrawItem& item, const NineSliceShape& n,
                               const Affine2D& m, detail::IntRect b) {
    const Rect& r = n.rect;
    const detail::IntRect src = detail::SourcePixels(*n.texture, n.source);
    if (src.w <= 0 || src.h <= 0) return nullptr;
    // Source columns and rows (pixels, top origin) and their local sizes.
    auto clampB = [](float v, int hi) {
        return std::clamp(static_cast<int>(std::lround(std::isfinite(v) ? v : 0)), 0, hi);
    };
    int L = clampB(n.border.left, src.w), R = clampB(n.border.right, src.w - L);
    int T = clampB(n.border.top, src.h), B = clampB(n.border.bottom, src.h - T);
    const float ppu = n.pixelsPerUnit > 0 ? n.pixelsPerUnit : 1;
    float l = static_cast<float>(L) / ppu, rr = static_cast<float>(R) / ppu;
    float t = static_cast<float>(T) / ppu, bb = static_cast<float>(B) / ppu;
    if (l + rr > r.width) {
        const float k = r.width / (l + rr);
        l *= k, rr *= k;
    }
    if (t + bb > r.height) {
        const float k = r.height / (t + bb);
        t *= k, bb *= k;
    }
    const int sx[4] = {0, L, src.w - R, src.w};
    const int sy[4] = {0, T, src.h - B, src.h};  // from the top
    const float dx[4] = {r.x, r.x + l, r.x + r.width - rr, r.x + r.width};
    const float dy[4] = {r.y + r.height, r.y + r.height - t, r.y + bb, r.y};  // top down
    const engine::Color32 tint = ToBytes(item.color), dark = ToBytes(item.black);
    cairo_surface_t* out = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, b.w, b.h);
    cairo_t* cr = cairo_create(out);
    cairo_matrix_t cm = ToCairo(m);
    cm.x0 -= b.x;
    cm.y0 -= b.y;
    cairo_set_matrix(cr, &cm);
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col) {
            if (row == 1 && col == 1 && !n.fillCenter) continue;
            const detail::IntRect patch{src.x + sx[col], src.y + sy[row], sx[col + 1] - sx[col],
                                        sy[row + 1] - sy[row]};
            const Rect d{dx[col], dy[row + 1], dx[col + 1] - dx[col], dy[row] - dy[row + 1]};
            if (patch.w <= 0 || patch.h <= 0 || !(d.width > 0) || !(d.height > 0)) continue;
            cairo_surface_t* s = detail::RegionSurface(n.texture, patch, tint, dark, item.twoColor);
            if (s) FillPicture(cr, s, d, n.filter, false, false, CAIRO_OPERATOR_ADD);
        }
    cairo_destroy(cr);
    cairo_surface_flush(out);
    return out;
}

// Nine-slice panels keep their drawn picture while nothing about them changes
// (texture contents, slices, size, tint and the placement up to whole target
// pixels), so a panel costs one composite a frame.
struct NineSliceKey {
    const engine::Texture* texture = nullptr;
    std::int64_t uploads = 0;
    Rect source, rect;
    Border border;
    float pixelsPerUnit = 1;
    bool fillCenter = true, twoColor = false;
    Filter filter = Filter::Bilinear;
    std::uint32_t tint = 0, black = 0;
    Affine2D fraction;  // the map less its whole-pixel offset
    bool operator==(const NineSliceKey& o) const {
        return texture == o.texture && uploads == o.uploads && source == o.source &&
               rect == o.rect && border == o.border && pixelsPerUnit == o.pixelsPerUnit &&
               fillCenter == o.fillCenter && twoColor == o.twoColor && filter == o.filter &&
               tint == o.tint && black == o.black && fraction == o.fraction;
    }
};

struct NineSliceKeyHash {
    std::size_t operator()(const NineSliceKey& k) const {
        std::size_t h = std::hash<const void*>()(k.texture);
        const auto mix = [&h](float v) {
            h ^= std::hash<float>()(v) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
        };
        for (float v : {k.rect.width, k.rect.height, k.fraction.xx, k.fraction.yy, k.fraction.x0,
                        k.fraction.y0, k.source.x, k.source.y})
            mix(v);
        h ^= static_cast<std::size_t>(k.tint) * 31 + static_cast<std::size_t>(k.uploads);
        return h;
    }
};

struct NineSliceEntry {
    std::weak_ptr<engine::Texture> texture;
    cairo_surface_t* surface = nullptr;
    engine::Vector2Int origin;  // target pixel of the surface's corner, less the offset
    std::size_t bytes = 0;
    std::uint64_t used = 0;
};

class NineSliceCache {
  public:
    ~NineSliceCache() { Clear(); }
    void Clear() {
        for (auto& [k, e] : entries_) cairo_surface_destroy(e.surface);
        entries_.clear();
        bytes_ = 0;
    }
    // The cached picture, drawn now when missing. `offset` receives the
    // whole-pixel offset to add to the entry's origin. Null when nothing
    // shows or the panel is too large to keep.
    const NineSliceEntry* Get(const render::DrawItem& item, const NineSliceShape& n,
                              const Affine2D& m, engine::Vector2Int& offset) {
        const float fx = std::floor(m.x0), fy = std::floor(m.y0);
        if (!(std::fabs(fx) < 1e6f) || !(std::fabs(fy) < 1e6f)) return nullptr;
        offset = {static_cast<int>(fx), static_cast<int>(fy)};
        NineSliceKey key;
        key.texture = n.texture.get();
        key.uploads = n.texture->UploadCount();
        key.source = n.source;
        key.rect = n.rect;
        key.border = n.border;
        key.pixelsPerUnit = n.pixelsPerUnit;
        key.fillCenter = n.fillCenter;
        key.twoColor = item.twoColor;
        key.filter = n.filter;
        const engine::Color32 t = ToBytes(item.color), b = ToBytes(item.black);
        key.tint = (std::uint32_t{t.r} << 16) | (std::uint32_t{t.g} << 8) | t.b;
        key.black =
            item.twoColor ? (std::uint32_t{b.r} << 16) | (std::uint32_t{b.g} << 8) | b.b : 0u;
        key.fraction = m;
        key.fraction.x0 -= fx;
        key.fraction.y0 -= fy;
        ++clock_;
        auto it = entries_.find(key);
        if (it != entries_.end()) {
            if (it->second.texture.lock() == n.texture) {
                it->second.used = clock_;
                return &it->second;
            }
            Drop(it);
        }
        const detail::IntRect bounds = DeviceBounds(key.fraction, n.rect);
        if (bounds.w <= 0 || bounds.h <= 0 || bounds.w > kMaxSide || bounds.h > kMaxSide)
            return nullptr;
        cairo_surface_t* s = DrawNineSlice(item, n, key.fraction, bounds);
        if (!s) return nullptr;
        NineSliceEntry e;
        e.texture = n.texture;
        e.surface = s;
        e.origin = {bounds.x, bounds.y};
        e.bytes = static_cast<std::size_t>(bounds.w) * static_cast<std::size_t>(bounds.h) * 4;
        e.used = clock_;
        bytes_ += e.bytes;
        while (!entries_.empty() && (bytes_ > kMaxBytes || entries_.size() >= kMaxEntries))
            DropOldest();
        return &entries_.emplace(key, e).first->second;
    }

    void DropExpired() {
        for (auto it = entries_.begin(); it != entries_.end();) {
            auto next = std::next(it);
            if (it->second.texture.expired()) Drop(it);
            it = next;
        }
    }

  private:
    using Map = std::unordered_map<NineSliceKey, NineSliceEntry, NineSliceKeyHash>;
    void Drop(Map::iterator it) {
        bytes_ -= it->second.bytes;
        cairo_surface_destroy(it->second.surface);
        entries_.erase(it);
    }
    void DropOldest() {
        auto oldest = entries_.begin();
        for (auto it = entries_.begin(); it != entries_.end(); ++it)
            if (it->second.used < oldest->second.used) oldest = it;
        Drop(oldest);
    }
    static constexpr int kMaxSide = 4096;
    static constexpr std::size_t kMaxEntries = 512;
    // Beyond this, the least recently drawn pictures go: most are a closed
    // screen's panels or an animation's steps, and one drawn again is drawn
    // anew, byte for byte.
    static constexpr std::size_t kMaxBytes = 12u << 20;
    Map entries_;
    std::size_t bytes_ = 0;
    std::uint64_t clock_ = 0;
};

NineSliceCache& TheNineSliceCache() {
    static NineSliceCache cache;
    return cache;
}

// A view that clears its viewport is drawn again only where its items
// changed: the viewport is cut into tiles, each tile keeps a hash of the items
// that reach it in drawing order (everything that decides their pixels), and
// a tile whose hash is the same as at the last draw keeps its pixels.
constexpr int kTile = 64;

struct ViewMemo {
    detail::IntRect viewport;
    Color clear;
    std::vector<std::uint64_t> tiles;
    // The viewport's pixels after the last draw; empty after the first draw
    // (a canvas drawn once keeps no copy).
    std::vector<std::uint32_t> pixels;
    // The items of the last draw: their textures, meshes and layouts stay
    // alive, so that an address in a hash cannot name a newer object.
    std::vector<render::DrawItem> held;
};

// An item to draw with the box of target pixels it can reach.
struct SeenBox {
    std::size_t index = 0;
    detail::IntRect box;
    std::uint64_t hash = 0;
    // Drawn by cairo through a pattern whose placement depends on the clip's
    // extents: a part drawn again holds the whole item.
    bool whole = false;
};

struct Hasher {
    std::uint64_t h = 0xcbf29ce484222325ULL;
    void Word(std::uint64_t v) {
        h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
        h *= 0x100000001b3ULL;
    }
    void Float(float v) {
        std::uint32_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        Word(bits);
    }
    void Pointer(const void* p) { Word(reinterpret_cast<std::uintptr_t>(p)); }
    void Map(const Affine2D& a) {
        for (float v : {a.xx, a.yx, a.xy, a.yy, a.x0, a.y0}) Float(v);
    }
    void Box(const Rect& r) {
        for (float v : {r.x, r.y, r.width, r.height}) Float(v);
    }
    void Tint(const Color& c) {
        for (float v : {c.r, c.g, c.b, c.a}) Float(v);
    }
    void Picture(const TextureHandle& t) {
        Pointer(t.get());
        if (t) {
            Word(static_cast<std::uint64_t>(t->UploadCount()));
            Word((static_cast<std::uint64_t>(static_cast<std::uint32_t>(t->Width())) << 32) |
                 static_cast<std::uint32_t>(t->Height()));
        }
    }
};

// Everything about an item seen through a view that decides its pixels.
std::uint64_t ItemHash(const RenderList& list, const render::DrawItem& item, const View& view,
                       const Affine2D& m) {
    Hasher h;
    h.Word(item.shape.index());
    std::visit(
        [&](const auto& s) {
            using S = std::decay_t<decltype(s)>;
            if constexpr (std::is_same_v<S, QuadShape>) {
                h.Picture(s.texture);
                h.Box(s.source);
                h.Box(s.rect);
                h.Word((s.flipX ? 1u : 0u) | (s.flipY ? 2u : 0u) |
                       (static_cast<unsigned>(s.filter) << 2));
            } else if constexpr (std::is_same_v<S, NineSliceShape>) {
                h.Picture(s.texture);
                h.Box(s.source);
                h.Box(s.rect);
                for (float v : {s.border.left, s.border.bottom, s.border.right, s.border.top,
                                s.pixelsPerUnit})
                    h.Float(v);
                h.Word((s.fillCenter ? 1u : 0u) | (static_cast<unsigned>(s.filter) << 2));
            } else if constexpr (std::is_same_v<S, MeshShape>) {
                h.Pointer(s.mesh.get());
                h.Picture(s.texture);
                h.Word(static_cast<unsigned>(s.filter));
                h.Float(s.cellOutlineWidth);
                h.Tint(s.cellOutlineColor);
            } else {
                h.Pointer(s.layout.get());
                h.Float(s.origin.x);
                h.Float(s.origin.y);
            }
        },
        item.shape);
    h.Map(m);
    h.Tint(item.color);
    h.Word(item.twoColor ? 1 : 0);
    if (item.twoColor) h.Tint(item.black);
    for (std::int32_t clip = item.clip, guard = 0; clip >= 0 && guard < 64; ++guard) {
        const ClipRect& c = list.Clips()[static_cast<std::size_t>(clip)];
        h.Map(view.worldToPixel * c.transform);
        h.Box(c.rect);
        clip = c.parent;
    }
    return h.h;
}

// Target pixels an item can reach under m (its local -> target map), with a
// margin for smoothed edges; empty when it draws nothing.
detail::IntRect ReachedPixels(const render::DrawItem& item, const Affine2D& m) {
    Rect local{0, 0, 0, 0};
    float margin = 2;
    bool any = true;
    std::visit(
        [&](const auto& s) {
            using S = std::decay_t<decltype(s)>;
            if constexpr (std::is_same_v<S, QuadShape> || std::is_same_v<S, NineSliceShape>) {
                local = s.rect;
            } else if constexpr (std::is_same_v<S, MeshShape>) {
                // The raster leaves out vertices that are not finite.
                float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
                if (s.mesh)
                    for (const auto& v : s.mesh->vertices) {
                        if (!std::isfinite(v.x) || !std::isfinite(v.y)) continue;
                        x0 = std::min(x0, v.x), x1 = std::max(x1, v.x);
                        y0 = std::min(y0, v.y), y1 = std::max(y1, v.y);
                    }
                if (x0 > x1 || y0 > y1) {
                    any = false;
                    return;
                }
                local = {x0, y0, x1 - x0, y1 - y0};
                if (s.cellOutlineWidth > 0) margin += s.cellOutlineWidth;
            } else {
                if (!s.layout || s.layout->glyphs.empty()) {
                    any = false;
                    return;
                }
                // The box the text is drawn in (Impl::Text), widened by the
                // largest glyph on every side, in layout space (y down).
                const TextLayout& layout = *s.layout;
                float bx0 = 0, bx1 = layout.width, size = 0;
                for (const auto& g : layout.glyphs) {
                    bx0 = std::min(bx0, g.x);
                    bx1 = std::max(bx1, g.x + g.size * 1.5f);
                    size = std::max(size, g.size);
                }
                const float pad = 4 + layout.style.outlineDistance + 2 * size;
                // Layout y runs down from origin.y: local y = origin.y - y.
                local = {s.origin.x + bx0 - pad, s.origin.y - layout.height - pad,
                         bx1 - bx0 + 2 * pad, layout.height + 2 * pad};
            }
        },
        item.shape);
    if (!any || !(local.width >= 0) || !(local.height >= 0)) return {0, 0, 0, 0};
    const detail::IntRect b = DeviceBounds(m, local);
    const int k = static_cast<int>(std::ceil(margin));
    return {b.x - k, b.y - k, b.w + 2 * k, b.h + 2 * k};
}

bool Meets(const detail::IntRect& a, const detail::IntRect& b) {
    const detail::IntRect i = Intersect(a, b);
    return i.w > 0 && i.h > 0;
}

detail::IntRect Union(const detail::IntRect& a, const detail::IntRect& b) {
    const int x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
    const int x1 = std::max(a.x + a.w, b.x + b.w), y1 = std::max(a.y + a.h, b.y + b.h);
    return {x0, y0, x1 - x0, y1 - y0};
}

// Widens the parts to draw again until every item that must be drawn whole
// lies inside one part or outside all of them (parts that come to overlap
// become one).
void GrowParts(std::vector<detail::IntRect>& parts, const std::vector<SeenBox>& seen) {
    for (bool grew = true; grew;) {
        grew = false;
        for (const SeenBox& b : seen) {
            if (!b.whole) continue;
            for (auto& part : parts)
                if (Meets(b.box, part) && !(Union(part, b.box) == part)) {
                    part = Union(part, b.box);
                    grew = true;
                }
        }
        for (std::size_t i = 0; i < parts.size(); ++i)
            for (std::size_t j = i + 1; j < parts.size();)
                if (Meets(parts[i], parts[j])) {
                    parts[i] = Union(parts[i], parts[j]);
                    parts.erase(parts.begin() + static_cast<std::ptrdiff_t>(j));
                    grew = true;
                } else {
                    ++j;
                }
    }
}

}  // namespace

namespace detail {
void ResetDrawnPanels() {
    TheNineSliceCache().Clear();
}
void PruneDrawnPanels() {
    TheNineSliceCache().DropExpired();
}
}  // namespace detail

struct Canvas::Impl {
    cairo_surface_t* surface = nullptr;
    TextureHandle target;  // set when drawing straight into a render target
    cairo_t* cr = nullptr;
    cairo_font_options_t* fontOptions = nullptr;
    detail::IntRect viewport;
    // While a part of a view is drawn again: the view's whole viewport (the
    // part is `viewport`). Intermediate pictures (groups, rasterised meshes)
    // are laid out as for the whole view, so the part gets the same bytes.
    bool partial = false;
    detail::IntRect whole;
    bool wholePictures = false;  // SetWholePictures
    // The item being drawn, for laying out its pictures as the whole view.
    const RenderList* itemList = nullptr;
    const View* itemView = nullptr;
    std::int32_t itemClip = -1;
    // What the views drawn before on this canvas left (DrawView).
    std::vector<ViewMemo> memos;
    std::vector<std::uint64_t> tiles;
    std::vector<SeenBox> seen;
    std::vector<detail::IntRect> parts;

    // Sets the clips of an item (and the viewport) on the context.
    void ApplyClips(const RenderList& list, std::int32_t clip, const View& view) {
        ApplyClips(list, clip, view, viewport);
    }
    void ApplyClips(const RenderList& list, std::int32_t clip, const View& view,
                    detail::IntRect area) {
        cairo_identity_matrix(cr);
        cairo_rectangle(cr, area.x, area.y, area.w, area.h);
        cairo_clip(cr);
        for (int guard = 0; clip >= 0 && guard < 64; ++guard) {
            const ClipRect& c = list.Clips()[static_cast<std::size_t>(clip)];
            const Affine2D m = view.worldToPixel * c.transform;
            if (!Usable(m)) {
                cairo_rectangle(cr, 0, 0, 0, 0);
                cairo_clip(cr);
                return;
            }
            cairo_matrix_t cm = ToCairo(m);
            cairo_set_matrix(cr, &cm);
            cairo_rectangle(cr, c.rect.x, c.rect.y, c.rect.width, c.rect.height);
            cairo_clip(cr);
            clip = c.parent;
        }
    }

    detail::IntRect ClipBounds() {
        double x0, y0, x1, y1;
        cairo_save(cr);
        cairo_identity_matrix(cr);
        cairo_clip_extents(cr, &x0, &y0, &x1, &y1);
        cairo_restore(cr);
        const int ix0 = static_cast<int>(std::floor(x0)), iy0 = static_cast<int>(std::floor(y0));
        return {ix0, iy0, static_cast<int>(std::ceil(x1)) - ix0,
                static_cast<int>(std::ceil(y1)) - iy0};
    }

    // ClipBounds as drawing the whole view has it.
    detail::IntRect WholeClipBounds() {
        if (!partial || !itemList || !itemView) return ClipBounds();
        cairo_save(cr);
        cairo_reset_clip(cr);
        ApplyClips(*itemList, itemClip, *itemView, whole);
        const detail::IntRect b = ClipBounds();
        cairo_restore(cr);
        return b;
    }

    void FillSolid(const Affine2D& m, const Rect& r, Color c) {
        cairo_matrix_t cm = ToCairo(m);
        cairo_set_matrix(cr, &cm);
        cairo_set_source_rgba(cr, Clamp01(c.r), Clamp01(c.g), Clamp01(c.b), Clamp01(c.a));
        cairo_rectangle(cr, r.x, r.y, r.width, r.height);
        cairo_fill(cr);
    }

    void Quad(const render::DrawItem& item, const QuadShape& q, const Affine2D& m) {
        const float alpha = Clamp01(item.color.a);
        if (alpha <= 0 || !(q.rect.width > 0) || !(q.rect.height > 0)) return;
        if (!q.texture) {
            FillSolid(m, q.rect, item.color);
            return;
        }
        const detail::IntRect src = detail::SourcePixels(*q.texture, q.source);
        cairo_surface_t* s = detail::RegionSurface(q.texture, src, ToBytes(item.color),
                                                   ToBytes(item.black), item.twoColor);
        if (!s) return;
        cairo_matrix_t cm = ToCairo(m);
        cairo_set_matrix(cr, &cm);
        if (alpha >= 1) {
            if (item.clip < 0 && !wholePictures &&
                FillShownPart(cr, s, q.rect, m, ClipBounds(), q.filter, q.flipX, q.flipY))
                return;
            FillPicture(cr, s, q.rect, q.filter, q.flipX, q.flipY, CAIRO_OPERATOR_OVER);
            return;
        }
        // A group of the picture's bounds keeps the fade to one multiply.
        GroupOver(m, q.rect, alpha, [&] {
            FillPicture(cr, s, q.rect, q.filter, q.flipX, q.flipY, CAIRO_OPERATOR_OVER);
        });
    }

    // Draws fn into a transparent group bounded by the local rectangle's
    // pixels, then paints the group over the target with alpha.
    template <class F>
    void GroupOver(const Affine2D& m, const Rect& r, float alpha, F&& fn) {
        const detail::IntRect b = Intersect(DeviceBounds(m, r), WholeClipBounds());
        if (b.w <= 0 || b.h <= 0) return;
        cairo_save(cr);
        const bool part = partial && itemList && itemView;
        if (part) {
            // The group as the whole view makes it; only its paint is cut.
            cairo_reset_clip(cr);
            ApplyClips(*itemList, itemClip, *itemView, whole);
        }
        cairo_identity_matrix(cr);
        cairo_rectangle(cr, b.x, b.y, b.w, b.h);
        cairo_clip(cr);
        cairo_push_group(cr);
        cairo_matrix_t cm = ToCairo(m);
        cairo_set_matrix(cr, &cm);
        fn();
        cairo_pop_group_to_source(cr);
        cairo_identity_matrix(cr);
        if (part) {
            cairo_rectangle(cr, viewport.x, viewport.y, viewport.w, viewport.h);
            cairo_clip(cr);
        }
        cairo_paint_with_alpha(cr, alpha);
        cairo_restore(cr);
    }

    void NineSlice(const render::DrawItem& item, const NineSliceShape& n, const Affine2D& m) {
        const float alpha = Clamp01(item.color.a);
        const Rect& r = n.rect;
        if (alpha <= 0 || !(r.width > 0) || !(r.height > 0)) return;
        if (!n.texture) {
            FillSolid(m, r, item.color);
            return;
        }
        engine::Vector2Int offset;
        if (const NineSliceEntry* e = TheNineSliceCache().Get(item, n, m, offset)) {
            cairo_identity_matrix(cr);
            cairo_set_source_surface(cr, e->surface, e->origin.x + offset.x,
                                     e->origin.y + offset.y);
            cairo_paint_with_alpha(cr, alpha);
            return;
        }
        // Too large to keep: drawn into a group of its visible part.
        const detail::IntRect b = Intersect(DeviceBounds(m, r), WholeClipBounds());
        if (b.w <= 0 || b.h <= 0) return;
        cairo_surface_t* s = DrawNineSlice(item, n, m, b);
        if (!s) return;
        cairo_identity_matrix(cr);
        cairo_set_source_surface(cr, s, b.x, b.y);
        cairo_paint_with_alpha(cr, alpha);
        cairo_surface_destroy(s);
    }

    // The clips of an item (and the viewport) as one box of whole target
    // pixels, when they are that; else the item goes through cairo's clip.
    std::optional<detail::PixelBox> PixelClip(const RenderList& list, std::int32_t clip,
                                              const View& view, detail::IntRect area) const {
        detail::PixelBox box{area.x, area.y, area.x + area.w, area.y + area.h};
        for (int guard = 0; clip >= 0 && guard < 64; ++guard) {
            const ClipRect& c = list.Clips()[static_cast<std::size_t>(clip)];
            const Affine2D m = view.worldToPixel * c.transform;
            if (m.xy != 0 || m.yx != 0 || !Usable(m)) return std::nullopt;
            const Rect b = m.MapBounds(c.rect);
            if (!Whole(b.x) || !Whole(b.y) || !Whole(b.x + b.width) || !Whole(b.y + b.height) ||
                !(std::fabs(b.x) < 1e6f) || !(std::fabs(b.y) < 1e6f) ||
                !(std::fabs(b.width) < 1e6f) || !(std::fabs(b.height) < 1e6f))
                return std::nullopt;
            const auto lo = [](float v) { return static_cast<int>(std::lround(v)); };
            box = detail::Intersect(box, {lo(b.x), lo(b.y), lo(b.x + b.width), lo(b.y + b.height)});
            clip = c.parent;
        }
        return box;
    }

    // Textured quads and nine-slices inside a whole-pixel clip, composited
    // straight into the target. False leaves the item to cairo: solid fills,
    // and axis-aligned pictures whose edges fall between pixels (cairo
    // smooths those edges).
    // Pixels outside `limit` are left as they are (a part of a view).
    bool Direct(const render::DrawItem& item, const Affine2D& m, detail::PixelBox clip,
                detail::PixelBox limit) {
        if (const auto* q = std::get_if<QuadShape>(&item.shape)) {
            if (!q->texture) return false;
            const float alpha = Clamp01(item.color.a);
            if (alpha <= 0 || !(q->rect.width > 0) || !(q->rect.height > 0)) return true;
            const bool axisAligned = m.xy == 0 && m.yx == 0;
            const Rect d = m.MapBounds(q->rect);
            if (axisAligned &&
                (!Whole(d.x) || !Whole(d.y) || !Whole(d.x + d.width) || !Whole(d.y + d.height)))
                return false;
            const detail::IntRect src = detail::SourcePixels(*q->texture, q->source);
            cairo_surface_t* s = detail::RegionSurface(q->texture, src, ToBytes(item.color),
                                                       ToBytes(item.black), item.twoColor);
            if (!s) return true;
            const detail::IntRect b = DeviceBounds(m, q->rect);
            const cairo_matrix_t t =
                TargetToSource(m, q->rect, cairo_image_surface_get_width(s),
                               cairo_image_surface_get_height(s), q->flipX, q->flipY);
            detail::DrawPicture(surface, clip, {b.x, b.y, b.x + b.w, b.y + b.h}, s, t, q->filter,
                                AlphaByte(alpha), limit);
            return true;
        }
        if (const auto* n = std::get_if<NineSliceShape>(&item.shape)) {
            if (!n->texture) return false;
            const float alpha = Clamp01(item.color.a);
            if (alpha <= 0 || !(n->rect.width > 0) || !(n->rect.height > 0)) return true;
            engine::Vector2Int offset;
            const NineSliceEntry* e = TheNineSliceCache().Get(item, *n, m, offset);
            if (!e) return false;
            const int x = e->origin.x + offset.x, y = e->origin.y + offset.y;
            cairo_matrix_t t;
            cairo_matrix_init_translate(&t, -x, -y);
            detail::DrawPicture(surface, clip,
                                {x, y, x + cairo_image_surface_get_width(e->surface),
                                 y + cairo_image_surface_get_height(e->surface)},
                                e->surface, t, Filter::Nearest, AlphaByte(alpha), limit);
            return true;
        }
        return false;
    }

    void Mesh(const render::DrawItem& item, const MeshShape& ms, const Affine2D& m) {
        if (!ms.mesh || ms.mesh->triangles.empty()) return;
        const float alpha = Clamp01(item.color.a);
        if (alpha <= 0) return;
        const detail::IntRect clip = WholeClipBounds();
        MeshCacheEntry key;
        key.mesh = ms.mesh;
        key.texture = ms.texture;
        key.uploads = ms.texture ? ms.texture->UploadCount() : 0;
        key.transform = m;
        key.tint = item.color;
        key.tint.a = 1;
        key.black = item.black;
        key.twoColor = item.twoColor;
        key.filter = ms.filter;
        key.clip = clip;
        const MeshCacheEntry* hit = TheMeshCache().Find(key);
        if (!hit || hit->onTarget) {
            MeshRaster raster;
            raster.transform = m;
            raster.tint = key.tint;
            raster.twoColor = item.twoColor;
            raster.black = item.black;
            raster.filter = ms.filter;
            if (ms.texture) raster.texture = detail::SurfaceFor(ms.texture);
            // Drawn for the first time (the ground while the camera pans), an
            // unfaded mesh inside a clip of whole pixels goes straight onto
            // the target, without a picture to clear and paint.
            const auto box = itemList && itemView
                                 ? PixelClip(*itemList, itemClip, *itemView, viewport)
                                 : std::nullopt;
            const bool onto = !hit && !partial && alpha >= 1 && box && box->x0 == clip.x &&
                              box->y0 == clip.y && box->x1 == clip.x + clip.w &&
                              box->y1 == clip.y + clip.h &&
                              cairo_image_surface_get_format(surface) == CAIRO_FORMAT_ARGB32 &&
                              raster.CanDrawOnto(*ms.mesh);
            if (onto)
                raster.DrawOnto(*ms.mesh, clip, surface);
            else
                raster.Draw(*ms.mesh, clip);
            if (raster.Empty() && !raster.Blank()) return;
            // A blank raster is kept without a surface: nothing to paint, the
            // outline still drawn.
            if (raster.Surface()) key.surface = cairo_surface_reference(raster.Surface());
            key.origin = raster.Origin();
            key.onTarget = raster.OnTarget();
            if (hit)
                TheMeshCache().Replace(hit, std::move(key));
            else
                hit = &TheMeshCache().Add(std::move(key));
        }
        cairo_save(cr);
        cairo_identity_matrix(cr);
        if (hit->surface && !hit->onTarget) {
            cairo_set_source_surface(cr, hit->surface, hit->origin.x, hit->origin.y);
            cairo_paint_with_alpha(cr, alpha);
        }
        if (ms.cellOutlineWidth > 0) {
            const auto& v = ms.mesh->vertices;
            const auto& tr = ms.mesh->triangles;
            Color c = ms.cellOutlineColor;
            cairo_set_source_rgba(cr, Clamp01(c.r), Clamp01(c.g), Clamp01(c.b),
                                  Clamp01(c.a * alpha));
            cairo_set_line_width(cr, ms.cellOutlineWidth);
            cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
            for (std::size_t cell = 0; cell + 5 < tr.size(); cell += 6) {
                // The outline of two triangles: the edges they do not share.
                std::int32_t idx[6];
                bool ok = true;
                for (int k = 0; k < 6; ++k) {
                    idx[k] = tr[cell + static_cast<std::size_t>(k)];
                    ok = ok && idx[k] >= 0 && static_cast<std::size_t>(idx[k]) < v.size();
                }
                if (!ok) continue;
                for (int t = 0; t < 2; ++t)
                    for (int e = 0; e < 3; ++e) {
                        const std::int32_t a = idx[t * 3 + e], b = idx[t * 3 + (e + 1) % 3];
                        bool shared = false;
                        const int o = (1 - t) * 3;
                        for (int f = 0; f < 3; ++f) {
                            const std::int32_t c0 = idx[o + f], c1 = idx[o + (f + 1) % 3];
                            if ((c0 == a && c1 == b) || (c0 == b && c1 == a)) shared = true;
                        }
                        if (shared) continue;
                        const auto pa = m.Apply(
                            {v[static_cast<std::size_t>(a)].x, v[static_cast<std::size_t>(a)].y});
                        const auto pb = m.Apply(
                            {v[static_cast<std::size_t>(b)].x, v[static_cast<std::size_t>(b)].y});
                        cairo_move_to(cr, pa.x, pa.y);
                        cairo_line_to(cr, pb.x, pb.y);
                    }
            }
            cairo_stroke(cr);
        }
        cairo_restore(cr);
    }

    void ShowGlyphs(const TextLayout& layout, float dx, float dy, bool outline, Color tint,
                    std::vector<cairo_glyph_t>& buf) {
        const auto& g = layout.glyphs;
        std::size_t i = 0;
        while (i < g.size()) {
            std::size_t j = i;
            buf.clear();
            while (j < g.size() && g[j].size == g[i].size && g[j].face == g[i].face &&
                   (outline || g[j].color == g[i].color)) {
                buf.push_back({g[j].glyph, static_cast<double>(g[j].x + dx),
                               static_cast<double>(g[j].y + dy)});
                ++j;
            }
            Color c = outline ? layout.style.outlineColor : g[i].color * tint;
            if (outline) c.a *= tint.a * g[i].color.a;
            // Glyphs the layout's face lacks come from a fallback face.
            cairo_set_font_face(cr, detail::CairoFace(layout.FaceOf(g[i])));
            cairo_set_font_size(cr, g[i].size);
            cairo_set_source_rgba(cr, Clamp01(c.r), Clamp01(c.g), Clamp01(c.b), Clamp01(c.a));
            cairo_show_glyphs(cr, buf.data(), static_cast<int>(buf.size()));
            i = j;
        }
    }

    void Text(const render::DrawItem& item, const TextShape& ts, const Affine2D& m) {
        if (!ts.layout || !ts.layout->face || ts.layout->glyphs.empty()) return;
        const float alpha = Clamp01(item.color.a);
        if (alpha <= 0) return;
        const TextLayout& layout = *ts.layout;
        // Layout space: y down from the box's top-left corner at origin.
        const Affine2D lm = m * Affine2D{1, 0, 0, -1, ts.origin.x, ts.origin.y};
        if (!Usable(lm)) return;
        // Box of every glyph (alignment may put them past the widest line).
        const float pad = 4 + layout.style.outlineDistance;
        float bx0 = 0, bx1 = layout.width;
        for (const auto& g : layout.glyphs) {
            bx0 = std::min(bx0, g.x);
            bx1 = std::max(bx1, g.x + g.size * 1.5f);
        }
        const Rect box{bx0 - pad, -pad, bx1 - bx0 + 2 * pad, layout.height + 2 * pad};
        Color tint = item.color;
        auto draw = [&] {
            cairo_matrix_t cm = ToCairo(lm);
            cairo_set_matrix(cr, &cm);
            cairo_set_font_face(cr, detail::CairoFace(*layout.face));
            cairo_set_font_options(cr, fontOptions);
            std::vector<cairo_glyph_t> buf;
            const float d = layout.style.outlineDistance;
            if (d > 0 && layout.style.outlineColor.a > 0) {
                static constexpr int kOffsets[8][2] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0},
                                                       {1, 0},   {-1, 1}, {0, 1},  {1, 1}};
                for (const auto& o : kOffsets)
                    ShowGlyphs(layout, static_cast<float>(o[0]) * d, static_cast<float>(o[1]) * d,
                               true, tint, buf);
            }
            ShowGlyphs(layout, 0, 0, false, tint, buf);
        };
        if (alpha >= 1) {
            tint.a = 1;
            draw();
        } else {
            tint.a = 1;
            // Lines as drawn, then faded as one picture.
            GroupOver(lm, box, alpha, draw);
        }
    }
};

Canvas::Canvas(std::int32_t width, std::int32_t height)
    : width_(width), height_(height), impl_(std::make_unique<Impl>()) {
    if (width < 1 || height < 1 || width > engine::Texture::kMaxSize ||
        height > engine::Texture::kMaxSize)
        throw ArgumentOutOfRangeException("width", "Canvas size must be 1 to 8192 a side");
    impl_->surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    impl_->cr = cairo_create(impl_->surface);
    impl_->fontOptions = cairo_font_options_create();
    cairo_font_options_set_antialias(impl_->fontOptions, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(impl_->fontOptions, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(impl_->fontOptions, CAIRO_HINT_METRICS_OFF);
    impl_->viewport = {0, 0, width, height};
}

Canvas::Canvas(const TextureHandle& target)
    : width_(target ? target->Width() : 0),
      height_(target ? target->Height() : 0),
      impl_(std::make_unique<Impl>()) {
    if (!target) throw ArgumentNullException("target");
    impl_->target = target;
    impl_->surface = cairo_surface_reference(detail::SurfaceFor(target));
    impl_->cr = cairo_create(impl_->surface);
    impl_->fontOptions = cairo_font_options_create();
    cairo_font_options_set_antialias(impl_->fontOptions, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(impl_->fontOptions, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(impl_->fontOptions, CAIRO_HINT_METRICS_OFF);
    impl_->viewport = {0, 0, width_, height_};
}

Canvas::~Canvas() {
    cairo_font_options_destroy(impl_->fontOptions);
    cairo_destroy(impl_->cr);
    if (impl_->target) {
        try {
            detail::TargetDrawn(impl_->target);
        } catch (const std::exception& e) {
            engine::Log::Error(std::string("Handing back a render target failed: ") + e.what());
        }
    }
    cairo_surface_destroy(impl_->surface);
}

void Canvas::SetWholePictures(bool whole) {
    impl_->wholePictures = whole;
}

void Canvas::Clear(Color c) {
    cairo_t* cr = impl_->cr;
    cairo_save(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_rgba(cr, Clamp01(c.r), Clamp01(c.g), Clamp01(c.b), Clamp01(c.a));
    cairo_paint(cr);
    cairo_restore(cr);
}

void Canvas::DrawView(const RenderList& list, const View& view) {
    const Rect& vp = view.viewport;
    detail::IntRect r{0, 0, width_, height_};
    if (vp.width > 0 && vp.height > 0)
        r = {static_cast<int>(std::lround(vp.x)), static_cast<int>(std::lround(vp.y)),
             static_cast<int>(std::lround(vp.width)), static_cast<int>(std::lround(vp.height))};
    const detail::IntRect port = Intersect(r, {0, 0, width_, height_});
    if (port.w <= 0 || port.h <= 0) return;
    Impl& im = *impl_;
    im.viewport = port;
    // The items in drawing order with the pixels each can reach; those that
    // reach none of the viewport are left out.
    auto& seen = im.seen;
    seen.clear();
    const Pass passes[2] = {Pass::World, Pass::Ui};
    for (Pass p : passes) {
        if ((p == Pass::World && !view.drawWorld) || (p == Pass::Ui && !view.drawUi)) continue;
        for (std::size_t i : list.Sorted(p, view.cullingMask)) {
            const render::DrawItem& item = list.Items()[i];
            const Affine2D m = view.worldToPixel * item.transform;
            if (!Usable(m)) continue;
            const detail::IntRect box = Intersect(ReachedPixels(item, m), port);
            if (box.w <= 0 || box.h <= 0) continue;
            const auto* q = std::get_if<QuadShape>(&item.shape);
            const bool whole = q && q->texture && (item.clip >= 0 || (m.xy == 0 && m.yx == 0));
            seen.push_back({i, box, view.clear ? ItemHash(list, item, view, m) : 0, whole});
        }
    }
    cairo_t* cr = im.cr;
    const auto clearRect = [&](const detail::IntRect& area) {
        if (!view.clear) return;
        cairo_save(cr);
        cairo_rectangle(cr, area.x, area.y, area.w, area.h);
        cairo_clip(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        const Color c = *view.clear;
        cairo_set_source_rgba(cr, Clamp01(c.r), Clamp01(c.g), Clamp01(c.b), Clamp01(c.a));
        cairo_paint(cr);
        cairo_restore(cr);
    };
    const auto drawAll = [&] {
        clearRect(port);
        for (const SeenBox& b : seen) DrawItem(list, list.Items()[b.index], view);
    };
    if (!view.clear) {
        drawAll();
        im.viewport = {0, 0, width_, height_};
        return;
    }

    // Each tile's hash: the clear colour, then every item reaching it.
    const int cols = (port.w + kTile - 1) / kTile, rows = (port.h + kTile - 1) / kTile;
    auto& tiles = im.tiles;
    {
        Hasher start;
        start.Tint(*view.clear);
        tiles.assign(static_cast<std::size_t>(cols) * static_cast<std::size_t>(rows), start.h);
    }
    for (const SeenBox& b : seen) {
        const int c0 = (b.box.x - port.x) / kTile, c1 = (b.box.x + b.box.w - 1 - port.x) / kTile;
        const int r0 = (b.box.y - port.y) / kTile, r1 = (b.box.y + b.box.h - 1 - port.y) / kTile;
        for (int row = r0; row <= r1; ++row)
            for (int col = c0; col <= c1; ++col) {
                std::uint64_t& t =
                    tiles[static_cast<std::size_t>(row) * static_cast<std::size_t>(cols) +
                          static_cast<std::size_t>(col)];
                Hasher h{t};
                h.Word(b.hash);
                t = h.h;
            }
    }
    const Color clear = *view.clear;
    const auto sameClear = [&](const Color& c) { return c == clear; };
    ViewMemo* memo = nullptr;
    for (auto& mm : im.memos)
        if (mm.viewport == port && sameClear(mm.clear)) memo = &mm;
    if (!memo) {
        if (im.memos.size() >= 4) im.memos.erase(im.memos.begin());
        im.memos.push_back({port, clear, {}, {}, {}});
        memo = &im.memos.back();
    }
    cairo_surface_flush(im.surface);
    auto* data = cairo_image_surface_get_data(im.surface);
    const std::ptrdiff_t stride = cairo_image_surface_get_stride(im.surface);
    const auto row = [&](int y) {
        return reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride) +
               port.x;
    };
    const auto width = static_cast<std::size_t>(port.w);
    const auto keep = [&](const detail::IntRect& area) {
        for (int y = area.y; y < area.y + area.h; ++y)
            std::memcpy(memo->pixels.data() + static_cast<std::size_t>(y - port.y) * width +
                            (area.x - port.x),
                        row(y) + (area.x - port.x), static_cast<std::size_t>(area.w) * 4);
    };
    const auto holdItems = [&] {
        memo->held.clear();
        for (const SeenBox& b : seen) memo->held.push_back(list.Items()[b.index]);
    };
    const bool known = !memo->pixels.empty() && memo->tiles.size() == tiles.size();
    std::size_t dirty = 0;
    if (known)
        for (std::size_t i = 0; i < tiles.size(); ++i) dirty += tiles[i] != memo->tiles[i];
    if (known && dirty * 3 <= tiles.size() * 2) {
        // The last picture, then the changed tiles drawn again, a run of
        // them along a row at a time.
        for (int y = port.y; y < port.y + port.h; ++y)
            std::memcpy(row(y), memo->pixels.data() + static_cast<std::size_t>(y - port.y) * width,
                        width * 4);
        cairo_surface_mark_dirty_rectangle(im.surface, port.x, port.y, port.w, port.h);
        auto& parts = im.parts;
        parts.clear();
        for (int tr = 0; tr < rows && dirty > 0; ++tr)
            for (int tc = 0; tc < cols;) {
                const auto at = [&](int c) {
                    return static_cast<std::size_t>(tr) * static_cast<std::size_t>(cols) +
                           static_cast<std::size_t>(c);
                };
                if (tiles[at(tc)] == memo->tiles[at(tc)]) {
                    ++tc;
                    continue;
                }
                int end = tc + 1;
                while (end < cols && tiles[at(end)] != memo->tiles[at(end)]) ++end;
                parts.push_back(Intersect(
                    {port.x + tc * kTile, port.y + tr * kTile, (end - tc) * kTile, kTile}, port));
                tc = end;
            }
        GrowParts(parts, seen);
        im.partial = true;
        im.whole = port;
        for (const detail::IntRect& part : parts) {
            im.viewport = part;
            clearRect(part);
            for (const SeenBox& b : seen)
                if (Meets(b.box, part)) DrawItem(list, list.Items()[b.index], view);
            cairo_surface_flush(im.surface);
            keep(part);
        }
        im.partial = false;
        im.viewport = {0, 0, width_, height_};
        memo->tiles.swap(tiles);
        if (dirty > 0) holdItems();
        return;
    }
    drawAll();
    im.viewport = {0, 0, width_, height_};
    // A canvas drawn once keeps only the hashes; from its second draw on it
    // keeps the picture too.
    const bool second = !memo->tiles.empty();
    memo->tiles.swap(tiles);
    if (second) {
        memo->pixels.resize(width * static_cast<std::size_t>(port.h));
        cairo_surface_flush(im.surface);
        keep(port);
        holdItems();
    }
}

void Canvas::DrawItem(const RenderList& list, const render::DrawItem& item, const View& view) {
    const Affine2D m = view.worldToPixel * item.transform;
    if (!Usable(m)) return;
    const detail::IntRect& vp = impl_->viewport;
    const detail::PixelBox limit = impl_->partial
                                       ? detail::PixelBox{vp.x, vp.y, vp.x + vp.w, vp.y + vp.h}
                                       : detail::kEverywhere;
    try {
        if (const auto clip = impl_->PixelClip(list, item.clip, view,
                                               impl_->partial ? impl_->whole : impl_->viewport);
            clip && impl_->Direct(item, m, *clip, limit))
            return;
    } catch (const std::exception& e) {
        engine::Log::Error(std::string("Drawing an item failed: ") + e.what());
        return;
    }
    cairo_t* cr = impl_->cr;
    cairo_save(cr);
    impl_->ApplyClips(list, item.clip, view);
    impl_->itemList = &list;
    impl_->itemView = &view;
    impl_->itemClip = item.clip;
    try {
        std::visit(
            [&](const auto& s) {
                using S = std::decay_t<decltype(s)>;
                if constexpr (std::is_same_v<S, QuadShape>) impl_->Quad(item, s, m);
                if constexpr (std::is_same_v<S, NineSliceShape>) impl_->NineSlice(item, s, m);
                if constexpr (std::is_same_v<S, MeshShape>) impl_->Mesh(item, s, m);
                if constexpr (std::is_same_v<S, TextShape>) impl_->Text(item, s, m);
            },
            item.shape);
    } catch (const std::exception& e) {
        engine::Log::Error(std::string("Drawing an item failed: ") + e.what());
    }
    cairo_restore(cr);
}

void Canvas::DrawGui(const RenderList& list) {
    cairo_t* cr = impl_->cr;
    for (std::size_t i : list.SortedGui()) {
        const GuiItem& g = list.GuiItems()[i];
        if (!(g.rect.width > 0) || !(g.rect.height > 0) || !(g.color.a > 0)) continue;
        cairo_save(cr);
        cairo_identity_matrix(cr);
        // Screen pixels, y down: the rect's y is its top edge.
        const Affine2D m{1, 0, 0, -1, 0, 2 * g.rect.y + g.rect.height};
        if (g.texture) {
            render::DrawItem item;
            item.shape = QuadShape{g.texture, {}, g.rect, false, false, Filter::Bilinear};
            item.color = g.color;
            impl_->Quad(item, std::get<QuadShape>(item.shape), m);
        } else {
            impl_->FillSolid(m, g.rect, g.color);
        }
        cairo_restore(cr);
    }
}

const std::uint8_t* Canvas::Data() const {
    cairo_surface_flush(impl_->surface);
    return cairo_image_surface_get_data(impl_->surface);
}

std::int32_t Canvas::Stride() const {
    return cairo_image_surface_get_stride(impl_->surface);
}

namespace detail {

namespace {

// Straight colour channel of a premultiplied one, by alpha (row) and channel
// (column): round(c * 255 / a), at most 255; 0 where alpha is 0.
const std::uint8_t* UnpremultiplyTable() {
    static const std::vector<std::uint8_t> table = [] {
        std::vector<std::uint8_t> t(std::size_t{256} * 256, 0);
        for (std::uint32_t a = 1; a < 256; ++a)
            for (std::uint32_t c = 0; c < 256; ++c)
                t[std::size_t{a} * 256 + c] =
                    static_cast<std::uint8_t>(std::min<std::uint32_t>(255, (c * 255 + a / 2) / a));
        return t;
    }();
    return table.data();
}

// One premultiplied ARGB word as straight RGBA bytes.
void UnpremultiplyPixel(std::uint32_t p, const std::uint8_t* un, std::uint8_t* out) {
    const std::uint32_t a = p >> 24;
    if (a == 255) {  // opaque: the channels stand as they are
        out[0] = static_cast<std::uint8_t>(p >> 16);
        out[1] = static_cast<std::uint8_t>(p >> 8);
        out[2] = static_cast<std::uint8_t>(p);
    } else {
        const std::uint8_t* ua = un + std::size_t{a} * 256;
        out[0] = ua[(p >> 16) & 255];
        out[1] = ua[(p >> 8) & 255];
        out[2] = ua[p & 255];
    }
    out[3] = static_cast<std::uint8_t>(a);
}

}  // namespace

void Unpremultiply(const std::uint8_t* data, int stride, int width, int height,
                   std::uint8_t* pixels) {
    const std::uint8_t* un = UnpremultiplyTable();
    for (int row = 0; row < height; ++row) {
        const auto* in = reinterpret_cast<const std::uint32_t*>(
            data + static_cast<std::ptrdiff_t>(row) * stride);
        std::uint8_t* out = pixels + static_cast<std::size_t>(height - 1 - row) *
                                         static_cast<std::size_t>(width) * 4;
        for (int x = 0; x < width;) {
            // Opaque stretches four pixels at a time, then a few one by one.
            x += CopyOpaqueSwapped(out + static_cast<std::size_t>(x) * 4, in + x, width - x);
            for (const int end = std::min(width, x + 4); x < end; ++x)
                UnpremultiplyPixel(in[x], un, out + static_cast<std::size_t>(x) * 4);
        }
    }
}

}  // namespace detail

void Canvas::CopyTo(engine::Texture& t) const {
    if (t.Width() != width_ || t.Height() != height_)
        throw ArgumentException("Texture size differs from the canvas", "texture");
    detail::Unpremultiply(Data(), Stride(), width_, height_, t.MutableData().data());
    t.Apply();
}

std::shared_ptr<engine::Texture> Canvas::ToTexture() const {
    auto t = std::make_shared<engine::Texture>(width_, height_);
    CopyTo(*t);
    return t;
}

void Canvas::Load(const engine::Texture& t) {
    if (t.Width() != width_ || t.Height() != height_)
        throw ArgumentException("Texture size differs from the canvas", "texture");
    detail::ConvertTexture(t, impl_->surface);
}

}  // namespace platform::render
