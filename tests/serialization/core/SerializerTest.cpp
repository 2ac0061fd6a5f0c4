#include "serialization/Serializer.h"

#include <gtest/gtest.h>

#include <string>

#include "data/player/User.h"
#include "data/records/Item.h"
#include "platform/base/Errors.h"
#include "platform/codec/Lz4Container.h"
#include "platform/codec/MsgPack.h"
#include "tests/serialization/core/TestRecords.h"

namespace serialization_test {
namespace {

using Tarvel::Formatters::Bytes;
using Tarvel::Formatters::LZ4MessagePackSerializer;
using Tarvel::Formatters::MessagePackSerializer;

// Anim with a text of n letters encodes to 19 + n bytes up to n = 31 and
// 20 + n bytes from 32 letters on.
Anim OfLength(std::size_t plainLength) {
    return Anim{std::string(plainLength - 20, 't'), 3};
}

TEST(LZ4Serializer, SixtyThreeBytesStayPlain) {
    const Anim v = OfLength(63);
    const Bytes plain = MessagePackSerializer::Serialize(v, Chain());
    ASSERT_EQ(plain.size(), 63u);
    EXPECT_EQ(LZ4MessagePackSerializer::Serialize(v, Chain()), plain);
    EXPECT_EQ(LZ4MessagePackSerializer::Deserialize<Anim>(plain, Chain()), v);
}

TEST(LZ4Serializer, SixtyFourBytesAreContained) {
    const Anim v = OfLength(64);
    const Bytes plain = MessagePackSerializer::Serialize(v, Chain());
    ASSERT_EQ(plain.size(), 64u);
    const Bytes packed = LZ4MessagePackSerializer::Serialize(v, Chain());
    EXPECT_EQ(packed[0], 0xC9);
    EXPECT_EQ(packed[5], 0x63);
    EXPECT_EQ(Bytes(packed.begin() + 6, packed.begin() + 11), B({0xD2, 0, 0, 0, 64}));
    EXPECT_EQ(platform::codec::Lz4Unpack(packed), plain);
    EXPECT_EQ(LZ4MessagePackSerializer::Deserialize<Anim>(packed, Chain()), v);
}

TEST(LZ4Serializer, ErrorsInsideTheContainerReachTheCaller) {
    // A container holding a plain text where a record is expected.
    Bytes text;
    {
        platform::codec::Writer w;
        w.WriteString(std::string(100, 'z'));
        text = platform::codec::Lz4Pack(w.buffer());
    }
    EXPECT_THROW(LZ4MessagePackSerializer::Deserialize<Anim>(text, Chain()),
                 platform::FormatException);
    EXPECT_THROW(
        LZ4MessagePackSerializer::Deserialize<Anim>(B({0xC9, 0, 0, 0, 9, 99, 0xD2}), Chain()),
        platform::FormatException);
}

TEST(Serializer, DecodesTheFirstValueAndIgnoresTrailingBytes) {
    Bytes b = MessagePackSerializer::Serialize(Anim{"a", 1}, Chain());
    b.push_back(0xC1);
    EXPECT_EQ(MessagePackSerializer::Deserialize<Anim>(b, Chain()), (Anim{"a", 1}));
}

// Every decode has a memory budget: one-byte empty maps in an array would
// otherwise each become a whole record.
class DecodeBudget : public ::testing::Test {
  protected:
    void TearDown() override { platform::codec::Reader::SetDecodeBudget(0); }
    // An array of n empty maps.
    static Bytes EmptyMaps(std::uint32_t n) {
        platform::codec::Writer w;
        w.WriteArrayHeader(n);
        for (std::uint32_t i = 0; i < n; ++i) w.WriteMapHeader(0);
        return w.Take();
    }
};

TEST_F(DecodeBudget, ArraysOfEmptyRecordsBeyondTheBudgetAreRefused) {
    // The default budget refuses before anything is made.
    const std::size_t n = platform::codec::Reader::kDefaultDecodeBudget / sizeof(::Data::Item) + 1;
    EXPECT_THROW(MessagePackSerializer::Deserialize<Tarvel::Array<::Data::Item>>(
                     EmptyMaps(static_cast<std::uint32_t>(n))),
                 platform::FormatException);

    platform::codec::Reader::SetDecodeBudget(1 << 20);
    EXPECT_THROW(MessagePackSerializer::Deserialize<Tarvel::Array<::Data::Item>>(EmptyMaps(20000)),
                 platform::FormatException);
    // Player records live apart from their list and are charged one by one,
    // inside the LZ4 container as well.
    const Bytes users = platform::codec::Lz4Pack(EmptyMaps(5000));
    EXPECT_THROW(
        LZ4MessagePackSerializer::Deserialize<Tarvel::Array<std::shared_ptr<::Data::User>>>(users),
        platform::FormatException);
    // Within the budget the same input decodes.
    const auto few =
        MessagePackSerializer::Deserialize<Tarvel::Array<::Data::Item>>(EmptyMaps(100));
    EXPECT_EQ(few->size(), 100u);
}

}  // namespace
}  // namespace serialization_test
