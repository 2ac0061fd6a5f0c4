// The renderer's copies of textures as cairo surfaces.
#include <cstring>
#include <unordered_map>

#include "platform/render/RenderInternal.h"

namespace platform::render::detail {

namespace {

struct Entry {
    std::weak_ptr<engine::Texture> texture;
    std::int64_t uploads = -1;
    std::int32_t width = 0, height = 0;
    cairo_surface_t* surface = nullptr;
};

struct Cache {
    std::unordered_map<const engine::Texture*, Entry> entries;
    ~Cache() { Clear(); }
    void Clear() {
        for (auto& [k, e] : entries) cairo_surface_destroy(e.surface);
        entries.clear();
    }
};

Cache& TheCache() {
    static Cache c;
    return c;
}

void Convert(const engine::Texture& t, cairo_surface_t* s) {
    cairo_surface_flush(s);
    unsigned char* dst = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    const auto& src = t.Data();
    const int w = t.Width(), h = t.Height();
    for (int row = 0; row < h; ++row) {
        // Texture rows run from the bottom, surface rows from the top.
        const std::uint8_t* in = src.data() + static_cast<std::size_t>(h - 1 - row) * w * 4;
        auto* out =
            reinterpret_cast<std::uint32_t*>(dst + static_cast<std::ptrdiff_t>(row) * stride);
        for (int x = 0; x < w; ++x, in += 4) {
            const std::uint32_t a = in[3];
            const std::uint32_t r = (in[0] * a + 127) / 255;
            const std::uint32_t g = (in[1] * a + 127) / 255;
            const std::uint32_t b = (in[2] * a + 127) / 255;
            out[x] = (a << 24) | (r << 16) | (g << 8) | b;
        }
    }
    cairo_surface_mark_dirty(s);
}

}  // namespace

cairo_surface_t* SurfaceFor(const TextureHandle& texture) {
    if (!texture) return nullptr;
    auto& c = TheCache();
    Entry& e = c.entries[texture.get()];
    const bool stale = e.texture.lock() != texture;  // address reused by a new texture
    if (stale || e.uploads != texture->UploadCount() || e.width != texture->Width() ||
        e.height != texture->Height()) {
        if (e.surface && (e.width != texture->Width() || e.height != texture->Height())) {
            cairo_surface_destroy(e.surface);
            e.surface = nullptr;
        }
        if (!e.surface)
            e.surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, texture->Width(),
                                                   texture->Height());
        Convert(*texture, e.surface);
        e.texture = texture;
        e.uploads = texture->UploadCount();
        e.width = texture->Width();
        e.height = texture->Height();
    }
    return e.surface;
}

void PruneTextureCache() {
    auto& c = TheCache();
    for (auto it = c.entries.begin(); it != c.entries.end();) {
        if (it->second.texture.expired()) {
            cairo_surface_destroy(it->second.surface);
            it = c.entries.erase(it);
        } else {
            ++it;
        }
    }
}

void ResetTextureCache() {
    TheCache().Clear();
}

}  // namespace platform::render::detail
