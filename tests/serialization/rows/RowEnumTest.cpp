// The rows' enumerations travel as their underlying integer at their width.
#include <gtest/gtest.h>

#include "RowSupport.h"
#include "platform/base/Errors.h"

namespace {

using namespace rowtest;

// Calls the formatter directly instead of looking it up by type, so this checks EnumFormatter
// itself.
template <class E>
Bytes Write(E v) {
    platform::codec::Writer w;
    Tarvel::Formatters::EnumFormatter<E>().Serialize(w, v, Resolver());
    return w.Take();
}

// F is a formatter class, not the enumeration. The AtEnd check fails the test when bytes are left
// over. If Deserialize throws, the exception passes through to the caller, which the refusal tests
// rely on.
template <class F>
auto Read(const Bytes& b) {
    platform::codec::Reader r{ByteView(b)};
    auto v = F().Deserialize(r, Resolver());
    EXPECT_TRUE(r.AtEnd());
    return v;
}

namespace F = Tarvel::Formatters::Data;

TEST(RowEnums, WrittenAsShortestIntegerOfTheirWidth) {
    EXPECT_EQ(Pack(Data::ItemRare::Normal), Bytes{0x01});
    EXPECT_EQ(Pack(Data::ItemCategory::Necklace), (Bytes{0xCE, 0x00, 0x01, 0x00, 0x00}));
    EXPECT_EQ(Pack(Data::ItemCategory::Obstacle), (Bytes{0xCC, 0x80}));
    EXPECT_EQ(Pack(Data::ItemCategory::Deco_Event), (Bytes{0xCE, 0x80, 0x00, 0x00, 0x00}));
    EXPECT_EQ(Pack(Data::StoryCategory::NoneStory), Bytes{0x00});
    EXPECT_EQ(Pack(Data::StoryCategory::EventStory), Bytes{0x05});
    EXPECT_EQ(Pack(Data::SaveCategory::Warehouse), Bytes{0x02});
    EXPECT_EQ(Pack(Data::MissionCategory::Multi), Bytes{0x02});
    EXPECT_EQ(Pack(Data::StoreCategory::Special), Bytes{0x03});
    EXPECT_EQ(Pack(Data::EventCategory::Story), Bytes{0x02});
    EXPECT_EQ(Pack(Tarvel::SeType::SE), Bytes{0x01});
    // The underlying type is signed, so -1 is the single byte 0xFF.
    EXPECT_EQ(Pack(static_cast<Data::StoryCategory>(-1)), Bytes{0xFF});
    // -200 does not fit in 8 bits and takes the 16-bit form: 65536 - 200 = 65336, which is 0xFF38.
    EXPECT_EQ(Write(static_cast<Data::ItemRare>(-200)), (Bytes{0xD1, 0xFF, 0x38}));
}

TEST(RowEnums, ReadWithoutMemberChecks) {
    // The number is converted without comparing it to the named members, so 7 comes back as 7.
    EXPECT_EQ(Read<F::EventCategoryFormatter>({0x07}), static_cast<Data::EventCategory>(7));
    EXPECT_EQ(Read<F::StoryCategoryFormatter>({0xFF}), static_cast<Data::StoryCategory>(-1));
    EXPECT_EQ(Read<F::ItemCategoryFormatter>({0xCE, 0x80, 0x00, 0x00, 0x00}),
              Data::ItemCategory::Deco_Event);
    // Combined flags are read as one number. The input also uses five bytes for a 3 that fits in
    // one, so the reader does not insist on the shortest form.
    EXPECT_EQ(Read<F::ItemCategoryFormatter>({0xCE, 0x00, 0x00, 0x00, 0x03}),
              Data::ItemCategory::Background | Data::ItemCategory::Field);
    EXPECT_EQ(Read<Tarvel::Formatters::Tarvel::SeTypeFormatter>({0x00}), Tarvel::SeType::VOICE);
    // Four encodings of the number 1 give the same member, though the writer produces only the
    // first.
    for (const Bytes& b :
         {Bytes{0x01}, Bytes{0xD0, 0x01}, Bytes{0xD1, 0x00, 0x01}, Bytes{0xCC, 0x01}})
        EXPECT_EQ(Read<F::ItemRareFormatter>(b), Data::ItemRare::Normal);
    EXPECT_EQ(Read<F::SaveCategoryFormatter>({0xD2, 0x00, 0x00, 0x00, 0x02}),
              Data::SaveCategory::Warehouse);
}

TEST(RowEnums, RefusedForms) {
    // 16-bit: no int 32 form; unsigned 32-bit: no negative form; 32-bit: no
    // 64-bit form; never nil or another kind.
    EXPECT_THROW(Read<F::ItemRareFormatter>({0xD2, 0, 0, 0, 1}), platform::FormatException);
    // 0xFF is -1 and 0xD0 0x80 is -128, neither of which an unsigned type can hold.
    EXPECT_THROW(Read<F::ItemCategoryFormatter>({0xFF}), platform::FormatException);
    EXPECT_THROW(Read<F::ItemCategoryFormatter>({0xD0, 0x80}), platform::FormatException);
    EXPECT_THROW(Read<F::MissionCategoryFormatter>({0xD3, 0, 0, 0, 0, 0, 0, 0, 1}),
                 platform::FormatException);
    EXPECT_THROW(Read<F::StoreCategoryFormatter>({0xC0}), platform::FormatException);
    // The digit arrives as a text and is not parsed into a number.
    EXPECT_THROW(Read<F::StoryCategoryFormatter>({0xA1, '1'}), platform::FormatException);

    // An enumeration key of a record fails the whole read the same way.
    EXPECT_THROW(Unpack<Data::Chapter>(MapBuilder().Nil("Category").Build()),
                 platform::FormatException);
    // The map holds this key alone, so the failure can only come from the negative category.
    EXPECT_THROW(Unpack<Data::Item>(MapBuilder().Int("Category", -1).Build()),
                 platform::FormatException);
}

}  // namespace
