// Reading row maps that differ from what this client writes: other key orders,
// unknown, missing and repeated keys, other integer forms, nil and bad kinds.
#include <gtest/gtest.h>

#include "RowSupport.h"
#include "platform/base/Errors.h"

namespace {

using namespace rowtest;

// Hand-made maps are fed to Unpack, and the resulting records, or the exceptions, are checked.
// MapBuilder counts entries as they are added and writes the header last, so a map may hold
// repeated or unknown keys and still be well formed; Raw places bytes that its typed methods do
// not offer. The first tests cover what a reader accepts and which defaults remain. The later ones
// fix the exception type for nil records, wrong kinds, values out of range and input that ends
// early.
TEST(RowRead, RecipeIdIsNeverRead) {
    const Bytes map = MapBuilder()
                          .Int("Id", 5)
                          .Str("Code", "butter")
                          .Int("Lv", 2)
                          .Int("FixSecond", 600)
                          .Raw("BonusRate", {0xCA, 0x41, 0x48, 0x00, 0x00})
                          .Build();
    const auto c = Unpack<Data::Crafting>(map);
    // The map does hold an Id of 5, so 0 shows that the key was passed over and the member kept
    // its default.
    EXPECT_EQ(c.Id, 0);
    EXPECT_EQ(c.Code, "butter");
    EXPECT_EQ(c.Lv, 2);
    EXPECT_EQ(c.FixSecond, 600);
    // The raw bytes are float 32: 0x41480000 is 1.5625 times 8, which is 12.5 exactly, so
    // comparing with == is sound.
    EXPECT_EQ(c.BonusRate, 12.5f);
    EXPECT_FALSE(c.Materials);
}

TEST(RowRead, KeyOrderAndUnknownKeysDoNotMatter) {
    Data::Chapter chapter;
    chapter.Id = 9;
    chapter.Title = "t";
    chapter.Category = Data::StoryCategory::LoveStory;
    chapter.SectionId = 4;

    // The value is a map whose "deep" entry is an array holding a map, which in turn holds an
    // array of nil and an empty text. Passing over it must consume all these levels; stopping
    // early would make the reader take an inner byte for the next key.
    const Bytes nested =
        MapBuilder().Raw("deep", {0x91, 0x81, 0xA1, 'k', 0x92, 0xC0, 0xA0}).Build();
    const Bytes shuffled = MapBuilder()
                               .Int("SectionId", 4)
                               .Raw("Extra", nested)
                               .Int("Category", 2)
                               .Str("Title", "t")
                               .Int("Id", 9)
                               .Str("id", "lower-case keys are other keys")
                               .Build();
    // Comparing encodings also covers the members that the map leaves out, such as Documents. As
    // Category was sent as 2, it ties LoveStory to that number too.
    EXPECT_EQ(Pack(Unpack<Data::Chapter>(shuffled)), Pack(chapter));
}

TEST(RowRead, MissingKeysKeepDefaultsAndRepeatedKeysKeepTheLast) {
    // 0x80 is a map of no entries, the smallest valid record.
    const auto empty = Unpack<Data::Item>(Bytes{0x80});
    EXPECT_EQ(Pack(empty), Pack(Data::Item{}));

    const auto item =
        Unpack<Data::Item>(MapBuilder().Str("Code", "wheat").Str("Name", "小麦").Build());
    Data::Item expected;
    expected.Code = "wheat";
    expected.Name = "小麦";
    EXPECT_EQ(Pack(item), Pack(expected));
    EXPECT_FALSE(item.LoveBonus.has_value());
    EXPECT_FALSE(item.Levels);

    const auto doc = Unpack<Data::Document>(MapBuilder().Str("Text", "a").Build());
    EXPECT_EQ(doc.Love, 0);

    const auto badge = Unpack<Data::Badge>(MapBuilder().Str("Code", "harvest").Build());
    EXPECT_FALSE(badge.Goal);  // absent, not empty

    const auto quest = Unpack<Data::Quest>(MapBuilder().Str("Title", "q").Build());
    // Present is held by value, so a missing key leaves a default Gift where an array such as Goal
    // stays null.
    EXPECT_EQ(quest.Present, Data::Gift{});

    const auto gift =
        Unpack<Data::Gift>(MapBuilder().Int("Count", 1).Str("Code", "a").Int("Count", 3).Build());
    // Count arrives as 1 and then as 3, and the later entry overwrites the earlier. The header
    // counts three entries, not two distinct keys.
    EXPECT_EQ(gift, (Data::Gift{"a", 3, 0, 0}));
}

TEST(RowRead, NilIsAbsentForTextsListsAndOptionals) {
    const auto love =
        Unpack<Data::Love>(MapBuilder().Nil("Code").Nil("Profile").Nil("Voices").Build());
    EXPECT_TRUE(love.Code.IsNull());
    EXPECT_FALSE(love.Profile.has_value());
    EXPECT_FALSE(love.Voices);

    const auto voice = Unpack<Data::Voice>(MapBuilder().Str("Comment", "").Nil("Motion").Build());
    EXPECT_EQ(voice.Comment, "");
    // An empty text and an absent one are different values, so the comparison with "" is paired
    // with a null check.
    EXPECT_FALSE(voice.Comment.IsNull());
    EXPECT_FALSE(voice.Motion.has_value());

    const auto item = Unpack<Data::Item>(MapBuilder().Nil("Levels").Nil("LoveBonus").Build());
    EXPECT_FALSE(item.Levels);
    EXPECT_FALSE(item.LoveBonus.has_value());
}

// Records held by value have no absent state, so nil is an error for them as a member, as an array
// element and as the whole input.
TEST(RowRead, NilForAValueRecordFails) {
    const Bytes presentNil = MapBuilder().Str("Title", "q").Nil("Present").Build();
    // The array holds an empty map and then nil. The first gift is readable, so the failure comes
    // from the second element.
    const Bytes giftNilInList = MapBuilder().Raw("Offer", {0x92, 0x80, 0xC0}).Build();
    const Bytes craftingNil = MapBuilder().Raw("Craftings", {0x91, 0xC0}).Build();
    // EXPECT_THROW would check the type alone; catching by hand lets the message be compared as
    // well. An exception of another type leaves the lambda and fails the test.
    const auto expectStructNil = [](auto read) {
        try {
            read();
            ADD_FAILURE() << "no error";
        } catch (const platform::InvalidOperationException& e) {
            EXPECT_STREQ(e.what(), "typecode is null, struct not supported");
        }
    };
    expectStructNil([&] { Unpack<Data::Quest>(presentNil); });
    expectStructNil([&] { Unpack<Data::Quest>(giftNilInList); });
    expectStructNil([&] { Unpack<Data::Item>(craftingNil); });
    expectStructNil([&] { Unpack<Data::Hero>(Bytes{0xC0}); });
}

TEST(RowRead, NumbersByWidth) {
    // A float field takes float 32 and every integer form, not float 64.
    EXPECT_EQ(Unpack<Data::Hero>(MapBuilder().Int("Height", 160).Build()).Height, 160.0f);
    EXPECT_EQ(Unpack<Data::Hero>(MapBuilder().Int("Height", -2).Build()).Height, -2.0f);
    // These bytes are the float 64 form of 160.5, which a float could hold exactly. It is refused
    // for its form, not for lost precision.
    EXPECT_THROW(Unpack<Data::Hero>(
                     MapBuilder().Raw("Height", {0xCB, 0x40, 0x64, 0x10, 0, 0, 0, 0, 0}).Build()),
                 platform::FormatException);

    // The 16-bit SlotCount refuses the int 32 form even for a small value.
    EXPECT_EQ(
        Unpack<Data::Item>(MapBuilder().Raw("SlotCount", {0xD1, 0x01, 0x2C}).Build()).SlotCount,
        300);
    // 0xD2 carries the same 300 as the int 16 form accepted above, so the width of the form
    // decides, not the value.
    EXPECT_THROW(
        Unpack<Data::Item>(MapBuilder().Raw("SlotCount", {0xD2, 0, 0, 0x01, 0x2C}).Build()),
        platform::FormatException);

    // A 32-bit field refuses the 64-bit forms and uint 32 above its range.
    EXPECT_THROW(Unpack<Data::Gift>(MapBuilder().Int("Count", 4294967296LL).Build()),
                 platform::FormatException);
    // 0x80000000 is 2147483648, one more than a signed 32-bit field can hold. The form itself is
    // accepted, hence an overflow error and not a format error; the next check reads the largest
    // value that fits.
    EXPECT_THROW(Unpack<Data::Gift>(MapBuilder().Raw("Count", {0xCE, 0x80, 0, 0, 0}).Build()),
                 platform::OverflowException);
    EXPECT_EQ(
        Unpack<Data::Gift>(MapBuilder().Raw("Count", {0xCE, 0x7F, 0xFF, 0xFF, 0xFF}).Build()).Count,
        2147483647);

    // A 64-bit field takes every integer form.
    EXPECT_EQ(Unpack<Data::Level>(MapBuilder().Raw("Lv", {0xD0, 0x05}).Build()).Lv, 5);
    EXPECT_EQ(Unpack<Data::Level>(MapBuilder().Int("Exp", 4294967296LL).Build()).Exp, 4294967296LL);

    // Texts, booleans and records refuse other kinds.
    EXPECT_THROW(Unpack<Data::Gift>(MapBuilder().Int("Code", 1).Build()),
                 platform::FormatException);
    EXPECT_THROW(Unpack<Data::Hero>(MapBuilder().Int("IsDisplay", 1).Build()),
                 platform::FormatException);
    EXPECT_THROW(Unpack<Data::Gift>(Bytes{0x90}), platform::FormatException);
    // A map of one entry whose key is the integer 1, where a text key is needed.
    EXPECT_THROW(Unpack<Data::Gift>(Bytes{0x81, 0x01, 0x01}), platform::FormatException);
}

// The header promises ten entries, so each proper prefix lacks bytes that are still due, from no
// input at all (n = 0) up to all but the last byte. The nested gift and the multi-byte title put
// cuts inside inner values too. EXPECT_THROW also accepts types derived from SystemException, so
// the exact error is left open.
TEST(RowRead, TruncatedInputFailsCleanly) {
    Data::Quest q;
    q.Title = "依頼";
    q.Offer = Tarvel::MakeArray<Data::Gift>({{"apple", 3, 0, 0}});
    const Bytes full = Pack(q);
    for (std::size_t n = 0; n < full.size(); ++n) {
        const Bytes cut(full.begin(), full.begin() + n);
        EXPECT_THROW(Unpack<Data::Quest>(cut), platform::SystemException) << n;
    }
}

}  // namespace
