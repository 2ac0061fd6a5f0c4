// Every row record, filled in every member and nested in full, reads back as
// it was written.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "RowSupport.h"

namespace {

using namespace rowtest;
using Tarvel::MakeArray;

// Builders make filled records, and RoundTrip packs each one, reads it back, hands the result to a
// check and packs it again. The samples mix filled, default, empty and null members so that states
// which are easily confused appear side by side, often in one array. Larger records reuse the
// smaller builders, so one trip passes through several nested formatters. The last test sends an
// array of rows through the LZ4 serializer in place of Pack.
Data::CharMotion Pose(const char* who) {
    return {who, "smile", "happy"};
}

// The braces in Text are plain characters here and must come back unchanged.
Data::Document Line() {
    Data::Document d;
    d.SelectNo = 2;
    d.SpeakName = "マドレーヌ";
    d.PopupName = "heart";
    d.Text = "こんにちは、{0}さん";
    d.PresentCode = "apple";
    d.PresentNum = 3;
    d.CharMotions = MakeArray<Data::CharMotion>({Pose("mad"), Pose("org")});
    d.Background = "bg_farm";
    d.Bgm = "bgm_01";
    d.Se = "voice_mad_001";
    d.Love = -7;
    // Empty but present, to be told apart from the null texts of the default Document that
    // FullChapter puts next to this one.
    d.Still = "";
    d.TalkCode = "t1";
    return d;
}

Data::Chapter FullChapter() {
    Data::Chapter c;
    // This is 2 to the power 32, plus 1. A reader that kept only 32 bits would return 1.
    c.Id = 4294967297LL;
    c.Title = "第1話";
    c.EndProduction = "end";
    // 300 bytes are more than a one-byte length can state (255 at most), so the text needs the
    // form with a two-byte length.
    c.Description = std::string(300, 'x');
    // The default Document after the filled one shows that no values carry over from one element
    // to the next.
    c.Documents = MakeArray<Data::Document>({Line(), Data::Document{}});
    c.ImageActor = "mad";
    c.Category = Data::StoryCategory::EventStory;
    c.SectionId = -3;
    return c;
}

Data::Voice FullVoice() {
    Data::Voice v;
    v.Comment = "やあ";
    v.Audio = "voice_mad_002";
    v.Motion = Pose("mad");
    return v;
}

Data::Item FullItem() {
    Data::Item i;
    i.Code = "dairy";
    i.Name = "牛乳工場";
    // Beyond 32 bits: cut to that width it would become 705032704.
    i.Coin = 5000000000LL;
    // The entries add up to 5, the number expected from Ticket() after reading; the -1 takes part
    // in that sum.
    i.Tickets = MakeArray<std::int64_t>({0, 2, -1, 4});
    i.Gem = 12;
    i.SaleCoin = 3;
    i.Levels = MakeArray<Data::ItemLevel>({{1, 0}, {10, 2}});
    i.Category = Data::ItemCategory::Deco_Event;
    i.InitCount = 1;
    i.FixSecond = 3600;
    i.FixExp = 40;
    i.FixGem = 9;
    Data::Crafting butter;
    butter.Code = "butter";
    butter.Lv = 3;
    butter.FixSecond = 600;
    butter.FixExp = 8;
    butter.FixGem = 2;
    // 12.5 has an exact binary form, as have the other fractions in these samples, so they can be
    // compared with ==.
    butter.BonusRate = 12.5f;
    butter.Materials = MakeArray<Data::Material>({{"milk", 2, 1}});
    // The second recipe is all defaults, so its Materials array is null while the first one's is
    // filled.
    i.Craftings = MakeArray<Data::Crafting>({butter, Data::Crafting{}});
    i.Materials = MakeArray<Data::Material>({{"wood", 5, 0}});
    i.Dimension = "2x2";
    i.SaveCategory = Data::SaveCategory::Warehouse;
    i.Rare = Data::ItemRare::Super;
    i.Description = "";
    i.LoveBonus = Data::LoveBonus{"mad", 1.25f, "マドレーヌの好感度"};
    i.PassingType = 1;
    // Outside the 8-bit range, which ends at -128, so both bytes of the 16-bit field and its sign
    // are used.
    i.SlotCount = -300;
    i.IsVisible = true;
    return i;
}

// Decodes, checks the value through check, and encodes again: the bytes agree.
template <class T, class Check>
void RoundTrip(const T& value, Check check) {
    // The encoding is taken before the check runs and serves as the reference for the second one.
    const Bytes first = Pack(value);
    const T back = Unpack<T>(first);
    // The check is needed beside the byte comparison: a member dropped on writing would be missing
    // from both encodings, and they would still agree. A failed ASSERT inside it leaves only the
    // lambda, so the comparison below runs all the same.
    check(back);
    EXPECT_EQ(Pack(back), first);
}

TEST(RowRoundTrip, StoryRecords) {
    RoundTrip(FullChapter(), [](const Data::Chapter& c) {
        EXPECT_EQ(c.Id, 4294967297LL);
        EXPECT_EQ(c.Description.size(), 300u);
        // The length is asserted before elements are taken, because indexing a shorter array would
        // read past its end.
        ASSERT_EQ(Tarvel::Length(c.Documents), 2u);
        const Data::Document& d = (*c.Documents)[0];
        EXPECT_EQ(d.Text, "こんにちは、{0}さん");
        EXPECT_EQ(d.Love, -7);
        EXPECT_EQ(d.Still, "");
        EXPECT_FALSE(d.Still.IsNull());
        ASSERT_EQ(Tarvel::Length(d.CharMotions), 2u);
        EXPECT_EQ((*d.CharMotions)[1], Pose("org"));
        // Null in the second document, empty in the first one's Still: both states survive inside
        // the same array.
        EXPECT_TRUE((*c.Documents)[1].Text.IsNull());
        EXPECT_EQ(c.Category, Data::StoryCategory::EventStory);
        EXPECT_EQ(c.SectionId, -3);
    });

    Data::Hero hero;
    hero.Code = "mad";
    hero.Name = "マドレーヌ";
    hero.Hobby = "お菓子作り";
    hero.Height = 160.5f;
    // Negative zero equals positive zero under ==, so the check looks at the sign bit instead.
    hero.Bodyweight = -0.0f;
    hero.Blood = "A";
    hero.Like = "苺";
    hero.Hate = "雷";
    hero.Exposition = "説明";
    hero.CharacterVoice = "CV";
    hero.IsDisplay = true;
    // Puts the chapter one level deeper: hero, chapter, document and motion are nested arrays in a
    // single encoding.
    hero.Chapters = MakeArray<Data::Chapter>({FullChapter()});
    RoundTrip(hero, [](const Data::Hero& h) {
        EXPECT_EQ(h.Height, 160.5f);
        EXPECT_TRUE(std::signbit(h.Bodyweight));
        EXPECT_TRUE(h.IsDisplay);
        ASSERT_EQ(Tarvel::Length(h.Chapters), 1u);
        EXPECT_EQ(Tarvel::Length((*h.Chapters)[0].Documents), 2u);
    });

    Data::Love love;
    love.Code = "mad";
    love.Lv = 2;
    love.Exp = 150;
    love.ChapterId = 1001;
    love.Title = "t";
    love.Description = "d";
    love.Profile = FullVoice();
    // The second voice has no Motion, so a filled and an absent optional pass through the same
    // formatter.
    love.Voices = MakeArray<Data::Voice>({FullVoice(), Data::Voice{}});
    love.Category = Data::StoryCategory::AfterStory;
    love.Gem = 300;
    love.Still = "still_1";
    RoundTrip(love, [](const Data::Love& l) {
        ASSERT_TRUE(l.Profile.has_value());
        EXPECT_EQ(*l.Profile, FullVoice());
        ASSERT_EQ(Tarvel::Length(l.Voices), 2u);
        EXPECT_FALSE((*l.Voices)[1].Motion.has_value());
        EXPECT_EQ(l.Category, Data::StoryCategory::AfterStory);
        EXPECT_EQ(l.Gem, 300);
    });

    Data::Story story;
    story.Category = Data::StoryCategory::MainStory;
    // Section 7 has one chapter and section 8 a null array, which must come back null and not as
    // an empty array.
    story.Sections =
        MakeArray<Data::Section>({{7, MakeArray<Data::Chapter>({FullChapter()})}, {8, nullptr}});
    RoundTrip(story, [](const Data::Story& s) {
        ASSERT_EQ(Tarvel::Length(s.Sections), 2u);
        EXPECT_EQ((*s.Sections)[0].Id, 7);
        EXPECT_EQ(Tarvel::Length((*s.Sections)[0].Chapters), 1u);
        EXPECT_FALSE((*s.Sections)[1].Chapters);
        EXPECT_EQ(s.Category, Data::StoryCategory::MainStory);
    });

    // Filled by position, so these values follow the declaration order of the members; a new
    // member placed between them would shift the later ones.
    const Data::Reader reader{"0f8fad5b-d9cb-11e0-a8b0-0800200c9a66",
                              Data::StoryCategory::LoveStory,
                              "mad",
                              2,
                              1001,
                              "s",
                              3};
    RoundTrip(reader, [&](const Data::Reader& r) { EXPECT_EQ(r, reader); });
}

TEST(RowRoundTrip, RewardChallengeAndEventRecords) {
    Data::Quest quest;
    quest.Lv = 4;
    quest.Title = "依頼";
    quest.Category = Data::MissionCategory::Multi;
    quest.Client = "org";
    quest.Coin = 100;
    quest.Exp = 10;
    quest.Love = 5;
    quest.Offer = MakeArray<Data::Gift>({{"apple", 3, 0, 0}, {"milk", 1, 0, 0}});
    quest.Present = {"ticket_c", 2, 1, 1};
    // One more than the largest signed 32-bit value, so Point has to travel as a 64-bit number.
    quest.Point = 2147483648LL;
    RoundTrip(quest, [&](const Data::Quest& q) {
        EXPECT_EQ(q.Category, Data::MissionCategory::Multi);
        EXPECT_EQ(q.Present, quest.Present);
        EXPECT_EQ(q.Point, 2147483648LL);
        ASSERT_EQ(Tarvel::Length(q.Offer), 2u);
        EXPECT_EQ((*q.Offer)[1], (Data::Gift{"milk", 1, 0, 0}));
    });

    // Exp is above 32 bits while its neighbours are small, so number forms of different widths
    // follow each other in one record.
    const Data::Level level{30, 123456789012LL, 50, 2001, 9};
    RoundTrip(level, [&](const Data::Level& l) { EXPECT_EQ(l, level); });

    Data::Badge badge;
    badge.Id = "b1";
    badge.Lv = 3;
    badge.Code = "harvest_wheat";
    badge.Name = "収穫";
    badge.Progress = 15;
    badge.Week = "Sunday";
    badge.Limit = 99;
    // The first goal is received and holds a gift; the second is neither, with a null Present. A
    // reader that reused state between elements would show up in the second.
    badge.Goal = MakeArray<Data::Goal>(
        {{"g1", "10回", 10, true, MakeArray<Data::Gift>({{"coin", 0, 300, 0}}), "一"},
         {"g2", "20回", 20, false, nullptr, "二"}});
    badge.Index = 1;
    RoundTrip(badge, [](const Data::Badge& b) {
        EXPECT_EQ(b.Progress, 15);
        EXPECT_EQ(b.Limit, 99);
        EXPECT_EQ(b.Index, 1);
        ASSERT_EQ(Tarvel::Length(b.Goal), 2u);
        EXPECT_TRUE((*b.Goal)[0].IsReceived);
        EXPECT_EQ(Tarvel::Length((*b.Goal)[0].Present), 1u);
        EXPECT_FALSE((*b.Goal)[1].Present);
        EXPECT_EQ((*b.Goal)[1].Name, "二");
    });

    Data::Event event;
    event.Code = "ev01";
    event.Category = Data::EventCategory::Story;
    event.Title = "t";
    event.Description = "d";
    event.StartTime = 1700000000;
    event.EndTime = 1800000000;
    event.Reward = MakeArray<Data::EventReward>(
        {{100, "a", MakeArray<Data::Gift>({{"gem", 5, 0, 0}})}, {500, "b", nullptr}});
    // Empty on purpose, where the second reward's Present is null.
    event.BonusReward = MakeArray<Data::EventReward>();
    event.ChapterId = 3001;
    event.BannerTime = 1750000000;
    RoundTrip(event, [](const Data::Event& e) {
        EXPECT_EQ(e.Category, Data::EventCategory::Story);
        EXPECT_EQ(e.EndTime, 1800000000);
        EXPECT_EQ(Tarvel::Length(e.Reward), 2u);
        // Must hold before the next line follows the pointer; it is also what separates an empty
        // array from a null one.
        ASSERT_TRUE(e.BonusReward);
        EXPECT_TRUE(e.BonusReward->empty());
        EXPECT_EQ(e.BannerTime, 1750000000);
    });
}

TEST(RowRoundTrip, ItemStoreAndExpansionRecords) {
    RoundTrip(FullItem(), [](const Data::Item& i) {
        EXPECT_EQ(i.Coin, 5000000000LL);
        EXPECT_EQ(i.Ticket(), 5);
        EXPECT_EQ(i.Category, Data::ItemCategory::Deco_Event);
        ASSERT_EQ(Tarvel::Length(i.Craftings), 2u);
        const Data::Crafting& butter = (*i.Craftings)[0];
        EXPECT_EQ(butter.BonusRate, 12.5f);
        EXPECT_EQ(butter.FixSecond, 600);
        EXPECT_EQ((*butter.Materials)[0], (Data::Material{"milk", 2, 1}));
        EXPECT_EQ(i.SaveCategory, Data::SaveCategory::Warehouse);
        EXPECT_EQ(i.Rare, Data::ItemRare::Super);
        // Comparing the optional with a plain value is false when the optional is empty, so no
        // separate has_value() check is needed.
        EXPECT_EQ(i.LoveBonus, (Data::LoveBonus{"mad", 1.25f, "マドレーヌの好感度"}));
        EXPECT_EQ(i.SlotCount, -300);
        EXPECT_TRUE(i.IsVisible);
        // Size() is worked out from the Dimension text "2x2", which gives 2 in both directions.
        EXPECT_EQ(i.Size(), (platform::engine::Vector2Int{2, 2}));
    });

    Data::Store store;
    store.Icon = "icon";
    store.Code = "ticket_b";
    store.Name = "チケット";
    store.Purchase = 50;
    store.Category = Data::StoreCategory::Special;
    store.Gate = "";
    store.Limited = 1;
    store.Count = 10;
    store.Otoku = "お得";
    // The two ends of the 64-bit range, where a lost sign or a narrower form would change the
    // value.
    store.StartTime = std::numeric_limits<std::int64_t>::min();
    store.EndTime = std::numeric_limits<std::int64_t>::max();
    store.Tickets = MakeArray<std::int64_t>({1, 2, 3, 4});
    RoundTrip(store, [](const Data::Store& s) {
        EXPECT_EQ(s.Category, Data::StoreCategory::Special);
        EXPECT_FALSE(s.Gate.IsNull());
        EXPECT_EQ(s.StartTime, std::numeric_limits<std::int64_t>::min());
        EXPECT_EQ(s.EndTime, std::numeric_limits<std::int64_t>::max());
        // Compares length, order and values in one step.
        EXPECT_EQ(*s.Tickets, (std::vector<std::int64_t>{1, 2, 3, 4}));
    });

    Data::Ex ex;
    ex.Limit = 150;
    ex.Devote = MakeArray<Data::Devote>({{"nail", 2}, {"board", 3}});
    RoundTrip(ex, [](const Data::Ex& e) {
        EXPECT_EQ(e.Limit, 150);
        ASSERT_EQ(Tarvel::Length(e.Devote), 2u);
        EXPECT_EQ((*e.Devote)[1], (Data::Devote{"board", 3}));
    });

    const Data::Animation page{"ページ", -1};
    RoundTrip(page, [&](const Data::Animation& a) { EXPECT_EQ(a, page); });
}

TEST(RowRoundTrip, TableFilesAreArraysOfRows) {
    // Table data has an array as its outermost value, not a map. The default row after the full
    // one shows that rows are read independently.
    const auto shop = MakeArray<Data::Item>({FullItem(), Data::Item{}});
    const Bytes bytes = Tarvel::LZ4MessagePackSerializer::Serialize(shop, Resolver());
    // 0xC9 is the MessagePack lead byte of an extension with a 32-bit length. Without compression
    // the first byte would be 0x92, the header of a two-element array.
    EXPECT_EQ(bytes[0], 0xC9);  // long enough for the container
    const auto back =
        Tarvel::LZ4MessagePackSerializer::Deserialize<Tarvel::Array<Data::Item>>(bytes, Resolver());
    ASSERT_EQ(Tarvel::Length(back), 2u);
    // Packing both sides again compares each key that Item writes, without a list of members to
    // keep up to date.
    EXPECT_EQ(Pack((*back)[0]), Pack(FullItem()));
    EXPECT_EQ(Pack((*back)[1]), Pack(Data::Item{}));
}

}  // namespace
