/*
 * Keeps scheduled notifications in one shared list, stamping each with an absolute fire time from
 * the clock, so that Pending can filter by time later without removing entries.
 */
#include "platform/device/Notifications.h"

#include "platform/base/Clock.h"

namespace platform::device {

LocalNotifications& LocalNotifications::Instance() {
    static LocalNotifications instance;
    return instance;
}

void LocalNotifications::Schedule(std::int64_t delaySeconds, std::string message,
                                  std::string title) {
    const double now = Clock::Instance().UnixSeconds();
    scheduled_.push_back({delaySeconds, std::move(message), std::move(title),
                          now + static_cast<double>(delaySeconds)});
}

void LocalNotifications::CancelAll() {
    scheduled_.clear();
    // Counts calls, even those that find nothing scheduled.
    ++cancelCount_;
}

std::vector<LocalNotification> LocalNotifications::Pending() const {
    const double now = Clock::Instance().UnixSeconds();
    std::vector<LocalNotification> out;
    for (const auto& n : scheduled_) {
        // Strictly later than now: a delay of 60 scheduled at 1000 is still pending at 1059 but
        // not at 1060.
        if (n.fireAtUnixSeconds > now) out.push_back(n);
    }
    return out;
}

void LocalNotifications::Reset() {
    initialized_ = false;
    scheduled_.clear();
    cancelCount_ = 0;
}

}  // namespace platform::device
