#include <gtest/gtest.h>

#include "platform/base/Errors.h"
#include "platform/engine/DecodedPictures.h"
#include "platform/engine/Texture.h"

namespace platform::engine {
namespace {

// A picture with alpha and some noise, so that its packed form is not trivial.
std::vector<std::uint8_t> Picture(std::int32_t w, std::int32_t h, std::uint32_t seed) {
    Texture t(w, h);
    for (std::int32_t y = 0; y < h; ++y)
        for (std::int32_t x = 0; x < w; ++x) {
            seed = seed * 1664525u + 1013904223u;
            t.SetPixel32(x, y,
                         {static_cast<std::uint8_t>(seed >> 24), static_cast<std::uint8_t>(x),
                          static_cast<std::uint8_t>(y), static_cast<std::uint8_t>(seed >> 16)});
        }
    return t.EncodeToPNG();
}

TEST(DecodedPicturesTest, APictureIsDecodedOnceAndEveryLoadReadsTheDecodedBytes) {
    DecodedPictures pictures(1u << 20);
    const auto png = Picture(40, 30, 7);
    const auto decoded = Texture::FromPNG(png)->Data();

    // While a texture holds them, a second load shares its pixels; writing
    // either copies them first.
    auto a = pictures.Get(png);
    auto b = pictures.Get(png);
    ASSERT_NE(a.get(), b.get());
    EXPECT_EQ(a->Data(), decoded);
    EXPECT_EQ(b->Data().data(), a->Data().data());
    b->SetPixel32(0, 0, {1, 2, 3, 4});
    EXPECT_EQ(a->Data(), decoded);

    // Once every texture let go, the next load unpacks them, byte for byte.
    a.reset();
    b.reset();
    auto c = pictures.Get(png);
    EXPECT_EQ(c->Width(), 40);
    EXPECT_EQ(c->Height(), 30);
    EXPECT_EQ(c->Data(), decoded);
    c->MutableData()[5] = 0;
    c.reset();
    EXPECT_EQ(pictures.Get(png)->Data(), decoded);  // the write did not reach the packed form

    const auto n = pictures.Stats();
    EXPECT_EQ(n.decoded, 1u);
    EXPECT_EQ(n.shared, 1u);
    EXPECT_EQ(n.unpacked, 2u);
    EXPECT_EQ(n.pictures, 1u);
    EXPECT_GT(n.packedBytes, 0u);
}

TEST(DecodedPicturesTest, PackedPicturesStayWithinTheBoundLeastRecentlyUsedFirst) {
    const auto first = Picture(64, 64, 1), second = Picture(64, 64, 2);
    std::uint64_t one = 0;
    {
        DecodedPictures probe(1u << 20);
        probe.Get(first);
        one = probe.Stats().packedBytes;
    }
    // Room for one packed picture and a little.
    DecodedPictures pictures(one + one / 4);
    pictures.Get(first);
    pictures.Get(second);  // pushes the first out
    EXPECT_LE(pictures.Stats().packedBytes, one + one / 4);
    EXPECT_EQ(pictures.Stats().pictures, 1u);
    EXPECT_EQ(pictures.Get(second)->Data(), Texture::FromPNG(second)->Data());
    EXPECT_EQ(pictures.Stats().decoded, 2u);
    EXPECT_EQ(pictures.Get(first)->Data(), Texture::FromPNG(first)->Data());
    EXPECT_EQ(pictures.Stats().decoded, 3u);  // decoded again

    // A picture whose packed form alone is over the bound is decoded every
    // time it is not in use, and shared while it is.
    DecodedPictures none(8);
    auto held = none.Get(first);
    EXPECT_EQ(none.Get(first)->Data().data(), held->Data().data());
    held.reset();
    none.Get(first);
    EXPECT_EQ(none.Stats().decoded, 2u);
    EXPECT_EQ(none.Stats().packedBytes, 0u);
    EXPECT_EQ(none.Stats().pictures, 0u);
}

TEST(DecodedPicturesTest, ATextureLetsItsPixelsGoUntilTheyAreReadAgain) {
    DecodedPictures pictures(1u << 20);
    const auto png = Picture(24, 20, 5);
    const auto decoded = Texture::FromPNG(png)->Data();
    for (const bool unpacked : {false, true}) {
        SCOPED_TRACE(unpacked ? "unpacked" : "decoded");
        auto t = pictures.Get(png);
        t->SetName("page");
        EXPECT_EQ(t->ReleasePixels(), decoded.size());
        EXPECT_TRUE(t->PixelsReleased());
        EXPECT_EQ(t->ReleasePixels(), 0u);
        // A copy made meanwhile, each read and each write make them again.
        const Texture copy(*t);
        EXPECT_EQ(t->Data(), decoded);
        EXPECT_FALSE(t->PixelsReleased());
        EXPECT_EQ(copy.GetPixel32(3, 4), t->GetPixel32(3, 4));
        EXPECT_EQ(t->ReleasePixels(), decoded.size());
        EXPECT_EQ(t->GetPixels32().size(), decoded.size() / 4);
        t->ReleasePixels();
        EXPECT_EQ(t->EncodeToPNG(), Texture::FromPNG(png)->EncodeToPNG());
        t->ReleasePixels();
        t->SetPixel32(0, 0, {9, 9, 9, 9});
        EXPECT_EQ(t->GetPixel32(1, 0), (Color32{decoded[4], decoded[5], decoded[6], decoded[7]}));
        // Written pixels stay.
        EXPECT_EQ(t->ReleasePixels(), 0u);
        EXPECT_EQ(t->GetPixel32(0, 0), (Color32{9, 9, 9, 9}));
    }
    EXPECT_EQ(pictures.Stats().decoded, 1u);
    // Textures made otherwise keep their pixels.
    Texture plain(2, 2);
    EXPECT_EQ(plain.ReleasePixels(), 0u);
    EXPECT_EQ(Texture::FromPNG(png)->ReleasePixels(), 0u);
    auto shared =
        Texture::FromShared(24, 20, std::make_shared<const std::vector<std::uint8_t>>(decoded));
    EXPECT_EQ(shared->ReleasePixels(), 0u);
}

TEST(DecodedPicturesTest, PicturesAreToldApartByTheirBytesAndBadDataIsRefused) {
    DecodedPictures pictures(1u << 20);
    // The same size and header, other pixels.
    const auto a = Picture(16, 16, 3), b = Picture(16, 16, 4);
    EXPECT_NE(pictures.Get(a)->Data(), pictures.Get(b)->Data());
    EXPECT_EQ(pictures.Stats().decoded, 2u);
    auto broken = a;
    broken.resize(broken.size() / 2);
    EXPECT_THROW(pictures.Get(broken), FormatException);
    EXPECT_THROW(pictures.Get({}), FormatException);
    EXPECT_EQ(pictures.Stats().pictures, 2u);
}

TEST(DecodedPicturesTest, WarmedPicturesAreTheBytesAGetWouldUnpack) {
    DecodedPictures pictures(1u << 20);
    std::vector<std::vector<std::uint8_t>> pngs;
    for (std::uint32_t i = 0; i < 12; ++i) pngs.push_back(Picture(48, 40, 20 + i));
    pictures.StartRecording();
    for (const auto& png : pngs) pictures.Get(png);  // decoded, let go at once
    pictures.Get(pngs[0]);
    const auto keys = pictures.StopRecording();
    ASSERT_EQ(keys.size(), pngs.size());  // each once, in order
    pictures.Get(pngs[1]);
    EXPECT_TRUE(pictures.StopRecording().empty());  // nothing noted outside a recording

    // Every warmed picture is taken by its Get, whether its thread is done
    // with it, still at it, or not started (the Get then unpacks it itself).
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        pictures.Warm(keys);
        EXPECT_EQ(pictures.WarmBytes(), 12u * 48 * 40 * 4);
        pictures.Warm(keys);  // warming again adds nothing
        EXPECT_LE(pictures.WarmBytes(), 12u * 48 * 40 * 4);
        for (const auto& png : pngs)
            EXPECT_EQ(pictures.Get(png)->Data(), Texture::FromPNG(png)->Data());
        EXPECT_EQ(pictures.WarmBytes(), 0u);
    }
    EXPECT_EQ(pictures.Stats().decoded, 12u);
    EXPECT_EQ(pictures.Stats().unpacked, 2u + 3 * 12);

    // A picture a texture reads is shared, not warmed; dropped pixels are
    // unpacked by the Get itself.
    auto held = pictures.Get(pngs[0]);
    pictures.Warm(keys);
    EXPECT_EQ(pictures.WarmBytes(), 11u * 48 * 40 * 4);
    pictures.DropWarm();
    EXPECT_EQ(pictures.WarmBytes(), 0u);
    EXPECT_EQ(pictures.Get(pngs[0])->Data().data(), held->Data().data());
    EXPECT_EQ(pictures.Get(pngs[5])->Data(), Texture::FromPNG(pngs[5])->Data());
}

TEST(DecodedPicturesTest, WarmedPixelsStayWithinTheBoundWithThePackedOnes) {
    const auto a = Picture(64, 64, 1), b = Picture(64, 64, 2);
    std::uint64_t packed = 0;
    {
        DecodedPictures probe(1u << 20);
        probe.Get(a);
        probe.Get(b);
        packed = probe.Stats().packedBytes;
    }
    // Room for both packed pictures and the pixels of one of them.
    DecodedPictures pictures(packed + 64 * 64 * 4 + 16);
    pictures.StartRecording();
    pictures.Get(a);
    pictures.Get(b);
    pictures.Warm(pictures.StopRecording());
    EXPECT_EQ(pictures.WarmBytes(), 64u * 64 * 4);
    EXPECT_EQ(pictures.Get(b)->Data(), Texture::FromPNG(b)->Data());
    EXPECT_EQ(pictures.Get(a)->Data(), Texture::FromPNG(a)->Data());
    EXPECT_EQ(pictures.WarmBytes(), 0u);
    // Forgetting every picture forgets the warmed ones too.
    pictures.StartRecording();
    pictures.Get(a);
    pictures.Warm(pictures.StopRecording());
    pictures.Clear();
    EXPECT_EQ(pictures.WarmBytes(), 0u);
    EXPECT_EQ(pictures.Get(a)->Data(), Texture::FromPNG(a)->Data());
}

TEST(DecodedPicturesTest, WarmingRunsNoFurtherAheadThanItsLookAhead) {
    // Three pictures of 3 MiB each: two are warmed at once, the third when a
    // Get takes the first.
    DecodedPictures pictures(64u << 20);
    std::vector<std::vector<std::uint8_t>> pngs;
    for (std::uint32_t i = 0; i < 3; ++i) pngs.push_back(Picture(1024, 768, 40 + i));
    pictures.StartRecording();
    for (const auto& png : pngs) pictures.Get(png);
    pictures.Warm(pictures.StopRecording());
    constexpr std::uint64_t kOne = 1024 * 768 * 4;
    static_assert(2 * kOne <= DecodedPictures::kWarmAheadBytes &&
                  3 * kOne > DecodedPictures::kWarmAheadBytes);
    EXPECT_EQ(pictures.WarmBytes(), 2 * kOne);
    EXPECT_EQ(pictures.Get(pngs[0])->Data(), Texture::FromPNG(pngs[0])->Data());
    EXPECT_EQ(pictures.WarmBytes(), 2 * kOne);  // the third now
    EXPECT_EQ(pictures.Get(pngs[2])->Data(), Texture::FromPNG(pngs[2])->Data());
    EXPECT_EQ(pictures.Get(pngs[1])->Data(), Texture::FromPNG(pngs[1])->Data());
    EXPECT_EQ(pictures.WarmBytes(), 0u);
    EXPECT_EQ(pictures.Stats().unpacked, 3u);
}

}  // namespace
}  // namespace platform::engine
