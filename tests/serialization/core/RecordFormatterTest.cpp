/*
 * Pins the MessagePack encoding of records byte by byte and the rules for reading it back.
 * Expected messages are put together from raw bytes and encoded strings, then compared with what
 * the serializer writes or handed to it for decoding. Value records refuse nil and take defaults
 * for missing keys; class records travel as shared pointers, read nil as null and get their
 * members through setters that log each call. Failures are told apart by exception type: an
 * unaccepted form, a value that does not fit, or input that ends too early.
 */
#include "serialization/RecordFormatter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>

#include "platform/base/Errors.h"
#include "serialization/Serializer.h"
#include "tests/serialization/core/TestRecords.h"

namespace serialization_test {
namespace {

using platform::codec::Writer;
using Tarvel::Formatters::Bytes;
using Tarvel::Formatters::MessagePackSerializer;

template <class T>
Bytes Encode(const T& v) {
    return MessagePackSerializer::Serialize<T>(v, Chain());
}

template <class T>
T Decode(const Bytes& b) {
    return MessagePackSerializer::Deserialize<T>(b, Chain());
}

// Lets a test mix raw header bytes with encoded strings in one message.
Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// The length header comes with the text: "Text" gives five bytes, A4 and the four letters. The
// same form serves for keys and values.
Bytes Str(std::string_view s) {
    Writer w;
    w.WriteString(s);
    return w.Take();
}

// Inners holds a null string and Maybe an empty one, so a round trip that confuses them is caught.
// UInt and FlagEnum lie above the signed 32-bit range.
AllKinds Sample() {
    AllKinds v;
    v.Flag = true;
    v.Short = -300;
    v.Int = 70000;
    v.Long = 5000000000LL;
    v.UInt = 4000000000u;
    v.Single = 1.5f;
    v.Double = -2.25;
    v.Text = "héllo";
    v.Numbers = Tarvel::MakeArray<std::int32_t>({1, -1, 200});
    v.Inners = Tarvel::MakeArray<Inner>({{1, "a"}, {2, String()}});
    v.Maybe = Inner{3, ""};
    v.Nested = Inner{4, "n"};
    v.SmallEnum = Small::B;
    v.FlagEnum = Flags::High;
    v.PlainEnum = static_cast<Plain>(77);  // no such member: read back unchecked
    v.Blob = Tarvel::MakeArray<std::uint8_t>({0, 255});
    return v;
}

TEST(RecordFormatter, WritesTheDocumentedBytes) {
    const Bytes expected =
        Concat({B({0x82}), Str("Text"), B({0xA1, 'a'}), Str("FunctionID"), B({0x01})});
    // One byte of map header, 5 for the key Text, 2 for "a", 11 for the key FunctionID and 1 for
    // the number make 20.
    ASSERT_EQ(expected.size(), 20u);
    EXPECT_EQ(Encode(Anim{"a", 1}), expected);
    // Every key is written every time, also for zero and absent values.
    EXPECT_EQ(Encode(Anim{}),
              Concat({B({0x82}), Str("Text"), B({0xC0}), Str("FunctionID"), B({0x00})}));
}

TEST(RecordFormatter, MapHeaderIsFixmapUpToFifteenKeys) {
    // A fixmap header holds the count in its low four bits, so 15 keys give 0x80 + 15 = 0x8F. With
    // 16 keys the count no longer fits, and the header becomes DE with a two-byte big-endian
    // count.
    EXPECT_EQ(Encode(Fifteen{})[0], 0x8F);
    const Bytes all = Encode(AllKinds{});
    EXPECT_EQ(Bytes(all.begin(), all.begin() + 3), B({0xDE, 0x00, 0x10}));
}

// The n bytes right after a key of an encoded record.
Bytes After(const Bytes& enc, std::string_view key, std::size_t n) {
    const Bytes k = Str(key);
    // The search includes the length byte of the key, so "Int" (A3 ...) is not found inside "UInt"
    // (A4 ...).
    const auto it = std::search(enc.begin(), enc.end(), k.begin(), k.end());
    EXPECT_NE(it, enc.end()) << key;
    const auto from = it + static_cast<std::ptrdiff_t>(k.size());
    return Bytes(from, from + static_cast<std::ptrdiff_t>(n));
}

TEST(RecordFormatter, IntegersUseTheShortestForms) {
    AllKinds v;
    // Each value is the first that no longer fits the next shorter form: 127 and -32 end the
    // one-byte forms, 65535 ends uint 16 and 4294967295 ends uint 32. Positive values take the
    // unsigned forms even in signed fields, hence CC for Int and CF for Long.
    v.Int = 128;
    v.Short = -33;
    v.UInt = 65536;
    v.Long = 4294967296LL;
    const Bytes enc = Encode(v);
    EXPECT_EQ(After(enc, "Int", 2), B({0xCC, 0x80}));
    EXPECT_EQ(After(enc, "Short", 2), B({0xD0, 0xDF}));
    EXPECT_EQ(After(enc, "UInt", 5), B({0xCE, 0x00, 0x01, 0x00, 0x00}));
    EXPECT_EQ(After(enc, "Long", 9), B({0xCF, 0, 0, 0, 1, 0, 0, 0, 0}));
    // The 64-bit form of the same value fails for a 32-bit field.
    const Bytes wide = Concat({B({0x81}), Str("Int"), B({0xCF, 0, 0, 0, 1, 0, 0, 0, 0})});
    EXPECT_THROW(Decode<AllKinds>(wide), platform::FormatException);
}

TEST(RecordFormatter, RoundTripsEveryMemberKind) {
    const AllKinds v = Sample();
    const Bytes enc = Encode(v);
    const AllKinds back = Decode<AllKinds>(enc);
    EXPECT_EQ(back.Flag, v.Flag);
    EXPECT_EQ(back.Short, v.Short);
    EXPECT_EQ(back.Int, v.Int);
    EXPECT_EQ(back.Long, v.Long);
    EXPECT_EQ(back.UInt, v.UInt);
    EXPECT_EQ(back.Single, v.Single);
    EXPECT_EQ(back.Double, v.Double);
    EXPECT_EQ(back.Text, v.Text);
    // Stops the test before the dereference when the array came back null.
    ASSERT_TRUE(back.Numbers);
    EXPECT_EQ(*back.Numbers, *v.Numbers);
    ASSERT_TRUE(back.Inners);
    EXPECT_EQ(*back.Inners, *v.Inners);
    EXPECT_TRUE((*back.Inners)[1].B.IsNull());
    EXPECT_EQ(back.Maybe, v.Maybe);
    EXPECT_FALSE(back.Maybe->B.IsNull());  // "" stays apart from absent
    EXPECT_EQ(back.Nested, v.Nested);
    EXPECT_EQ(back.SmallEnum, Small::B);
    EXPECT_EQ(back.FlagEnum, Flags::High);
    // A number with no enumerator is kept as it is, not refused or replaced.
    EXPECT_EQ(static_cast<int>(back.PlainEnum), 77);
    ASSERT_TRUE(back.Blob);
    EXPECT_EQ(*back.Blob, *v.Blob);
    // Encoding the result again must give the same bytes, which also covers any difference the
    // comparisons above would miss.
    EXPECT_EQ(Encode(back), enc);
}

TEST(RecordFormatter, AbsentMembersAreNilAndReadBackAbsent) {
    const AllKinds v;  // every nullable member absent
    const Bytes enc = Encode(v);
    // C0 is nil. The key is still written, so a reader sees an explicit absence and not a missing
    // key.
    for (const char* key : {"Text", "Numbers", "Inners", "Maybe", "Blob"})
        EXPECT_EQ(After(enc, key, 1), B({0xC0})) << key;
    const AllKinds back = Decode<AllKinds>(enc);
    EXPECT_TRUE(back.Text.IsNull());
    EXPECT_FALSE(back.Numbers);
    EXPECT_FALSE(back.Inners);
    EXPECT_FALSE(back.Maybe);
    EXPECT_FALSE(back.Blob);

    // Empty values must not turn into absent ones: they are written with a length of zero and come
    // back present.
    AllKinds empty;
    empty.Text = "";
    empty.Numbers = Tarvel::MakeArray<std::int32_t>();
    empty.Blob = Tarvel::MakeArray<std::uint8_t>();
    const Bytes enc2 = Encode(empty);
    const AllKinds back2 = Decode<AllKinds>(enc2);
    EXPECT_TRUE(back2.Text.HasValue());
    ASSERT_TRUE(back2.Numbers);
    EXPECT_TRUE(back2.Numbers->empty());
    ASSERT_TRUE(back2.Blob);
    EXPECT_TRUE(back2.Blob->empty());
    // C4 00 is a binary block of length zero and A0 a string of length zero; nil would be C0 in
    // both places.
    EXPECT_EQ(After(enc2, "Blob", 2), B({0xC4, 0x00}));
    EXPECT_EQ(After(enc2, "Text", 1), B({0xA0}));
}

TEST(RecordFormatter, ReadsKeysInAnyOrderSkippingUnknownOnes) {
    const Bytes ordered = Encode(Anim{"x", 9});
    // Reordered, with an unknown key in the middle holding a nested map, in a
    // map 16 header.
    const Bytes messy = Concat({B({0xDE, 0x00, 0x03}), Str("FunctionID"), B({0x09}), Str("Extra"),
                                B({0x82, 0xA1, 'k', 0x92, 0x01, 0x81, 0xA0, 0xC0, 0xA1, 'l', 0xCB,
                                   0, 0, 0, 0, 0, 0, 0, 0}),
                                Str("Text"), Str("x")});
    // The unknown value must be skipped whole: a map whose first value is an array with another
    // map inside, and whose second is a 64-bit float. Stopping one item early or late would make
    // the reader take the wrong bytes for the next key.
    EXPECT_EQ(Decode<Anim>(messy), (Anim{"x", 9}));
    EXPECT_EQ(Decode<Anim>(ordered), (Anim{"x", 9}));
    // A map 32 header is accepted as well.
    const Bytes map32 = Concat({B({0xDF, 0, 0, 0, 1}), Str("FunctionID"), B({0x05})});
    EXPECT_EQ(Decode<Anim>(map32).FunctionID, 5);
}

TEST(RecordFormatter, MissingKeysDefaultAndRepeatedKeysKeepTheLast) {
    // An empty map is a valid record with every member at its default, unlike nil, which a value
    // record refuses.
    EXPECT_EQ(Decode<Anim>(B({0x80})), Anim{});
    EXPECT_EQ(Decode<Anim>(Concat({B({0x81}), Str("FunctionID"), B({0x07})})), (Anim{String(), 7}));
    // The header counts entries, not distinct keys, so the repeated key makes it 83.
    const Bytes repeated = Concat({B({0x83}), Str("Text"), Str("one"), Str("Text"), Str("two"),
                                   Str("FunctionID"), B({0x01})});
    EXPECT_EQ(Decode<Anim>(repeated).Text, "two");
    // Keys are matched on their exact bytes: case matters.
    EXPECT_EQ(Decode<Anim>(Concat({B({0x81}), Str("text"), Str("x")})).Text, String());
}

TEST(RecordFormatter, NilForAValueRecordFails) {
    // Checks the exception type and its exact text, so nil gives the same error at each depth
    // tried below.
    const auto expectStructNil = [](const Bytes& bytes) {
        try {
            Decode<AllKinds>(bytes);
            ADD_FAILURE() << "no error";
        } catch (const platform::InvalidOperationException& e) {
            EXPECT_STREQ(e.what(), "typecode is null, struct not supported");
        }
    };
    expectStructNil(B({0xC0}));                                            // at the top
    expectStructNil(Concat({B({0x81}), Str("Nested"), B({0xC0})}));        // nested record
    expectStructNil(Concat({B({0x81}), Str("Inners"), B({0x91, 0xC0})}));  // array element
    // Nil for an optional record reads as empty.
    EXPECT_FALSE(Decode<AllKinds>(Concat({B({0x81}), Str("Maybe"), B({0xC0})})).Maybe);
}

TEST(RecordFormatter, WrongKindsAndBrokenInputFail) {
    struct Case {
        const char* name;
        Bytes bytes;
        // Format means the type code is not accepted for the field, Overflow that the code is
        // accepted but the value does not fit, and Range that the input ran out. For Int, D3 with
        // the value 1 is a Format error although 1 would fit, while CE 80 00 00 00 is 2147483648,
        // one above the maximum, and so an Overflow.
        enum { Format, Overflow, Range } err;
    };
    // Every input but the empty one and those for the record itself starts with a map header, so
    // the failure comes from a key or a value inside. FF is the one-byte form of -1, which an
    // unsigned field refuses by its code and not as an overflow.
    const std::vector<Case> cases = {
        {"text for an integer", Concat({B({0x81}), Str("Int"), Str("1")}), Case::Format},
        {"int 64 form for a 32-bit field",
         Concat({B({0x81}), Str("Int"), B({0xD3, 0, 0, 0, 0, 0, 0, 0, 1})}), Case::Format},
        {"uint 32 above int max", Concat({B({0x81}), Str("Int"), B({0xCE, 0x80, 0, 0, 0})}),
         Case::Overflow},
        {"int 32 form for a 16-bit field", Concat({B({0x81}), Str("Short"), B({0xD2, 0, 0, 0, 1})}),
         Case::Format},
        {"uint 16 above int16 max", Concat({B({0x81}), Str("Short"), B({0xCD, 0x80, 0x00})}),
         Case::Overflow},
        {"float 64 for a float",
         Concat({B({0x81}), Str("Single"), B({0xCB, 0, 0, 0, 0, 0, 0, 0, 0})}), Case::Format},
        {"integer for a boolean", Concat({B({0x81}), Str("Flag"), B({0x01})}), Case::Format},
        {"negative for an unsigned field", Concat({B({0x81}), Str("UInt"), B({0xFF})}),
         Case::Format},
        {"array for a record", B({0x90}), Case::Format},
        {"integer for a record", B({0x01}), Case::Format},
        {"map for a text", Concat({B({0x81}), Str("Text"), B({0x80})}), Case::Format},
        {"integer for an array", Concat({B({0x81}), Str("Numbers"), B({0x01})}), Case::Format},
        {"key that is not a string", B({0x81, 0x01, 0x01}), Case::Format},
        {"nil key", B({0x81, 0xC0, 0x01}), Case::Format},
        {"enumeration wider than its width",
         Concat({B({0x81}), Str("SmallEnum"), B({0xCE, 0, 1, 0, 0})}), Case::Format},
        {"input ends inside the map", Concat({B({0x82}), Str("Int"), B({0x01}), Str("Long")}),
         Case::Range},
        {"input ends inside a value", Concat({B({0x81}), Str("Long"), B({0xCF, 0, 0})}),
         Case::Range},
        {"empty input", B({}), Case::Range},
    };
    for (const auto& c : cases) {
        // EXPECT_THROW needs its exception type at compile time, so the expected kind is turned
        // into a type here. The case name is added to tell which input failed.
        switch (c.err) {
            case Case::Format:
                EXPECT_THROW(Decode<AllKinds>(c.bytes), platform::FormatException) << c.name;
                break;
            case Case::Overflow:
                EXPECT_THROW(Decode<AllKinds>(c.bytes), platform::OverflowException) << c.name;
                break;
            case Case::Range:
                EXPECT_THROW(Decode<AllKinds>(c.bytes), platform::ArgumentOutOfRangeException)
                    << c.name;
                break;
        }
    }
}

TEST(RecordFormatter, EnumerationsUseTheirUnderlyingWidth) {
    AllKinds v;
    // The values need the full width and sign of each type: -200 does not fit in 8 bits,
    // 0xFFFFFFFF would be -1 if read as signed, and -70000 does not fit in 16 bits.
    v.SmallEnum = static_cast<Small>(-200);
    v.FlagEnum = static_cast<Flags>(0xFFFFFFFFu);
    v.PlainEnum = static_cast<Plain>(-70000);
    const AllKinds back = Decode<AllKinds>(Encode(v));
    EXPECT_EQ(back.SmallEnum, v.SmallEnum);
    EXPECT_EQ(back.FlagEnum, v.FlagEnum);
    EXPECT_EQ(back.PlainEnum, v.PlainEnum);
    EXPECT_EQ(MessagePackSerializer::Serialize<Flags>(Flags::High, Chain()),
              B({0xCE, 0x80, 0x00, 0x00, 0x00}));
    // As 16-bit two's complement, -200 is 65536 - 200 = 65336, or FF38, after the int 16 code D1.
    EXPECT_EQ(MessagePackSerializer::Serialize<Small>(static_cast<Small>(-200), Chain()),
              B({0xD1, 0xFF, 0x38}));
}

// ---- class record ----

std::shared_ptr<Player> SamplePlayer() {
    auto p = std::make_shared<Player>();
    p->SetName("Mio");
    p->SetLevel(12);
    auto items = std::make_shared<Tarvel::SelectableList<Inner>>();
    items->Add({1, "a"});
    p->SetItems(items);
    // The setters above have already logged their calls; clearing leaves the sample with an empty
    // log.
    p->log.clear();
    return p;
}

TEST(RecordFormatter, ClassRecordNilIsAbsent) {
    EXPECT_EQ(Encode(std::shared_ptr<Player>()), B({0xC0}));
    int readSize = 0;
    // The byte after nil shows that reading stops there: one byte is consumed and 01 is left
    // alone. The formatter is called directly because it reports the size it read.
    const Bytes nilThenMore = B({0xC0, 0x01});
    const PlayerFormatter f;
    EXPECT_EQ(f.Deserialize(nilThenMore, 0, Chain(), readSize), nullptr);
    EXPECT_EQ(readSize, 1);
}

TEST(RecordFormatter, ClassRecordRunsEverySetterInKeyOrder) {
    const auto p = SamplePlayer();
    const Bytes enc = Encode(p);
    EXPECT_EQ(enc[0], 0x86);  // the write-only key is written too
    // Level 12 gives the score 120, which is 0x78 and fits in a single byte.
    const Bytes score = Concat({Str("Score"), B({0x78})});
    EXPECT_NE(std::search(enc.begin(), enc.end(), score.begin(), score.end()), enc.end());

    const auto back = Decode<std::shared_ptr<Player>>(enc);
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->createdForDecode);
    EXPECT_EQ(back->Name(), "Mio");
    EXPECT_EQ(back->Level(), 12);
    ASSERT_TRUE(back->Items());
    EXPECT_EQ(back->Items()->Count(), 1);
    // ByName and ById were not set on the sample and travel as nil, yet their setters run too.
    // Score is written but has no setter call.
    EXPECT_EQ(back->log, (std::vector<std::string>{"Name", "Level", "Items", "ByName", "ById"}));

    // Keys in reverse order, a write-only key with a value of any kind, missing
    // keys: the setters still run once each, in key order.
    const Bytes reversed = Concat(
        {B({0x83}), Str("Level"), B({0x05}), Str("Score"), Str("junk"), Str("Name"), Str("N")});
    // Level comes before Name in the input but after it in the log, so values are held until the
    // whole map is read. The text given for Score shows that its value is skipped without a check
    // of its kind.
    const auto r = Decode<std::shared_ptr<Player>>(reversed);
    EXPECT_EQ(r->log, (std::vector<std::string>{"Name", "Level", "Items", "ByName", "ById"}));
    EXPECT_EQ(r->Level(), 5);
    EXPECT_FALSE(r->Items());
    const auto empty = Decode<std::shared_ptr<Player>>(B({0x80}));
    // Even with no keys at all an object is made and the five setters run with default values;
    // only nil gives a null pointer.
    EXPECT_EQ(empty->log.size(), 5u);
    EXPECT_TRUE(empty->Name().IsNull());
}

TEST(RecordFormatter, NestedErrorsPassThroughUnchanged) {
    // A duplicate dictionary key inside the class record.
    const Bytes dup =
        Concat({B({0x81}), Str("ByName"), B({0x82}), Str("k"), B({0x80}), Str("k"), B({0x80})});
    // Unlike a record, where a repeated key keeps the last value, a dictionary refuses it. Its
    // ArgumentException must reach the caller as it is, not wrapped in a FormatException.
    EXPECT_THROW(Decode<std::shared_ptr<Player>>(dup), platform::ArgumentException);
}

}  // namespace
}  // namespace serialization_test
