/*
 * Decides whether event periods and weekday challenges are open on the device clock, and picks the
 * goal a challenge is working towards. Event checks go through Within, which reads the shared
 * platform clock. Value and IsAchievement build on Challenge, so they fail as it does when the
 * goal array is null or empty.
 */
#include "data/records/Event.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <vector>

#include "platform/base/Clock.h"
#include "platform/base/Errors.h"

namespace Data {
namespace {

// Whole seconds of now, rounded down and up: the start is reached once now is at
// or after it, the end has not passed while now is at or before it.
std::int64_t NowFloorSeconds() {
    const auto us = platform::Clock::Instance().UtcNow().time_since_epoch();
    return std::chrono::floor<std::chrono::seconds>(us).count();
}
std::int64_t NowCeilSeconds() {
    const auto us = platform::Clock::Instance().UtcNow().time_since_epoch();
    return std::chrono::ceil<std::chrono::seconds>(us).count();
}

// Both ends count. At 100.4 s the floor is 100 and the ceiling 101, so a start of 100 is reached
// while an end of 100 has passed.
bool Within(std::int64_t start, std::int64_t end) {
    return start <= NowFloorSeconds() && NowCeilSeconds() <= end;
}

const std::vector<Goal>& Goals(const Tarvel::Array<Goal>& goals) {
    if (!goals) throw platform::ArgumentNullException("Goal");
    return *goals;
}

[[noreturn]] void NoElements() {
    throw platform::InvalidOperationException("Sequence contains no elements");
}

}  // namespace

bool Event::IsActive() const {
    return Within(StartTime, EndTime);
}

bool Event::IsBanner() const {
    return Within(StartTime, BannerTime);
}

::Data::Goal Badge::Challenge() const {
    const auto& goals = Goals(Goal);
    if (goals.empty()) NoElements();
    const ::Data::Goal* best = nullptr;
    // Unreceived goals 30 and 20 beside a received 10 give 20.
    for (const auto& g : goals) {  // first of the smallest unreceived
        if (!g.IsReceived && (!best || g.Value < best->Value)) best = &g;
    }
    if (best) return *best;
    for (const auto& g : goals) {  // last of the largest
        if (!best || g.Value >= best->Value) best = &g;
    }
    return *best;
}

::Data::Goal Badge::Latest() const {
    const auto& goals = Goals(Goal);
    // A negative Index is rejected before the cast, which would turn it into a huge position.
    if (Index < 0 || static_cast<std::size_t>(Index) >= goals.size()) NoElements();
    // Sorting a copy keeps the record's own goal order; equal values stay in that order.
    std::vector<::Data::Goal> sorted = goals;
    std::stable_sort(
        sorted.begin(), sorted.end(),
        [](const ::Data::Goal& a, const ::Data::Goal& b) { return a.Value < b.Value; });
    return sorted[static_cast<std::size_t>(Index)];
}

float Badge::Value() const {
    const std::int64_t target = Challenge().Value;
    // Keeps a zero target from becoming the divisor.
    if (target <= 0) return 0.0f;
    return static_cast<float>(Progress) / static_cast<float>(target);
}

bool Badge::IsAchievement() const {
    return Progress >= Challenge().Value;
}

bool Badge::IsClear() const {
    const auto& goals = Goals(Goal);
    return std::none_of(goals.begin(), goals.end(),
                        [](const ::Data::Goal& g) { return !g.IsReceived; });
}

bool Badge::IsActive() const {
    if (Week.IsNullOrEmpty()) return true;
    // Ordered to match tm_wday, where 0 is Sunday. The comparison with Week is case-sensitive.
    static constexpr const char* kDays[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                            "Thursday", "Friday", "Saturday"};
    const auto now = platform::Clock::Instance().UtcNow();
    const std::time_t t = static_cast<std::time_t>(
        std::chrono::floor<std::chrono::seconds>(now.time_since_epoch()).count());
    std::tm local{};
    if (!localtime_r(&t, &local)) return false;
    if (local.tm_wday < 0 || local.tm_wday > 6) return false;
    return Week == std::string_view(kDays[local.tm_wday]);
}

}  // namespace Data
