// Completing wish-board quests: rewards, event points, affection and level-ups;
// the decoration boosts; a character's affection members.
#include "foundation/CacheKey.h"
#include "tests/data/farm/FarmFixture.h"

namespace TarvelTest {
namespace {

// `exp` is the total affection at which level `lv` is completed, not the amount needed since the
// level before. The picture name follows the chapter: 5001 gives "still_5001".
Data::Love LoveRow(std::int64_t lv, std::int64_t exp, std::int64_t chapter,
                   Data::StoryCategory category = Data::StoryCategory::LoveStory) {
    Data::Love l;
    l.Code = "c01";
    l.Lv = lv;
    l.Exp = exp;
    l.ChapterId = chapter;
    l.Category = category;
    l.Still = "still_" + std::to_string(chapter);
    return l;
}

// The tests count on these default rewards: 50 coins, 20 experience, 10 affection and 3 event
// points per quest. The Solo category makes the replacement come from the Mission/Solo table.
Data::Quest WishQuest(const char* title, std::int64_t love = 10, std::int64_t lv = 1) {
    Data::Quest q;
    q.Lv = lv;
    q.Title = title;
    q.Category = Data::MissionCategory::Solo;
    q.Client = "c01";
    q.Coin = 50;
    q.Exp = 20;
    q.Love = love;
    q.Offer = Tarvel::MakeArray<Data::Gift>({Data::Gift{"wheat", 1, 0, 0}});
    q.Point = 3;
    return q;
}

// State 1 is a quest handed in and waiting to be paid, 0 one that is still open. The quest is
// serialised here, so later changes to `q` do not reach the slot.
Data::UserCrafting QuestSlot(const Data::Quest& q, std::int32_t state) {
    Data::UserCrafting s;
    s.Id = Data::NewTimeGuid();
    s.Serialize = q.Serialize();
    s.State = state;
    return s;
}

// Times are set around the fixture's kNow. An active event began 100 s before it, an inactive one
// begins 100 s after it; both end 1000 s after it.
Data::Event EventRow(const char* code, bool active) {
    Data::Event e;
    e.Code = code;
    e.StartTime = active ? 1714554000 - 100 : 1714554000 + 100;
    e.EndTime = 1714554000 + 1000;
    return e;
}

// Adds to the farm fixture what paying a wish-board quest reads: love stories, replacement quests,
// events, one known character and the challenges whose progress is checked. The base SetUp has to
// run first, since it prepares the player record that the helpers add to.
class AffectionTest : public FarmTest {
  protected:
    void SetUp() override {
        FarmTest::SetUp();
        // The event story has the lowest threshold, 5, so code that forgot to filter by category
        // would pick it before the love story at 10.
        WriteTable("Love/c01.bytes",
                   Tarvel::MakeArray<Data::Love>(
                       {LoveRow(1, 10, 5001), LoveRow(1, 5, 9001, Data::StoryCategory::EventStory),
                        LoveRow(2, 30, 5002)}));
        // Three rows for level 1 let two slots be refilled with different quests; the single level
        // 2 row shows by its title when the player's level decided the draw.
        WriteTable("Mission/Solo.bytes",
                   Tarvel::MakeArray<Data::Quest>({WishQuest("fresh one"), WishQuest("fresh two"),
                                                   WishQuest("fresh three"),
                                                   WishQuest("other level", 10, 2)}));
        WriteTable("events.bytes", Tarvel::MakeArray<Data::Event>(
                                       {EventRow("xmas", true), EventRow("spring", false)}));
        AddHero("c01");
        // A challenge must exist for its progress to be counted; Progress gives -1 for one that
        // was not added.
        for (const char* code : {"clear_wishboard", "clear_wishboard_c01", "read_c01_story"})
            AddBadge(code);
    }
    void AddHero(const char* code, std::int64_t love = 0, std::int64_t lv = 1) {
        user->Characters()->Add(code, Data::UserHero{Data::NewTimeGuid(), code, love, lv});
    }
    Data::UserHero Hero(const char* code = "c01") const { return user->Characters()->Get(code); }
    // Returns the board's index in the mapping, which CompleteQuest and Slot take.
    std::int32_t Board(std::vector<Data::UserCrafting> slots) {
        return Place("wish_board", Tarvel::MakeArray(std::move(slots)));
    }
};

// For c01 the sum is 1 + 0.2 + 0.2 = 1.4: the second arch adds nothing, and the stone with its
// boost of 0 is not counted as a decoration either. The unknown item code is passed over without
// an error.
TEST_F(AffectionTest, DecorationsBoostOncePerItemCodeDeletedOnesIncluded) {
    for (const char* code : {"rose_arch", "tulip", "rose_arch", "fountain", "fountain", "stone",
                             "event_xmas_lamp", "no_such_item"})
        Place(code);
    // Placed returns a copy, so the changed object has to be written back.
    auto tulip = Placed(1);
    tulip.IsDeleted = true;  // put back: still counts
    user->Mapping()->Set(1, tulip);

    EXPECT_FLOAT_EQ(user->LoveBonus("c01"), 1.4f);
    EXPECT_EQ(user->LoveDecoCount("c01"), 2);
    EXPECT_FLOAT_EQ(user->LoveBonus("c02"), 1.5f);
    EXPECT_EQ(user->LoveDecoCount("c02"), 1);
    EXPECT_FLOAT_EQ(user->LoveBonus("c03"), 1.0f);
    EXPECT_EQ(user->LoveDecoCount("c03"), 0);
    user->SetTargetHeroCode("c01");
    // Being the partner adds a flat 0.5 to the 1.4. It does not come from the lamp, whose bonus
    // row names "other": the partner test below reaches 1.9 without a lamp.
    EXPECT_FLOAT_EQ(user->LoveBonus("c01"), 1.9f);
    EXPECT_FLOAT_EQ(user->LoveBonus("c02"), 1.5f);
    // The event bonus looks at the item codes, whatever the bonus row names.
    EXPECT_FLOAT_EQ(user->EventBonus("xmas"), 1.5f);
    // The event code is looked for inside the item code, so "rose" finds rose_arch, and its 0.2
    // counts once for the two placed.
    EXPECT_FLOAT_EQ(user->EventBonus("rose"), 1.2f);
    EXPECT_FLOAT_EQ(user->EventBonus("spring"), 1.0f);
}

TEST_F(AffectionTest, HandedInQuestsArePaidInSlotOrderAndRefilled) {
    const auto open = QuestSlot(WishQuest("waiting"), 0);
    const auto board =
        Board({open, QuestSlot(WishQuest("first"), 1), QuestSlot(WishQuest("second"), 1)});
    user->SetCoin(Amount(0, 10));
    // Read before the payment, because the slots are rewritten by it; a refilled slot must keep
    // its id.
    const auto ids = std::vector<Tarvel::String>{Slot(board, 1).Id, Slot(board, 2).Id};
    const auto paid = user->CompleteQuest(board);
    ASSERT_EQ(paid.size(), 2u);
    EXPECT_EQ(paid[0].Title, "first");
    EXPECT_EQ(paid[1].Title, "second");
    // The open quest in front is neither paid nor replaced.
    EXPECT_EQ(Slot(board, 0), open);
    for (std::size_t i = 1; i <= 2; ++i) {
        const auto slot = Slot(board, i);
        EXPECT_EQ(slot.State, 0);
        EXPECT_EQ(slot.Id, ids[i - 1]);
        EXPECT_EQ(slot.Quest().Title.str().rfind("fresh", 0), 0u) << slot.Quest().Title;
    }
    // The two refills must not draw the same row.
    EXPECT_NE(Slot(board, 1).Quest().Title, Slot(board, 2).Quest().Title);
    // Two quests at 20 experience stay below the 100 for level 2, so the refills come from the
    // level 1 rows. Coins go from 10 to 110, 50 for each quest.
    EXPECT_EQ(user->Exp(), 40);
    EXPECT_EQ(user->Coin().Value(), 110);
    EXPECT_EQ(Progress("clear_wishboard"), 2);
    EXPECT_EQ(Progress("clear_wishboard_c01"), 2);
    // The refilled slots are open again, so a second call finds nothing to pay.
    EXPECT_TRUE(user->CompleteQuest(board).empty());
    EXPECT_EQ(user->Exp(), 40);
}

TEST_F(AffectionTest, ThePartnersDecorationsBoostAffectionInSinglePrecision) {
    Place("rose_arch");
    Place("tulip");
    user->SetTargetHeroCode("c01");
    const auto board = Board({QuestSlot(WishQuest("q", 10), 1)});
    user->CompleteQuest(board);
    EXPECT_EQ(Hero().Love, 19);  // 10 x 1.9, truncated
    // 19 passes the first threshold of 10 but not the second of 30.
    EXPECT_EQ(Hero().Lv, 2);
}

TEST_F(AffectionTest, OneLevelPerPaidQuestUntilThePastTheLastStory) {
    // The recorder has to exist before the quest is paid to see what is published.
    Recorder rec(*user);
    const auto board = Board({QuestSlot(WishQuest("q", 40), 1)});
    user->CompleteQuest(board);
    EXPECT_EQ(Hero().Love, 40);
    EXPECT_EQ(Hero().Lv, 2);  // two thresholds passed, one level
    ASSERT_TRUE(user->Reader()->ContainsKey(5001));
    // The new entry's id is generated, so the expected value borrows it and the comparison covers
    // the other fields.
    EXPECT_EQ(user->Reader()->Get(5001),
              (Data::Reader{user->Reader()->Get(5001).Id, Data::StoryCategory::LoveStory, "c01", 0,
                            5001, "still_5001", 0}));
    EXPECT_EQ(user->SelectedChapterId(), 5001);
    EXPECT_EQ(Progress("read_c01_story"), 1);
    ASSERT_EQ(rec.heroes.size(), 1u);
    EXPECT_EQ(rec.heroes[0].ChapterId, 5001);

    // The next paid quest gains the second level.
    auto slot = Slot(board, 0);
    // Slot returns a copy, so the changed slot is stored through the Craftings pointer, which the
    // copy from Placed shares with the board.
    slot.State = 1;
    (*Placed(board).Craftings)[0] = slot;
    user->CompleteQuest(board);
    // The slot now holds a fresh quest worth 10, taking affection from 40 to 50. The threshold of
    // 30 was already passed by the first quest; the level was only waiting for another payment.
    EXPECT_EQ(Hero().Lv, 3);
    EXPECT_EQ(user->SelectedChapterId(), 5002);
    EXPECT_EQ(rec.heroes.size(), 2u);

    // Past the last love story: points only.
    slot = Slot(board, 0);
    slot.State = 1;
    (*Placed(board).Craftings)[0] = slot;
    const auto love = Hero().Love;
    user->CompleteQuest(board);
    EXPECT_GT(Hero().Love, love);
    EXPECT_EQ(Hero().Lv, 3);
    // A hero is published on a level-up, not for points alone, so the count stays at 2.
    EXPECT_EQ(rec.heroes.size(), 2u);
    EXPECT_EQ(Progress("read_c01_story"), 2);
}

// The entry already there differs from a new one in its empty picture and its last field of 4, so
// an overwrite would show. The rest of the level-up still happens: level, selected chapter,
// challenge and published hero.
TEST_F(AffectionTest, AnUnlockedChapterKeepsItsReaderButTheLevelStillRises) {
    Data::Reader kept{"r1", Data::StoryCategory::LoveStory, "c01", 0, 5001, "", 4};
    user->Reader()->Add(5001, kept);
    Recorder rec(*user);
    user->CompleteQuest(Board({QuestSlot(WishQuest("q", 10), 1)}));
    EXPECT_EQ(user->Reader()->Count(), 1);
    EXPECT_EQ(user->Reader()->Get(5001), kept);
    EXPECT_EQ(Hero().Lv, 2);
    EXPECT_EQ(user->SelectedChapterId(), 5001);
    EXPECT_EQ(Progress("read_c01_story"), 1);
    EXPECT_EQ(rec.heroes.size(), 1u);
}

// Covers two ways to gain nothing: a client the player has not met, for whom no character row may
// be created, and a quest that gives 0 points to a known one.
TEST_F(AffectionTest, NoAffectionForAStrangerOrWithoutLovePoints) {
    auto stranger = WishQuest("q", 10);
    stranger.Client = "c09";
    const auto board = Board({QuestSlot(stranger, 1), QuestSlot(WishQuest("none", 0), 1)});
    user->CompleteQuest(board);
    EXPECT_FALSE(user->Characters()->ContainsKey("c09"));
    EXPECT_EQ(Hero().Love, 0);
    EXPECT_EQ(Hero().Lv, 1);
}

TEST_F(AffectionTest, EventPointsGoToActiveEventsWithARow) {
    // Placed before the payment, because the lamp's boost of 0.5 is what turns 3 points into 4.5.
    Place("event_xmas_lamp");
    for (const char* code : {"xmas", "spring", "ghost"})
        user->Events()->Add(code, Data::UserEvent{Data::NewTimeGuid(), code, 10, 0});
    user->CompleteQuest(Board({QuestSlot(WishQuest("q"), 1)}));
    EXPECT_EQ(user->Events()->Get("xmas").Point, 14);  // 3 x 1.5 = 4.5, truncated
    EXPECT_EQ(user->Events()->Get("spring").Point, 10);
    EXPECT_EQ(user->Events()->Get("ghost").Point, 10);
}

TEST_F(AffectionTest, WithoutAReplacementTheQuestStaysAndTheErrorIsPublished) {
    // The player stays at level 1 with 20 experience, so a table holding only a level 2 row offers
    // no replacement.
    WriteTable("Mission/Solo.bytes",
               Tarvel::MakeArray<Data::Quest>({WishQuest("other level", 10, 2)}));
    const auto quest = QuestSlot(WishQuest("only"), 1);
    const auto board = Board({quest});
    Recorder rec(*user);
    EXPECT_EQ(user->CompleteQuest(board).size(), 1u);
    // Only the state may differ: the same quest stays in the slot under the same id, open again,
    // so it is not paid a second time.
    auto expected = quest;
    expected.State = 0;
    EXPECT_EQ(Slot(board, 0), expected);
    ASSERT_EQ(rec.ErrorsOf<Tarvel::BadDataException>(), 1u);
    try {
        // A stored exception pointer has to be rethrown to read its members; the sign tells which
        // table had no fitting row.
        std::rethrow_exception(rec.errors.front());
    } catch (const Tarvel::BadDataException& e) {
        EXPECT_EQ(e.sign(), Tarvel::CacheKey(std::string("Mission/Solo.bytes")));
    }
    EXPECT_EQ(Progress("clear_wishboard"), 1);
    EXPECT_EQ(user->Exp(), 20);
}

TEST_F(AffectionTest, TheExtraRewardIsRefusedByAFullStorageAndTheRestIsPaid) {
    // Fills the warehouse to its limit of 50, so the two breads no longer fit. Gems take up no
    // storage, and the refusal in the first quest must not stop the second.
    Give("egg", 50);
    auto withItem = WishQuest("bread");
    withItem.Present = Data::Gift{"bread", 2, 0, 0};
    auto withGem = WishQuest("gems");
    withGem.Present = Data::Gift{"gem", 5, 0, 0};
    Recorder rec(*user);
    user->CompleteQuest(Board({QuestSlot(withItem, 1), QuestSlot(withGem, 1)}));
    EXPECT_EQ(Count("bread"), 0);
    EXPECT_EQ(rec.ErrorsOf<Tarvel::MaxWarehouseException>(), 1u);
    EXPECT_EQ(user->Gem().Value(), 5);
    // Both quests pay their 50 coins, the one whose extra reward was refused included.
    EXPECT_EQ(user->Coin().Value(), 100);
    EXPECT_EQ(Progress("clear_wishboard"), 2);
}

TEST_F(AffectionTest, AFailingLevelUpNeverPaysTheQuestTwice) {
    auto big = WishQuest("big");
    // 150 experience passes the 100 for level 2, which sends the payment to the level table
    // removed below.
    big.Exp = 150;
    const auto board = Board({QuestSlot(big, 1)});
    RemoveTable("levels.bytes");
    EXPECT_ANY_THROW(user->CompleteQuest(board));
    // The slot has to be reopened before the step that can throw. Were it still at state 1, the
    // next call would pay the quest again.
    EXPECT_EQ(Slot(board, 0).State, 0);
    const auto coins = user->Coin().Value();
    EXPECT_TRUE(user->CompleteQuest(board).empty());
    EXPECT_EQ(user->Coin().Value(), coins);
}

// The replacement is drawn after the rewards: a quest whose experience levels
// the player up is replaced from the rows of the level reached.
TEST_F(AffectionTest, TheReplacementComesFromTheLevelTheRewardsReach) {
    // The paid quest gives 20 experience and level 2 needs 100: 79 ends at 99 and stays, 80 lands
    // exactly on 100 and rises.
    const struct {
        std::int64_t expBefore;
        std::int64_t lvAfter;
        bool fromLevelTwo;
    } cases[] = {{0, 1, false}, {79, 1, false}, {80, 2, true}, {95, 2, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expBefore);
        // A level-up from the previous case would carry over, so level, next level and experience
        // are all set again.
        user->SetLv(Lv(1, 0));
        user->SetNextLv(Lv(2, 100));
        user->SetExp(c.expBefore);
        const auto board = Board({QuestSlot(WishQuest("paid"), 1)});  // 20 experience
        ASSERT_EQ(user->CompleteQuest(board).size(), 1u);
        EXPECT_EQ(user->Lv().Lv, c.lvAfter);
        // "other level" is the only level 2 row, so its title alone tells which level the draw
        // used.
        EXPECT_EQ(Slot(board, 0).Quest().Title == "other level", c.fromLevelTwo)
            << Slot(board, 0).Quest().Title;
    }
}

// ---- A character's affection members ------------------------------------------

TEST_F(AffectionTest, AffectionMembersFollowTheLoveStoryRows) {
    struct Case {
        std::int64_t love, lv;
        std::int64_t nextChapter;
        const char* exp;
        float bar;
    };
    // Both numbers count from the threshold of the level before. At 16 points on level 2 that is
    // 16 - 10 = 6 of 30 - 10 = 20, a bar of 0.3. At 45 on level 3 it is 45 - 30 = 15 with no span
    // left, so the second number is 0, the bar is full and the next story stays the last one.
    const Case cases[] = {
        {4, 1, 5001, "4/10", 0.4f},
        {16, 2, 5002, "6/20", 0.3f},
        {45, 3, 5002, "15/0", 1.0f},  // past the last love story
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.exp);
        const Data::UserHero hero{"h", "c01", c.love, c.lv};
        const auto story = hero.Story();
        // The table has three rows; the event story is left out.
        ASSERT_EQ(story.size(), 2u);
        EXPECT_EQ(story[1].ChapterId, 5002);
        ASSERT_TRUE(hero.NextStory());
        EXPECT_EQ(hero.NextStory()->ChapterId, c.nextChapter);
        EXPECT_EQ(hero.Exp(), c.exp);
        EXPECT_FLOAT_EQ(hero.ExpBar(), c.bar);
    }
}

TEST_F(AffectionTest, ACharacterWithoutLoveStoriesHasNoNextStory) {
    WriteTable("Love/c02.bytes", Tarvel::MakeArray<Data::Love>(
                                     {LoveRow(1, 5, 9001, Data::StoryCategory::EventStory)}));
    const Data::UserHero hero{"h", "c02", 7, 1};
    EXPECT_TRUE(hero.Story().empty());
    EXPECT_FALSE(hero.NextStory());
    EXPECT_EQ(hero.Exp(), "7/0");

    // A character with no table at all: the loader's failure passes on.
    const Data::UserHero unknown{"h", "c77", 0, 1};
    // A table without love stories gives an empty list, but a missing table is an error and is not
    // turned into one.
    EXPECT_ANY_THROW(unknown.Story());

    // The character has to be known to receive points. They are added although there is no story
    // to reach, and the level stays.
    AddHero("c02");
    auto q = WishQuest("q", 10);
    q.Client = "c02";
    user->CompleteQuest(Board({QuestSlot(q, 1)}));
    EXPECT_EQ(Hero("c02").Love, 10);
    EXPECT_EQ(Hero("c02").Lv, 1);
}

TEST_F(AffectionTest, AProfileRowIsReadFromTheCharactersTable) {
    Data::Hero profile;
    profile.Code = "c01";
    profile.Name = "Alice";
    // The profile file holds a single row, not an array like the other tables.
    WriteTable("Hero/c01.bytes", profile);
    EXPECT_EQ(Hero().Data().Name, "Alice");
}

}  // namespace
}  // namespace TarvelTest
