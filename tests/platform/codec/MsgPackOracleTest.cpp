// Cross-checks the writer and reader against msgpack-cxx, an independent
// implementation: what we write it decodes to the same values, and what it packs
// we read back. Header-only use; nothing is linked.
#define MSGPACK_NO_BOOST
#include <msgpack.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "platform/codec/MsgPack.h"

namespace {

using platform::codec::Bytes;
using platform::codec::Reader;
using platform::codec::Writer;

// The returned handle owns the memory behind the decoded object, so callers convert with as<T>()
// in the same expression, before the temporary handle is destroyed.
msgpack::object_handle Unpack(const Bytes& b) {
    return msgpack::unpack(reinterpret_cast<const char*>(b.data()), b.size());
}

// Packs v with the oracle and copies the result out, since the sbuffer and its storage end with
// this call.
template <class T>
Bytes Pack(const T& v) {
    msgpack::sbuffer buf;
    msgpack::pack(buf, v);
    return Bytes(buf.data(), buf.data() + buf.size());
}

// Values on both sides of the points where the encoding changes width, such as 127 and 128 or -32
// and -33, plus the signed 32-bit limits and the extremes of int64.
const std::vector<std::int64_t> kInts = {
    0,
    1,
    127,
    128,
    255,
    256,
    65535,
    65536,
    2147483647,
    2147483648LL,
    4294967295LL,
    4294967296LL,
    std::numeric_limits<std::int64_t>::max(),
    -1,
    -32,
    -33,
    -128,
    -129,
    -32768,
    -32769,
    std::numeric_limits<std::int32_t>::min(),
    static_cast<std::int64_t>(std::numeric_limits<std::int32_t>::min()) - 1,
    std::numeric_limits<std::int64_t>::min()};

TEST(MsgPackOracle, IntegersAgreeBothWays) {
    for (std::int64_t v : kInts) {
        Writer w;
        w.WriteInt(v);
        EXPECT_EQ(Unpack(w.buffer()).get().as<std::int64_t>(), v);
        // Both choose the shortest form, so the bytes agree too.
        const Bytes theirs = Pack(v);
        EXPECT_EQ(w.buffer(), theirs) << v;
        EXPECT_EQ(Reader(theirs).ReadInt64(), v);
    }
}

TEST(MsgPackOracle, StringsBinaryAndFloatsAgree) {
    // These lengths straddle the str header steps: up to 31 fits the marker byte, then 8-, 16- and
    // 32-bit lengths follow. Binary has no short form, so 0 and 31 already use the 8-bit length.
    for (std::size_t n : {0u, 1u, 31u, 32u, 255u, 256u, 65535u, 65536u}) {
        const std::string s(n, 'z');
        Writer w;
        w.WriteString(s);
        EXPECT_EQ(Unpack(w.buffer()).get().as<std::string>(), s);
        EXPECT_EQ(w.buffer(), Pack(s)) << n;
        const Bytes theirs = Pack(s);
        EXPECT_EQ(Reader(theirs).ReadStringView(), s);

        // The oracle packs a vector of char as bin and a std::string as str, so the element type
        // matters here.
        const std::vector<char> bin(n, 7);
        Writer wb;
        wb.WriteBinary(Bytes(bin.begin(), bin.end()));
        EXPECT_EQ(Unpack(wb.buffer()).get().as<std::vector<char>>(), bin);
        EXPECT_EQ(wb.buffer(), Pack(bin));
    }
    // The oracle packs whole-number floats as integers, which our float
    // readers accept; the byte comparison is for fractional values only.
    for (float f : {0.0f, -1.5f, 3.4e38f, 1e-40f}) {
        Writer w;
        w.WriteFloat(f);
        EXPECT_EQ(Unpack(w.buffer()).get().as<float>(), f);
        // Of the four values, -1.5 and the subnormal 1e-40 get the byte comparison. Zero is whole,
        // and so is 3.4e38, because floats of that size have no fractional bits.
        if (std::trunc(f) != f) {
            EXPECT_EQ(w.buffer(), Pack(f)) << f;
        }
        EXPECT_EQ(Reader(Pack(f)).ReadFloat(), f);
    }
    for (double d : {0.0, -2.25, 1e300}) {
        Writer w;
        w.WriteDouble(d);
        EXPECT_EQ(Unpack(w.buffer()).get().as<double>(), d);
        // The only fractional value in the list; 0.0 and 1e300 are both whole.
        if (d == -2.25) {
            EXPECT_EQ(w.buffer(), Pack(d));
        }
        EXPECT_EQ(Reader(Pack(d)).ReadDouble(), d);
    }
}

TEST(MsgPackOracle, ContainersAgree) {
    for (std::uint32_t n : {0u, 15u, 16u, 65535u, 65536u}) {
        std::vector<int> items(n);
        // Values run from -100 to 199 once n reaches 300, so the large arrays mix int8, negative
        // fixint, positive fixint and uint8 items.
        for (std::uint32_t i = 0; i < n; ++i) items[i] = static_cast<int>(i % 300) - 100;
        Writer w;
        w.WriteArrayHeader(n);
        for (int v : items) w.WriteInt(v);
        EXPECT_EQ(Unpack(w.buffer()).get().as<std::vector<int>>(), items);
        const Bytes theirs = Pack(items);
        EXPECT_EQ(w.buffer(), theirs) << n;
        Reader r(theirs);
        // A wrong count ends the test here, before the loop reads items that may not exist.
        ASSERT_EQ(r.ReadArrayHeader(), n);
        for (int v : items) EXPECT_EQ(r.ReadInt32(), v);
        EXPECT_TRUE(r.AtEnd());
    }
    for (int n : {0, 15, 16}) {
        std::map<std::string, bool> m;
        // Byte equality needs both sides to write the pairs in the same order. Both walk the same
        // sorted map, with keys "k100" upwards.
        for (int i = 0; i < n; ++i) m["k" + std::to_string(100 + i)] = i % 2 == 0;
        Writer w;
        w.WriteMapHeader(static_cast<std::uint32_t>(m.size()));
        for (const auto& [k, v] : m) {
            w.WriteString(k);
            w.WriteBool(v);
        }
        EXPECT_EQ((Unpack(w.buffer()).get().as<std::map<std::string, bool>>()), m);
        const Bytes theirs = Pack(m);
        EXPECT_EQ(w.buffer(), theirs) << n;
        Reader r(theirs);
        ASSERT_EQ(r.ReadMapHeader(), m.size());
        for (const auto& [k, v] : m) {
            EXPECT_EQ(r.ReadStringView(), k);
            EXPECT_EQ(r.ReadBool(), v);
        }
    }
}

TEST(MsgPackOracle, NestedValueIsSkippedWhole) {
    // [nil, {"a": [1, 2.5, "x"]}, ext(5, "abc"), true] packed by the oracle.
    msgpack::sbuffer buf;
    msgpack::packer<msgpack::sbuffer> p(buf);
    // Only the count is written here; the next four complete values become the items, with the map
    // and the inner array each counting as one.
    p.pack_array(4);
    p.pack_nil();
    p.pack_map(1);
    p.pack(std::string("a"));
    p.pack_array(3);
    p.pack(1);
    p.pack(2.5);
    p.pack(std::string("x"));
    // The oracle takes the length first and the type second, the reverse of
    // Writer::WriteExtHeader.
    p.pack_ext(3, 5);
    p.pack_ext_body("abc", 3);
    p.pack_true();
    // This value lies outside the array. Reading it after Skip shows that Skip stopped exactly at
    // the array's end.
    p.pack(7);
    const Bytes theirs(buf.data(), buf.data() + buf.size());
    Reader r(theirs);
    r.Skip();
    EXPECT_EQ(r.ReadInt32(), 7);
    EXPECT_TRUE(r.AtEnd());
}

}  // namespace
