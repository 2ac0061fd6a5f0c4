/*
 * Tests the LZ4 container that wraps a MessagePack encoding: an ext item of type 99 whose payload
 * is the plain length as a MessagePack integer followed by a raw LZ4 block. The helpers build a
 * plain encoding, compress it with the LZ4 library directly and wrap it by hand, so Lz4Unpack can
 * be fed containers that Lz4Pack does not produce. The tests then cover the size threshold, the
 * exact byte layout, the header variants accepted on reading and the errors for malformed or
 * oversized input.
 */
#include "platform/codec/Lz4Container.h"

#include <gtest/gtest.h>
#include <lz4.h>

#include <cstdint>
#include <vector>

#include "platform/base/Errors.h"

namespace {

using namespace platform::codec;

Bytes B(std::initializer_list<int> v) {
    Bytes b;
    for (int x : v) b.push_back(static_cast<std::uint8_t>(x));
    return b;
}

// A compressible plain encoding of exactly n bytes (n >= 19): an array of small
// integers behind an array 16 or array 32 header.
Bytes Plain(std::size_t n) {
    Writer w;
    // Each item is below 7 and so takes one byte, which leaves the header as the only overhead:
    // Plain(64) is 3 + 61 bytes, Plain(200000) is 5 + 199995.
    const std::size_t items = n <= 65538 ? n - 3 : n - 5;
    w.WriteArrayHeader(static_cast<std::uint32_t>(items));
    for (std::size_t i = 0; i < items; ++i) w.WriteInt(static_cast<std::int64_t>(i % 7));
    EXPECT_EQ(w.size(), n);
    return w.Take();
}

Bytes Block(const Bytes& plain) {
    // LZ4_compressBound gives the worst-case size, so the compressor cannot run out of room; the
    // buffer is cut to the real size afterwards.
    Bytes out(static_cast<std::size_t>(LZ4_compressBound(static_cast<int>(plain.size()))));
    const int n = LZ4_compress_default(
        reinterpret_cast<const char*>(plain.data()), reinterpret_cast<char*>(out.data()),
        static_cast<int>(plain.size()), static_cast<int>(out.size()));
    out.resize(static_cast<std::size_t>(n));
    return out;
}

// An ext item of type 99 in the given header form around payload.
Bytes Ext(int form, const Bytes& payload, std::int8_t type = kLz4ExtType) {
    Writer w;
    // Only 32 forces a header form. For other values WriteExtHeader chooses by payload size.
    if (form == 32)
        w.WriteExt32Header(type, static_cast<std::uint32_t>(payload.size()));
    else
        w.WriteExtHeader(type, static_cast<std::uint32_t>(payload.size()));
    w.WriteRaw(payload);
    return w.Take();
}

Bytes Payload(const Bytes& lengthItem, const Bytes& block) {
    Bytes p = lengthItem;
    p.insert(p.end(), block.begin(), block.end());
    return p;
}

TEST(Lz4Container, UnderSixtyFourBytesStaysPlain) {
    // The input is 63 bytes, one below the threshold, so packing returns it unchanged and
    // unpacking passes it through.
    const Bytes plain = Plain(63);
    EXPECT_EQ(Lz4Pack(plain), plain);
    EXPECT_FALSE(IsLz4Container(plain));
    EXPECT_EQ(Lz4Unpack(plain), plain);
}

TEST(Lz4Container, SixtyFourBytesGetTheExt32Header) {
    const Bytes plain = Plain(64);
    const Bytes packed = Lz4Pack(plain);
    // The fixed part is 11 bytes: marker, four length bytes and type make 6, and the int32 length
    // item makes 5. Stopping here keeps the indexing below within the vector.
    ASSERT_GT(packed.size(), 11u);
    const std::uint32_t extLength =
        (packed[1] << 24) | (packed[2] << 16) | (packed[3] << 8) | packed[4];
    EXPECT_EQ(packed[0], 0xC9);
    // The ext length counts the length item and the block, but not the 6 header bytes.
    EXPECT_EQ(extLength, packed.size() - 6);
    EXPECT_EQ(packed[5], 99);
    EXPECT_EQ(Bytes(packed.begin() + 6, packed.begin() + 11), B({0xD2, 0, 0, 0, 64}));
    EXPECT_TRUE(IsLz4Container(packed));

    // The block is a standard LZ4 block.
    Bytes expanded(64);
    EXPECT_EQ(LZ4_decompress_safe(reinterpret_cast<const char*>(packed.data() + 11),
                                  reinterpret_cast<char*>(expanded.data()),
                                  static_cast<int>(packed.size() - 11), 64),
              64);
    EXPECT_EQ(expanded, plain);
    EXPECT_EQ(Lz4Unpack(packed), plain);
}

TEST(Lz4Container, LargeInputRoundTrips) {
    const Bytes plain = Plain(200000);
    const Bytes packed = Lz4Pack(plain);
    EXPECT_LT(packed.size(), plain.size());
    EXPECT_EQ(Lz4Unpack(packed), plain);
}

TEST(Lz4Container, EveryExtFormAndIntFormIsAcceptedOnReading) {
    const Bytes plain = Plain(100);
    const Bytes block = Block(plain);
    struct Case {
        int form;
        Bytes length;
    };
    // The same length, 100, as int32, positive fixint, uint8, uint16, uint32 and int8.
    const std::vector<Case> cases = {
        {32, B({0xD2, 0, 0, 0, 100})}, {32, B({100})},
        {8, B({0xCC, 100})},           {16, B({0xCD, 0, 100})},
        {32, B({0xCE, 0, 0, 0, 100})}, {8, B({0xD0, 100})},
    };
    for (const auto& c : cases) {
        const Bytes container = Ext(c.form, Payload(c.length, block));
        EXPECT_TRUE(IsLz4Container(container));
        EXPECT_EQ(Lz4Unpack(container), plain);
    }
    // A payload whose length fits a fixext size uses the fixext form.
    Bytes tiny = Payload(B({0x00}), B({0x00}));  // empty plain: one LZ4 token
    tiny.resize(2);
    // The payload is two bytes, a zero length and a zero token, so WriteExtHeader emits the fixext
    // 2 marker 0xD5.
    const Bytes fixext = Ext(8, tiny);
    EXPECT_EQ(fixext[0], 0xD5);
    EXPECT_TRUE(IsLz4Container(fixext));
    EXPECT_TRUE(Lz4Unpack(fixext).empty());
}

TEST(Lz4Container, OnlyType99IsAContainer) {
    EXPECT_FALSE(IsLz4Container({}));
    EXPECT_FALSE(IsLz4Container(B({0x80})));
    EXPECT_FALSE(IsLz4Container(Ext(32, B({1, 2, 3}), 98)));
    EXPECT_FALSE(IsLz4Container(B({0xC9, 0, 0})));  // too short to hold the type
    // An ext of another type is ordinary data to Lz4Unpack, which returns it untouched and does
    // not throw.
    const Bytes other = Ext(32, B({1, 2, 3}), 98);
    EXPECT_EQ(Lz4Unpack(other), other);
}

TEST(Lz4Container, MalformedContainersAreFormatErrors) {
    const Bytes plain = Plain(100);
    const Bytes block = Block(plain);
    // The declared length must match the expanded size exactly, so both 99 and 101 fail for a
    // 100-byte plain. Truncation must surface as FormatException here too, although Reader itself
    // reports it as ArgumentOutOfRangeException. The last case declares 256 payload bytes and
    // supplies 6.
    const std::vector<std::pair<const char*, Bytes>> cases = {
        {"negative length", Ext(32, Payload(B({0xD2, 0xFF, 0xFF, 0xFF, 0xFF}), block))},
        {"above the cap", Ext(32, Payload(B({0xD2, 0x04, 0x00, 0x00, 0x01}), block))},
        {"one byte more declared", Ext(32, Payload(B({0xD2, 0, 0, 0, 101}), block))},
        {"one byte less declared", Ext(32, Payload(B({0xD2, 0, 0, 0, 99}), block))},
        {"64-bit length form", Ext(32, Payload(B({0xD3, 0, 0, 0, 0, 0, 0, 0, 100}), block))},
        {"length as text", Ext(32, Payload(B({0xA1, '1'}), block))},
        {"no length", Ext(32, {})},
        {"length cut short", Ext(32, B({0xD2, 0, 0}))},
        {"garbage block", Ext(32, Payload(B({0xD2, 0, 0, 0, 100}), B({0xFF, 0xFF, 0xFF, 0xFF})))},
        {"empty block", Ext(32, B({0xD2, 0, 0, 0, 100}))},
        {"ext length past the input", B({0xC9, 0, 0, 1, 0, 99, 0xD2, 0, 0, 0, 1, 0x10})},
    };
    for (const auto& [name, bytes] : cases)
        EXPECT_THROW(Lz4Unpack(bytes), platform::FormatException) << name;
}

TEST(Lz4Container, PackRefusesWhatUnpackWouldRefuse) {
    // One byte over the limit. The error is an argument error rather than a FormatException,
    // because the caller's input is too long, not malformed.
    const Bytes tooLong(kLz4MaxPlainLength + 1, 0);
    EXPECT_THROW(Lz4Pack(tooLong), platform::ArgumentOutOfRangeException);
}

}  // namespace
