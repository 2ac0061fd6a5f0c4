// Level and experience on a small table set.
#include "platform/base/Log.h"
#include "serialization/layouts/UserLayout.h"
#include "tests/data/player/UserLevelFixture.h"

namespace TarvelTest {
namespace {

using Data::Level;

// Only level and title vary, so a test can tell quests apart by title. The same quest serves as a
// table row and, serialized, as the one a slot already holds.
Data::Quest SoloQuest(std::int64_t lv, const char* title) {
    Data::Quest q;
    q.Lv = lv;
    q.Title = title;
    q.Category = Data::MissionCategory::Solo;
    q.Client = "c01";
    q.Offer = Tarvel::MakeArray<Data::Gift>({Data::Gift{"wheat", 1, 0, 0}});
    return q;
}

// Going from 50 to 120 crosses the 100 threshold but not 300. Progress counts from the reached
// level's own threshold: 120 - 100 = 20 into a span of 300 - 100 = 200, so the bar shows 20 / 200
// = 0.1.
TEST_F(UserLevelTest, OneThresholdMakesOneLevel) {
    Recorder rec(*user);
    user->SetExp(120);
    EXPECT_EQ(user->Lv().Lv, 2);
    ASSERT_TRUE(user->NextLv());
    EXPECT_EQ(user->NextLv()->Lv, 3);
    EXPECT_EQ(LevelUps(rec), std::vector<std::int32_t>{2});
    EXPECT_EQ(user->NowExp(), 20);
    EXPECT_EQ(user->NextExp(), 200);
    EXPECT_FLOAT_EQ(user->ExpBar(), 0.1f);
    EXPECT_EQ(rec.Count(Target::Exp), 1u);
    EXPECT_EQ(rec.Count(Target::Lv), 1u);
    EXPECT_EQ(rec.Count(Target::NextLv), 1u);
}

// One call crosses both thresholds, and hitting 300 exactly is enough for level 3. With no row
// above it NextLv is empty, and both experience readers return the same constant, which makes the
// bar full.
TEST_F(UserLevelTest, SeveralThresholdsInAscendingOrderUpToTheTop) {
    Recorder rec(*user);
    platform::engine::LogCapture log;
    user->SetExp(300);
    EXPECT_EQ(LevelUps(rec), (std::vector<std::int32_t>{2, 3}));
    EXPECT_EQ(user->Lv().Lv, 3);
    EXPECT_FALSE(user->NextLv());
    EXPECT_TRUE(log.Contains(platform::engine::LogLevel::Info, "next lv 限界突破!!"));
    EXPECT_EQ(user->NowExp(), User::kTopLevelExp);
    EXPECT_EQ(user->NextExp(), User::kTopLevelExp);
    EXPECT_FLOAT_EQ(user->ExpBar(), 1.0f);

    // Drops the records of the climb, so the empty checks below cover only the second call.
    rec.Clear();
    user->SetExp(99999);  // the top level: nothing happens
    EXPECT_EQ(user->Exp(), 300);
    EXPECT_TRUE(rec.topics.empty());
    EXPECT_TRUE(rec.behaviors.empty());
}

// The total falls from 50 to 10, which is still above level 1's threshold of 0. A total below the
// current level's threshold is not covered here.
TEST_F(UserLevelTest, SmallerTotalIsStoredWithoutLevelChange) {
    Recorder rec(*user);
    user->SetExp(10);
    EXPECT_EQ(user->Exp(), 10);
    EXPECT_EQ(rec.topics, std::vector<Target>{Target::Exp});
    EXPECT_EQ(user->Lv().Lv, 1);
}

TEST_F(UserLevelTest, ChaptersMainStoryAndReaders) {
    user->SetExp(120);  // level 2 opens chapter 1020
    EXPECT_EQ(user->MainChapterId(), 1020);
    EXPECT_EQ(user->SelectedChapterId(), 1020);
    ASSERT_TRUE(user->Reader()->ContainsKey(1020));
    const auto reader = user->Reader()->Get(1020);
    EXPECT_EQ(reader.Category, Data::StoryCategory::MainStory);
    EXPECT_EQ(reader.Code, "c01");
    EXPECT_EQ(reader.SectionId, 7);
    EXPECT_EQ(reader.Still, "");
    EXPECT_EQ(reader.Count, 0);
    EXPECT_EQ(reader.Id.size(), 36u);

    user->SetExp(300);  // level 3 has chapter 0
    EXPECT_EQ(user->MainChapterId(), 0);
    // The optional holds 0 rather than being empty: a level without a chapter replaces the
    // selection, while the reader keeps 1020 and gains no entry for 0.
    EXPECT_EQ(user->SelectedChapterId(), std::optional<std::int64_t>(0));
    EXPECT_EQ(user->Reader()->Count(), 1);
}

// A second add would replace the Id "mine" with a generated one. With the chapter table removed,
// the level-up has to get by on the entry already in the reader.
TEST_F(UserLevelTest, KnownChapterIsNotAddedAgain) {
    user->Reader()->Add(
        1020, Data::Reader{"mine", Data::StoryCategory::MainStory, "x", 1, 1020, "still", 4});
    RemoveTable("Chapter/1020.bytes");  // not even read
    user->SetExp(120);
    EXPECT_EQ(user->Reader()->Get(1020).Id, "mine");
}

TEST_F(UserLevelTest, UnlockGrantsSkipObstaclesAndUniques) {
    auto rows = DefaultItems();
    auto seed = MakeItem("seed", Data::ItemCategory::Component);
    // Reaching level 2 applies the row {2, 3}: three seeds are granted and the limit becomes 3.
    // The row for level 5 stays out of reach. The rock and the mill also have a level 2 row, so
    // their category alone keeps them out.
    seed.Levels =
        Tarvel::MakeArray<Data::ItemLevel>({Data::ItemLevel{2, 3}, Data::ItemLevel{5, 9}});
    rows.push_back(seed);
    auto rock = MakeItem("rock", Data::ItemCategory::Obstacle);
    rock.Levels = Tarvel::MakeArray<Data::ItemLevel>({Data::ItemLevel{2, 1}});
    rows.push_back(rock);
    auto mill = MakeItem("mill", Data::ItemCategory::Unique);
    mill.Levels = Tarvel::MakeArray<Data::ItemLevel>({Data::ItemLevel{2, 1}});
    rows.push_back(mill);
    Tarvel::GameState::SetItems(rows);
    user->SetExp(120);
    EXPECT_EQ(Count("seed"), 3);
    EXPECT_EQ(user->GetItemLimit("seed"), 3);
    EXPECT_FALSE(user->GetUserItem("rock"));
    EXPECT_FALSE(user->GetUserItem("mill"));
}

TEST_F(UserLevelTest, LevelChallengesAndWeeklyRows) {
    auto row = [](const char* code, std::int64_t lv, const char* week) {
        Data::Badge b;
        b.Code = code;
        b.Lv = lv;
        b.Week = week;
        b.Goal = Tarvel::MakeArray<Data::Goal>({Data::Goal{"g", "", 2, false, nullptr, ""}});
        return b;
    };
    WriteTable("challenge.bytes",
               Tarvel::MakeArray<Data::Badge>(
                   {row("build", 2, ""), row("daily", 2, "Monday"), row("later", 3, "")}));
    Data::Badge lv = row("lv", 1, "");
    // Added before the level-up, so it keeps index 0 and the table's rows follow it. Its progress
    // becomes 2, matching the 2 in its goal, and one goal is recorded.
    user->Badges()->Add(lv);
    Recorder rec(*user);
    user->SetExp(120);
    ASSERT_EQ(user->Badges()->Count(), 3);
    EXPECT_EQ(user->Badges()->Get(0).Progress, 2);  // "lv" raised to the level
    EXPECT_EQ(rec.goals.size(), 1u);
    EXPECT_EQ(user->Badges()->Get(1).Code, "build");
    EXPECT_EQ(user->Badges()->Get(2).Code, "daily");

    // Holding a weekly challenge, a new level adds only the rows for every day.
    WriteTable("challenge.bytes",
               Tarvel::MakeArray<Data::Badge>({row("weekly2", 3, "Friday"), row("later", 3, "")}));
    // The weekly challenge held is "daily", added at level 2. So "weekly2" is left out although
    // its level matches, and the count goes from 3 to 4 with "later".
    user->SetExp(300);
    ASSERT_EQ(user->Badges()->Count(), 4);
    EXPECT_EQ(user->Badges()->Get(3).Code, "later");
}

// The board holds one quest and level 2 asks for three, so two are added. "a" is already held and
// "old" is for level 1, which leaves "b" and "c". The fixture's NextLv has 0 as its last field, so
// the 3 has to come from the rewritten table.
TEST_F(UserLevelTest, WishBoardIsFilledUpToTheLevelsMissionCount) {
    WriteTable("levels.bytes",
               Tarvel::MakeArray<Level>(
                   {Level{1, 0, 0, 0, 0}, Level{2, 100, 0, 0, 3}, Level{3, 300, 0, 0, 0}}));
    WriteTable("Mission/Solo.bytes",
               Tarvel::MakeArray<Data::Quest>(
                   {SoloQuest(2, "a"), SoloQuest(2, "b"), SoloQuest(2, "c"), SoloQuest(1, "old")}));
    Data::UserItem board;
    board.Code = "wish_board";
    Data::UserCrafting held;
    held.Id = "held";
    held.Serialize = SoloQuest(2, "a").Serialize();
    board.Craftings = Tarvel::MakeArray<Data::UserCrafting>({held});
    user->Mapping()->Add(board);
    Recorder rec(*user);
    user->SetExp(120);
    const auto slots = user->Mapping()->Get(0).Craftings;
    ASSERT_EQ(slots->size(), 3u);
    std::vector<std::string> titles;
    for (const auto& s : *slots) titles.push_back(s.Quest().Title.str());
    // Sorted because the order in which the quests fill the board is not part of the check.
    std::sort(titles.begin(), titles.end());
    EXPECT_EQ(titles, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ((*slots)[1].State, 0);
    EXPECT_EQ((*slots)[1].FixTime, 0);
    EXPECT_FALSE((*slots)[1].IsBooking);
    EXPECT_EQ(rec.Count(Target::Mapping), 0u);  // the slot list is a plain list
}

// Level 2 asks for three missions but the user has no board. Going to 300 passes level 2 on the
// way, so ending at level 3 shows that the climb went on past it.
TEST_F(UserLevelTest, MissingWishBoardDoesNotStopTheLevelUp) {
    WriteTable("levels.bytes",
               Tarvel::MakeArray<Level>(
                   {Level{1, 0, 0, 0, 0}, Level{2, 100, 0, 0, 3}, Level{3, 300, 0, 0, 0}}));
    user->SetExp(300);
    EXPECT_EQ(user->Lv().Lv, 3);
}

TEST_F(UserLevelTest, UnreadableLevelTableReachesTheCaller) {
    RemoveTable("levels.bytes");
    EXPECT_ANY_THROW(user->SetExp(120));
    EXPECT_EQ(user->Exp(), 120);  // stored before the table was needed
    EXPECT_EQ(user->Lv().Lv, 1);
    // 60 is below the 100 threshold, so this call succeeds although levels.bytes is still gone.
    // Were the lock still held after the throw, the total would stay at 120.
    user->SetExp(60);  // the lock was released
    EXPECT_EQ(user->Exp(), 60);
}

}  // namespace
}  // namespace TarvelTest
