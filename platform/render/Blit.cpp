/*
 * Draws pictures straight into the pixels of cairo image surfaces, as 32-bit premultiplied ARGB
 * words. DrawPicture clips, then picks the cheapest path the matrix allows: CopyRuns for
 * whole-pixel offsets, Composite for other axis-aligned maps, SampleRows for the rest. The matrix
 * maps target positions to source positions. Facts worked out from a source's pixels (runs, flat
 * footprints, shown box) are kept on its surface as user data, so ForgetPixelRuns must be called
 * after its pixels change. CopyOpaqueSwapped stands apart and converts the channel order of opaque
 * pixels.
 */
#include "platform/render/Blit.h"

#include <pixman.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <memory>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace platform::render::detail {

namespace {

// x * k / 255 on the four channels at once, rounded.
inline std::uint32_t Scale(std::uint32_t p, std::uint32_t k) {
    // Two channels share a word in 16-bit lanes. Adding 128 and then the high byte divides by 255
    // with rounding: 200 * 128 = 25600, plus 128 is 25728, plus 100 is 25828, and >> 8 gives 100.
    // The largest sum, 65407, still fits its lane, so nothing carries into the neighbour.
    std::uint32_t rb = (p & 0xff00ffu) * k + 0x800080u;
    rb = ((rb + ((rb >> 8) & 0xff00ffu)) >> 8) & 0xff00ffu;
    std::uint32_t ag = ((p >> 8) & 0xff00ffu) * k + 0x800080u;
    ag = (ag + ((ag >> 8) & 0xff00ffu)) & 0xff00ff00u;
    return rb | ag;
}

// a + (b - a) * w / 256 on the four channels at once (w 0..255).
inline std::uint32_t Lerp(std::uint32_t a, std::uint32_t b, std::uint32_t w) {
    // A lane holds at most 255 * 256 = 65280, so the channels stay apart. The result is cut, not
    // rounded, and equal inputs come back unchanged. From 100 to 200 with w = 64: (100 * 192 + 200
    // * 64) >> 8 = 125.
    const std::uint32_t v = 256 - w;
    const std::uint32_t rb = (((a & 0xff00ffu) * v + (b & 0xff00ffu) * w) >> 8) & 0xff00ffu;
    const std::uint32_t ag =
        (((a >> 8) & 0xff00ffu) * v + ((b >> 8) & 0xff00ffu) * w) & 0xff00ff00u;
    return rb | ag;
}

// The source is premultiplied: no channel exceeds its alpha, so the sum stays within 255 and needs
// no clamp. Alpha 0 then means all channels are 0, and the target is left as it is.
inline void Over(std::uint32_t& d, std::uint32_t s) {
    const std::uint32_t a = s >> 24;
    if (a == 255)
        d = s;
    else if (a != 0)
        d = s + Scale(d, 255 - a);
}

// Over() along a run, four pixels at a time where SSE2 is there (the same
// rounding, so the same bytes).
void OverRun(std::uint32_t* d, const std::uint32_t* s, int n) {
    int i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128(), all = _mm_set1_epi32(255);
    const __m128i half = _mm_set1_epi16(128);
    // The same division by 255 as Scale(), on eight 16-bit channels at once.
    const auto scale = [&](__m128i px, __m128i k) {
        __m128i t = _mm_add_epi16(_mm_mullo_epi16(px, k), half);
        return _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8);
    };
    for (; i + 4 <= n; i += 4) {
        const __m128i sp = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        const __m128i dp = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
        // The weight of the target, 255 - alpha, for each pixel. Alpha 55 gives 200, which becomes
        // 0x00C800C8 below; unpacking that word with itself then puts 200 beside all four
        // channels.
        __m128i ia = _mm_sub_epi32(all, _mm_srli_epi32(sp, 24));
        ia = _mm_or_si128(ia, _mm_slli_epi32(ia, 16));  // in both halves of each pixel
        const __m128i lo = scale(_mm_unpacklo_epi8(dp, zero), _mm_unpacklo_epi32(ia, ia));
        const __m128i hi = scale(_mm_unpackhi_epi8(dp, zero), _mm_unpackhi_epi32(ia, ia));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i),
                         _mm_add_epi8(sp, _mm_packus_epi16(lo, hi)));
    }
#endif
    // The up to three pixels left over, or the whole run without SSE2.
    for (; i < n; ++i) Over(d[i], s[i]);
}

// A source's rows as runs of opaque and of partly transparent pixels (fully
// transparent ones are left out), so that a whole-pixel placement copies the
// opaque runs and blends only the rest. Kept on the surface until its pixels
// change (ForgetPixelRuns).
struct Run {
    // 16 bits keep the lists small, which is why RunsOf turns down wider surfaces.
    std::uint16_t x = 0, length = 0;
    bool opaque = false;
};
struct PixelRuns {
    // The runs of row y are those from rowStart[y] up to, but not including, rowStart[y + 1]; both
    // are equal for a fully transparent row.
    std::vector<std::uint32_t> rowStart;  // height + 1 entries into runs
    std::vector<Run> runs;
};
// Cairo tells user data apart by the address of the key, so the content does not matter but each
// cache needs a key object of its own.
const cairo_user_data_key_t kRunsKey{};

// Scans the surface on the first call and returns the kept list afterwards. The surface owns the
// list, so the pointer holds until ForgetPixelRuns or the surface's end. Null means the surface is
// too wide or the list could not be attached.
const PixelRuns* RunsOf(cairo_surface_t* s) {
    if (auto* r = static_cast<const PixelRuns*>(cairo_surface_get_user_data(s, &kRunsKey)))
        return r;
    const int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
    if (w > 65535) return nullptr;
    auto runs = std::make_unique<PixelRuns>();
    const auto* data = reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(s));
    const std::ptrdiff_t stride = cairo_image_surface_get_stride(s) / 4;
    for (int y = 0; y < h; ++y) {
        runs->rowStart.push_back(static_cast<std::uint32_t>(runs->runs.size()));
        const std::uint32_t* row = data + y * stride;
        for (int x = 0; x < w;) {
            const std::uint32_t a = row[x] >> 24;
            int e = x + 1;
            if (a == 0) {
                while (e < w && (row[e] >> 24) == 0) ++e;
            } else {
                // A run ends where the kind of pixel changes: alphas 0, 255, 255, 128, 0 give an
                // opaque run at 1 of length 2 and a blended one at 3 of length 1.
                const bool opaque = a == 255;
                while (e < w && (row[e] >> 24) != 0 && ((row[e] >> 24) == 255) == opaque) ++e;
                runs->runs.push_back(
                    {static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(e - x), opaque});
            }
            x = e;
        }
    }
    // The closing entry lets the last row find its end like the others.
    runs->rowStart.push_back(static_cast<std::uint32_t>(runs->runs.size()));
    PixelRuns* raw = runs.release();
    // On success cairo takes over the list and deletes it through this callback; on failure it
    // does not, so it is deleted here.
    if (cairo_surface_set_user_data(s, &kRunsKey, raw, [](void* p) {
            delete static_cast<PixelRuns*>(p);
        }) != CAIRO_STATUS_SUCCESS) {
        delete raw;
        return nullptr;
    }
    return raw;
}

// Whole-pixel placement at the source's own size, unfaded: target pixel
// (x, y) shows source pixel (x + sx, y + sy).
bool CopyRuns(cairo_surface_t* target, PixelBox box, cairo_surface_t* source, int sx, int sy) {
    const PixelRuns* runs = RunsOf(source);
    // Nothing has been written yet, so DrawPicture can still fall back to Composite.
    if (!runs) return false;
    const int sh = cairo_image_surface_get_height(source);
    const auto* src = reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(source));
    const std::ptrdiff_t ss = cairo_image_surface_get_stride(source) / 4;
    auto* dst = reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(target));
    const std::ptrdiff_t ds = cairo_image_surface_get_stride(target) / 4;
    for (int y = box.y0; y < box.y1; ++y) {
        const int row = y + sy;
        // rowStart has entries only for the source's own rows.
        if (row < 0 || row >= sh) continue;
        const std::uint32_t* in = src + row * ss;
        std::uint32_t* out = dst + static_cast<std::ptrdiff_t>(y) * ds;
        for (std::uint32_t k = runs->rowStart[static_cast<std::size_t>(row)];
             k < runs->rowStart[static_cast<std::size_t>(row) + 1]; ++k) {
            const Run& r = runs->runs[k];
            // The box is moved into source columns and cut against the run. Box 20..30 with sx =
            // -16 covers columns 4..14; a run 10..15 is cut to 10..14 and lands at 26..30.
            const int x0 = std::max<int>(r.x, box.x0 + sx);
            const int x1 = std::min<int>(r.x + r.length, box.x1 + sx);
            if (x0 >= x1) continue;
            // x0 and x1 are source columns; target column = source column - sx.
            if (r.opaque)
                std::memcpy(out + (x0 - sx), in + x0, static_cast<std::size_t>(x1 - x0) * 4);
            else
                OverRun(out + (x0 - sx), in + x0, x1 - x0);
        }
    }
    return true;
}

bool Near(double v, double to) {
    return std::fabs(v - to) < 1e-4;
}

// The pixman image only refers to the surface's pixels: the surface must outlive it, and writing
// to it writes to the surface.
pixman_image_t* Wrap(cairo_surface_t* s) {
    return pixman_image_create_bits(
        PIXMAN_a8r8g8b8, cairo_image_surface_get_width(s), cairo_image_surface_get_height(s),
        reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(s)),
        cairo_image_surface_get_stride(s));
}

// Pixman for axis-aligned maps: a plain offset at the source's own size, or
// its scaled paths (bilinear or nearest). The box lies inside the picture's
// area, so samples past the source's edge take the edge's texels (pad): a
// picture stretched from a few texels keeps its colour up to its border.
void Composite(cairo_surface_t* target, PixelBox box, cairo_surface_t* source,
               const cairo_matrix_t& t, Filter filter, std::uint8_t alpha, bool offsetOnly) {
    pixman_image_t* dst = Wrap(target);
    pixman_image_t* src = Wrap(source);
    pixman_image_t* mask = nullptr;
    // A fade is a solid mask of which the alpha counts. Multiplying by 257 spreads 8 bits over
    // pixman's 16: 255 becomes 65535, 128 becomes 32896.
    if (alpha != 255) {
        const pixman_color_t c{0, 0, 0, static_cast<std::uint16_t>(alpha * 257)};
        mask = pixman_image_create_solid_fill(&c);
    }
    int sx = box.x0, sy = box.y0;
    // Without a transform, the source origin has to carry the offset itself: box.x0 = 20 and t.x0
    // = -16 start at source column 4. With one, the origin stays in target coordinates and the
    // transform maps it.
    if (offsetOnly) {
        sx = static_cast<int>(std::lround(static_cast<double>(box.x0) + t.x0));
        sy = static_cast<int>(std::lround(static_cast<double>(box.y0) + t.y0));
    } else {
        pixman_transform_t pt;
        pixman_transform_init_identity(&pt);
        // Pixman's transform also goes from target to source, so t is copied as it is, in 16.16
        // fixed point; the last row stays that of the identity.
        pt.matrix[0][0] = pixman_double_to_fixed(t.xx);
        pt.matrix[0][1] = pixman_double_to_fixed(t.xy);
        pt.matrix[0][2] = pixman_double_to_fixed(t.x0);
        pt.matrix[1][0] = pixman_double_to_fixed(t.yx);
        pt.matrix[1][1] = pixman_double_to_fixed(t.yy);
        pt.matrix[1][2] = pixman_double_to_fixed(t.y0);
        pixman_image_set_transform(src, &pt);
        pixman_image_set_repeat(src, PIXMAN_REPEAT_PAD);
        pixman_image_set_filter(
            src, filter == Filter::Nearest ? PIXMAN_FILTER_NEAREST : PIXMAN_FILTER_BILINEAR,
            nullptr, 0);
    }
    pixman_image_composite32(PIXMAN_OP_OVER, src, mask, dst, sx, sy, 0, 0, box.x0, box.y0,
                             box.x1 - box.x0, box.y1 - box.y0);
    // This frees pixman's own images; the pixels stay with the surfaces.
    if (mask) pixman_image_unref(mask);
    pixman_image_unref(src);
    pixman_image_unref(dst);
}

// The pixel columns of a row whose centres map inside [lo, hi] along one
// source axis (u = a * x + b at centre x), widened by one pixel each side;
// false when none can.
bool Span(double a, double b, double lo, double hi, double& x0, double& x1) {
    // The coordinate is the same along the whole row, so the row is either kept whole or dropped;
    // dividing by a would blow up.
    if (std::fabs(a) < 1e-12) {
        if (b < lo || b > hi) return false;
        return true;
    }
    double p = (lo - b) / a, q = (hi - b) / a;
    // A mirrored axis (negative a) gives the ends in reverse order.
    if (p > q) std::swap(p, q);
    x0 = std::max(x0, std::floor(p - 0.5) - 1);
    x1 = std::min(x1, std::ceil(q - 0.5) + 2);
    return x0 < x1;
}

}  // namespace

// Boxes that do not overlap give an end before its start, so the result must be tested with
// Empty() before its size is used.
PixelBox Intersect(PixelBox a, PixelBox b) {
    return {std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
}

// Walks each target row and steps through the source in 16.16 fixed point, for maps that turn or
// shear. box fixes where the stepping starts and limit only which pixels are written, so a picture
// drawn in several limits gets the same samples as one drawn at once.
void SampleRows(cairo_surface_t* target, PixelBox box, cairo_surface_t* source,
                const cairo_matrix_t& t, Filter filter, std::uint8_t alpha, PixelBox limit) {
    const int sw = cairo_image_surface_get_width(source);
    const int sh = cairo_image_surface_get_height(source);
    const auto* src = reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(source));
    const std::ptrdiff_t ss = cairo_image_surface_get_stride(source) / 4;
    auto* dst = reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(target));
    const std::ptrdiff_t ds = cairo_image_surface_get_stride(target) / 4;
    const bool bilinear = filter == Filter::Bilinear;
    const double xx = t.xx, xy = t.xy, yx = t.yx, yy = t.yy, ox = t.x0, oy = t.y0;
    constexpr double kOne = 65536;
    // Rounded to 1/65536 texel, so the error grows with the number of steps: the starting pixel
    // affects the result.
    const auto du = static_cast<std::int64_t>(std::llround(xx * kOne));
    const auto dv = static_cast<std::int64_t>(std::llround(yx * kOne));
    // Pixels whose centres fall inside the source are drawn; their samples
    // past its edge take the edge's texels.
    const std::int64_t uEnd = static_cast<std::int64_t>(sw) << 16;
    const std::int64_t vEnd = static_cast<std::int64_t>(sh) << 16;
    // Clamping repeats the edge texels for samples that reach past the source.
    const auto texel = [&](std::int64_t i, std::int64_t j) -> std::uint32_t {
        i = std::clamp<std::int64_t>(i, 0, sw - 1);
        j = std::clamp<std::int64_t>(j, 0, sh - 1);
        return src[j * ss + i];
    };
    const int yEnd = std::min(box.y1, limit.y1);
    for (int y = std::max(box.y0, limit.y0); y < yEnd; ++y) {
        const double py = y + 0.5;
        double x0 = box.x0, x1 = box.x1;
        // The first test keeps the columns whose u is inside the width, the second those whose v
        // is inside the height.
        if (!Span(xx, xy * py + ox, 0, sw, x0, x1) || !Span(yx, yy * py + oy, 0, sh, x0, x1))
            continue;
        const int xa = std::max(box.x0, static_cast<int>(x0));
        const int xb = std::min({box.x1, static_cast<int>(x1), limit.x1});
        if (xa >= xb) continue;
        // The samples step from the row's first pixel, wherever the limit
        // lets the writing start.
        const double px = xa + 0.5;
        std::int64_t u = std::llround((xx * px + xy * py + ox) * kOne);
        std::int64_t v = std::llround((yx * px + yy * py + oy) * kOne);
        const int xs = std::max(xa, limit.x0);
        // Jumps over the pixels before the limit by the same steps the loop would take: from xa =
        // 10 to a limit at 40 is 30 steps.
        u += du * (xs - xa);
        v += dv * (xs - xa);
        std::uint32_t* out = dst + static_cast<std::ptrdiff_t>(y) * ds;
        for (int x = xs; x < xb; ++x, u += du, v += dv) {
            // The exact test; Span's bounds are a pixel or so too wide on each side.
            if (u < 0 || v < 0 || u >= uEnd || v >= vEnd) continue;
            std::uint32_t p;
            if (bilinear) {
                // Texel centres lie at half pixels.
                const std::int64_t tu = u - 32768, tv = v - 32768;
                // Whole part and 8-bit weight of the sample. u = 2.75 texels becomes 2.25 after
                // the half-texel shift: i = 2, weight 64. u = 0.25 becomes -0.25: i = -1, weight
                // 192, and both columns clamp to 0.
                const std::int64_t i = tu >> 16, j = tv >> 16;
                const auto wx = static_cast<std::uint32_t>((tu >> 8) & 255);
                const auto wy = static_cast<std::uint32_t>((tv >> 8) & 255);
                std::uint32_t a, b, c, d;
                // With all four texels inside the source they are read directly; along the edges
                // each goes through the clamp.
                if (i >= 0 && j >= 0 && i + 1 < sw && j + 1 < sh) {
                    const std::uint32_t* r = src + j * ss + i;
                    a = r[0], b = r[1], c = r[ss], d = r[ss + 1];
                } else {
                    a = texel(i, j), b = texel(i + 1, j), c = texel(i, j + 1),
                    d = texel(i + 1, j + 1);
                }
                // Transparent and flat parts (most of a picture) need no blend.
                if ((a | b | c | d) == 0) continue;
                // Blends along x in both rows, then between the rows. Four equal texels skip this,
                // with the same result.
                p = a == b && a == c && a == d ? a : Lerp(Lerp(a, b, wx), Lerp(c, d, wx), wy);
            } else {
                p = texel(u >> 16, v >> 16);
            }
            // All four channels are scaled, as premultiplied colour must fade with its alpha.
            if (alpha != 255) p = Scale(p, alpha);
            Over(out[x], p);
        }
    }
}

// Draws the part of area that lies in both clip and limit. Empty boxes and alpha 0 return before
// the target is touched.
void DrawPicture(cairo_surface_t* target, PixelBox clip, PixelBox area, cairo_surface_t* source,
                 const cairo_matrix_t& t, Filter filter, std::uint8_t alpha, PixelBox limit) {
    const PixelBox whole = Intersect(clip, area);
    const PixelBox box = Intersect(whole, limit);
    if (box.Empty() || alpha == 0) return;
    // Cairo must finish its pending drawing before the pixels are written directly; the mark-dirty
    // call at the end tells it they changed.
    cairo_surface_flush(target);
    const bool axisAligned = t.xy == 0 && t.yx == 0;
    // At an offset within 1e-4 of whole pixels each target pixel shows one texel, so the filter
    // makes no difference.
    const bool offsetOnly = axisAligned && t.xx == 1 && t.yy == 1 && Near(t.x0, std::round(t.x0)) &&
                            Near(t.y0, std::round(t.y0));
    if (offsetOnly && alpha == 255 &&
        CopyRuns(target, box, source, static_cast<int>(std::lround(t.x0)),
                 static_cast<int>(std::lround(t.y0)))) {
        // copied
    } else if (axisAligned) {
        Composite(target, box, source, t, filter, alpha, offsetOnly);
    } else {
        // Gets the box before limiting, since the sampling has to start at the same pixel whatever
        // the limit is.
        SampleRows(target, whole, source, t, filter, alpha, limit);
    }
    cairo_surface_mark_dirty_rectangle(target, box.x0, box.y0, box.x1 - box.x0, box.y1 - box.y0);
}

}  // namespace platform::render::detail

namespace platform::render::detail {

// Swaps the lowest and third bytes of each pixel, 0xff112233 to 0xff332211, and returns how many
// pixels it did. It works in fours and stops at the first four holding a pixel that is not opaque,
// so the caller has to convert the rest: 10 opaque pixels return 8. Without SSE2 it does none and
// returns 0.
int CopyOpaqueSwapped(void* out, const void* in, int n) {
    int i = 0;
#if defined(__SSE2__)
    auto* o = static_cast<__m128i*>(out);
    const auto* p = static_cast<const __m128i*>(in);
    const __m128i alpha = _mm_set1_epi32(static_cast<int>(0xff000000u));
    const __m128i keep = _mm_set1_epi32(static_cast<int>(0xff00ff00u));
    const __m128i low = _mm_set1_epi32(0xff), third = _mm_set1_epi32(0xff0000);
    for (; i + 4 <= n; i += 4, ++o, ++p) {
        const __m128i v = _mm_loadu_si128(p);
        // The mask has one bit per byte, so 0xffff means all four alphas are 255.
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(v, alpha), alpha)) != 0xffff) break;
        const __m128i swapped = _mm_or_si128(
            _mm_and_si128(v, keep), _mm_or_si128(_mm_and_si128(_mm_srli_epi32(v, 16), low),
                                                 _mm_and_si128(_mm_slli_epi32(v, 16), third)));
        _mm_storeu_si128(o, swapped);
    }
#else
    (void)out, (void)in, (void)n;
#endif
    return i;
}

namespace {
const cairo_user_data_key_t kFlatKey{};
}  // namespace

// Gives, for each pixel, the colour of the 2x2 block starting there if its four pixels are equal,
// or kMixedFootprint if not. The map is indexed by y * width + x, without the surface's stride,
// and belongs to the surface. Null means there is no map.
const std::uint32_t* FlatFootprints(cairo_surface_t* s) {
    using Map = std::vector<std::uint32_t>;  // empty: none for this surface
    if (auto* m = static_cast<const Map*>(cairo_surface_get_user_data(s, &kFlatKey)))
        return m->empty() ? nullptr : m->data();
    const int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
    auto map = std::make_unique<Map>();
    // Bounded: the maps are as large as their surfaces.
    if (w > 0 && h > 0 && w * h <= 512 * 512) {
        cairo_surface_flush(s);
        const auto* data = reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(s));
        const std::ptrdiff_t stride = cairo_image_surface_get_stride(s) / 4;
        map->resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
        for (int y = 0; y < h && !map->empty(); ++y) {
            const std::uint32_t* row = data + y * stride;
            // The last row and column are compared with themselves, as if the edge were repeated.
            const std::uint32_t* below = data + std::min(y + 1, h - 1) * stride;
            for (int x = 0; x < w; ++x) {
                const int right = std::min(x + 1, w - 1);
                const std::uint32_t p = row[x];
                // A real pixel with the marker's value could not be told from a mixed block, so
                // the surface gets no map; the emptied map also ends the outer loop.
                if (p == kMixedFootprint) {
                    map->clear();
                    break;
                }
                (*map)[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) +
                       static_cast<std::size_t>(x)] =
                    p == row[right] && p == below[x] && p == below[right] ? p : kMixedFootprint;
            }
        }
    }
    // An empty map is attached too, so later calls know the answer without another scan.
    Map* raw = map.release();
    if (cairo_surface_set_user_data(s, &kFlatKey, raw, [](void* p) {
            delete static_cast<Map*>(p);
        }) != CAIRO_STATUS_SUCCESS) {
        delete raw;
        return nullptr;
    }
    return raw->empty() ? nullptr : raw->data();
}

namespace {
const cairo_user_data_key_t kShownKey{};
}  // namespace

// Finds the smallest box around the pixels that are not zero and keeps a copy on the surface. A
// surface with none gives a default box.
PixelBox ShownPixels(cairo_surface_t* s) {
    if (auto* b = static_cast<const PixelBox*>(cairo_surface_get_user_data(s, &kShownKey)))
        return *b;
    cairo_surface_flush(s);
    const int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
    const auto* data = reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(s));
    const std::ptrdiff_t stride = cairo_image_surface_get_stride(s) / 4;
    // Starts inside out, so the first row with a pixel sets every side through min and max.
    PixelBox box{w, h, 0, 0};
    for (int y = 0; y < h; ++y) {
        const std::uint32_t* row = data + y * stride;
        int x0 = 0, x1 = w;
        while (x0 < w && row[x0] == 0) ++x0;
        if (x0 == w) continue;
        while (row[x1 - 1] == 0) --x1;
        // The row has a nonzero pixel at x0, which is what stops the search for x1. Rows come in
        // ascending order, so the bottom is simply y + 1.
        box = {std::min(box.x0, x0), std::min(box.y0, y), std::max(box.x1, x1), y + 1};
    }
    if (box.Empty()) box = {};
    auto* kept = new PixelBox(box);
    // The result is returned by value, so if the copy cannot be attached, the only cost is a new
    // scan next time.
    if (cairo_surface_set_user_data(s, &kShownKey, kept, [](void* p) {
            delete static_cast<PixelBox*>(p);
        }) != CAIRO_STATUS_SUCCESS)
        delete kept;
    return box;
}

// Setting null makes cairo delete the kept data, so pointers from RunsOf and FlatFootprints are
// invalid after this. The next use scans the pixels again.
void ForgetPixelRuns(cairo_surface_t* surface) {
    cairo_surface_set_user_data(surface, &kRunsKey, nullptr, nullptr);
    cairo_surface_set_user_data(surface, &kFlatKey, nullptr, nullptr);
    cairo_surface_set_user_data(surface, &kShownKey, nullptr, nullptr);
}

}  // namespace platform::render::detail
