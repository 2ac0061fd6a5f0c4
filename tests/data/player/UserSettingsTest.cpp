// Gates, option flags and derived views.
#include "foundation/CoreExStory.h"
#include "platform/engine/Application.h"
#include "tests/data/player/UserFixture.h"

namespace TarvelTest {
namespace {

using Data::TutorialCode;

// Set replaces an entry and Add makes one, so a test can store the same option twice. The
// dictionary key and the option's own code are kept equal.
void SetOption(User& u, const char* code, bool flag) {
    Data::Option o{"id", code, flag};
    if (u.Option()->ContainsKey(code))
        u.Option()->Set(code, o);
    else
        u.Option()->Add(code, o);
}

TEST_F(UserTest, TutorialGates) {
    // The rows sit on both sides of each switch: the manifest id changes between 1 and 2, story
    // skip between 3 and 4, the map between 17 and 18.
    struct Case {
        std::int32_t code;
        bool skip;
        bool map;
        std::int64_t manifest;
    } cases[] = {
        {0, false, false, 0},     {1, false, false, 0},    {2, false, false, 10001},
        {3, false, false, 10001}, {4, true, false, 10001}, {17, true, false, 10001},
        {18, true, true, 10001},  {33, true, true, 10001},
    };
    for (const auto& c : cases) {
        user->SetTutorialCode(static_cast<TutorialCode>(c.code));
        EXPECT_EQ(user->IsStorySkip(), c.skip) << c.code;
        EXPECT_EQ(user->IsMapActive(), c.map) << c.code;
        EXPECT_EQ(user->ManifestId(), c.manifest) << c.code;
    }
}

TEST_F(UserTest, OptionFlagsNeedTheFinishedTutorial) {
    SetOption(*user, "Pay", true);
    SetOption(*user, "NotificationTree", true);
    SetOption(*user, "NotificationBarn", false);
    user->SetTutorialCode(TutorialCode::Tutorial32);
    // Pay is stored as true already, so the unfinished tutorial alone holds the flag back.
    EXPECT_FALSE(user->PayOption());
    user->SetTutorialCode(TutorialCode::Complete);
    EXPECT_TRUE(user->PayOption());
    EXPECT_TRUE(user->NotificationTree());
    EXPECT_FALSE(user->NotificationBarn());
    EXPECT_FALSE(user->NotificationField());  // no entry
    EXPECT_FALSE(user->NotificationMission());
}

TEST_F(UserTest, GridOptionIgnoresTheTutorial) {
    EXPECT_EQ(user->GridOption(), 0.0f);
    SetOption(*user, "Grid", true);
    // The tutorial code was not touched in this test. The flag comes back as a float: 0 without an
    // entry, 1 when set.
    EXPECT_EQ(user->GridOption(), 1.0f);
}

// A reader's chapter is read from its table at every call.
TEST_F(UserTest, AReaderReadsItsChapterFromTheTable) {
    Data::Chapter chapter;
    chapter.Id = 7;
    chapter.Title = "第一話";
    WriteTable("Chapter/7.bytes", chapter);
    Data::Reader reader;
    reader.ChapterId = 7;
    EXPECT_EQ(reader.Chapter().Title, "第一話");
    chapter.Title = "第一話 改";
    WriteTable("Chapter/7.bytes", chapter);
    // The second title shows up on the same reader object, so it keeps no copy of the chapter it
    // read before.
    EXPECT_EQ(reader.Chapter().Title, "第一話 改");
    reader.ChapterId = 8;
    EXPECT_ANY_THROW(reader.Chapter());
}

TEST_F(UserTest, ReadingChapterPrefersTheSelectedOne) {
    user->SetMainChapterId(12);
    EXPECT_EQ(user->ReadingChapterId(), 12);
    user->SetSelectedChapterId(0);
    // Zero is a real selection and wins over chapter 12, so having selected nothing must be kept
    // apart from having selected 0.
    EXPECT_EQ(user->ReadingChapterId(), 0);
}

TEST_F(UserTest, TargetHeroNeedsACharacterEntry) {
    EXPECT_FALSE(user->TargetHero());
    user->SetTargetHeroCode("c01");
    EXPECT_FALSE(user->TargetHero());
    user->Characters()->Add("c01", Data::UserHero{"id", "c01", 5, 2});
    ASSERT_TRUE(user->TargetHero());
    EXPECT_EQ(user->TargetHero()->Love, 5);
}

TEST_F(UserTest, LoginTimerCountsToSixPmUtc) {
    // The timer runs to the next 18:00 after the login: 09:00 leaves 9 hours, 20:00 leaves 4 to
    // midnight plus 18, so 22. A login at exactly 18:00 waits for the next day, 24 hours and not
    // 0.
    struct Case {
        std::int64_t login;
        std::int64_t seconds;
    } cases[] = {
        {1714554000, 9 * 3600},   // 2024-05-01 09:00 UTC
        {1714593600, 22 * 3600},  // 2024-05-01 20:00 UTC
        {1714586340, 60},         // 17:59
        {1714586400, 24 * 3600},  // 18:00
    };
    for (const auto& c : cases) {
        user->SetLastLoginTime(c.login);
        EXPECT_EQ(user->LoginTimer().Ticks(), c.seconds * Tarvel::TimeSpan::TicksPerSecond)
            << c.login;
    }
}

TEST_F(UserTest, UserAgentTemplate) {
    platform::engine::Application::SetVersion("1.0.3");
    platform::engine::Application::SetPlatform("Android");
    platform::engine::Application::SetSystemLanguage("Japanese");
    user->SetId(42);
    EXPECT_EQ(user->UserAgent(), "Dovo;Tarvel/1.0.3/Android/Japanese/42");
}

TEST_F(UserTest, MailboxOpensOncePerDay) {
    EXPECT_FALSE(user->IsMailbox());  // tutorial not finished
    user->SetTutorialCode(TutorialCode::Complete);
    EXPECT_TRUE(user->IsMailbox());
    user->SetIsMailbox(true);
    EXPECT_FALSE(user->IsMailbox());
    // A full day on puts the clock on a new date, so the mark from the last opening no longer
    // counts.
    platform::Clock::Instance().AdvanceSeconds(24 * 3600);
    EXPECT_TRUE(user->IsMailbox());
    user->SetIsMailbox(false);
    // The default of -1 tells a stored 0 from a missing entry.
    EXPECT_EQ(platform::engine::Prefs::GetInt("mailbox", -1), 0);
}

TEST_F(UserTest, CurrentEventIsTheFirstJoinedOneShowingItsBanner) {
    const std::int64_t now = 1714554000;
    auto row = [&](const char* code, std::int64_t start, std::int64_t banner) {
        Data::Event e;
        e.Code = code;
        e.StartTime = start;
        e.EndTime = banner;
        e.BannerTime = banner;
        return e;
    };
    // In the table "b" stands before "a", while "a" is joined first below. The result "a" thus
    // shows that the order of the rows doesn't decide.
    WriteTable("events.bytes", Tarvel::MakeArray<Data::Event>(
                                   {row("over", now - 100, now - 1), row("b", now - 10, now + 10),
                                    row("a", now - 10, now + 10), row("", 0, now + 10)}));
    EXPECT_FALSE(user->Event());
    auto join = [&](const char* key, const char* code) {
        user->Events()->Add(key, Data::UserEvent{"id", code, 0, 0});
    };
    join("missing", "missing");  // no event row
    join("over", "over");        // banner time passed
    // The table has a row with an empty code and a running banner, but an entry without a code
    // must still be passed over.
    join("empty", "");           // empty code
    join("a", "a");
    join("b", "b");
    ASSERT_TRUE(user->Event());
    EXPECT_EQ(user->Event()->Code, "a");

    RemoveTable("events.bytes");  // an unreadable table gives none
    EXPECT_FALSE(user->Event());
}

TEST(TarvelReplace, FillsBothPlaceholders) {
    using Tarvel::CoreEx::TarvelReplace;
    // The name placeholder includes its semicolon, so the last but one row, where it lacks one,
    // stays as it is. The first row has no placeholder and is unchanged as well.
    struct Case {
        const char* text;
        const char* name;
        const char* nick;
        const char* expected;
    } cases[] = {
        {"こんにちは", "A", "B", "こんにちは"},
        {"タルベル;とタルベル;", "ハナ", "店", "ハナとハナ"},
        {"＜店の名前＞へ", "ハナ", "花屋", "花屋へ"},
        {"タルベルさん", "ハナ", "店", "タルベルさん"},
        // Step 2 runs after step 1, so a name holding the shop placeholder is
        // filled too.
        {"タルベル;", "＜店の名前＞", "花屋", "花屋"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TarvelReplace(c.text, c.name, c.nick), c.expected) << c.text;
    // A null text stays null and doesn't become an empty string.
    EXPECT_TRUE(TarvelReplace(Tarvel::String(), "a", "b").IsNull());
}

}  // namespace
}  // namespace TarvelTest
