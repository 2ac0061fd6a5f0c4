// Every row record writes every key of its table, in table order, behind the
// header of its key count, also when all its values are zero or absent.
#include <gtest/gtest.h>

#include "RowSupport.h"

namespace {

using namespace rowtest;

// Default-constructed records are packed and their bytes compared with hand-written headers and
// key lists. Cases() does the packing and returns one KeyCase per record. The first test then
// checks the leading bytes against the expected header and walks the rest of the map with KeysOf.
// The second test spells out exact bytes for a few small encodings. Both need the formatters
// reached through Pack, so a record without one fails before any comparison.
struct KeyCase {
    const char* record;
    // Filled while the table is built, so a Pack that throws ends the test inside Cases(), before
    // the first comparison and without naming the record.
    Bytes encoded;
    // Kept as bytes and not as a count because its length varies: one byte up to 15 keys, three
    // bytes beyond that. Its size also tells the test how much of encoded to compare.
    Bytes header;
    std::vector<std::string> keys;
};

// A one-byte header is 0x80 plus the key count, so the 13 keys of Document give 0x8D. That form
// ends at 15 entries; the 22 keys of Item need 0xDE followed by the count in two big-endian bytes,
// 0x00 0x16. Adding a key to a record means changing both its header and its key list here, with
// the key at its place in the order.
std::vector<KeyCase> Cases() {
    return {
        {"Animation", Pack(Data::Animation{}), {0x82}, {"Text", "FunctionID"}},
        {"CharMotion", Pack(Data::CharMotion{}), {0x83}, {"Char", "Motion", "Face"}},
        {"Document",
         Pack(Data::Document{}),
         {0x8D},
         {"SelectNo", "SpeakName", "PopupName", "Text", "PresentCode", "PresentNum", "CharMotions",
          "Background", "Bgm", "Se", "Love", "Still", "TalkCode"}},
        {"Chapter",
         Pack(Data::Chapter{}),
         {0x88},
         {"Id", "Title", "EndProduction", "Description", "Documents", "ImageActor", "Category",
          "SectionId"}},
        {"Hero",
         Pack(Data::Hero{}),
         {0x8C},
         {"Code", "Name", "Hobby", "Height", "Bodyweight", "Blood", "Like", "Hate", "Exposition",
          "CharacterVoice", "IsDisplay", "Chapters"}},
        {"Voice", Pack(Data::Voice{}), {0x83}, {"Comment", "Audio", "Motion"}},
        {"Love",
         Pack(Data::Love{}),
         {0x8B},
         {"Code", "Lv", "Exp", "ChapterId", "Title", "Description", "Profile", "Voices", "Category",
          "Gem", "Still"}},
        {"Section", Pack(Data::Section{}), {0x82}, {"Id", "Chapters"}},
        {"Story", Pack(Data::Story{}), {0x82}, {"Sections", "Category"}},
        {"Reader",
         Pack(Data::Reader{}),
         {0x87},
         {"Id", "Category", "Code", "SectionId", "ChapterId", "Still", "Count"}},
        {"Gift", Pack(Data::Gift{}), {0x84}, {"Code", "Count", "Coin", "Exp"}},
        {"Level",
         Pack(Data::Level{}),
         {0x85},
         {"Lv", "Exp", "Follow", "ChapterId", "MissionCount"}},
        {"Quest",
         Pack(Data::Quest{}),
         {0x8A},
         {"Lv", "Title", "Category", "Client", "Coin", "Exp", "Love", "Offer", "Present", "Point"}},
        {"Goal",
         Pack(Data::Goal{}),
         {0x86},
         {"Id", "Description", "Value", "IsReceived", "Present", "Name"}},
        {"Badge",
         Pack(Data::Badge{}),
         {0x89},
         {"Id", "Lv", "Code", "Name", "Progress", "Week", "Limit", "Goal", "Index"}},
        {"EventReward", Pack(Data::EventReward{}), {0x83}, {"Point", "Title", "Present"}},
        {"Event",
         Pack(Data::Event{}),
         {0x8A},
         {"Code", "Category", "Title", "Description", "StartTime", "EndTime", "Reward",
          "BonusReward", "ChapterId", "BannerTime"}},
        {"Material", Pack(Data::Material{}), {0x83}, {"Code", "Count", "CraftingCount"}},
        {"Crafting",
         Pack(Data::Crafting{}),
         {0x87},
         {"Code", "Lv", "FixSecond", "FixExp", "FixGem", "BonusRate", "Materials"}},
        {"Devote", Pack(Data::Devote{}), {0x82}, {"Code", "Count"}},
        {"Ex", Pack(Data::Ex{}), {0x82}, {"Limit", "Devote"}},
        {"Store",
         Pack(Data::Store{}),
         {0x8C},
         {"Icon", "Code", "Name", "Purchase", "Category", "Gate", "Limited", "Count", "Otoku",
          "StartTime", "EndTime", "Tickets"}},
        {"ItemLevel", Pack(Data::ItemLevel{}), {0x82}, {"Lv", "Grant"}},
        {"LoveBonus", Pack(Data::LoveBonus{}), {0x83}, {"Code", "Boost", "Description"}},
        {"Item",
         Pack(Data::Item{}),
         {0xDE, 0x00, 0x16},
         {"Code",      "Name",        "Coin",      "Tickets",      "Gem",    "SaleCoin",
          "Levels",    "Category",    "InitCount", "FixSecond",    "FixExp", "FixGem",
          "Craftings", "Materials",   "Dimension", "SaveCategory", "Rare",   "Description",
          "LoveBonus", "PassingType", "SlotCount", "IsVisible"}},
    };
}

TEST(RowLayoutKeys, HeaderAndKeysInTableOrder) {
    for (const auto& c : Cases()) {
        // Guards the iterator range below, which would run past the end of a shorter encoding. A
        // failure here leaves the whole test, so later records are not checked.
        ASSERT_GE(c.encoded.size(), c.header.size()) << c.record;
        EXPECT_EQ(Bytes(c.encoded.begin(), c.encoded.begin() + c.header.size()), c.header)
            << c.record;
        // KeysOf skips each value whatever its kind, so this compares names and order and says
        // nothing about the values.
        EXPECT_EQ(KeysOf(c.encoded), c.keys) << c.record;
    }
}

TEST(RowLayoutKeys, ZeroRecordEncodesKeysAndZeroValues) {
    // A zero CharMotion is the 21 bytes of its three keys, each with nil.
    const Bytes expected =
        Cat({{0x83}, Key("Char"), {0xC0}, Key("Motion"), {0xC0}, Key("Face"), {0xC0}});
    EXPECT_EQ(Pack(Data::CharMotion{}), expected);
    // One header byte, then 6 bytes for Char, 8 for Motion and 6 for Face, each being a length
    // byte, the letters and the nil.
    EXPECT_EQ(expected.size(), 21u);

    // The recipe's Id is never written, whatever its value.
    Data::Crafting c;
    c.Id = 77;
    EXPECT_EQ(Pack(c), Pack(Data::Crafting{}));

    // Every Item encoding begins with the map 16 header and the Code key; an
    // absent code is nil.
    const Bytes item = Pack(Data::Item{});
    // Nine bytes are the three of the header, five for the key (0xA4 and four letters) and one for
    // nil.
    EXPECT_EQ(Bytes(item.begin(), item.begin() + 9),
              Cat({{0xDE, 0x00, 0x16}, Key("Code"), {0xC0}}));
}

}  // namespace
