#pragma once
// Time, duration-text, vector-text and random helpers used by every layer.
//  - TimeSpan: a signed duration in 100-ns ticks. Its Days/Hours/Minutes/Seconds
//    components truncate toward zero, so in a negative span every component is
//    zero or negative.
//  - DateTime: a moment in 100-ns ticks with a kind (UTC, local or unspecified).
//    A local or unspecified value holds the wall-clock reading of the device's
//    time zone.
//  - CoreEx: Unix time conversions, the remaining time until a Unix time, the
//    duration text of timers, vector texts, a random pick and a random order.
#include <algorithm>
#include <chrono>
#include <compare>
#include <cstdint>
#include <iterator>
#include <limits>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "foundation/Types.h"
#include "platform/base/Errors.h"
#include "platform/base/Math.h"
#include "platform/base/Random.h"

namespace Tarvel {

class TimeSpan {
  public:
    static constexpr std::int64_t TicksPerMillisecond = 10'000;
    static constexpr std::int64_t TicksPerSecond = 10'000'000;
    static constexpr std::int64_t TicksPerMinute = TicksPerSecond * 60;
    static constexpr std::int64_t TicksPerHour = TicksPerMinute * 60;
    static constexpr std::int64_t TicksPerDay = TicksPerHour * 24;

    constexpr TimeSpan() = default;
    constexpr explicit TimeSpan(std::int64_t ticks) : ticks_(ticks) {}
    TimeSpan(std::int32_t hours, std::int32_t minutes, std::int32_t seconds);
    TimeSpan(std::int32_t days, std::int32_t hours, std::int32_t minutes, std::int32_t seconds);

    static constexpr TimeSpan Zero() { return TimeSpan(); }
    static constexpr TimeSpan FromTicks(std::int64_t ticks) { return TimeSpan(ticks); }
    // OverflowException when the result does not fit.
    static TimeSpan FromSeconds(std::int64_t seconds);
    static TimeSpan FromMinutes(std::int64_t minutes);
    static TimeSpan FromHours(std::int64_t hours);
    static TimeSpan FromDays(std::int64_t days);

    constexpr std::int64_t Ticks() const { return ticks_; }
    std::int32_t Days() const { return static_cast<std::int32_t>(ticks_ / TicksPerDay); }
    std::int32_t Hours() const { return static_cast<std::int32_t>(ticks_ / TicksPerHour % 24); }
    std::int32_t Minutes() const { return static_cast<std::int32_t>(ticks_ / TicksPerMinute % 60); }
    std::int32_t Seconds() const { return static_cast<std::int32_t>(ticks_ / TicksPerSecond % 60); }
    std::int32_t Milliseconds() const {
        return static_cast<std::int32_t>(ticks_ / TicksPerMillisecond % 1000);
    }
    double TotalDays() const { return static_cast<double>(ticks_) / TicksPerDay; }
    double TotalHours() const { return static_cast<double>(ticks_) / TicksPerHour; }
    double TotalMinutes() const { return static_cast<double>(ticks_) / TicksPerMinute; }
    double TotalSeconds() const { return static_cast<double>(ticks_) / TicksPerSecond; }
    double TotalMilliseconds() const { return static_cast<double>(ticks_) / TicksPerMillisecond; }

    // Checked: OverflowException instead of wrapping.
    TimeSpan operator+(TimeSpan o) const;
    TimeSpan operator-(TimeSpan o) const;
    TimeSpan operator-() const;
    constexpr bool operator==(const TimeSpan&) const = default;
    constexpr auto operator<=>(const TimeSpan&) const = default;

  private:
    std::int64_t ticks_ = 0;
};

enum class DateTimeKind : std::int32_t { Unspecified = 0, Utc = 1, Local = 2 };

class DateTime {
  public:
    using Duration = std::chrono::duration<std::int64_t, std::ratio<1, 10'000'000>>;
    using TimePoint = std::chrono::time_point<std::chrono::system_clock, Duration>;

    // 1970-01-01 00:00:00 UTC.
    constexpr DateTime() = default;
    // ArgumentOutOfRangeException outside the years 1 to 9999.
    explicit DateTime(TimePoint time, DateTimeKind kind = DateTimeKind::Utc);
    // A calendar reading (month 1-12, day 1-31); ArgumentOutOfRangeException for
    // a date that does not exist.
    DateTime(int year, int month, int day, int hour = 0, int minute = 0, int second = 0,
             DateTimeKind kind = DateTimeKind::Utc);

    // Now, from the injectable clock.
    static DateTime UtcNow();
    static DateTime Now();

    TimePoint time_point() const { return time_; }
    DateTimeKind Kind() const { return kind_; }
    // 100-ns ticks since 0001-01-01 00:00:00 of this reading.
    std::int64_t Ticks() const;

    int Year() const;
    int Month() const;
    int Day() const;
    int Hour() const;
    int Minute() const;
    int Second() const;

    // A UTC value stays; a local or unspecified one is converted with the
    // device's time zone.
    DateTime ToUniversalTime() const;
    // A local value stays; a UTC or unspecified one is converted.
    DateTime ToLocalTime() const;

    DateTime operator+(TimeSpan d) const;
    DateTime operator-(TimeSpan d) const;
    // The readings' difference (kinds are not converted).
    TimeSpan operator-(const DateTime& o) const;
    // Comparison of the readings, whatever their kind.
    bool operator==(const DateTime& o) const { return time_ == o.time_; }
    auto operator<=>(const DateTime& o) const { return time_ <=> o.time_; }

  private:
    TimePoint time_{};
    DateTimeKind kind_ = DateTimeKind::Utc;
};

namespace CoreEx {

// The UTC date-time 1970-01-01 00:00:00 UTC plus `unixTime` seconds.
// ArgumentOutOfRangeException outside the years 1 to 9999.
Tarvel::DateTime DateTime(std::int64_t unixTime);
// Whole seconds since 1970-01-01 UTC, truncated toward zero, of the date-time
// converted to UTC.
std::int64_t UnixTime(const Tarvel::DateTime& dateTime);
// From now (UTC) until `unixTime`; negative once it has passed.
TimeSpan Timer(std::int64_t unixTime);

// Duration text: days, hours, minutes and seconds, each as the number and its
// unit ("日", "時", "分", "秒"); days, hours and minutes only when above 0, the
// seconds always. `num` caps how many units are written (0: no cap; negative:
// nothing).
std::string Format(const TimeSpan& span, std::int32_t num = 0);

// "XxYxZ": the first three fields between the letters x, as decimal numbers
// with '.' or ',' as the decimal point (whatever the device's locale). No value
// for an empty text, fewer than three fields or a field that does not parse.
std::optional<platform::engine::Vector3> ToVector(const String& text);
// "XxY": the first two fields as 32-bit integers (optional sign, surrounding
// spaces allowed).
std::optional<platform::engine::Vector2Int> ToVector2Int(const String& text);

namespace detail {
template <class R>
using ElementOf = std::remove_cvref_t<decltype(*std::begin(std::declval<const R&>()))>;

template <class R>
std::vector<ElementOf<R>> Elements(const R& source) {
    return std::vector<ElementOf<R>>(std::begin(source), std::end(source));
}

inline int CountAsInt(std::size_t n) {
    if (n > static_cast<std::size_t>(std::numeric_limits<int>::max()))
        throw platform::OverflowException("Sequence is too long");
    return static_cast<int>(n);
}
}  // namespace detail

// One element chosen uniformly with the shared random source, or the element
// type's empty value for an empty sequence.
template <class R>
requires requires(const R& r) {
    std::begin(r);
    std::end(r);
}
detail::ElementOf<R> RandomElementAt(const R& source) {
    const auto count = detail::CountAsInt(
        static_cast<std::size_t>(std::distance(std::begin(source), std::end(source))));
    if (count == 0) return detail::ElementOf<R>{};
    auto it = std::begin(source);
    std::advance(it, platform::Random::Instance().Next(0, count));
    return *it;
}
template <class T>
T RandomElementAt(const Array<T>& source) {
    if (!source) throw platform::ArgumentNullException("source");
    return RandomElementAt(*source);
}

// The same elements in a random order: each element gets a random non-negative
// 32-bit key and the elements are sorted stably by it. Every call draws new keys.
template <class R>
requires requires(const R& r) {
    std::begin(r);
    std::end(r);
}
std::vector<detail::ElementOf<R>> Shuffle(const R& source) {
    auto items = detail::Elements(source);
    std::vector<std::pair<std::uint32_t, std::size_t>> keys(items.size());
    for (std::size_t i = 0; i < items.size(); ++i)
        keys[i] = {platform::Random::Instance().NextUInt32() >> 1, i};
    std::stable_sort(keys.begin(), keys.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<detail::ElementOf<R>> out;
    out.reserve(items.size());
    for (const auto& k : keys) out.push_back(std::move(items[k.second]));
    return out;
}
template <class T>
std::vector<T> Shuffle(const Array<T>& source) {
    if (!source) throw platform::ArgumentNullException("source");
    return Shuffle(*source);
}

}  // namespace CoreEx

}  // namespace Tarvel
