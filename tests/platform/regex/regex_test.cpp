// Regular expressions: named groups as the story choice lines use them, Unicode
// classes, failed groups, bad patterns and bad text.
#include <gtest/gtest.h>

#include "platform/base/Errors.h"
#include "platform/regex/Regex.h"

namespace platform::regex {
namespace {

constexpr const char* kChoice =
    R"((?<select1>\d):(?<select1msg>.*):(?<select2>\d):(?<select2msg>.*):(?<msg>[\s\S]*))";

TEST(RegexTest, ChoiceLineSplitsIntoNamedGroups) {
    const Regex choice(kChoice);
    struct Case {
        const char* text;
        bool matches;
        const char* select1;
        const char* select1msg;
        const char* select2;
        const char* select2msg;
        const char* msg;
    };
    const Case cases[] = {
        {"1:はい:2:いいえ:どうする？", true, "1", "はい", "2", "いいえ", "どうする？"},
        // Searched anywhere, and the line itself may span lines.
        {"前置き 3:行く:4:行かない:一行目\n二行目", true, "3", "行く", "4", "行かない",
         "一行目\n二行目"},
        // "." stops at a line feed, so labels cannot span lines.
        {"1:は\nい:2:いいえ:x", false, "", "", "", "", ""},
        // Full-width digits are digits.
        {"１:a:２:b:c", true, "１", "a", "２", "b", "c"},
        {"ただの台詞", false, "", "", "", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const RegexMatch m = choice.Match(c.text);
        ASSERT_EQ(m.Success(), c.matches);
        EXPECT_EQ(m.Group("select1").Value, c.select1);
        EXPECT_EQ(m.Group("select1msg").Value, c.select1msg);
        EXPECT_EQ(m.Group("select2").Value, c.select2);
        EXPECT_EQ(m.Group("select2msg").Value, c.select2msg);
        EXPECT_EQ(m.Group("msg").Value, c.msg);
    }
    EXPECT_EQ(choice.GroupNames().size(), 5u);
}

TEST(RegexTest, GroupsThatTookNoPartAndUnknownNamesFail) {
    const Regex r("(?<a>x)|(?<b>y)");
    const RegexMatch m = r.Match("zzy");
    ASSERT_TRUE(m.Success());
    EXPECT_EQ(m.Value().Index, 2u);
    EXPECT_FALSE(m.Group("a").Success);
    EXPECT_TRUE(m.Group("b").Success);
    EXPECT_FALSE(m.Group("nope").Success);
    EXPECT_FALSE(m.Group(9).Success);
}

TEST(RegexTest, MatchesStepsOverEmptyMatchesByWholeCharacters) {
    const Regex r("x*");
    // Four empty or non-empty matches around two multi-byte characters.
    const auto all = r.Matches("あxxい");
    ASSERT_EQ(all.size(), 4u);
    EXPECT_EQ(all[1].Value().Value, "xx");
    const Regex ci("abc", RegexOptions::IgnoreCase);
    EXPECT_TRUE(ci.IsMatch("xABCx"));
}

TEST(RegexTest, BadPatternAndBadTextAreErrors) {
    EXPECT_THROW(Regex("(?<a>"), ArgumentException);
    const Regex r("a");
    EXPECT_THROW(r.Match(std::string("\xff\xfe a")), FormatException);
    EXPECT_FALSE(r.Match("a", 5).Success());
}

}  // namespace
}  // namespace platform::regex
