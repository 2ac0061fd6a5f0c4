/*
 * Pins the MessagePack form of selectable lists and dictionaries, for writing and for reading.
 * Most cases go through Encode and Decode, which use the shared Chain from the test records; the
 * first case also calls the two formatters directly, to see how many bytes a read consumed.
 * Expected bytes are spelled out with B, so a change of the wire form fails here even where a
 * round trip would still succeed.
 */
#include "serialization/SelectableFormatters.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/base/Errors.h"
#include "serialization/Serializer.h"
#include "tests/serialization/core/TestRecords.h"

namespace serialization_test {
namespace {

using Tarvel::SelectableDictionary;
using Tarvel::SelectableList;
using Tarvel::Formatters::Bytes;
using Tarvel::Formatters::MessagePackSerializer;

// T is deduced from the argument and selects the formatter, so the argument's type must be one
// that Chain serves. A null ItemList still finds its list formatter, because the type counts and
// not the content.
template <class T>
Bytes Encode(const T& v) {
    return MessagePackSerializer::Serialize<T>(v, Chain());
}

template <class T>
T Decode(const Bytes& b) {
    return MessagePackSerializer::Deserialize<T>(b, Chain());
}

TEST(SelectableFormatters, AbsentAndEmptyCollectionsDiffer) {
    EXPECT_EQ(Encode(ItemList()), B({0xC0}));
    EXPECT_EQ(Encode(NameMap()), B({0xC0}));
    EXPECT_EQ(Encode(std::make_shared<SelectableList<Inner>>()), B({0x90}));
    EXPECT_EQ(Encode(std::make_shared<SelectableDictionary<String, Inner>>()), B({0x80}));

    const Tarvel::SelectableListFormatter<Inner> lf;
    const Tarvel::SelectableDictionaryFormatter<String, Inner> df;
    int readSize = 0;
    // The extra 0x01 lies behind the nil, so a readSize of 1 shows that the read stops right after
    // it.
    EXPECT_EQ(lf.Deserialize(B({0xC0, 0x01}), 0, Chain(), readSize), nullptr);
    EXPECT_EQ(readSize, 1);
    EXPECT_EQ(df.Deserialize(B({0xC0, 0x01}), 0, Chain(), readSize), nullptr);
    EXPECT_EQ(readSize, 1);
    // 0x90 and 0x80 are array and map headers with a count of zero, which give a present
    // collection without elements, not a null pointer.
    const auto list = lf.Deserialize(B({0x90}), 0, Chain(), readSize);
    ASSERT_TRUE(list);
    EXPECT_EQ(list->Count(), 0);
    const auto dict = df.Deserialize(B({0x80}), 0, Chain(), readSize);
    ASSERT_TRUE(dict);
    EXPECT_EQ(dict->Count(), 0);
}

TEST(SelectableFormatters, HeadersFollowTheCount) {
    // 15 is the largest count a one-byte header holds (0x90 + 15 = 0x9F, 0x80 + 15 = 0x8F). 16
    // needs the three-byte form, a type byte and a big-endian 16-bit count.
    for (int n : {15, 16}) {
        auto list = std::make_shared<SelectableList<Inner>>();
        auto dict = std::make_shared<SelectableDictionary<String, Inner>>();
        for (int i = 0; i < n; ++i) {
            list->Add({i, ""});
            dict->Add(String("k" + std::to_string(i)), {i, ""});
        }
        const Bytes l = Encode(list);
        const Bytes d = Encode(dict);
        if (n == 15) {
            EXPECT_EQ(l[0], 0x9F);
            EXPECT_EQ(d[0], 0x8F);
        } else {
            EXPECT_EQ(Bytes(l.begin(), l.begin() + 3), B({0xDC, 0x00, 0x10}));
            EXPECT_EQ(Bytes(d.begin(), d.begin() + 3), B({0xDE, 0x00, 0x10}));
        }
        const auto back = Decode<ItemList>(l);
        ASSERT_EQ(back->Count(), n);
        for (int i = 0; i < n; ++i) EXPECT_EQ(back->Get(i).A, i);
    }
}

TEST(SelectableFormatters, DictionaryKeepsItsEnumerationOrder) {
    auto dict = std::make_shared<SelectableDictionary<String, Inner>>();
    dict->Add(String("a"), {1, ""});
    dict->Add(String("b"), {2, ""});
    dict->Add(String("c"), {3, ""});
    // The entry added after this removal takes the freed place, so the enumeration is a, d, c and
    // not the order of the Add calls. The copy is filled in wire order and therefore enumerates
    // and encodes the same way.
    dict->Remove(String("b"));
    dict->Add(String("d"), {4, ""});
    const Bytes enc = Encode(dict);
    const auto back = Decode<NameMap>(enc);
    std::string order;
    for (const auto& p : *back) order += p.Key.str();
    EXPECT_EQ(order, "adc");
    EXPECT_EQ(Encode(back), enc);

    auto ids = std::make_shared<SelectableDictionary<std::int64_t, Inner>>();
    // 5000000000 does not fit in 32 bits, so a key narrowed on either path would not be found
    // again.
    ids->Add(5000000000LL, {1, "x"});
    ids->Add(-1, {2, String()});
    const auto idsBack = Decode<IdMap>(Encode(ids));
    EXPECT_EQ(idsBack->Get(5000000000LL), (Inner{1, "x"}));
    EXPECT_EQ(idsBack->Get(-1), (Inner{2, String()}));
}

TEST(SelectableFormatters, ReadingReportsNothing) {
    auto list = std::make_shared<SelectableList<Inner>>();
    list->Add({1, ""});
    const auto back = Decode<ItemList>(Encode(list));
    EXPECT_FALSE(back->Changed);
}

TEST(SelectableFormatters, BadMapsFail) {
    // Duplicate key.
    EXPECT_THROW(Decode<NameMap>(B({0x82, 0xA1, 'k', 0x80, 0xA1, 'k', 0x80})),
                 platform::ArgumentException);
    // The empty maps are valid Inner values, so only the repeated key 1 can cause the failure.
    EXPECT_THROW(Decode<IdMap>(B({0x82, 0x01, 0x80, 0x01, 0x80})), platform::ArgumentException);
    // Nil text key.
    EXPECT_THROW(Decode<NameMap>(B({0x81, 0xC0, 0x80})), platform::ArgumentNullException);
    // Wrong header kind, and data ending before the announced elements.
    EXPECT_THROW(Decode<ItemList>(B({0x80})), platform::FormatException);
    EXPECT_THROW(Decode<NameMap>(B({0x90})), platform::FormatException);
    // The header announces two elements, but a single empty map follows, so the read of the second
    // one runs out of data.
    EXPECT_THROW(Decode<ItemList>(B({0x92, 0x80})), platform::ArgumentOutOfRangeException);
    EXPECT_THROW(Decode<NameMap>(B({0x82, 0xA1, 'k', 0x80})),
                 platform::ArgumentOutOfRangeException);
    // Element errors pass through unchanged.
    try {
        // Inner is held by value and cannot stand for nil. A plain try block is used because the
        // message is checked too, and ADD_FAILURE covers the case that nothing is thrown.
        Decode<ItemList>(B({0x91, 0xC0}));
        ADD_FAILURE();
    } catch (const platform::InvalidOperationException& e) {
        EXPECT_STREQ(e.what(), "typecode is null, struct not supported");
    }
}

}  // namespace
}  // namespace serialization_test
