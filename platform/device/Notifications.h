#pragma once
// The operating system's local notifications, as a recording stand-in: what is
// scheduled stays readable (tests, the play driver) until it is cancelled.
#include <cstdint>
#include <string>
#include <vector>

namespace platform::device {

struct LocalNotification {
    std::int64_t delaySeconds = 0;  // after the moment it was scheduled
    std::string message;
    std::string title;
    double fireAtUnixSeconds = 0;  // UTC, from the clock when scheduled
};

class LocalNotifications {
  public:
    static LocalNotifications& Instance();

    void Initialize() { initialized_ = true; }
    bool Initialized() const { return initialized_; }

    void Schedule(std::int64_t delaySeconds, std::string message, std::string title = {});
    void CancelAll();

    // Scheduled since the last CancelAll, in scheduling order (fired ones
    // included: the stand-in shows nothing).
    const std::vector<LocalNotification>& Scheduled() const { return scheduled_; }
    // Those whose time has not come yet by the clock's UTC now.
    std::vector<LocalNotification> Pending() const;
    std::int32_t CancelCount() const { return cancelCount_; }

    void Reset();

  private:
    LocalNotifications() = default;
    bool initialized_ = false;
    std::vector<LocalNotification> scheduled_;
    std::int32_t cancelCount_ = 0;
};

}  // namespace platform::device
