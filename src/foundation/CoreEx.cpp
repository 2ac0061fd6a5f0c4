/*
 * Does 100-ns tick arithmetic for durations and date-times, converts between UTC, local wall time
 * and Unix seconds, writes timer text and parses vector text. The duration operators and factories
 * check for overflow and throw instead of wrapping. Results of date-time arithmetic and conversion
 * go through the DateTime constructor that checks the range, so a value outside years 1 to 9999 is
 * refused there. A local reading is stored as a time point with the zone offset already added, and
 * only the kind tells it from UTC. The vector parsers split on the letter x and give no value on
 * bad input.
 */
#include "foundation/CoreEx.h"

#include "platform/base/Numeric.h"

#include <charconv>
#include <ctime>
#include <string_view>

#include "platform/base/Clock.h"
#include "platform/base/Format.h"

namespace Tarvel {

namespace {

using std::chrono::seconds;

// 0001-01-01 00:00:00 and the first tick after 9999-12-31 23:59:59.9999999.
constexpr std::int64_t kMinUnixSeconds = -62135596800;
constexpr std::int64_t kEndUnixSeconds = 253402300800;
// Both limits fit in 64-bit ticks, at about -6.2e17 and 2.5e18.
constexpr DateTime::Duration kMinTicks = seconds(kMinUnixSeconds);
constexpr DateTime::Duration kEndTicks = seconds(kEndUnixSeconds);

std::int64_t CheckedMul(std::int64_t a, std::int64_t b) {
    std::int64_t r;
    if (__builtin_mul_overflow(a, b, &r)) throw platform::OverflowException("TimeSpan overflowed");
    return r;
}
std::int64_t CheckedAdd(std::int64_t a, std::int64_t b) {
    return platform::CheckedAdd(a, b, "TimeSpan overflowed");
}

// Adds up in seconds first and scales to ticks last. Components may be negative or above their
// usual range: 25 hours count as 90000 s and read back as 1 day and 1 hour. With 32-bit inputs
// only the final scaling can overflow, for instance with 2147483647 days.
std::int64_t SpanTicks(std::int64_t days, std::int64_t hours, std::int64_t minutes,
                       std::int64_t secs) {
    const std::int64_t total =
        CheckedAdd(CheckedAdd(CheckedAdd(CheckedMul(days, 86400), CheckedMul(hours, 3600)),
                              CheckedMul(minutes, 60)),
                   secs);
    return CheckedMul(total, TimeSpan::TicksPerSecond);
}

// Rounds to the earlier second, also before 1970: -0.5 s becomes -1 s, which leaves a fraction of
// +0.5 s. Truncation would leave a negative fraction there.
DateTime::TimePoint FloorSeconds(DateTime::TimePoint t) {
    return std::chrono::floor<seconds>(t);
}

// Compares characters directly, so the result does not depend on the C locale.
bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Returns a view into the same characters; a field of nothing but spaces becomes empty.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsSpace(s.back())) s.remove_suffix(1);
    return s;
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// A decimal number: optional sign, digits with one optional decimal point ('.'
// or ','), optional exponent. Parsed without the C locale's decimal point.
std::optional<float> ParseFloat(std::string_view field) {
    field = Trim(field);
    // The number is rebuilt here because std::from_chars takes only '.' as the decimal point and
    // refuses a leading '+'.
    std::string buf;
    std::size_t i = 0;
    const std::size_t n = field.size();
    if (i < n && (field[i] == '+' || field[i] == '-')) {
        if (field[i] == '-') buf += '-';
        ++i;
    }
    std::size_t mantissaDigits = 0;
    while (i < n && IsDigit(field[i])) buf += field[i++], ++mantissaDigits;
    if (i < n && (field[i] == '.' || field[i] == ',')) {
        buf += '.';
        ++i;
        while (i < n && IsDigit(field[i])) buf += field[i++], ++mantissaDigits;
    }
    // Digits on either side of the point are enough, so ".5" and "5," pass while "-" and "." do
    // not.
    if (mantissaDigits == 0) return std::nullopt;
    if (i < n && (field[i] == 'e' || field[i] == 'E')) {
        buf += 'e';
        ++i;
        if (i < n && (field[i] == '+' || field[i] == '-')) buf += field[i++];
        std::size_t expDigits = 0;
        while (i < n && IsDigit(field[i])) buf += field[i++], ++expDigits;
        // "1e" is refused as a whole instead of being read as 1.
        if (expDigits == 0) return std::nullopt;
    }
    // Leftover characters, as in "1.5f" or "1.2.3", refuse the field.
    if (i != n) return std::nullopt;
    float v = 0;
    const auto [end, ec] = std::from_chars(buf.data(), buf.data() + buf.size(), v);
    // A number outside the range of float, such as 1e99, also gives no value.
    if (ec != std::errc() || end != buf.data() + buf.size()) return std::nullopt;
    return v;
}

std::optional<std::int32_t> ParseInt(std::string_view field) {
    field = Trim(field);
    if (!field.empty() && field.front() == '+') {
        field.remove_prefix(1);
        // Without this check "+-5" would be read as -5 once the plus is gone.
        if (!field.empty() && field.front() == '-') return std::nullopt;
    }
    std::int32_t v = 0;
    const auto [end, ec] = std::from_chars(field.data(), field.data() + field.size(), v);
    // The end check refuses partly numeric text such as "12a"; the error code covers values beyond
    // 32 bits, such as 2147483648.
    if (field.empty() || ec != std::errc() || end != field.data() + field.size())
        return std::nullopt;
    return v;
}

// Gives one field more than there are separators, so "1xx3" has an empty middle field and an empty
// text gives one empty field. Only the lower-case letter separates. The fields are views into `s`
// and must not outlive its characters.
std::vector<std::string_view> SplitX(std::string_view s) {
    std::vector<std::string_view> out;
    std::size_t start = 0;
    for (;;) {
        const auto at = s.find('x', start);
        if (at == std::string_view::npos) {
            out.push_back(s.substr(start));
            return out;
        }
        out.push_back(s.substr(start, at - start));
        start = at + 1;
    }
}

}  // namespace

// ---------------------------------------------------------------------------
// TimeSpan

TimeSpan::TimeSpan(std::int32_t hours, std::int32_t minutes, std::int32_t seconds)
    : ticks_(SpanTicks(0, hours, minutes, seconds)) {}
TimeSpan::TimeSpan(std::int32_t days, std::int32_t hours, std::int32_t minutes,
                   std::int32_t seconds)
    : ticks_(SpanTicks(days, hours, minutes, seconds)) {}

// The largest count that fits is 922337203685 seconds; one more throws.
TimeSpan TimeSpan::FromSeconds(std::int64_t s) {
    return TimeSpan(CheckedMul(s, TicksPerSecond));
}
TimeSpan TimeSpan::FromMinutes(std::int64_t m) {
    return TimeSpan(CheckedMul(m, TicksPerMinute));
}
TimeSpan TimeSpan::FromHours(std::int64_t h) {
    return TimeSpan(CheckedMul(h, TicksPerHour));
}
TimeSpan TimeSpan::FromDays(std::int64_t d) {
    return TimeSpan(CheckedMul(d, TicksPerDay));
}

TimeSpan TimeSpan::operator+(TimeSpan o) const {
    return TimeSpan(CheckedAdd(ticks_, o.ticks_));
}
// Subtracts directly rather than adding the negated operand, because the minimum span cannot be
// negated even where the difference fits: -1 minus the minimum is exactly the maximum.
TimeSpan TimeSpan::operator-(TimeSpan o) const {
    std::int64_t r;
    if (__builtin_sub_overflow(ticks_, o.ticks_, &r))
        throw platform::OverflowException("TimeSpan overflowed");
    return TimeSpan(r);
}
// The minimum 64-bit value has no positive counterpart, so it throws.
TimeSpan TimeSpan::operator-() const {
    if (ticks_ == std::numeric_limits<std::int64_t>::min())
        throw platform::OverflowException("TimeSpan overflowed");
    return TimeSpan(-ticks_);
}

// ---------------------------------------------------------------------------
// DateTime

DateTime::DateTime(TimePoint time, DateTimeKind kind) : time_(time), kind_(kind) {
    const auto d = time.time_since_epoch();
    // The upper end is exclusive: the last accepted tick is one before the start of year 10000.
    if (d < kMinTicks || d >= kEndTicks)
        throw platform::ArgumentOutOfRangeException("time", "Date-time outside years 1-9999");
}

DateTime::DateTime(int year, int month, int day, int hour, int minute, int second,
                   DateTimeKind kind) {
    using namespace std::chrono;
    const year_month_day ymd{std::chrono::year{year},
                             std::chrono::month{static_cast<unsigned>(month)},
                             std::chrono::day{static_cast<unsigned>(day)}};
    // ok() refuses days the month lacks, such as 29 February 2023. A leap second, 60, is refused
    // as well.
    if (year < 1 || year > 9999 || month < 1 || day < 1 || !ymd.ok() || hour < 0 || hour > 23 ||
        minute < 0 || minute > 59 || second < 0 || second > 59)
        throw platform::ArgumentOutOfRangeException("date", "Not a valid date-time");
    *this = DateTime(TimePoint(sys_days(ymd).time_since_epoch() + hours(hour) + minutes(minute) +
                               std::chrono::seconds(second)),
                     kind);
}

DateTime DateTime::UtcNow() {
    return DateTime(std::chrono::time_point_cast<Duration>(platform::Clock::Instance().UtcNow()),
                    DateTimeKind::Utc);
}

DateTime DateTime::Now() {
    return UtcNow().ToLocalTime();
}

// Moves the origin from 1970 to year 1, so the result is never negative; 1970-01-01 00:00:00 gives
// 621355968000000000.
std::int64_t DateTime::Ticks() const {
    return (time_.time_since_epoch() - kMinTicks).count();
}

namespace {
// Flooring puts moments before 1970 on the right day: one tick before the epoch belongs to
// 1969-12-31, not 1970-01-01.
std::chrono::year_month_day Ymd(DateTime::TimePoint t) {
    return std::chrono::year_month_day(std::chrono::floor<std::chrono::days>(t));
}
// Measures from the floored midnight, so the time of day is never negative, even before 1970.
std::chrono::hh_mm_ss<DateTime::Duration> Hms(DateTime::TimePoint t) {
    return std::chrono::hh_mm_ss<DateTime::Duration>(t - std::chrono::floor<std::chrono::days>(t));
}
}  // namespace

int DateTime::Year() const {
    return static_cast<int>(Ymd(time_).year());
}
int DateTime::Month() const {
    return static_cast<int>(static_cast<unsigned>(Ymd(time_).month()));
}
int DateTime::Day() const {
    return static_cast<int>(static_cast<unsigned>(Ymd(time_).day()));
}
int DateTime::Hour() const {
    return static_cast<int>(Hms(time_).hours().count());
}
int DateTime::Minute() const {
    return static_cast<int>(Hms(time_).minutes().count());
}
int DateTime::Second() const {
    return static_cast<int>(Hms(time_).seconds().count());
}

// Reads the stored value as a wall-clock reading and lets the C library find the matching moment
// in the device's zone. An unspecified kind counts as local here.
DateTime DateTime::ToUniversalTime() const {
    if (kind_ == DateTimeKind::Utc) return *this;
    const auto whole = FloorSeconds(time_);
    // The C calendar types hold whole seconds only, so the fraction is set aside and added back at
    // the end.
    const auto frac = time_ - whole;
    const std::time_t wall =
        static_cast<std::time_t>(whole.time_since_epoch().count() / TimeSpan::TicksPerSecond);
    std::tm tm{};
    // gmtime_r only splits the reading into calendar fields, with no zone offset; mktime below
    // then interprets those fields as local time.
    if (!gmtime_r(&wall, &tm))
        throw platform::ArgumentOutOfRangeException("time", "Date-time cannot be converted");
    // A negative flag makes mktime work out for itself whether daylight saving applies.
    tm.tm_isdst = -1;
    const std::time_t utc = std::mktime(&tm);
    if (utc == static_cast<std::time_t>(-1)) {
        // -1 is also a real moment; accept it only when it reads back as this wall time.
        std::tm back{};
        const std::time_t minusOne = -1;
        // In a zone nine hours ahead, for example, the moment -1 reads 08:59:59 on 1970-01-01, a
        // wall value of 32399, which equals the offset 32400 minus 1.
        if (!localtime_r(&minusOne, &back) || back.tm_gmtoff - 1 != wall)
            throw platform::ArgumentOutOfRangeException("time", "Date-time cannot be converted");
    }
    return DateTime(TimePoint(seconds(utc)) + frac, DateTimeKind::Utc);
}

// Unlike ToUniversalTime, this takes an unspecified value as UTC.
DateTime DateTime::ToLocalTime() const {
    if (kind_ == DateTimeKind::Local) return *this;
    const auto whole = FloorSeconds(time_);
    const auto frac = time_ - whole;
    const std::time_t utc =
        static_cast<std::time_t>(whole.time_since_epoch().count() / TimeSpan::TicksPerSecond);
    std::tm tm{};
    if (!localtime_r(&utc, &tm))
        throw platform::ArgumentOutOfRangeException("time", "Date-time cannot be converted");
    // Uses the offset in force at that moment, daylight saving included, and stores the shifted
    // reading.
    return DateTime(whole + seconds(tm.tm_gmtoff) + frac, DateTimeKind::Local);
}

// Checks twice: the tick sum for 64-bit overflow, then the constructor for the year range. The
// kind is kept, so adding to a local value moves its wall reading without regard to
// daylight-saving changes.
DateTime DateTime::operator+(TimeSpan d) const {
    return DateTime(TimePoint(Duration(CheckedAdd(time_.time_since_epoch().count(), d.Ticks()))),
                    kind_);
}
// The minimum span throws in the negation, before any addition.
DateTime DateTime::operator-(TimeSpan d) const {
    return *this + -d;
}
TimeSpan DateTime::operator-(const DateTime& o) const {
    // Both lie within years 1-9999, so the difference fits.
    return TimeSpan((time_ - o.time_).count());
}

// ---------------------------------------------------------------------------
// CoreEx

namespace CoreEx {

// Inside this namespace the plain name DateTime means this function, so the class is written
// Tarvel::DateTime.
Tarvel::DateTime DateTime(std::int64_t unixTime) {
    // Must come before the conversion to ticks, where multiplying a huge count by 10000000 would
    // overflow.
    if (unixTime < kMinUnixSeconds || unixTime >= kEndUnixSeconds)
        throw platform::ArgumentOutOfRangeException("unixTime", "Unix time outside years 1-9999");
    return Tarvel::DateTime(Tarvel::DateTime::TimePoint(seconds(unixTime)), DateTimeKind::Utc);
}

// Half a second before the epoch gives 0, not -1. A local or unspecified value is first converted
// with the device's zone.
std::int64_t UnixTime(const Tarvel::DateTime& dateTime) {
    const auto utc = dateTime.ToUniversalTime();
    return std::chrono::duration_cast<seconds>(utc.time_point().time_since_epoch()).count();
}

TimeSpan Timer(std::int64_t unixTime) {
    return DateTime(unixTime) - Tarvel::DateTime::UtcNow();
}

// Units that are skipped do not use up `num`. For 1 day, 0 hours, 5 minutes and 7 seconds, a cap
// of 2 gives "1日5分" and no cap gives "1日5分7秒".
std::string Format(const TimeSpan& span, std::int32_t num) {
    std::string out;
    std::int32_t count = 0;
    const auto room = [&] { return num == 0 || count < num; };
    const auto unit = [&](std::int32_t value, const char* format) {
        out += platform::Format(format, value);
        ++count;
    };
    if (span.Days() > 0 && room()) unit(span.Days(), "{0}日");
    if (span.Hours() > 0 && room()) unit(span.Hours(), "{0}時");
    if (span.Minutes() > 0 && room()) unit(span.Minutes(), "{0}分");
    // Has no test for zero, so a zero span still gives "0秒" rather than an empty text.
    if (room()) unit(span.Seconds(), "{0}秒");
    return out;
}

// "1,5x2x-3" gives (1.5, 2, -3). Fields after the third are ignored, even if they are not numbers.
std::optional<platform::engine::Vector3> ToVector(const String& text) {
    if (text.IsNullOrEmpty()) return std::nullopt;
    const auto fields = SplitX(text.view());
    if (fields.size() < 3) return std::nullopt;
    const auto x = ParseFloat(fields[0]);
    const auto y = ParseFloat(fields[1]);
    const auto z = ParseFloat(fields[2]);
    if (!x || !y || !z) return std::nullopt;
    return platform::engine::Vector3{*x, *y, *z};
}

// Follows ToVector but without fractions: "1.5x2" gives no value, because ParseInt must use up the
// whole field.
std::optional<platform::engine::Vector2Int> ToVector2Int(const String& text) {
    if (text.IsNullOrEmpty()) return std::nullopt;
    const auto fields = SplitX(text.view());
    if (fields.size() < 2) return std::nullopt;
    const auto x = ParseInt(fields[0]);
    const auto y = ParseInt(fields[1]);
    if (!x || !y) return std::nullopt;
    return platform::engine::Vector2Int{*x, *y};
}

}  // namespace CoreEx

}  // namespace Tarvel
