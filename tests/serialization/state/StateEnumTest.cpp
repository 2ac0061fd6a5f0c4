/*
 * Checks that the state enums travel as bare MessagePack integers and that the registration table
 * makes formatters for the types it lists. Writing picks the shortest form, while reading also
 * takes longer forms up to the width of the enum and does not ask whether the number has a named
 * member. Pack and Unpack go through the resolver chain; the last test uses a table of its own.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "StateSupport.h"
#include "platform/base/Errors.h"
#include "serialization/Serializer.h"

namespace {

using statetest::Bytes;
using statetest::Pack;
using statetest::Unpack;

TEST(StateEnumFormatters, WriteTheUnderlyingIntegerInShortestForm) {
    EXPECT_EQ(Pack(Data::GachaCategory::Event), Bytes{0x02});
    EXPECT_EQ(Pack(Data::BannerCategory::Event), Bytes{0x04});
    EXPECT_EQ(Pack(Data::TutorialCode::Complete), Bytes{0x21});
    EXPECT_EQ(Pack(Data::PostTarget::Wagon), Bytes{0x00});
    EXPECT_EQ(Pack(static_cast<Data::AssetCategory>(-1)), Bytes{0xFF});
    EXPECT_EQ(Unpack<Data::AssetCategory>(Bytes{0xFF}), static_cast<Data::AssetCategory>(-1));
    EXPECT_EQ(Pack(::Cost::TICKET), Bytes{0x02});
}

TEST(StateEnumFormatters, ReadValuesWithoutMemberCheck) {
    // Complete is 0x21, or 33, so 34 has no name here and is still accepted.
    EXPECT_EQ(Unpack<Data::TutorialCode>(Bytes{0x22}), static_cast<Data::TutorialCode>(34));
    EXPECT_EQ(Unpack<Data::BannerCategory>(Bytes{0xD0, 0x01}), Data::BannerCategory::Deco);
    EXPECT_EQ(Unpack<Data::GachaCategory>(Bytes{0xD2, 0x00, 0x00, 0x00, 0x07}),
              static_cast<Data::GachaCategory>(7));
}

TEST(StateEnumFormatters, RefuseNilAndOtherKinds) {
    EXPECT_THROW(Unpack<Data::WagonState>(Bytes{0xC0}), platform::FormatException);
    EXPECT_THROW(Unpack<Data::WagonState>(Bytes{0xA1, 'x'}), platform::FormatException);
    // The value 1 is valid, but its 64-bit form is too wide for this enum.
    EXPECT_THROW(Unpack<Data::WagonState>(Bytes{0xD3, 0, 0, 0, 0, 0, 0, 0, 1}),
                 platform::FormatException);
}

// Every type of the state registration has a formatter of its own type, created
// anew by the table on each call.
TEST(StateRegistration, EntriesCreateFormattersOfTheirType) {
    Tarvel::Resolvers::RegistryTable table;
    Tarvel::Resolvers::RegisterStateFormatters(table);
    const auto expectEntry = [&](std::type_index type) {
        const int entry = table.Find(type);
        ASSERT_GE(entry, 0) << type.name();
        // Both temporaries live until the comparison is done, so different addresses prove two
        // separate objects.
        EXPECT_NE(table.Create(entry), table.Create(entry));
    };
    expectEntry(typeid(Data::Wagon));
    expectEntry(typeid(Data::WagonState));
    expectEntry(typeid(std::optional<Data::Property>));
    const auto made = table.Create(table.Find(typeid(Data::Audio)));
    // The table hands out a base pointer; the cast shows that the object behind it really formats
    // Data::Audio.
    EXPECT_NE(
        dynamic_cast<const Tarvel::Formatters::IMessagePackFormatter<Data::Audio>*>(made.get()),
        nullptr);
}

}  // namespace
