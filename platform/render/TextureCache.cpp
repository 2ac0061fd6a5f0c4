// The renderer's copies of textures as cairo surfaces.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "platform/render/Blit.h"
#include "platform/render/RenderInternal.h"

namespace platform::render::detail {

namespace {

struct Entry {
    std::weak_ptr<engine::Texture> texture;
    std::int64_t uploads = -1;
    std::int32_t width = 0, height = 0;
    cairo_surface_t* surface = nullptr;
};

struct RegionKey {
    const engine::Texture* texture;
    std::int64_t uploads;
    IntRect rect;
    std::uint32_t tint, black;
    bool twoColor;
    bool operator==(const RegionKey&) const = default;
};
struct RegionHash {
    std::size_t operator()(const RegionKey& k) const {
        std::size_t h = std::hash<const void*>()(k.texture);
        auto mix = [&](std::uint64_t v) {
            h ^= std::hash<std::uint64_t>()(v) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
        };
        mix(static_cast<std::uint64_t>(k.uploads));
        mix((static_cast<std::uint64_t>(static_cast<std::uint32_t>(k.rect.x)) << 32) |
            static_cast<std::uint32_t>(k.rect.y));
        mix((static_cast<std::uint64_t>(static_cast<std::uint32_t>(k.rect.w)) << 32) |
            static_cast<std::uint32_t>(k.rect.h));
        mix((static_cast<std::uint64_t>(k.tint) << 32) | k.black);
        mix(k.twoColor);
        return h;
    }
};
struct Region {
    std::weak_ptr<engine::Texture> texture;
    cairo_surface_t* surface = nullptr;
    std::size_t bytes = 0;  // 0 for a view into the texture's own copy
};

// Region copies beyond this many, or beyond this many bytes, are dropped all
// together (they are remade on demand).
constexpr std::size_t kMaxRegions = 4096;
constexpr std::size_t kMaxRegionBytes = 64u << 20;
// Frames between two looks for copies of textures that are gone.
constexpr int kPruneFrames = 30;
#if defined(__GLIBC__)
// Bytes of copies dropped at once that give the freed memory back.
constexpr std::size_t kTrimBytes = 4u << 20;
#endif

std::size_t Bytes(cairo_surface_t* s) {
    return static_cast<std::size_t>(cairo_image_surface_get_stride(s)) *
           static_cast<std::size_t>(cairo_image_surface_get_height(s));
}

struct Cache {
    std::unordered_map<const engine::Texture*, Entry> entries;
    std::unordered_map<RegionKey, Region, RegionHash> regions;
    std::size_t regionBytes = 0;
    // Copies made since the last prune, and frames since then.
    bool grown = false;
    int framesSincePrune = 0;
    ~Cache() { Clear(); }
    void ClearRegions() {
        for (auto& [k, r] : regions) cairo_surface_destroy(r.surface);
        regions.clear();
        regionBytes = 0;
    }
    void Clear() {
        ClearRegions();
        for (auto& [k, e] : entries) cairo_surface_destroy(e.surface);
        entries.clear();
    }
};

Cache& TheCache() {
    static Cache c;
    return c;
}

}  // namespace

void ConvertTexture(const engine::Texture& t, cairo_surface_t* s) {
    cairo_surface_flush(s);
    ForgetPixelRuns(s);
    unsigned char* dst = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    const auto& src = t.Data();
    const int w = t.Width(), h = t.Height();
    for (int row = 0; row < h; ++row) {
        // Texture rows run from the bottom, surface rows from the top.
        const std::uint8_t* in = src.data() + static_cast<std::size_t>(h - 1 - row) * w * 4;
        auto* out =
            reinterpret_cast<std::uint32_t*>(dst + static_cast<std::ptrdiff_t>(row) * stride);
        for (int x = 0; x < w;) {
            // Opaque stretches four pixels at a time, then a few one by one.
            x += CopyOpaqueSwapped(out + x, in + static_cast<std::size_t>(x) * 4, w - x);
            for (const int end = std::min(w, x + 4); x < end; ++x) {
                const std::uint8_t* px = in + static_cast<std::size_t>(x) * 4;
                const std::uint32_t a = px[3];
                const std::uint32_t r = (px[0] * a + 127) / 255;
                const std::uint32_t g = (px[1] * a + 127) / 255;
                const std::uint32_t b = (px[2] * a + 127) / 255;
                out[x] = (a << 24) | (r << 16) | (g << 8) | b;
            }
        }
    }
    cairo_surface_mark_dirty(s);
}

cairo_surface_t* SurfaceFor(const TextureHandle& texture) {
    if (!texture) return nullptr;
    // A render target's waiting draw comes first: the surface is its picture.
    if (texture->HasPendingPixels()) DrawPendingTarget(texture.get());
    auto& c = TheCache();
    Entry& e = c.entries[texture.get()];
    const bool stale = e.texture.lock() != texture;  // address reused by a new texture
    if (stale || e.uploads != texture->UploadCount() || e.width != texture->Width() ||
        e.height != texture->Height()) {
        if (e.surface && (e.width != texture->Width() || e.height != texture->Height())) {
            cairo_surface_destroy(e.surface);
            e.surface = nullptr;
        }
        if (!e.surface) {
            e.surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, texture->Width(),
                                                   texture->Height());
            c.grown = true;
        }
        ConvertTexture(*texture, e.surface);
        // The surface is what the renderer reads from now on; a decoded
        // picture's own pixels can go until someone reads them again.
        texture->ReleasePixels();
        e.texture = texture;
        e.uploads = texture->UploadCount();
        e.width = texture->Width();
        e.height = texture->Height();
    }
    return e.surface;
}

void TargetDrawn(const TextureHandle& target) {
    cairo_surface_t* s = SurfaceFor(target);
    if (!s) return;
    cairo_surface_flush(s);
    ForgetPixelRuns(s);
    // The fill keeps the surface alive: the cache may drop it first.
    std::shared_ptr<cairo_surface_t> held(cairo_surface_reference(s), cairo_surface_destroy);
    const int w = target->Width(), h = target->Height();
    target->SetPendingPixels([held = std::move(held), w, h](std::span<std::uint8_t> rgba) {
        cairo_surface_flush(held.get());
        Unpremultiply(cairo_image_surface_get_data(held.get()),
                      cairo_image_surface_get_stride(held.get()), w, h, rgba.data());
    });
    // The surface holds this upload already.
    TheCache().entries[target.get()].uploads = target->UploadCount();
}

void TargetPending(const TextureHandle& target, std::function<void()> draw) {
    // The camera would start from the target's pixels as they are now.
    cairo_surface_t* s = SurfaceFor(target);
    if (!s) return;
    std::shared_ptr<cairo_surface_t> held(cairo_surface_reference(s), cairo_surface_destroy);
    const int w = target->Width(), h = target->Height();
    target->SetPendingPixels(
        [held = std::move(held), w, h, draw = std::move(draw)](std::span<std::uint8_t> rgba) {
            draw();
            cairo_surface_flush(held.get());
            Unpremultiply(cairo_image_surface_get_data(held.get()),
                          cairo_image_surface_get_stride(held.get()), w, h, rgba.data());
        });
    // The surface stands for this upload: the draw goes into it.
    TheCache().entries[target.get()].uploads = target->UploadCount();
}

IntRect SourcePixels(const engine::Texture& t, const engine::Rect& source) {
    if (!(source.width > 0) || !(source.height > 0)) return {0, 0, t.Width(), t.Height()};
    auto clampTo = [](float v, int hi) {
        if (!(v > 0)) return 0;  // NaN too
        if (v >= static_cast<float>(hi)) return hi;
        return static_cast<int>(std::lround(v));
    };
    const int x0 = clampTo(source.x, t.Width()), y0 = clampTo(source.y, t.Height());
    const int x1 = clampTo(source.x + source.width, t.Width());
    const int y1 = clampTo(source.y + source.height, t.Height());
    return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

namespace {
const cairo_user_data_key_t kViewedKey{};

// A surface of the region's pixels within `whole` (its rows in place), which
// keeps a reference to it; null when cairo cannot make one.
cairo_surface_t* ViewInto(cairo_surface_t* whole, IntRect region) {
    cairo_surface_flush(whole);
    const int stride = cairo_image_surface_get_stride(whole);
    unsigned char* data = cairo_image_surface_get_data(whole);
    if (!data) return nullptr;
    cairo_surface_t* s =
        cairo_image_surface_create_for_data(data + static_cast<std::ptrdiff_t>(region.y) * stride +
                                                static_cast<std::ptrdiff_t>(region.x) * 4,
                                            CAIRO_FORMAT_ARGB32, region.w, region.h, stride);
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        return nullptr;
    }
    if (cairo_surface_set_user_data(s, &kViewedKey, cairo_surface_reference(whole), [](void* p) {
            cairo_surface_destroy(static_cast<cairo_surface_t*>(p));
        }) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(whole);
        cairo_surface_destroy(s);
        return nullptr;
    }
    return s;
}
}  // namespace

cairo_surface_t* RegionSurface(const TextureHandle& texture, IntRect region, engine::Color32 tint,
                               engine::Color32 black, bool twoColor) {
    if (!texture || region.w <= 0 || region.h <= 0) return nullptr;
    cairo_surface_t* whole = SurfaceFor(texture);
    const bool plain = tint.r == 255 && tint.g == 255 && tint.b == 255 && !twoColor;
    if (plain && region == IntRect{0, 0, texture->Width(), texture->Height()}) return whole;
    auto& c = TheCache();
    const auto pack = [](engine::Color32 k) {
        return (std::uint32_t{k.r} << 16) | (std::uint32_t{k.g} << 8) | k.b;
    };
    RegionKey key{texture.get(), texture->UploadCount(),      region,
                  pack(tint),    twoColor ? pack(black) : 0u, twoColor};
    auto it = c.regions.find(key);
    if (it != c.regions.end()) {
        if (it->second.texture.lock() == texture) return it->second.surface;
        c.regionBytes -= it->second.bytes;
        cairo_surface_destroy(it->second.surface);
        c.regions.erase(it);
    }
    if (c.regions.size() >= kMaxRegions || c.regionBytes >= kMaxRegionBytes) c.ClearRegions();
    // An untinted region of a picture that stays as it is (its own pixels
    // were let go of) is read from the texture's copy in place.
    if (plain && texture->PixelsReleased()) {
        if (cairo_surface_t* view = ViewInto(whole, region)) {
            c.regions.emplace(key, Region{texture, view, 0});
            return view;
        }
    }
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, region.w, region.h);
    c.regionBytes += Bytes(s);
    c.grown = true;
    cairo_surface_flush(s);
    const unsigned char* src = cairo_image_surface_get_data(whole);
    const int srcStride = cairo_image_surface_get_stride(whole);
    unsigned char* dst = cairo_image_surface_get_data(s);
    const int dstStride = cairo_image_surface_get_stride(s);
    for (int row = 0; row < region.h; ++row) {
        const auto* in = reinterpret_cast<const std::uint32_t*>(
                             src + static_cast<std::ptrdiff_t>(region.y + row) * srcStride) +
                         region.x;
        auto* out =
            reinterpret_cast<std::uint32_t*>(dst + static_cast<std::ptrdiff_t>(row) * dstStride);
        if (plain) {
            std::memcpy(out, in, static_cast<std::size_t>(region.w) * 4);
            continue;
        }
        for (int x = 0; x < region.w; ++x) {
            const std::uint32_t p = in[x];
            const std::uint32_t a = p >> 24;
            const std::uint32_t ch[3] = {(p >> 16) & 255, (p >> 8) & 255, p & 255};
            const std::uint32_t lt[3] = {tint.r, tint.g, tint.b};
            const std::uint32_t dk[3] = {black.r, black.g, black.b};
            std::uint32_t o[3];
            for (int k = 0; k < 3; ++k) {
                std::uint32_t v = ch[k] * lt[k];
                if (twoColor) v += (a - std::min(a, ch[k])) * dk[k];
                o[k] = std::min(a, (v + 127) / 255);
            }
            out[x] = (a << 24) | (o[0] << 16) | (o[1] << 8) | o[2];
        }
    }
    cairo_surface_mark_dirty(s);
    c.regions.emplace(key, Region{texture, s, Bytes(s)});
    return s;
}

namespace {
// Drops the entries whose texture is gone.
template <class Map>
void DropExpired(Map& map) {
    for (auto it = map.begin(); it != map.end();) {
        if (it->second.texture.expired()) {
            cairo_surface_destroy(it->second.surface);
            it = map.erase(it);
        } else {
            ++it;
        }
    }
}
}  // namespace

#if defined(__GLIBC__)
namespace {
// Bytes of the texture copies kept now.
std::size_t EntryBytes(const Cache& c) {
    std::size_t n = 0;
    for (const auto& [k, e] : c.entries)
        if (e.surface) n += Bytes(e.surface);
    return n;
}
}  // namespace
#endif

void PruneTextureCache() {
    auto& c = TheCache();
    // Regions of a texture's earlier contents are never asked for again.
    for (auto it = c.regions.begin(); it != c.regions.end();) {
        const TextureHandle t = it->second.texture.lock();
        if (!t || t->UploadCount() != it->first.uploads) {
            c.regionBytes -= it->second.bytes;
            cairo_surface_destroy(it->second.surface);
            it = c.regions.erase(it);
        } else {
            ++it;
        }
    }
    DropExpired(c.entries);
    PruneDrawnPanels();
    c.grown = false;
    c.framesSincePrune = 0;
}

void PruneTextureCacheAtFrameEnd() {
    auto& c = TheCache();
    // Copies are made when new textures show (a scene loads): some frames
    // after that, those of the textures let go of are dropped.
    if (++c.framesSincePrune < kPruneFrames || !c.grown) return;
#if defined(__GLIBC__)
    const std::size_t before = EntryBytes(c) + c.regionBytes;
    PruneTextureCache();
    // A scene's pictures went: the allocator hands the pages it keeps free
    // back to the system, or the next scene's pictures would land beside them.
    if (before > EntryBytes(c) + c.regionBytes + kTrimBytes) malloc_trim(0);
#else
    PruneTextureCache();
#endif
}

void ResetTextureCache() {
    TheCache().Clear();
    ResetDrawnPanels();
}

}  // namespace platform::render::detail
