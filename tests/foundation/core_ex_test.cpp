/*
 * Checks the CoreEx helpers for time, text parsing and random choice. Time tests convert between
 * Unix seconds, DateTime and TimeSpan, using the injected clock or a temporary time zone where the
 * result depends on them. Parsing tests run tables of accepted and rejected texts, with rejection
 * shown as an empty optional. Random tests reseed the shared generator to replay a sequence.
 * Clock, zone, locale and generator are process-wide, so tests that change the first three put
 * them back.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "foundation/CoreEx.h"
#include "foundation/Selectable.h"
#include "platform/base/Clock.h"
#include "platform/base/Random.h"

using namespace Tarvel;
using platform::engine::Vector2Int;
using platform::engine::Vector3;

namespace {

// Runs the test body in a fixed time zone, restoring the previous one.
class TimeZone {
  public:
    // old_ stays empty when TZ was not set, which lets the destructor tell "unset" from "empty".
    // The value is copied because setenv may invalidate the pointer from getenv.
    explicit TimeZone(const char* tz) {
        if (const char* old = std::getenv("TZ")) old_ = old;
        ::setenv("TZ", tz, 1);
        ::tzset();
    }
    ~TimeZone() {
        if (old_)
            ::setenv("TZ", old_->c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }

  private:
    std::optional<std::string> old_;
};

// Parts may exceed their usual range: 61 seconds reads back as 1 minute 1 second.
TimeSpan Span(int d, int h, int m, int s) {
    return TimeSpan(d, h, m, s);
}

}  // namespace

TEST(CoreExFormat, WritesUnitsInBothModes) {
    struct Case {
        TimeSpan span;
        std::int32_t num;
        const char* text;
    };
    // With num 0 the units above zero are written and seconds always follow, so 3600 gives "1時0秒"
    // with the minutes skipped. With num 2 at most two units appear: 1 day 5 seconds keeps its
    // seconds, but 1 day 1 hour 1 minute 1 second stops after the hours. For -65 seconds the
    // minute part is -1 and is dropped, leaving "-5秒". A negative num writes nothing.
    const std::vector<Case> cases = {
        {Span(0, 0, 0, 0), 0, "0秒"},
        {Span(0, 0, 0, 61), 0, "1分1秒"},
        {Span(0, 0, 0, 3600), 0, "1時0秒"},
        {Span(1, 1, 1, 1), 0, "1日1時1分1秒"},
        {Span(1, 0, 0, 5), 0, "1日5秒"},
        {Span(1, 1, 1, 1), 2, "1日1時"},
        {Span(1, 0, 0, 5), 2, "1日5秒"},
        {Span(0, 0, 2, 0), 2, "2分0秒"},
        {Span(3, 4, 0, 0), 2, "3日4時"},
        {Span(0, 0, 0, -65), 0, "-5秒"},
        {Span(0, 0, 0, -65), 2, "-5秒"},
        {Span(0, 0, 0, 5), -1, ""},
        {TimeSpan(TimeSpan::TicksPerSecond * 3 / 2), 0, "1秒"},  // fractions truncate
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(CoreEx::Format(c.span, c.num), c.text);
    }
}

TEST(CoreExTime, NegativeSpanComponentsAreZeroOrNegative) {
    // Negating a span negates each component, with no borrowing between units: -(86400 + 7200 +
    // 180 + 4) = -93784 seconds.
    const TimeSpan s = -Span(1, 2, 3, 4);
    EXPECT_EQ(s.Days(), -1);
    EXPECT_EQ(s.Hours(), -2);
    EXPECT_EQ(s.Minutes(), -3);
    EXPECT_EQ(s.Seconds(), -4);
    EXPECT_DOUBLE_EQ(s.TotalSeconds(), -93784.0);
    // The seconds fit in int64 but the tick count does not, so the conversion must throw rather
    // than wrap.
    EXPECT_THROW(TimeSpan::FromSeconds(INT64_MAX / 2), platform::OverflowException);
}

TEST(CoreExTime, UnixTimeRoundTripsThroughDateTime) {
    // The last two values are the first second of year 1 and the last second of year 9999, the
    // limits of DateTime. One second beyond either must throw, as checked below.
    for (std::int64_t t :
         {std::int64_t{0}, std::int64_t{1}, std::int64_t{-1}, std::int64_t{1700000000},
          std::int64_t{-62135596800}, std::int64_t{253402300799}}) {
        SCOPED_TRACE(t);
        const auto d = CoreEx::DateTime(t);
        EXPECT_EQ(d.Kind(), DateTimeKind::Utc);
        EXPECT_EQ(CoreEx::UnixTime(d), t);
    }
    // Ticks are 100-nanosecond steps counted from year 1, so the Unix epoch is a large offset and
    // not zero.
    EXPECT_EQ(CoreEx::DateTime(0).Ticks(), 621355968000000000);
    const auto d = CoreEx::DateTime(1700000000);
    EXPECT_EQ(d.Year(), 2023);
    EXPECT_EQ(d.Month(), 11);
    EXPECT_EQ(d.Day(), 14);
    EXPECT_EQ(d.Hour(), 22);
    EXPECT_EQ(d.Minute(), 13);
    EXPECT_EQ(d.Second(), 20);
    EXPECT_THROW(CoreEx::DateTime(253402300800), platform::ArgumentOutOfRangeException);
    EXPECT_THROW(CoreEx::DateTime(-62135596801), platform::ArgumentOutOfRangeException);

    // Truncation toward zero: half a second before 1970 is 0, not -1.
    const DateTime half(DateTime::TimePoint(DateTime::Duration(-TimeSpan::TicksPerSecond / 2)));
    EXPECT_EQ(CoreEx::UnixTime(half), 0);
}

TEST(CoreExTime, LocalDateTimesConvertWithTheDeviceTimeZone) {
    // POSIX zone strings count hours west of UTC, so "JST-9" is nine hours ahead and 09:00 local
    // is the epoch.
    TimeZone tz("JST-9");
    const DateTime local(1970, 1, 1, 9, 0, 0, DateTimeKind::Local);
    EXPECT_EQ(CoreEx::UnixTime(local), 0);
    // An unspecified kind is read as local time, not as UTC.
    const DateTime unspecified(1970, 1, 1, 9, 0, 1, DateTimeKind::Unspecified);
    EXPECT_EQ(CoreEx::UnixTime(unspecified), 1);
    // 3600 is 01:00 UTC, hence 10:00 local. Converting back must undo the offset exactly once.
    const auto back = CoreEx::DateTime(3600).ToLocalTime();
    EXPECT_EQ(back.Kind(), DateTimeKind::Local);
    EXPECT_EQ(back.Hour(), 10);
    EXPECT_EQ(CoreEx::UnixTime(back), 3600);
}

TEST(CoreExTime, TimerCountsFromTheInjectedClock) {
    auto& clock = platform::Clock::Instance();
    clock.SetUnixSeconds(1000.25);
    // 1061 - 1000.25 = 60.75 seconds, written in ticks so the comparison is exact. Format() then
    // truncates this to one minute and zero seconds.
    EXPECT_EQ(CoreEx::Timer(1061).Ticks(), TimeSpan::TicksPerSecond * 6075 / 100);
    EXPECT_EQ(CoreEx::Format(CoreEx::Timer(1061)), "1分0秒");
    // A target already in the past gives a negative span rather than zero.
    EXPECT_LT(CoreEx::Timer(990), TimeSpan::Zero());
    EXPECT_EQ(CoreEx::UnixTime(DateTime::UtcNow()), 1000);
    clock.UseSystemTime();
}

TEST(CoreExVector, ParsesVectorTextsWithEitherDecimalPoint) {
    struct Case {
        String text;
        std::optional<Vector3> value;
    };
    // Exactly the first three parts are read and the rest is ignored, even "junk". Either a dot or
    // a comma may serve as the decimal point, but only once per number. Spaces around numbers are
    // fine, while an empty part, a capital X, inf, nan, or a value too large for float such as
    // 1e99 rejects the whole text.
    const std::vector<Case> cases = {
        {"1.5x2x0", Vector3{1.5f, 2, 0}},
        {"1,5x2x0", Vector3{1.5f, 2, 0}},
        {"-3.25x+4x1e2", Vector3{-3.25f, 4, 100}},
        {" 1 x 2 x 3 ", Vector3{1, 2, 3}},
        {".5x5.x0", Vector3{0.5f, 5, 0}},
        {"1x2x3x4", Vector3{1, 2, 3}},
        {"1x2x3xjunk", Vector3{1, 2, 3}},
        {"1x2", std::nullopt},
        {"", std::nullopt},
        {String(), std::nullopt},
        {"1xax3", std::nullopt},
        {"1x2x", std::nullopt},
        {"1.5.5x2x0", std::nullopt},
        {"1,5,5x2x0", std::nullopt},
        {"inf x1x2", std::nullopt},
        {"nanx1x2", std::nullopt},
        {"1e99x0x0", std::nullopt},
        {"1X2X3", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.str());
        EXPECT_EQ(CoreEx::ToVector(c.text), c.value);
    }
}

TEST(CoreExVector, ParsingIgnoresTheProcessLocale) {
    const char* old = std::setlocale(LC_NUMERIC, nullptr);
    // The name is copied because a later setlocale call may overwrite the returned buffer.
    const std::string saved = old ? old : "C";
    bool switched = false;
    // Locale names differ between systems, so the first installed one with a decimal comma is
    // used.
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8"})
        if (std::setlocale(LC_NUMERIC, name)) {
            switched = true;
            break;
        }
    // Under a comma locale, a parser built on strtod would stop at the dot in "1.5".
    EXPECT_EQ(CoreEx::ToVector("1.5x2,5x0"), (Vector3{1.5f, 2.5f, 0}));
    std::setlocale(LC_NUMERIC, saved.c_str());
    // The locale is restored before this line because GTEST_SKIP returns from the test.
    if (!switched) GTEST_SKIP() << "no locale with a decimal comma installed";
}

TEST(CoreExVector, ParsesIntegerPairs) {
    struct Case {
        String text;
        std::optional<Vector2Int> value;
    };
    // The range is checked at both ends: 2147483648 is one above the int32 maximum and fails,
    // while -2147483648 is the minimum and passes. Fractions and doubled signs are rejected, and a
    // third part is ignored.
    const std::vector<Case> cases = {
        {"2x2", Vector2Int{2, 2}},
        {" -3 x +4 ", Vector2Int{-3, 4}},
        {"1x2x9", Vector2Int{1, 2}},
        {"2", std::nullopt},
        {"", std::nullopt},
        {"2.5x1", std::nullopt},
        {"2x", std::nullopt},
        {"+-2x1", std::nullopt},
        {"2147483648x1", std::nullopt},
        {"-2147483648x2147483647", Vector2Int{INT32_MIN, INT32_MAX}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.str());
        EXPECT_EQ(CoreEx::ToVector2Int(c.text), c.value);
    }
}

TEST(CoreExRandom, RandomElementAtIsSeededAndUniformAndEmptyForNothing) {
    const std::vector<std::string> items{"a", "b", "c", "d"};
    platform::Random::Instance().Seed(42);
    std::vector<std::string> first;
    for (int i = 0; i < 20; ++i) first.push_back(CoreEx::RandomElementAt(items));
    // Reseeding with the same value must replay the same 20 picks, which shows that the shared
    // generator is the source of the choice.
    platform::Random::Instance().Seed(42);
    std::vector<std::string> second;
    for (int i = 0; i < 20; ++i) second.push_back(CoreEx::RandomElementAt(items));
    EXPECT_EQ(first, second);

    std::map<std::string, int> hits;
    for (int i = 0; i < 4000; ++i) ++hits[CoreEx::RandomElementAt(items)];
    ASSERT_EQ(hits.size(), 4u);
    // 4000 draws over four items average 1000 each with a standard deviation near 27, so 150 is a
    // wide margin that still exposes a skewed choice.
    for (const auto& [k, n] : hits) EXPECT_NEAR(n, 1000, 150) << k;

    // An empty collection gives the element type's default, 0 or a null String, whereas a null
    // array throws.
    EXPECT_EQ(CoreEx::RandomElementAt(std::vector<int>{}), 0);
    EXPECT_TRUE(CoreEx::RandomElementAt(std::vector<String>{}).IsNull());
    EXPECT_TRUE(CoreEx::RandomElementAt(MakeArray<String>()).IsNull());
    EXPECT_THROW(CoreEx::RandomElementAt(Array<int>()), platform::ArgumentNullException);

    SelectableList<int> list{7};
    EXPECT_EQ(CoreEx::RandomElementAt(list), 7);
}

TEST(CoreExRandom, ShuffleKeepsTheElementsAndDrawsNewOrdersEachCall) {
    std::vector<int> items(10);
    for (int i = 0; i < 10; ++i) items[static_cast<std::size_t>(i)] = i;
    platform::Random::Instance().Seed(3);
    const auto a = CoreEx::Shuffle(items);
    // Drawn without reseeding, so b continues the random sequence and should differ from a.
    const auto b = CoreEx::Shuffle(items);
    EXPECT_EQ(std::multiset<int>(a.begin(), a.end()),
              std::multiset<int>(items.begin(), items.end()));
    EXPECT_NE(a, b);
    platform::Random::Instance().Seed(3);
    // The same seed reproduces a only if the earlier calls left items in its original order, so
    // Shuffle() must return a new sequence.
    EXPECT_EQ(CoreEx::Shuffle(items), a);
    EXPECT_TRUE(CoreEx::Shuffle(std::vector<int>{}).empty());
    EXPECT_THROW(CoreEx::Shuffle(Array<int>()), platform::ArgumentNullException);
}
