#include "platform/render/MeshRaster.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "platform/base/Log.h"
#include "platform/render/Blit.h"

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

// Clamps a texel coordinate to -1..limit; NaN gives -1.
inline float ClampCoord(float x, float limit) {
    x = x > -1.0f ? x : -1.0f;
    return x < limit ? x : limit;
}

// Pixels of one row the span path takes at a time (a multiple of four).
constexpr int kSpanChunk = 128;

// Composites a premultiplied source pixel over a premultiplied target pixel.
inline void Over(std::uint32_t& dst, std::uint32_t t) {
    const std::uint32_t sa = t >> 24;
    if (sa == 0) return;
    if (sa == 255 || dst == 0) {
        dst = t;
        return;
    }
    const std::uint32_t k = 255 - sa;
    const std::uint32_t da = dst >> 24, dr = (dst >> 16) & 255, dg = (dst >> 8) & 255,
                        db = dst & 255;
    dst = ((sa + Div255(da * k)) << 24) | ((((t >> 16) & 255) + Div255(dr * k)) << 16) |
          ((((t >> 8) & 255) + Div255(dg * k)) << 8) | ((t & 255) + Div255(db * k));
}

// Over() along a run of pixels, four at a time where SSE2 is there, without a
// branch per pixel: the blend d * (255 - sa) / 255 + s gives the source where
// it is opaque or the target is empty, a transparent source keeps the target,
// and a channel sum past 255 carries into the next channel as Over's shifts
// and ors do. The same bytes as Over() pixel by pixel.
void OverRun(std::uint32_t* dst, const std::uint32_t* src, int n) {
    int i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128(), all = _mm_set1_epi32(255);
    const __m128i half = _mm_set1_epi16(128), low = _mm_set1_epi16(0xff);
    const auto blend = [&](__m128i d, __m128i s, __m128i k) {
        __m128i t = _mm_add_epi16(_mm_mullo_epi16(d, k), half);
        t = _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8);
        const __m128i sum = _mm_add_epi16(s, t);
        return _mm_or_si128(_mm_and_si128(sum, low), _mm_slli_epi64(_mm_srli_epi16(sum, 8), 16));
    };
    for (; i + 4 <= n; i += 4) {
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
        const __m128i sa = _mm_srli_epi32(s, 24);
        __m128i k = _mm_sub_epi32(all, sa);
        k = _mm_or_si128(k, _mm_slli_epi32(k, 16));  // in both halves of each pixel
        const __m128i lo =
            blend(_mm_unpacklo_epi8(d, zero), _mm_unpacklo_epi8(s, zero), _mm_unpacklo_epi32(k, k));
        const __m128i hi =
            blend(_mm_unpackhi_epi8(d, zero), _mm_unpackhi_epi8(s, zero), _mm_unpackhi_epi32(k, k));
        const __m128i keep = _mm_cmpeq_epi32(sa, zero);
        _mm_storeu_si128(
            reinterpret_cast<__m128i*>(dst + i),
            _mm_or_si128(_mm_and_si128(keep, d), _mm_andnot_si128(keep, _mm_packus_epi16(lo, hi))));
    }
#endif
    for (; i < n; ++i) Over(dst[i], src[i]);
}

}  // namespace

// A mesh rastered straight onto a target. Painting the mesh's own picture b
// (OVER, unfaded) onto a target pixel d gives b where b is opaque and
// Over(d, b) elsewhere: pixman's OVER rounds as Over does, and a valid
// premultiplied b never carries. A picture pixel is the Over of its writes in
// order, from transparent. So an opaque write sets the target pixel whatever
// came before, a write onto a pixel an opaque write reached blends onto it,
// and half-clear writes before any opaque one gather in a record (the
// target's pixel kept there, the record's number in the target meanwhile)
// that Finish blends onto the target. A byte per target pixel tells which;
// its tags change with each raster, so it needs no clearing.
struct detail::MeshOnto {
    struct Gathered {
        std::ptrdiff_t at;
        std::uint32_t under, picture;
    };
    std::uint32_t* pixels = nullptr;
    std::ptrdiff_t stride = 0;      // bytes
    std::uint8_t* state = nullptr;  // one a pixel, the pixels' pitch
    std::uint8_t opaque = 0, gathered = 0;
    std::vector<Gathered>* records = nullptr;

    std::uint8_t* StateOf(const std::uint32_t* p) const { return state + (p - pixels); }

    void Put(std::uint32_t* p, std::uint32_t s) {
        const std::uint32_t sa = s >> 24;
        if (sa == 0) return;
        std::uint8_t& st = *StateOf(p);
        if (sa == 255) {
            *p = s, st = opaque;
        } else if (st == opaque) {
            Over(*p, s);
        } else if (st == gathered) {
            Gathered& r = (*records)[*p];
            Over(r.picture, s);
            if ((r.picture >> 24) == 255) *p = r.picture, st = opaque;
        } else {
            records->push_back({p - pixels, *p, s});
            *p = static_cast<std::uint32_t>(records->size() - 1);
            st = gathered;
        }
    }
    void Finish() {
        for (const Gathered& r : *records)
            if (state[r.at] == gathered) {
                std::uint32_t d = r.under;
                Over(d, r.picture);
                pixels[r.at] = d;
            }
    }
};

namespace {

// Bilinear footprint of one sample: the texel columns and rows around it
// (clamped to the texture), and the weights as pairs (w << 16 | 256 - w) of
// the right or lower texel's weight w, 0..256.
struct Footprint {
    std::int32_t x0[kSpanChunk], x1[kSpanChunk], y0[kSpanChunk], y1[kSpanChunk];
    std::int32_t wx[kSpanChunk], wy[kSpanChunk];
    std::uint32_t texel[kSpanChunk];  // the blended samples
};

inline std::int32_t WeightPair(std::int32_t w) {
    return static_cast<std::int32_t>((static_cast<std::uint32_t>(w) << 16) |
                                     static_cast<std::uint32_t>(256 - w));
}

// Texture coordinates of a run of pixels of one triangle from their edge
// function values: the same arithmetic, in the same order, as
// Sampler::Sample fed with the interpolated uv, so both give identical texels
// and weights.
struct SpanCoords {
    float inv, fw, fh;
    float u0, u1, u2, v0, v1, v2;

    void Compute(const float* w0, const float* w1, int n, Footprint& out) const {
        int i = 0;
#if defined(__SSE2__)
        const __m128 inv4 = _mm_set1_ps(inv), one = _mm_set1_ps(1.0f), half = _mm_set1_ps(0.5f),
                     lo = _mm_set1_ps(-1.0f), zero = _mm_setzero_ps(), k256 = _mm_set1_ps(256.0f);
        const __m128 U0 = _mm_set1_ps(u0), U1 = _mm_set1_ps(u1), U2 = _mm_set1_ps(u2);
        const __m128 V0 = _mm_set1_ps(v0), V1 = _mm_set1_ps(v1), V2 = _mm_set1_ps(v2);
        const __m128i w256 = _mm_set1_epi32(256);
        // Floors f, clamps it and the next texel to 0..size-1 and stores the
        // weight pair of the next texel.
        auto split = [&](__m128 f, float size, std::int32_t* first, std::int32_t* second,
                         std::int32_t* weight) {
            const __m128 last = _mm_set1_ps(size - 1);
            __m128i t = _mm_cvttps_epi32(f);
            t = _mm_add_epi32(t, _mm_castps_si128(_mm_cmplt_ps(f, _mm_cvtepi32_ps(t))));
            const __m128 whole = _mm_cvtepi32_ps(t);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(first),
                             _mm_cvttps_epi32(_mm_min_ps(_mm_max_ps(whole, zero), last)));
            _mm_storeu_si128(
                reinterpret_cast<__m128i*>(second),
                _mm_cvttps_epi32(_mm_min_ps(_mm_max_ps(_mm_add_ps(whole, one), zero), last)));
            const __m128i w = _mm_cvttps_epi32(_mm_mul_ps(_mm_sub_ps(f, whole), k256));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(weight),
                             _mm_or_si128(_mm_slli_epi32(w, 16), _mm_sub_epi32(w256, w)));
        };
        const __m128 fw4 = _mm_set1_ps(fw), fh4 = _mm_set1_ps(fh);
        for (; i + 4 <= n; i += 4) {
            const __m128 l0 = _mm_mul_ps(_mm_loadu_ps(w0 + i), inv4);
            const __m128 l1 = _mm_mul_ps(_mm_loadu_ps(w1 + i), inv4);
            const __m128 l2 = _mm_sub_ps(_mm_sub_ps(one, l0), l1);
            const __m128 u =
                _mm_add_ps(_mm_add_ps(_mm_mul_ps(U0, l0), _mm_mul_ps(U1, l1)), _mm_mul_ps(U2, l2));
            const __m128 v =
                _mm_add_ps(_mm_add_ps(_mm_mul_ps(V0, l0), _mm_mul_ps(V1, l1)), _mm_mul_ps(V2, l2));
            const __m128 px = _mm_mul_ps(u, fw4), py = _mm_mul_ps(_mm_sub_ps(one, v), fh4);
            // max before min: a NaN coordinate becomes -1, as in ClampCoord.
            const __m128 fx = _mm_min_ps(_mm_max_ps(_mm_sub_ps(px, half), lo), fw4);
            const __m128 fy = _mm_min_ps(_mm_max_ps(_mm_sub_ps(py, half), lo), fh4);
            split(fx, fw, out.x0 + i, out.x1 + i, out.wx + i);
            split(fy, fh, out.y0 + i, out.y1 + i, out.wy + i);
        }
#endif
        const int wi = static_cast<int>(fw), hi = static_cast<int>(fh);
        for (; i < n; ++i) {
            const float l0 = w0[i] * inv, l1 = w1[i] * inv, l2 = 1 - l0 - l1;
            const float u = u0 * l0 + u1 * l1 + u2 * l2;
            const float v = v0 * l0 + v1 * l1 + v2 * l2;
            const float px = u * fw, py = (1 - v) * fh;
            const float fx = ClampCoord(px - 0.5f, fw), fy = ClampCoord(py - 0.5f, fh);
            const int ix = FloorInt(fx), iy = FloorInt(fy);
            out.x0[i] = std::clamp(ix, 0, wi - 1), out.x1[i] = std::clamp(ix + 1, 0, wi - 1);
            out.y0[i] = std::clamp(iy, 0, hi - 1), out.y1[i] = std::clamp(iy + 1, 0, hi - 1);
            out.wx[i] =
                WeightPair(static_cast<std::int32_t>((fx - static_cast<float>(ix)) * 256.0f));
            out.wy[i] =
                WeightPair(static_cast<std::int32_t>((fy - static_cast<float>(iy)) * 256.0f));
        }
    }
};

// The bilinear blend of four premultiplied texels (a b above, c d below) with
// weight pairs from WeightPair: first along the rows, then down. This is
// exactly sum(texel * its weight product) >> 16 per channel, as the sampler
// computes it.
inline std::uint32_t Bilinear(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d,
                              std::int32_t wxPair, std::int32_t wyPair) {
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i wx = _mm_shuffle_epi32(_mm_cvtsi32_si128(wxPair), 0);
    const __m128i wy = _mm_shuffle_epi32(_mm_cvtsi32_si128(wyPair), 0);
    auto texel = [](std::uint32_t p) { return _mm_cvtsi32_si128(static_cast<int>(p)); };
    // Channel by channel, each texel beside its right neighbour: a row blend
    // is one multiply-add per channel, at most 255 * 256.
    const __m128i ab = _mm_unpacklo_epi8(_mm_unpacklo_epi8(texel(a), texel(b)), zero);
    const __m128i cd = _mm_unpacklo_epi8(_mm_unpacklo_epi8(texel(c), texel(d)), zero);
    const __m128i rows =
        _mm_or_si128(_mm_madd_epi16(ab, wx), _mm_slli_epi32(_mm_madd_epi16(cd, wx), 16));
    // The column blend of the 16-bit row values, as high and low bytes so the
    // multiply-add stays within its signed lanes.
    const __m128i high = _mm_madd_epi16(_mm_srli_epi16(rows, 8), wy);
    const __m128i low = _mm_madd_epi16(_mm_and_si128(rows, _mm_set1_epi16(0xff)), wy);
    const __m128i sum = _mm_srli_epi32(_mm_add_epi32(_mm_slli_epi32(high, 8), low), 16);
    const __m128i packed = _mm_packs_epi32(sum, sum);
    return static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(packed, packed)));
#else
    const auto wxp = static_cast<std::uint32_t>(wxPair), wyp = static_cast<std::uint32_t>(wyPair);
    const std::uint32_t wx = wxp >> 16, ix = wxp & 0xffffu;
    // Two channels 16 bits apart: a row blend stays below 255 * 256.
    const std::uint32_t topRb = (a & 0xff00ffu) * ix + (b & 0xff00ffu) * wx;
    const std::uint32_t topAg = ((a >> 8) & 0xff00ffu) * ix + ((b >> 8) & 0xff00ffu) * wx;
    const std::uint32_t botRb = (c & 0xff00ffu) * ix + (d & 0xff00ffu) * wx;
    const std::uint32_t botAg = ((c >> 8) & 0xff00ffu) * ix + ((d >> 8) & 0xff00ffu) * wx;
    // Then 32 bits apart: the column blend takes up to 24 bits.
    auto spread = [](std::uint32_t x) {
        return static_cast<std::uint64_t>(x & 0xffffu) |
               (static_cast<std::uint64_t>(x >> 16) << 32);
    };
    const std::uint64_t wy = wyp >> 16, iy = wyp & 0xffffu;
    const std::uint64_t rb = spread(topRb) * iy + spread(botRb) * wy;
    const std::uint64_t ag = spread(topAg) * iy + spread(botAg) * wy;
    return static_cast<std::uint32_t>(((rb >> 16) & 255u) | (((rb >> 48) & 255u) << 16) |
                                      (((ag >> 16) & 255u) << 8) | (((ag >> 48) & 255u) << 24));
#endif
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define TARVEL_RASTER_AVX2 1
// Floors f, clamps it and the next texel to 0..last and gives the weight
// pair of the next texel (SpanCoords::Compute's split, eight lanes).
__attribute__((target("avx2"))) inline void Split8(__m256 f, __m256 last, __m256i* first,
                                                   __m256i* second, __m256i* weight) {
    const __m256 zero = _mm256_setzero_ps(), one = _mm256_set1_ps(1.0f);
    __m256i t = _mm256_cvttps_epi32(f);
    t = _mm256_add_epi32(t,
                         _mm256_castps_si256(_mm256_cmp_ps(f, _mm256_cvtepi32_ps(t), _CMP_LT_OQ)));
    const __m256 whole = _mm256_cvtepi32_ps(t);
    *first = _mm256_cvttps_epi32(_mm256_min_ps(_mm256_max_ps(whole, zero), last));
    *second =
        _mm256_cvttps_epi32(_mm256_min_ps(_mm256_max_ps(_mm256_add_ps(whole, one), zero), last));
    const __m256i w =
        _mm256_cvttps_epi32(_mm256_mul_ps(_mm256_sub_ps(f, whole), _mm256_set1_ps(256.0f)));
    *weight =
        _mm256_or_si256(_mm256_slli_epi32(w, 16), _mm256_sub_epi32(_mm256_set1_epi32(256), w));
}

// One channel of eight pixels, in the low byte of each lane.
__attribute__((target("avx2"))) inline __m256i Channel8(__m256i p, __m128i shift, __m256i low) {
    return _mm256_and_si256(_mm256_srl_epi32(p, shift), low);
}

// Bilinear on eight lanes: per channel, each texel beside its right
// neighbour in 16-bit halves so a row blend is one multiply-add, then the
// column blend in 32 bits (at most 255 * 256 * 256) shifted by 16: exactly
// Bilinear's sum, lane by lane. Four equal texels give themselves.
__attribute__((target("avx2"))) inline __m256i Bilinear8(__m256i a, __m256i b, __m256i c, __m256i d,
                                                         __m256i wx, __m256i wy) {
    const __m256i low = _mm256_set1_epi32(255);
    const __m256i up = _mm256_and_si256(wy, _mm256_set1_epi32(0xffff)),
                  down = _mm256_srli_epi32(wy, 16);
    __m256i out = _mm256_setzero_si256();
    for (int shift = 0; shift < 32; shift += 8) {
        const __m128i by = _mm_cvtsi32_si128(shift);
        const __m256i top = _mm256_madd_epi16(
            _mm256_or_si256(Channel8(a, by, low), _mm256_slli_epi32(Channel8(b, by, low), 16)), wx);
        const __m256i bottom = _mm256_madd_epi16(
            _mm256_or_si256(Channel8(c, by, low), _mm256_slli_epi32(Channel8(d, by, low), 16)), wx);
        const __m256i sum = _mm256_srli_epi32(
            _mm256_add_epi32(_mm256_mullo_epi32(top, up), _mm256_mullo_epi32(bottom, down)), 16);
        out = _mm256_or_si256(out, _mm256_sll_epi32(sum, by));
    }
    return out;
}

// OverRun's blend of 16-bit channels: d * f / 255 + s, a carry moved on as
// its shifts do.
__attribute__((target("avx2"))) inline void Blend8(__m256i d, __m256i s, __m256i f, __m256i* out) {
    __m256i t = _mm256_add_epi16(_mm256_mullo_epi16(d, f), _mm256_set1_epi16(128));
    t = _mm256_srli_epi16(_mm256_add_epi16(t, _mm256_srli_epi16(t, 8)), 8);
    const __m256i sum = _mm256_add_epi16(s, t);
    *out = _mm256_or_si256(_mm256_and_si256(sum, _mm256_set1_epi16(0xff)),
                           _mm256_slli_epi64(_mm256_srli_epi16(sum, 8), 16));
}

// Eight pixels of a run at a time where the processor has AVX2 (checked at
// run time, so the build still runs on any x86-64): the texture coordinates,
// the four texels of each footprint and the composite, lane by lane the same
// operations in the same order as SpanCoords::Compute, Bilinear and OverRun,
// so the same bytes. FMA stays off: a fused multiply-add would round
// differently. Returns how many pixels it drew, a multiple of eight.
__attribute__((target("avx2"))) int BlendRunAvx2(const SpanCoords& k, const std::uint32_t* texels,
                                                 std::ptrdiff_t pitch, const std::uint32_t* flat,
                                                 const float* w0, const float* w1, int n,
                                                 int readable, std::uint32_t* dst,
                                                 detail::MeshOnto* onto) {
    if (pitch > (1 << 15)) return 0;
    const __m256 inv = _mm256_set1_ps(k.inv), one = _mm256_set1_ps(1.0f),
                 half = _mm256_set1_ps(0.5f), lo = _mm256_set1_ps(-1.0f);
    const __m256 U0 = _mm256_set1_ps(k.u0), U1 = _mm256_set1_ps(k.u1), U2 = _mm256_set1_ps(k.u2);
    const __m256 V0 = _mm256_set1_ps(k.v0), V1 = _mm256_set1_ps(k.v1), V2 = _mm256_set1_ps(k.v2);
    const __m256 fw = _mm256_set1_ps(k.fw), fh = _mm256_set1_ps(k.fh);
    const __m256 lastX = _mm256_set1_ps(k.fw - 1), lastY = _mm256_set1_ps(k.fh - 1);
    const __m256i rowPitch = _mm256_set1_epi32(static_cast<int>(pitch));
    const __m256i flatPitch = _mm256_set1_epi32(static_cast<int>(k.fw));
    const __m256i mixed = _mm256_set1_epi32(static_cast<int>(detail::kMixedFootprint));
    const __m256i izero = _mm256_setzero_si256(), all = _mm256_set1_epi32(255);
    const int* base = reinterpret_cast<const int*>(texels);
    int i = 0;
    // The last pixels, fewer than eight, as a group whose lanes past the run
    // are left alone: the edge functions there are readable (any finite
    // values: the coordinates are clamped to the texture).
    const int whole = n / 8 * 8, tail = n - whole;
    const bool last = tail > 0 && readable - whole >= 8;
    const __m256i keepLanes =
        _mm256_cmpgt_epi32(_mm256_set1_epi32(tail), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
    for (; i < whole || (last && i == whole); i += 8) {
        const bool part = i == whole;
        const __m256 l0 = _mm256_mul_ps(_mm256_loadu_ps(w0 + i), inv);
        const __m256 l1 = _mm256_mul_ps(_mm256_loadu_ps(w1 + i), inv);
        const __m256 l2 = _mm256_sub_ps(_mm256_sub_ps(one, l0), l1);
        const __m256 u = _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(U0, l0), _mm256_mul_ps(U1, l1)),
                                       _mm256_mul_ps(U2, l2));
        const __m256 v = _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(V0, l0), _mm256_mul_ps(V1, l1)),
                                       _mm256_mul_ps(V2, l2));
        const __m256 px = _mm256_mul_ps(u, fw), py = _mm256_mul_ps(_mm256_sub_ps(one, v), fh);
        // max before min: a NaN coordinate becomes -1, as in ClampCoord.
        const __m256 fx = _mm256_min_ps(_mm256_max_ps(_mm256_sub_ps(px, half), lo), fw);
        const __m256 fy = _mm256_min_ps(_mm256_max_ps(_mm256_sub_ps(py, half), lo), fh);
        __m256i x0, x1, wx, y0, y1, wy;
        Split8(fx, lastX, &x0, &x1, &wx);
        Split8(fy, lastY, &y0, &y1, &wy);
        // Most footprints are one colour: with the flat map one gather tells
        // which, and the texels are gathered only when some lane mixes.
        __m256i src = izero;
        bool mixes = true;
        if (flat) {
            src =
                _mm256_i32gather_epi32(reinterpret_cast<const int*>(flat),
                                       _mm256_add_epi32(_mm256_mullo_epi32(y0, flatPitch), x0), 4);
            mixes = _mm256_movemask_epi8(_mm256_cmpeq_epi32(src, mixed)) != 0;
        }
        if (mixes) {
            const __m256i r0 = _mm256_mullo_epi32(y0, rowPitch),
                          r1 = _mm256_mullo_epi32(y1, rowPitch);
            const __m256i a = _mm256_i32gather_epi32(base, _mm256_add_epi32(r0, x0), 4);
            const __m256i b = _mm256_i32gather_epi32(base, _mm256_add_epi32(r0, x1), 4);
            const __m256i c = _mm256_i32gather_epi32(base, _mm256_add_epi32(r1, x0), 4);
            const __m256i d = _mm256_i32gather_epi32(base, _mm256_add_epi32(r1, x1), 4);
            const __m256i same = _mm256_and_si256(
                _mm256_cmpeq_epi32(a, b),
                _mm256_and_si256(_mm256_cmpeq_epi32(a, c), _mm256_cmpeq_epi32(a, d)));
            src = a;
            // Some footprints mix texels: all eight are blended (an equal
            // four blends to itself).
            if (_mm256_movemask_epi8(same) != -1) src = Bilinear8(a, b, c, d, wx, wy);
        }
        if (onto) {
            // Onto a target: opaque groups (most of a ground) are stored as
            // they are, the rest written pixel by pixel.
            const int count = part ? tail : 8;
            const int lanes = count == 8 ? -1 : (1 << (count * 4)) - 1;  // a nibble a pixel
            const __m256i alpha = _mm256_srli_epi32(src, 24);
            const int opaque = _mm256_movemask_epi8(_mm256_cmpeq_epi32(alpha, all));
            if ((opaque & lanes) == lanes) {
                if (part)
                    _mm256_maskstore_epi32(reinterpret_cast<int*>(dst + i), keepLanes, src);
                else
                    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), src);
                std::memset(onto->StateOf(dst + i), onto->opaque, static_cast<std::size_t>(count));
            } else if ((_mm256_movemask_epi8(_mm256_cmpeq_epi32(alpha, izero)) & lanes) != lanes) {
                alignas(32) std::uint32_t px[8];
                _mm256_store_si256(reinterpret_cast<__m256i*>(px), src);
                for (int j = 0; j < count; ++j) onto->Put(dst + i + j, px[j]);
            }
            continue;
        }
        // Over, as OverRun does it four pixels at a time.
        const __m256i dp =
            part ? _mm256_maskload_epi32(reinterpret_cast<const int*>(dst + i), keepLanes)
                 : _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dst + i));
        const __m256i sa = _mm256_srli_epi32(src, 24);
        __m256i f = _mm256_sub_epi32(all, sa);
        f = _mm256_or_si256(f, _mm256_slli_epi32(f, 16));
        __m256i lo16, hi16;
        Blend8(_mm256_unpacklo_epi8(dp, izero), _mm256_unpacklo_epi8(src, izero),
               _mm256_unpacklo_epi32(f, f), &lo16);
        Blend8(_mm256_unpackhi_epi8(dp, izero), _mm256_unpackhi_epi8(src, izero),
               _mm256_unpackhi_epi32(f, f), &hi16);
        const __m256i keep = _mm256_cmpeq_epi32(sa, izero);
        const __m256i out = _mm256_or_si256(
            _mm256_and_si256(keep, dp), _mm256_andnot_si256(keep, _mm256_packus_epi16(lo16, hi16)));
        if (part)
            _mm256_maskstore_epi32(reinterpret_cast<int*>(dst + i), keepLanes, out);
        else
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), out);
    }
    return last ? n : whole;
}

bool HasAvx2() {
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}
#endif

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

namespace {

// Pixel buffers of rasterised meshes, kept a while when their surface goes so
// that the next raster of the same size (the ground while the camera pans)
// writes to pages already mapped instead of fresh ones. Bounded; the last
// surface's owner may release it on any thread.
class BufferPool {
  public:
    static BufferPool& Instance() {
        static BufferPool* pool = new BufferPool;  // outlives every surface
        return *pool;
    }
    // A zeroed buffer of that many bytes, or null.
    unsigned char* Take(std::size_t bytes) {
        unsigned char* b = nullptr;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            for (auto it = free_.begin(); it != free_.end(); ++it)
                if (it->first == bytes) {
                    b = it->second;
                    free_.erase(it);
                    break;
                }
        }
        if (!b) return static_cast<unsigned char*>(std::calloc(bytes, 1));
        std::memset(b, 0, bytes);
        return b;
    }
    void Give(unsigned char* b, std::size_t bytes) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (free_.size() >= kKept) {
            std::free(free_.front().second);
            free_.erase(free_.begin());
        }
        free_.emplace_back(bytes, b);
    }

  private:
    static constexpr std::size_t kKept = 2;
    std::mutex mutex_;
    std::vector<std::pair<std::size_t, unsigned char*>> free_;
};

struct PooledBuffer {
    unsigned char* data;
    std::size_t bytes;
};
const cairo_user_data_key_t kPooledKey{};

// A transparent ARGB32 surface on a pooled buffer; cairo's own when that
// cannot be had.
cairo_surface_t* MakeSurface(int w, int h) {
    const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, w);
    const std::size_t bytes = static_cast<std::size_t>(stride) * static_cast<std::size_t>(h);
    unsigned char* data = stride > 0 ? BufferPool::Instance().Take(bytes) : nullptr;
    if (!data) return cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_surface_t* s =
        cairo_image_surface_create_for_data(data, CAIRO_FORMAT_ARGB32, w, h, stride);
    auto* owner = new PooledBuffer{data, bytes};
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS ||
        cairo_surface_set_user_data(s, &kPooledKey, owner, [](void* p) {
            auto* b = static_cast<PooledBuffer*>(p);
            BufferPool::Instance().Give(b->data, b->bytes);
            delete b;
        }) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        BufferPool::Instance().Give(data, bytes);
        delete owner;
        return cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    }
    return s;
}

}  // namespace

MeshRaster::~MeshRaster() {
    if (surface_) cairo_surface_destroy(surface_);
}

namespace {

// Tint and vertex colour as 0..255 factors (alpha scales all four).
void Factors(const engine::Color& tint, const engine::Color& vc, std::uint32_t f[4]) {
    const float va = std::clamp(vc.a, 0.0f, 1.0f);
    f[0] = static_cast<std::uint32_t>(
        std::lround(std::clamp(tint.r * vc.r * va, 0.0f, 1.0f) * 255.0f));
    f[1] = static_cast<std::uint32_t>(
        std::lround(std::clamp(tint.g * vc.g * va, 0.0f, 1.0f) * 255.0f));
    f[2] = static_cast<std::uint32_t>(
        std::lround(std::clamp(tint.b * vc.b * va, 0.0f, 1.0f) * 255.0f));
    f[3] = static_cast<std::uint32_t>(std::lround(va * 255.0f));
}

std::uint32_t ColorByte(float c) {
    return static_cast<std::uint32_t>(std::lround(std::clamp(c, 0.0f, 1.0f) * 255.0f));
}

// What DrawOnto keeps between rasters on one thread: the pixel tags and the
// gathered records.
struct OntoScratch {
    std::vector<std::uint8_t> state;
    std::uint8_t generation = 0;
    std::vector<detail::MeshOnto::Gathered> records;
};

}  // namespace

void MeshRaster::Draw(const MeshData& mesh, detail::IntRect clip) {
    Raster(mesh, clip, nullptr);
}

bool MeshRaster::CanDrawOnto(const MeshData& mesh) const {
    if (!texture) return false;
    std::uint32_t f[4];
    Factors(tint, engine::Color::White(), f);
    if (f[0] != 255 || f[1] != 255 || f[2] != 255 || f[3] != 255) return false;
    if (twoColor && (ColorByte(black.r) | ColorByte(black.g) | ColorByte(black.b)) != 0)
        return false;
    if (mesh.colors.size() == mesh.vertices.size())
        for (const auto& c : mesh.colors)
            if (c.r != 255 || c.g != 255 || c.b != 255 || c.a != 255) return false;
    return true;
}

void MeshRaster::DrawOnto(const MeshData& mesh, detail::IntRect clip, cairo_surface_t* target) {
    const int tw = cairo_image_surface_get_width(target),
              th = cairo_image_surface_get_height(target);
    const int x0 = std::max(clip.x, 0), y0 = std::max(clip.y, 0);
    const int x1 = std::min(clip.x + clip.w, tw), y1 = std::min(clip.y + clip.h, th);
    clip = {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
    cairo_surface_flush(target);
    const std::ptrdiff_t pitch = cairo_image_surface_get_stride(target) / 4;
    static thread_local OntoScratch scratch;
    const auto size = static_cast<std::size_t>(pitch) * static_cast<std::size_t>(th);
    // Kept at the largest target's size: the tags of earlier rasters, on any
    // target, never equal this one's.
    if (scratch.state.size() < size) scratch.state.assign(size, 0), scratch.generation = 0;
    if (++scratch.generation > 127) {
        std::fill(scratch.state.begin(), scratch.state.end(), 0);
        scratch.generation = 1;
    }
    scratch.records.clear();
    detail::MeshOnto onto;
    onto.pixels = reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(target));
    onto.stride = cairo_image_surface_get_stride(target);
    onto.state = scratch.state.data();
    onto.opaque = static_cast<std::uint8_t>(2 * scratch.generation);
    onto.gathered = static_cast<std::uint8_t>(2 * scratch.generation + 1);
    onto.records = &scratch.records;
    Raster(mesh, clip, &onto);
    if (!onTarget_) return;
    onto.Finish();
    cairo_surface_mark_dirty_rectangle(target, bounds_.x, bounds_.y, bounds_.w, bounds_.h);
}

void MeshRaster::Raster(const MeshData& mesh, detail::IntRect clip, detail::MeshOnto* onto) {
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
    // Edge function of (p - e0) against (e1 - e0).
    auto edge = [](engine::Vector2 e0, engine::Vector2 e1, float x, float y) {
        return (e1.x - e0.x) * (y - e0.y) - (e1.y - e0.y) * (x - e0.x);
    };
    // The pixels of the bounds a triangle's box covers. Each triangle is
    // found within the bounds, so its pixels do not depend on the surface.
    struct Box {
        int x0, y0, x1, y1;
    };
    const auto reach = [&](engine::Vector2 a, engine::Vector2 b, engine::Vector2 c) {
        return Box{std::max(bx0, static_cast<int>(std::floor(std::min({a.x, b.x, c.x})))),
                   std::max(by0, static_cast<int>(std::floor(std::min({a.y, b.y, c.y})))),
                   std::min(bx1, static_cast<int>(std::ceil(std::max({a.x, b.x, c.x})))),
                   std::min(by1, static_cast<int>(std::ceil(std::max({a.y, b.y, c.y}))))};
    };
    const auto corners = [&](std::size_t t, engine::Vector2& a, engine::Vector2& b,
                             engine::Vector2& c) {
        for (std::size_t k = 0; k < 3; ++k) {
            const std::int32_t i = tris[t + k];
            if (i < 0 || static_cast<std::size_t>(i) >= v.size()) return false;
        }
        a = p[static_cast<std::size_t>(tris[t])];
        b = p[static_cast<std::size_t>(tris[t + 1])];
        c = p[static_cast<std::size_t>(tris[t + 2])];
        const float area = edge(a, b, c.x, c.y);
        return std::fabs(area) > 0 && std::isfinite(area);
    };
    // The surface covers the triangles that reach the clip: a mesh whose
    // triangles all lie outside it (the farm's other grounds) makes none,
    // and one that covers part of it no more.
    Box used{bx1, by1, bx0, by0};
    for (std::size_t t = 0; t + 2 < tris.size(); t += 3) {
        engine::Vector2 a, b, c;
        if (!corners(t, a, b, c)) continue;
        const Box box = reach(a, b, c);
        if (box.x1 <= box.x0 || box.y1 <= box.y0) continue;
        used = {std::min(used.x0, box.x0), std::min(used.y0, box.y0), std::max(used.x1, box.x1),
                std::max(used.y1, box.y1)};
    }
    if (used.x1 <= used.x0 || used.y1 <= used.y0) {
        blank_ = true;
        return;
    }
    bounds_ = {used.x0, used.y0, used.x1 - used.x0, used.y1 - used.y0};
    // The written pixels' origin: the surface's, or the target's own.
    int ox = 0, oy = 0;
    unsigned char* out = nullptr;
    std::ptrdiff_t outStride = 0;
    if (onto) {
        onTarget_ = true;
        out = reinterpret_cast<unsigned char*>(onto->pixels);
        outStride = onto->stride;
    } else {
        ox = used.x0, oy = used.y0;
        surface_ = MakeSurface(bounds_.w, bounds_.h);
        cairo_surface_flush(surface_);
        out = cairo_image_surface_get_data(surface_);
        outStride = cairo_image_surface_get_stride(surface_);
    }

    Sampler sampler;
    if (texture) {
        cairo_surface_flush(texture);
        sampler.data = cairo_image_surface_get_data(texture);
        sampler.w = cairo_image_surface_get_width(texture);
        sampler.h = cairo_image_surface_get_height(texture);
        sampler.stride = cairo_image_surface_get_stride(texture);
        sampler.filter = filter;
    }
    const int texW = sampler.w, texH = sampler.h;
    const auto* texels = reinterpret_cast<const std::uint32_t*>(sampler.data);
    const std::ptrdiff_t pitch = sampler.stride / 4;
#if defined(TARVEL_RASTER_AVX2)
    const std::uint32_t* flat = texture && HasAvx2() ? detail::FlatFootprints(texture) : nullptr;
#endif
    // Zeroed once: a run's last group reads past the run's end.
    float w0s[kSpanChunk] = {}, w1s[kSpanChunk] = {}, w2s[kSpanChunk] = {};
#if defined(__SSE2__)
    float rowW[3][4][kSpanChunk] = {};  // edge, row of four, pixel
#endif
    Footprint foot;
    const bool hasUv = mesh.uv.size() == v.size();
    const bool hasColors = mesh.colors.size() == v.size();

    // A source pixel composited onto the picture, or onto the target.
    const auto write = [onto](std::uint32_t* p, std::uint32_t s) {
        if (onto)
            onto->Put(p, s);
        else
            Over(*p, s);
    };

    for (std::size_t t = 0; t + 2 < tris.size(); t += 3) {
        std::int32_t idx[3] = {tris[t], tris[t + 1], tris[t + 2]};
        engine::Vector2 a, b, c;
        if (!corners(t, a, b, c)) continue;
        float area = edge(a, b, c.x, c.y);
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
        // Plain names, not a structured binding: the row lambdas below capture them.
        const Box box = reach(a, b, c);
        const int tx0 = box.x0, ty0 = box.y0, tx1 = box.x1, ty1 = box.y1;
        if (tx1 <= tx0 || ty1 <= ty0) continue;  // outside the clip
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
        std::uint32_t fixedF[4];
        Factors(tint, col[0], fixedF);
        const std::uint32_t dk[3] = {ColorByte(black.r), ColorByte(black.g), ColorByte(black.b)};
        const bool plain = texture && sameColor && fixedF[0] == 255 && fixedF[1] == 255 &&
                           fixedF[2] == 255 && fixedF[3] == 255 &&
                           (!twoColor || (dk[0] == 0 && dk[1] == 0 && dk[2] == 0));
        const bool fast =
            plain && !perPixelSampling && filter == Filter::Bilinear && texW > 0 && texH > 0;
        SpanCoords coords{inv,
                          static_cast<float>(texW),
                          static_cast<float>(texH),
                          uv[0].x,
                          uv[1].x,
                          uv[2].x,
                          uv[0].y,
                          uv[1].y,
                          uv[2].y};
        // The pixels of row y inside all three edges, found from the edge
        // functions' slopes and widened by a pixel on each side (the exact
        // tests still decide every pixel), and the edge functions at tx0.
        auto rowSpan = [&](int y, float e[3], int& sx0, int& sx1) {
            const float py = static_cast<float>(y) + 0.5f;
            float lo = static_cast<float>(tx0), hi = static_cast<float>(tx1);
            const float cx = static_cast<float>(tx0) + 0.5f;
            e[0] = edge(b, c, cx, py), e[1] = edge(c, a, cx, py), e[2] = edge(a, b, cx, py);
            const float d[3] = {dw0x, dw1x, dw2x};
            for (int k = 0; k < 3; ++k) {
                if (d[k] > 0)
                    lo = std::max(lo, static_cast<float>(tx0) - e[k] / d[k] - 1);
                else if (d[k] < 0)
                    hi = std::min(hi, static_cast<float>(tx0) - e[k] / d[k] + 2);
                else if (e[k] < 0)
                    hi = lo;
            }
            if (!(hi > lo)) return false;
            sx0 = std::max(tx0, FloorInt(lo));
            sx1 = std::min(tx1, FloorInt(hi) + 1);
            return sx1 > sx0;
        };
        auto rowAt = [&](int y) {
            return reinterpret_cast<std::uint32_t*>(out + static_cast<std::ptrdiff_t>(y - oy) *
                                                              outStride);
        };
        // Untinted bilinear texture: composites the pixels inside all three
        // edges among n pixels of a row from x, given their edge functions.
        // Stepping an edge function only ever moves it one way, so those
        // pixels are one run: its ends are found from both sides, then its
        // texture coordinates are found a few at a time and its texels
        // blended and composited.
        // Past n, the edge function arrays hold readable values up to
        // `readable` (they end there).
        auto blendRun = [&](std::uint32_t* row, int x, int n, int readable, const float* w0s,
                            const float* w1s, const float* w2s) {
            auto outside = [&](int i) {
                return (tl0 ? w0s[i] < 0 : w0s[i] <= 0) || (tl1 ? w1s[i] < 0 : w1s[i] <= 0) ||
                       (tl2 ? w2s[i] < 0 : w2s[i] <= 0);
            };
            int first = 0, end = n;
            while (first < end && outside(first)) ++first;
            while (end > first && outside(end - 1)) --end;
            if (end <= first) return;
            int done = 0;
#if defined(TARVEL_RASTER_AVX2)
            if (HasAvx2())
                done = BlendRunAvx2(coords, texels, pitch, flat, w0s + first, w1s + first,
                                    end - first, readable - first, row + (x + first - ox), onto);
            first += done;
            if (end <= first) return;
#endif
            coords.Compute(w0s + first, w1s + first, end - first, foot);
            // Four equal texels blend to themselves (the weights add up to
            // one exactly): most of a flat-coloured ground.
            for (int i = 0; i < end - first; ++i) {
                const auto* r0 = texels + static_cast<std::ptrdiff_t>(foot.y0[i]) * pitch;
                const auto* r1 = texels + static_cast<std::ptrdiff_t>(foot.y1[i]) * pitch;
                const std::uint32_t a = r0[foot.x0[i]], b = r0[foot.x1[i]], c = r1[foot.x0[i]],
                                    d = r1[foot.x1[i]];
                if (((a ^ b) | (a ^ c) | (a ^ d)) == 0) [[likely]] {
                    foot.texel[i] = a;
                    continue;
                }
                foot.texel[i] = Bilinear(a, b, c, d, foot.wx[i], foot.wy[i]);
            }
            if (onto)
                for (int i = 0; i < end - first; ++i)
                    onto->Put(row + (x + first - ox + i), foot.texel[i]);
            else
                OverRun(row + (x + first - ox), foot.texel, end - first);
        };
#if defined(__SSE2__)
        if (fast) {
            // Four rows at a time: their edge functions step side by side in
            // one register, each lane exactly as its row alone would, so the
            // steps do not wait on one another.
            for (int y = ty0; y < ty1; y += 4) {
                float e[4][3] = {};
                int s0[4] = {}, s1[4] = {};
                int xa = tx1, xb = tx0;  // the union of the rows' spans
                for (int r = 0; r < 4; ++r) {
                    if (y + r < ty1 && rowSpan(y + r, e[r], s0[r], s1[r])) {
                        xa = std::min(xa, s0[r]), xb = std::max(xb, s1[r]);
                    } else {
                        e[r][0] = e[r][1] = e[r][2] = 0;
                        s0[r] = s1[r] = 0;
                    }
                }
                if (xb <= xa) continue;
                __m128 W0 = _mm_setr_ps(e[0][0], e[1][0], e[2][0], e[3][0]);
                __m128 W1 = _mm_setr_ps(e[0][1], e[1][1], e[2][1], e[3][1]);
                __m128 W2 = _mm_setr_ps(e[0][2], e[1][2], e[2][2], e[3][2]);
                const __m128 D0 = _mm_set1_ps(dw0x), D1 = _mm_set1_ps(dw1x), D2 = _mm_set1_ps(dw2x);
                for (int x = tx0; x < xa; ++x)
                    W0 = _mm_add_ps(W0, D0), W1 = _mm_add_ps(W1, D1), W2 = _mm_add_ps(W2, D2);
                for (int x = xa; x < xb;) {
                    const int n = std::min(kSpanChunk, xb - x);
                    // Four steps, then turned so that each register holds
                    // four pixels of one row.
                    for (int i = 0; i < n; i += 4) {
                        __m128 q[3][4];
                        for (int k = 0; k < 4; ++k) {
                            q[0][k] = W0, q[1][k] = W1, q[2][k] = W2;
                            W0 = _mm_add_ps(W0, D0), W1 = _mm_add_ps(W1, D1),
                            W2 = _mm_add_ps(W2, D2);
                        }
                        for (int f = 0; f < 3; ++f) {
                            _MM_TRANSPOSE4_PS(q[f][0], q[f][1], q[f][2], q[f][3]);
                            for (int r = 0; r < 4; ++r) _mm_storeu_ps(&rowW[f][r][i], q[f][r]);
                        }
                    }
                    for (int r = 0; r < 4; ++r) {
                        const int lo = std::max(s0[r], x), hi = std::min(s1[r], x + n);
                        if (hi > lo)
                            blendRun(rowAt(y + r), lo, hi - lo, kSpanChunk - (lo - x),
                                     &rowW[0][r][lo - x], &rowW[1][r][lo - x], &rowW[2][r][lo - x]);
                    }
                    x += n;
                }
            }
            continue;
        }
#endif
        for (int y = ty0; y < ty1; ++y) {
            auto* row = rowAt(y);
            float e[3];
            int sx0 = 0, sx1 = 0;
            if (!rowSpan(y, e, sx0, sx1)) continue;
            // Step the edge functions from the triangle's left edge as every
            // pixel did before, so that pixels on shared edges fall the same way.
            float w0 = e[0], w1 = e[1], w2 = e[2];
            for (int x = tx0; x < sx0; ++x) w0 += dw0x, w1 += dw1x, w2 += dw2x;
            if (fast) {
                for (int x = sx0; x < sx1;) {
                    const int n = std::min(kSpanChunk, sx1 - x);
                    for (int i = 0; i < n; ++i, w0 += dw0x, w1 += dw1x, w2 += dw2x)
                        w0s[i] = w0, w1s[i] = w1, w2s[i] = w2;
                    blendRun(row, x, n, kSpanChunk, w0s, w1s, w2s);
                    x += n;
                }
                continue;
            }
            if (plain) {
                // Untinted texture: the texel is the source colour.
                for (int x = sx0; x < sx1; ++x, w0 += dw0x, w1 += dw1x, w2 += dw2x) {
                    if (w0 < 0 || w1 < 0 || w2 < 0) continue;
                    if ((w0 == 0 && !tl0) || (w1 == 0 && !tl1) || (w2 == 0 && !tl2)) continue;
                    const float l0 = w0 * inv, l1 = w1 * inv, l2 = 1 - l0 - l1;
                    const std::uint32_t t =
                        sampler.Sample(uv[0].x * l0 + uv[1].x * l1 + uv[2].x * l2,
                                       uv[0].y * l0 + uv[1].y * l1 + uv[2].y * l2);
                    write(row + (x - ox), t);
                }
                continue;
            }
            for (int x = sx0; x < sx1; ++x, w0 += dw0x, w1 += dw1x, w2 += dw2x) {
                if (w0 < 0 || w1 < 0 || w2 < 0) continue;
                if ((w0 == 0 && !tl0) || (w1 == 0 && !tl1) || (w2 == 0 && !tl2)) continue;
                const float l0 = w0 * inv, l1 = w1 * inv, l2 = 1 - l0 - l1;
                std::uint32_t f[4] = {fixedF[0], fixedF[1], fixedF[2], fixedF[3]};
                if (!sameColor) Factors(tint, col[0] * l0 + col[1] * l1 + col[2] * l2, f);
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
                write(row + (x - ox), (sa << 24) | (sr << 16) | (sg << 8) | sb);
            }
        }
    }
    if (surface_) cairo_surface_mark_dirty(surface_);
}

}  // namespace platform::render
