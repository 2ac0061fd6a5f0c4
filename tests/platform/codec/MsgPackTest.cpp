/*
 * Pins the MessagePack Writer and Reader to exact bytes, accepted forms and error types. The
 * writer tests compare output with hand-written encodings and check that a recycled buffer gives
 * the same bytes without moving. The reader tests feed literal bytes or Writer output through the
 * typed reads and through Skip, and tell three failures apart: a form the read does not accept, a
 * value that does not fit, and input that ends too early. Truncated, overlong and deeply nested
 * input is run through Skip, which has to walk a whole value.
 */
#include "platform/codec/MsgPack.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <variant>
#include <vector>

#include "platform/base/Errors.h"

namespace {

using platform::codec::Bytes;
using platform::codec::Kind;
using platform::codec::Reader;
using platform::codec::Writer;

Bytes B(std::initializer_list<int> v) {
    Bytes b;
    for (int x : v) b.push_back(static_cast<std::uint8_t>(x));
    return b;
}

// The first argument is taken by value, so appending does not change the caller's buffer.
Bytes Concat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

Bytes Filled(std::size_t n, std::uint8_t v = 'x') {
    return Bytes(n, v);
}

// ---- Writer: shortest forms ----

struct IntCase {
    std::int64_t value;
    // The complete encoding, marker byte included.
    Bytes expected;
};

TEST(MsgPackWriter, IntegersUseTheShortestForm) {
    // Non-negative values take the unsigned forms and negative ones the signed forms, so 128
    // becomes CC 80 and the largest int64 still uses CF. Multi-byte values are big-endian two's
    // complement: -129 does not fit int8 and becomes D1 FF 7F.
    const std::vector<IntCase> cases = {
        {0, B({0x00})},
        {127, B({0x7F})},
        {128, B({0xCC, 0x80})},
        {255, B({0xCC, 0xFF})},
        {256, B({0xCD, 0x01, 0x00})},
        {65535, B({0xCD, 0xFF, 0xFF})},
        {65536, B({0xCE, 0x00, 0x01, 0x00, 0x00})},
        {4294967295LL, B({0xCE, 0xFF, 0xFF, 0xFF, 0xFF})},
        {4294967296LL, B({0xCF, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00})},
        {std::numeric_limits<std::int64_t>::max(),
         B({0xCF, 0x7F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF})},
        {-1, B({0xFF})},
        {-32, B({0xE0})},
        {-33, B({0xD0, 0xDF})},
        {-128, B({0xD0, 0x80})},
        {-129, B({0xD1, 0xFF, 0x7F})},
        {-32768, B({0xD1, 0x80, 0x00})},
        {-32769, B({0xD2, 0xFF, 0xFF, 0x7F, 0xFF})},
        {std::numeric_limits<std::int32_t>::min(), B({0xD2, 0x80, 0x00, 0x00, 0x00})},
        {static_cast<std::int64_t>(std::numeric_limits<std::int32_t>::min()) - 1,
         B({0xD3, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 0xFF, 0xFF, 0xFF})},
        {std::numeric_limits<std::int64_t>::min(),
         B({0xD3, 0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00})},
    };
    for (const auto& c : cases) {
        Writer w;
        w.WriteInt(c.value);
        EXPECT_EQ(w.buffer(), c.expected) << c.value;
    }
    // The largest uint64 cannot be passed as an int64, so it goes through WriteUInt.
    Writer w;
    w.WriteUInt(std::numeric_limits<std::uint64_t>::max());
    EXPECT_EQ(w.buffer(), B({0xCF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
}

struct HeaderCase {
    std::string name;
    // Runs on a fresh Writer, so size covers just what this call wrote.
    std::function<void(Writer&)> write;
    Bytes prefix;      // expected first bytes
    std::size_t size;  // expected total size
};

TEST(MsgPackWriter, HeadersFollowTheLengthBoundaries) {
    // Sizes are header plus content: a 31-byte string is 1 + 31, a 32-byte one 2 + 32, and a
    // 65536-byte one 5 + 65536. Array, map and ext calls write the header alone, so their sizes
    // hold no items or payload. Ext lengths 1, 2, 4, 8 and 16 have fixext markers that imply the
    // length; a length of 3 needs ext 8 with an explicit length byte. Type -1 is stored as 0xFF.
    const std::vector<HeaderCase> cases = {
        {"str 0", [](Writer& w) { w.WriteString(""); }, B({0xA0}), 1},
        {"str 31", [](Writer& w) { w.WriteString(std::string(31, 'a')); }, B({0xBF, 'a'}), 32},
        {"str 32", [](Writer& w) { w.WriteString(std::string(32, 'a')); }, B({0xD9, 32, 'a'}), 34},
        {"str 255", [](Writer& w) { w.WriteString(std::string(255, 'a')); }, B({0xD9, 0xFF}), 257},
        {"str 256", [](Writer& w) { w.WriteString(std::string(256, 'a')); }, B({0xDA, 0x01, 0x00}),
         259},
        {"str 65535", [](Writer& w) { w.WriteString(std::string(65535, 'a')); },
         B({0xDA, 0xFF, 0xFF}), 65538},
        {"str 65536", [](Writer& w) { w.WriteString(std::string(65536, 'a')); },
         B({0xDB, 0x00, 0x01, 0x00, 0x00}), 65541},
        {"bin 0", [](Writer& w) { w.WriteBinary({}); }, B({0xC4, 0x00}), 2},
        {"bin 256", [](Writer& w) { w.WriteBinary(Filled(256)); }, B({0xC5, 0x01, 0x00}), 259},
        {"bin 65536", [](Writer& w) { w.WriteBinary(Filled(65536)); },
         B({0xC6, 0x00, 0x01, 0x00, 0x00}), 65541},
        {"array 0", [](Writer& w) { w.WriteArrayHeader(0); }, B({0x90}), 1},
        {"array 15", [](Writer& w) { w.WriteArrayHeader(15); }, B({0x9F}), 1},
        {"array 16", [](Writer& w) { w.WriteArrayHeader(16); }, B({0xDC, 0x00, 0x10}), 3},
        {"array 65536", [](Writer& w) { w.WriteArrayHeader(65536); },
         B({0xDD, 0x00, 0x01, 0x00, 0x00}), 5},
        {"map 0", [](Writer& w) { w.WriteMapHeader(0); }, B({0x80}), 1},
        {"map 15", [](Writer& w) { w.WriteMapHeader(15); }, B({0x8F}), 1},
        {"map 16", [](Writer& w) { w.WriteMapHeader(16); }, B({0xDE, 0x00, 0x10}), 3},
        {"map 65536", [](Writer& w) { w.WriteMapHeader(65536); }, B({0xDF, 0x00, 0x01, 0x00, 0x00}),
         5},
        {"fixext 1", [](Writer& w) { w.WriteExtHeader(5, 1); }, B({0xD4, 5}), 2},
        {"fixext 2", [](Writer& w) { w.WriteExtHeader(5, 2); }, B({0xD5, 5}), 2},
        {"fixext 4", [](Writer& w) { w.WriteExtHeader(5, 4); }, B({0xD6, 5}), 2},
        {"fixext 8", [](Writer& w) { w.WriteExtHeader(5, 8); }, B({0xD7, 5}), 2},
        {"fixext 16", [](Writer& w) { w.WriteExtHeader(-1, 16); }, B({0xD8, 0xFF}), 2},
        {"ext8 3", [](Writer& w) { w.WriteExtHeader(5, 3); }, B({0xC7, 3, 5}), 3},
        {"ext16 256", [](Writer& w) { w.WriteExtHeader(5, 256); }, B({0xC8, 1, 0, 5}), 4},
        {"ext32 65536", [](Writer& w) { w.WriteExtHeader(5, 65536); }, B({0xC9, 0, 1, 0, 0, 5}), 6},
        {"ext32 forced", [](Writer& w) { w.WriteExt32Header(99, 1); }, B({0xC9, 0, 0, 0, 1, 99}),
         6},
        {"int32 forced", [](Writer& w) { w.WriteInt32Fixed(1); }, B({0xD2, 0, 0, 0, 1}), 5},
        {"nil", [](Writer& w) { w.WriteNil(); }, B({0xC0}), 1},
        {"true", [](Writer& w) { w.WriteBool(true); }, B({0xC3}), 1},
        {"false", [](Writer& w) { w.WriteBool(false); }, B({0xC2}), 1},
        {"float", [](Writer& w) { w.WriteFloat(1.5f); }, B({0xCA, 0x3F, 0xC0, 0x00, 0x00}), 5},
        {"double", [](Writer& w) { w.WriteDouble(1.5); }, B({0xCB, 0x3F, 0xF8, 0, 0, 0, 0, 0, 0}),
         9},
    };
    for (const auto& c : cases) {
        Writer w;
        c.write(w);
        // Must stop the test on failure: the range below would run past the end of a buffer
        // shorter than the prefix.
        ASSERT_GE(w.size(), c.prefix.size()) << c.name;
        EXPECT_EQ(Bytes(w.buffer().begin(),
                        w.buffer().begin() + static_cast<std::ptrdiff_t>(c.prefix.size())),
                  c.prefix)
            << c.name;
        // The prefix alone would not notice missing or extra bytes after it.
        EXPECT_EQ(w.size(), c.size) << c.name;
    }
}

// A buffer kept from an earlier encoding is written over in its own storage:
// the bytes are those of a fresh writer, whether the kept content was shorter
// or longer, and within its capacity the storage is never moved.
TEST(MsgPackWriter, AReusedBufferWritesTheSameBytesInItsOwnStorage) {
    // The strings cross several header widths, from fixstr through str 8 to str 16, so buffer
    // growth is tried with many step sizes. The result is 85469 bytes: 40007 for the first three
    // writes, then 44850 characters and 612 header bytes.
    const auto write = [](Writer& w) {
        w.WriteMapHeader(2);
        w.WriteString(std::string(40000, 'k'));
        w.WriteArrayHeader(300);
        for (int i = 0; i < 300; ++i) w.WriteString(std::string(static_cast<std::size_t>(i), 'v'));
    };
    Writer fresh;
    write(fresh);
    const Bytes expected = fresh.Take();
    struct Case {
        const char* name;
        // Number of stale bytes the buffer holds when the writer takes it over.
        std::size_t keptSize;
        // At least the size of the expected output in each case, so no write has a reason to
        // reallocate.
        std::size_t capacity;
    };
    // In the first case the old content ends three bytes before the new end, so the last string
    // starts inside the kept bytes and finishes beyond them. In the second the result must shrink,
    // or stale bytes would trail it.
    const Case cases[] = {
        {"kept content a few bytes short", expected.size() - 3, expected.size() * 2},
        {"kept content longer", expected.size() + 5000, expected.size() + 5000},
        {"capacity only", 0, expected.size() + 64},
        {"kept content the same size", expected.size(), expected.size() + 64},
    };
    for (const auto& c : cases) {
        Bytes kept;
        // Reserving first means that assign fills the existing storage, so the pointer taken below
        // describes the buffer at its full capacity.
        kept.reserve(c.capacity);
        kept.assign(c.keptSize, 0xEE);
        // Taken before the move. Moving a vector hands over its storage, so the address stays
        // valid for the comparison at the end.
        const std::uint8_t* storage = kept.data();
        Writer w = Writer::Reusing(std::move(kept));
        write(w);
        const Bytes out = w.Take();
        EXPECT_EQ(out, expected) << c.name;
        // Equal addresses require that neither Reusing nor Take copied the buffer and that no
        // write outgrew it.
        EXPECT_EQ(out.data(), storage) << c.name;
    }
}

// ---- Reader: accepted forms per width ----

enum class Width { Int16, Int32, Int64, UInt32, UInt64, Float, Double, Bool };
// Format means the encoded form is not accepted for the requested width, Overflow that the form is
// accepted but the value does not fit, and Range that the input ended inside the value.
enum class Err { None, Format, Overflow, Range };

struct ReadCase {
    Bytes bytes;
    Width width;
    // One type serves all widths; the values used in the table, up to 2 to the power 63, are exact
    // in it.
    long double value;  // expected when err == None
    Err err;
};

// Runs the typed read for width and turns its outcome into a pair the table can compare. On
// failure the value is 0 and carries no meaning. An exception of another type is not caught and
// fails the test.
std::pair<long double, Err> ReadAs(const Bytes& bytes, Width width) {
    Reader r(bytes);
    try {
        long double v = 0;
        switch (width) {
            case Width::Int16:
                v = r.ReadInt16();
                break;
            case Width::Int32:
                v = r.ReadInt32();
                break;
            case Width::Int64:
                v = static_cast<long double>(r.ReadInt64());
                break;
            case Width::UInt32:
                v = r.ReadUInt32();
                break;
            case Width::UInt64:
                v = static_cast<long double>(r.ReadUInt64());
                break;
            case Width::Float:
                v = r.ReadFloat();
                break;
            case Width::Double:
                v = r.ReadDouble();
                break;
            case Width::Bool:
                // Mapped to 1 or 0 so that a bool fits the same numeric result.
                v = r.ReadBool() ? 1 : 0;
                break;
        }
        // Checked only after a successful read: a value decoded correctly but with bytes left over
        // would misplace whatever is read next.
        EXPECT_TRUE(r.AtEnd()) << "value not consumed whole";
        return {v, Err::None};
    } catch (const platform::OverflowException&) {
        return {0, Err::Overflow};
    } catch (const platform::FormatException&) {
        return {0, Err::Format};
    } catch (const platform::ArgumentOutOfRangeException&) {
        return {0, Err::Range};
    }
}

TEST(MsgPackReader, AcceptedFormsPerWidth) {
    using W = Width;
    using E = Err;
    // The names give the encoded form and the value. Bytes are big-endian, so CD 9C 40 is 0x9C40,
    // or 40000, and D1 FC 18 is 64536 - 65536 = -1000.
    const Bytes u8_200 = B({0xCC, 200});
    const Bytes u16_40000 = B({0xCD, 0x9C, 0x40});
    const Bytes u16_32767 = B({0xCD, 0x7F, 0xFF});
    const Bytes u32_max31 = B({0xCE, 0x7F, 0xFF, 0xFF, 0xFF});
    const Bytes u32_over31 = B({0xCE, 0x80, 0x00, 0x00, 0x00});
    const Bytes u64_small = B({0xCF, 0, 0, 0, 0, 0, 0, 0, 5});
    const Bytes u64_big = B({0xCF, 0x80, 0, 0, 0, 0, 0, 0, 0});
    const Bytes i8_m100 = B({0xD0, 0x9C});
    const Bytes i16_m1000 = B({0xD1, 0xFC, 0x18});
    const Bytes i32_m70000 = B({0xD2, 0xFF, 0xFE, 0xEE, 0x90});
    const Bytes i32_small = B({0xD2, 0, 0, 0, 7});
    const Bytes i64_small = B({0xD3, 0, 0, 0, 0, 0, 0, 0, 7});
    const Bytes i64_neg = B({0xD3, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE});
    const Bytes f32 = B({0xCA, 0x3F, 0xC0, 0x00, 0x00});
    const Bytes f64 = B({0xCB, 0x3F, 0xF8, 0, 0, 0, 0, 0, 0});
    const Bytes str = B({0xA1, '1'});
    const Bytes nil = B({0xC0});

    // The form is judged before the value: a 7 stored as int32 is a Format error for Int16, while
    // 40000 stored as uint16 is an Overflow, as that form is allowed but the limit is 32767.
    // UInt32 refuses signed forms even for 7, whereas UInt64 accepts them and reports -100 as
    // Overflow. Float takes integers, 64-bit ones included, but not a double; Double takes a
    // float. In rows that expect an error the value is a filler.
    const std::vector<ReadCase> cases = {
        // 16-bit
        {B({0x05}), W::Int16, 5, E::None},
        {B({0xFF}), W::Int16, -1, E::None},
        {u8_200, W::Int16, 200, E::None},
        {u16_32767, W::Int16, 32767, E::None},
        {u16_40000, W::Int16, 0, E::Overflow},
        {i8_m100, W::Int16, -100, E::None},
        {i16_m1000, W::Int16, -1000, E::None},
        {u32_max31, W::Int16, 0, E::Format},
        {i32_small, W::Int16, 0, E::Format},
        {i64_small, W::Int16, 0, E::Format},
        {f32, W::Int16, 0, E::Format},
        {nil, W::Int16, 0, E::Format},
        // 32-bit
        {B({0x7F}), W::Int32, 127, E::None},
        {B({0xE0}), W::Int32, -32, E::None},
        {u8_200, W::Int32, 200, E::None},
        {u16_40000, W::Int32, 40000, E::None},
        {u32_max31, W::Int32, 2147483647, E::None},
        {u32_over31, W::Int32, 0, E::Overflow},
        {i8_m100, W::Int32, -100, E::None},
        {i16_m1000, W::Int32, -1000, E::None},
        {i32_m70000, W::Int32, -70000, E::None},
        {u64_small, W::Int32, 0, E::Format},  // 64-bit forms refused whatever the value
        {i64_small, W::Int32, 0, E::Format},
        {str, W::Int32, 0, E::Format},
        {f32, W::Int32, 0, E::Format},
        {B({0xC3}), W::Int32, 0, E::Format},
        // 64-bit
        {u32_over31, W::Int64, 2147483648.0L, E::None},
        {u64_small, W::Int64, 5, E::None},
        {i64_neg, W::Int64, -2, E::None},
        {i32_m70000, W::Int64, -70000, E::None},
        {u64_big, W::Int64, 0, E::Overflow},
        {f64, W::Int64, 0, E::Format},
        // unsigned 32-bit
        {B({0x05}), W::UInt32, 5, E::None},
        {u8_200, W::UInt32, 200, E::None},
        {u16_40000, W::UInt32, 40000, E::None},
        {u32_over31, W::UInt32, 2147483648.0L, E::None},
        {B({0xFF}), W::UInt32, 0, E::Format},
        {i8_m100, W::UInt32, 0, E::Format},
        {i32_small, W::UInt32, 0, E::Format},
        {u64_small, W::UInt32, 0, E::Format},
        // unsigned 64-bit
        {u64_big, W::UInt64, 9223372036854775808.0L, E::None},
        {i32_small, W::UInt64, 7, E::None},
        {i8_m100, W::UInt64, 0, E::Overflow},
        // float
        {f32, W::Float, 1.5, E::None},
        {B({0x05}), W::Float, 5, E::None},
        {i16_m1000, W::Float, -1000, E::None},
        {u64_small, W::Float, 5, E::None},
        {f64, W::Float, 0, E::Format},
        {str, W::Float, 0, E::Format},
        // double
        {f64, W::Double, 1.5, E::None},
        {f32, W::Double, 1.5, E::None},
        {i64_neg, W::Double, -2, E::None},
        {nil, W::Double, 0, E::Format},
        // bool
        {B({0xC3}), W::Bool, 1, E::None},
        {B({0xC2}), W::Bool, 0, E::None},
        {B({0x01}), W::Bool, 0, E::Format},
        {nil, W::Bool, 0, E::Format},
        // input ending inside the value
        {B({0xCD, 0x01}), W::Int32, 0, E::Range},
        {B({0xD2, 0, 0}), W::Int64, 0, E::Range},
        {B({0xCA, 0x3F}), W::Float, 0, E::Range},
        {B({}), W::Bool, 0, E::Range},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const auto& c = cases[i];
        const auto [value, err] = ReadAs(c.bytes, c.width);
        EXPECT_EQ(err, c.err) << "case " << i;
        // A failed read has no value to compare, only its error.
        if (c.err == Err::None) {
            EXPECT_EQ(value, c.value) << "case " << i;
        }
    }
}

TEST(MsgPackReader, StringsBinaryAndHeadersRoundTrip) {
    // The reads below must follow this order exactly, since the encoding is a plain sequence with
    // no index or names.
    Writer w;
    w.WriteString("");
    w.WriteString(std::string(300, 'q'));
    w.WriteNil();
    w.WriteBinary(B({1, 2, 3}));
    w.WriteArrayHeader(2);
    w.WriteInt(1);
    w.WriteInt(2);
    w.WriteMapHeader(1);
    w.WriteString("k");
    // This ext is the value belonging to the key "k". The header only announces three bytes, and
    // the raw write must supply exactly that many.
    w.WriteExtHeader(7, 3);
    w.WriteRaw(B({9, 9, 9}));

    Reader r(w.buffer());
    // Peeking does not consume: the empty string is still there for the next read.
    EXPECT_EQ(r.PeekKind(), Kind::Str);
    EXPECT_EQ(r.ReadStringView(), "");
    EXPECT_EQ(r.ReadStringView(), std::string(300, 'q'));
    // Nil takes the place of a string here and comes back as nullopt, distinct from the empty
    // string read earlier.
    EXPECT_EQ(r.ReadNullableString(), std::nullopt);
    const auto bin = r.ReadBinary();
    EXPECT_EQ(Bytes(bin.begin(), bin.end()), B({1, 2, 3}));
    EXPECT_EQ(r.ReadArrayHeader(), 2u);
    EXPECT_EQ(r.ReadInt32(), 1);
    EXPECT_EQ(r.ReadInt32(), 2);
    EXPECT_EQ(r.ReadMapHeader(), 1u);
    EXPECT_EQ(r.ReadStringView(), "k");
    // Returns type and length and leaves the reader at the payload, which must be consumed
    // separately before the end is reached.
    const auto ext = r.ReadExtHeader();
    EXPECT_EQ(ext.type, 7);
    EXPECT_EQ(ext.length, 3u);
    r.ReadRaw(3);
    EXPECT_TRUE(r.AtEnd());
}

TEST(MsgPackReader, WrongKindsAreFormatErrors) {
    // A positive fixint, the wrong kind for each of the six reads that follow. Each check builds
    // its own Reader, so a failed read cannot influence the next.
    const Bytes one = B({0x01});
    EXPECT_THROW(Reader(one).ReadStringView(), platform::FormatException);
    EXPECT_THROW(Reader(one).ReadBinary(), platform::FormatException);
    EXPECT_THROW(Reader(one).ReadArrayHeader(), platform::FormatException);
    EXPECT_THROW(Reader(one).ReadMapHeader(), platform::FormatException);
    EXPECT_THROW(Reader(one).ReadExtHeader(), platform::FormatException);
    EXPECT_THROW(Reader(one).ReadNil(), platform::FormatException);
    // An empty array and an empty map are not interchangeable, although neither has content.
    EXPECT_THROW(Reader(B({0x90})).ReadMapHeader(), platform::FormatException);
    EXPECT_THROW(Reader(B({0x80})).ReadArrayHeader(), platform::FormatException);
    // An empty bin is refused as a string; the two kinds are kept apart even when there are no
    // bytes to tell them apart.
    EXPECT_THROW(Reader(B({0xC4, 0})).ReadStringView(), platform::FormatException);
    // 0xC1 is never used.
    EXPECT_THROW(Reader(B({0xC1})).PeekKind(), platform::FormatException);
    EXPECT_THROW(Reader(B({0xC1})).Skip(), platform::FormatException);
}

// A sample that holds every kind of item, nested.
Bytes Sample() {
    Writer w;
    // Three pairs: "ints" with the integer array, a 40-character key with an array of five, and
    // "nested" with a one-pair map.
    w.WriteMapHeader(3);
    w.WriteString("ints");
    w.WriteArrayHeader(8);
    // In order these encode as positive fixint, negative fixint, uint8, uint16, uint32, int16,
    // int32 and uint64.
    for (std::int64_t v : {5LL, -5LL, 200LL, 40000LL, 70000LL, -200LL, -40000LL, 5000000000LL})
        w.WriteInt(v);
    w.WriteString(std::string(40, 's'));
    // The five items are the float, the double, the binary and the two ext values. Raw writes are
    // ext payloads and do not count, so adding an item here means raising this number.
    w.WriteArrayHeader(5);
    w.WriteFloat(1.25f);
    w.WriteDouble(-2.5);
    w.WriteBinary(B({1, 2, 3}));
    // A length of 5 has no fixext marker and gives ext 8, while the length of 4 below gives fixext
    // 4, so Skip meets both header shapes.
    w.WriteExtHeader(3, 5);
    w.WriteRaw(B({1, 2, 3, 4, 5}));
    w.WriteExtHeader(4, 4);
    w.WriteRaw(B({1, 2, 3, 4}));
    w.WriteString("nested");
    w.WriteMapHeader(1);
    // A nil key: Skip has to accept keys of any kind, not just strings.
    w.WriteNil();
    w.WriteBool(true);
    return w.Take();
}

TEST(MsgPackReader, SkipConsumesOneWholeValue) {
    // The extra byte 0x2A is the fixint 42 and lies outside the sample. If Skip stopped early or
    // ran on, the remaining count or this value would be wrong.
    const Bytes sample = Concat(Sample(), B({0x2A}));
    Reader r(sample);
    r.Skip();
    EXPECT_EQ(r.Remaining(), 1u);
    EXPECT_EQ(r.ReadInt32(), 42);
}

TEST(MsgPackReader, TruncationAtEveryPositionIsARangeError) {
    const Bytes sample = Sample();
    // Starts with empty input and ends one byte short. Even the longest cut is incomplete, because
    // the last byte is the value of the innermost pair. The error must be the range error
    // throughout, so cut input can be told from malformed input.
    for (std::size_t n = 0; n < sample.size(); ++n) {
        const Bytes cut(sample.begin(), sample.begin() + static_cast<std::ptrdiff_t>(n));
        Reader r(cut);
        EXPECT_THROW(r.Skip(), platform::ArgumentOutOfRangeException) << "cut at " << n;
    }
}

TEST(MsgPackReader, HugeDeclaredLengthsFailBeforeAllocating) {
    // A declared length is checked against the bytes that remain. An array item needs at least one
    // byte and a map pair at least two, so three items with two bytes left, or two pairs with
    // three, are refused from the header alone. Huge 32-bit counts fail in the same way.
    const std::vector<Bytes> cases = {
        B({0xDB, 0xFF, 0xFF, 0xFF, 0xFF, 'a'}),  // str 32
        B({0xDA, 0xFF, 0xFF, 'a'}),              // str 16
        B({0xD9, 0x02, 'a'}),                    // str 8, one byte short
        B({0xC6, 0xFF, 0xFF, 0xFF, 0xFF, 0}),    // bin 32
        B({0xDD, 0xFF, 0xFF, 0xFF, 0xFF, 0}),    // array 32
        B({0xDC, 0x00, 0x03, 0, 0}),             // array: 3 items, 2 bytes
        B({0xDF, 0xFF, 0xFF, 0xFF, 0xFF, 0}),    // map 32
        B({0x82, 0, 0, 0}),                      // map: 2 pairs need 4 bytes
        B({0xC9, 0xFF, 0xFF, 0xFF, 0xFF, 1}),    // ext 32
        B({0xD8, 1, 0, 0}),                      // fixext 16
    };
    for (std::size_t i = 0; i < cases.size(); ++i)
        EXPECT_THROW(Reader(cases[i]).Skip(), platform::ArgumentOutOfRangeException) << i;
    // The header reads must refuse these counts themselves, before a caller can size a container
    // from them. The indexes 4, 6 and 8 pick the array 32, map 32 and ext 32 rows, so inserting a
    // row above them shifts what is tested.
    EXPECT_THROW(Reader(cases[4]).ReadArrayHeader(), platform::ArgumentOutOfRangeException);
    EXPECT_THROW(Reader(cases[6]).ReadMapHeader(), platform::ArgumentOutOfRangeException);
    EXPECT_THROW(Reader(cases[8]).ReadExtHeader(), platform::ArgumentOutOfRangeException);
}

Bytes Nested(int levels) {
    // 0x91 is an array of one item, so each byte opens a level holding the next, and the nil
    // closes the innermost: Nested(3) is 91 91 91 C0.
    Bytes b(static_cast<std::size_t>(levels), 0x91);
    b.push_back(0xC0);
    return b;
}

TEST(MsgPackReader, SkipLimitsNesting) {
    // The limit itself is allowed and one level more is not. These inputs are complete and well
    // formed, so depth is the only ground for refusal, and it is reported as a format error, not a
    // range error.
    EXPECT_NO_THROW(Reader(Nested(Reader::kMaxDepth)).Skip());
    EXPECT_THROW(Reader(Nested(Reader::kMaxDepth + 1)).Skip(), platform::FormatException);
    EXPECT_THROW(Reader(Nested(10000)).Skip(), platform::FormatException);
}

TEST(MsgPackReader, OffsetBeyondTheInputIsRefused) {
    const Bytes b = B({1, 2});
    // An offset equal to the size is valid and leaves the reader at the end of the input; only an
    // offset beyond it throws.
    EXPECT_NO_THROW(Reader(b, 2));
    EXPECT_THROW(Reader(b, 3), platform::ArgumentOutOfRangeException);
    // Reading starts at the offset, so the first byte is passed over and the result is 2.
    Reader r(b, 1);
    EXPECT_EQ(r.ReadInt32(), 2);
}

}  // namespace
