/*
 * Tests the pixel storage of Texture and its conversion to and from PNG. Pixels are held as four
 * bytes each with the bottom row first, whereas a PNG starts with the top row, so encoding and
 * decoding both have to turn the picture over. Valid images come from EncodeToPNG; headers that no
 * real picture would have are put together by AddChunk with correct checksums, so that only the
 * declared size can be the reason for refusal. Decoding errors must leave the target texture as it
 * was.
 */
#include <gtest/gtest.h>

#include "platform/base/Errors.h"
#include "platform/engine/Texture.h"

namespace platform::engine {
namespace {

TEST(TextureTest, PixelsAreCountedFromTheBottomLeft) {
    Texture t(3, 2);
    t.SetPixel32(0, 0, {1, 2, 3, 4});
    t.SetPixel32(2, 1, {9, 8, 7, 6});
    EXPECT_EQ(t.GetPixel32(0, 0), (Color32{1, 2, 3, 4}));
    // The index is y * width + x, here 1 * 3 + 2 = 5.
    EXPECT_EQ(t.GetPixels32()[5], (Color32{9, 8, 7, 6}));  // last row is the top
    EXPECT_EQ(t.GetPixel32(1, 1), (Color32{0, 0, 0, 0}));
    // One step outside each of the four edges: left, right, top and bottom.
    for (auto [x, y] : {std::pair{-1, 0}, {3, 0}, {0, 2}, {0, -1}})
        EXPECT_THROW(t.GetPixel(x, y), ArgumentOutOfRangeException);
    EXPECT_THROW(t.SetPixel(3, 0, Color::White()), ArgumentOutOfRangeException);
    EXPECT_THROW(Texture(0, 5), ArgumentOutOfRangeException);
    EXPECT_THROW(Texture(1, Texture::kMaxSize + 1), ArgumentOutOfRangeException);
}

TEST(TextureTest, FloatColoursRoundToNearestByte) {
    const struct {
        float in;
        std::uint8_t out;
    } cases[] = {{0.0f, 0},   {1.0f, 255}, {-0.5f, 0},      {1.5f, 255},
                 {0.5f, 128}, {0.2f, 51},  {1.0f / 255, 1}, {0.499f / 255, 0}};
    // Values are clamped to 0..1, scaled by 255 and rounded: 0.5 gives 127.5 and goes up to 128,
    // 0.2 gives 51, and 0.499 / 255 gives 0.499 and goes down to 0.
    for (const auto& c : cases) EXPECT_EQ(Texture::ToByte(c.in), c.out) << c.in;
    Texture t(1, 1);
    t.SetPixel(0, 0, {0.2f, 0.4f, 0.6f, 1.0f});
    const Color back = t.GetPixel(0, 0);
    // The float went through a byte, so what comes back is 51 / 255 and not necessarily the exact
    // input.
    EXPECT_FLOAT_EQ(back.r, 51 / 255.0f);
    EXPECT_FLOAT_EQ(back.a, 1.0f);
    // NaN fails every ordered comparison, and converting it to an integer is undefined in C++, so
    // it needs a defined result of its own.
    EXPECT_EQ(Texture::ToByte(std::numeric_limits<float>::quiet_NaN()), 0);
}

TEST(TextureTest, PngRoundTripKeepsEveryPixelAndOrientation) {
    // A small picture with alpha, and an opaque noisy one (written as RGB by
    // the fast encoding; its compressed data outgrows the first buffer).
    Texture small(5, 4), noisy(300, 200);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x)
            small.SetPixel32(
                x, y,
                {static_cast<std::uint8_t>(x * 50), static_cast<std::uint8_t>(y * 60),
                 static_cast<std::uint8_t>(x + y), static_cast<std::uint8_t>(255 - x)});
    std::uint32_t seed = 7;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 300; ++x) {
            // A linear congruential generator with a fixed seed gives the same noise on every run.
            // The unsigned multiplication wraps by definition. Only the upper bits are used below,
            // as the low bits of such a generator repeat after short periods.
            seed = seed * 1664525u + 1013904223u;
            noisy.SetPixel32(x, y,
                             {static_cast<std::uint8_t>(seed >> 24), static_cast<std::uint8_t>(y),
                              static_cast<std::uint8_t>(seed >> 16), 255});
        }
    for (const Texture* t : {&small, &noisy})
        for (auto encoding : {Texture::PngEncoding::Small, Texture::PngEncoding::Fast}) {
            const auto png = t->EncodeToPNG(encoding);
            ASSERT_GT(png.size(), 8u);
            EXPECT_EQ(png[1], 'P');
            auto back = Texture::FromPNG(png);
            EXPECT_EQ(back->Width(), t->Width());
            EXPECT_EQ(back->Height(), t->Height());
            // Comparing the raw bytes covers colour, alpha and row order together. The green
            // channel holds the row number in the noisy picture, so a flipped image would differ.
            EXPECT_EQ(back->Data(), t->Data())
                << t->Width() << " fast " << (encoding == Texture::PngEncoding::Fast);
        }
}

TEST(TextureTest, PngFirstRowIsTheTopOfTheTexture) {
    Texture t(1, 2);
    t.SetPixel32(0, 1, {255, 0, 0, 255});  // top
    t.SetPixel32(0, 0, {0, 0, 255, 255});  // bottom
    for (auto encoding : {Texture::PngEncoding::Small, Texture::PngEncoding::Fast}) {
        // Starts at 1 x 1 on purpose: LoadPNG has to take over the size of the picture, or reading
        // row 1 below would throw.
        Texture decoded(1, 1);
        decoded.LoadPNG(t.EncodeToPNG(encoding));
        EXPECT_EQ(decoded.GetPixel32(0, 1), (Color32{255, 0, 0, 255}));
        EXPECT_EQ(decoded.GetPixel32(0, 0), (Color32{0, 0, 255, 255}));
    }
}

// Appends one PNG chunk (length, type, data, CRC).
void AddChunk(std::vector<std::uint8_t>& png, const char* type, std::vector<std::uint8_t> data) {
    // The length is big-endian and counts the data only, without type or CRC. The 13 bytes of an
    // IHDR are written as 00 00 00 0d.
    for (int s = 24; s >= 0; s -= 8) png.push_back(static_cast<std::uint8_t>(data.size() >> s));
    // Takes the four letters without the terminating zero. The CRC covers type and data but not
    // the length, hence the separate buffer.
    std::vector<std::uint8_t> body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    std::uint32_t crc = 0xffffffffu;
    for (std::uint8_t b : body) {
        crc ^= b;
        // One step of the bit-reflected CRC-32. Subtracting the lowest bit from 0 gives a mask of
        // all ones or all zeros, so the polynomial is applied only when that bit is set.
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    crc ^= 0xffffffffu;
    png.insert(png.end(), body.begin(), body.end());
    for (int s = 24; s >= 0; s -= 8) png.push_back(static_cast<std::uint8_t>(crc >> s));
}

TEST(TextureTest, BadPngIsAFormatErrorAndKeepsTheTexture) {
    Texture t(2, 2);
    t.SetPixel32(1, 1, {1, 1, 1, 1});
    // Differs from the target in size and in its pixel at (1, 1), so a load that fails halfway
    // would show in the checks below.
    Texture source(3, 3);
    source.SetPixel32(1, 1, {200, 100, 50, 255});
    const auto good = source.EncodeToPNG();
    std::vector<std::uint8_t> truncated(good.begin(),
                                        good.begin() + static_cast<long>(good.size() / 2));
    // Damage the image data itself (the byte after the IDAT type).
    std::vector<std::uint8_t> corrupt = good;
    const std::string text(good.begin(), good.end());
    const auto idat = text.find("IDAT");
    ASSERT_NE(idat, std::string::npos);
    // The index points at the "I", four type bytes and the two-byte zlib header follow, so + 6
    // hits the first byte of the deflate stream. The stored CRC is left alone and no longer
    // matches.
    corrupt[idat + 6] ^= 0xff;
    const std::vector<std::vector<std::uint8_t>> bad = {
        {}, {1, 2, 3}, std::vector<std::uint8_t>(64, 0), truncated, corrupt};
    for (const auto& b : bad) {
        EXPECT_THROW(t.LoadPNG(b), FormatException) << b.size();
        EXPECT_EQ(t.Width(), 2);
        EXPECT_EQ(t.GetPixel32(1, 1), (Color32{1, 1, 1, 1}));
    }
}

TEST(TextureTest, OversizedPngHeaderIsRefusedBeforeAllocation) {
    // A valid header declaring 100000 x 100000 pixels, then an empty image chunk.
    std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a};
    // The bytes 00 01 86 a0 are 65536 + 34464 = 100000, once for the width and once for the
    // height. Then come 8 bits per channel and colour type 6, which is RGBA.
    AddChunk(png, "IHDR", {0x00, 0x01, 0x86, 0xa0, 0x00, 0x01, 0x86, 0xa0, 8, 6, 0, 0, 0});
    AddChunk(png, "IDAT", {});
    AddChunk(png, "IEND", {});
    Texture t(1, 1);
    try {
        t.LoadPNG(png);
        ADD_FAILURE();
    } catch (const FormatException& e) {
        EXPECT_NE(std::string(e.what()).find("100000"), std::string::npos) << e.what();
    }
}

// 8192 x 8192 within the size cap, but 64 bytes of data cannot hold its
// pixels at any compression: refused from the header, before 256 MiB of pixels
// are allocated.
TEST(TextureTest, APngHeaderFarLargerThanItsDataIsRefusedBeforeAllocation) {
    std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a};
    AddChunk(png, "IHDR", {0x00, 0x00, 0x20, 0x00, 0x00, 0x00, 0x20, 0x00, 8, 6, 0, 0, 0});
    // Deflate expands by about 1032 to 1 at best, so 64 bytes could yield some 66,000 bytes, far
    // below what the declared size needs.
    AddChunk(png, "IDAT", std::vector<std::uint8_t>(64, 0));
    AddChunk(png, "IEND", {});
    Texture t(1, 1);
    try {
        t.LoadPNG(png);
        ADD_FAILURE();
    } catch (const FormatException& e) {
        EXPECT_NE(std::string(e.what()).find("too short for its size 8192x8192"), std::string::npos)
            << e.what();
    }
    // A real image all of one colour, packed as tightly as deflate goes, still
    // decodes.
    const auto flat = Texture(2048, 2048).EncodeToPNG();
    EXPECT_EQ(Texture::FromPNG(flat)->Width(), 2048);
}

TEST(TextureTest, DecodingHonoursTheCallersSizeCap) {
    const auto wide = Texture(Texture::kNetworkImageMaxSize + 1, 1).EncodeToPNG();
    const auto edge = Texture(Texture::kNetworkImageMaxSize, 2).EncodeToPNG();
    EXPECT_THROW(Texture::FromPNG(wide, Texture::kNetworkImageMaxSize), FormatException);
    // The cap is inclusive and applies to a side's length: a picture exactly that wide still
    // decodes, one pixel more does not.
    EXPECT_EQ(Texture::FromPNG(edge, Texture::kNetworkImageMaxSize)->Width(),
              Texture::kNetworkImageMaxSize);
    // The same bytes decode without the second argument, so the earlier refusal came from the
    // caller's cap and not from the picture.
    EXPECT_EQ(Texture::FromPNG(wide)->Width(), Texture::kNetworkImageMaxSize + 1);
    EXPECT_THROW(Texture::FromPNG(edge, 1), FormatException);
}

}  // namespace
}  // namespace platform::engine
