#pragma once
// The injectable clock. UTC now (with sub-second precision) and game time come
// from here; tests set and advance it. By default it follows the system clock;
// once Set or Advance is called it is manual until UseSystemTime.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>

namespace platform {

class Clock {
  public:
    using Duration = std::chrono::microseconds;
    using TimePoint = std::chrono::time_point<std::chrono::system_clock, Duration>;

    static Clock& Instance();

    // UTC now.
    TimePoint UtcNow() const;
    // Seconds since 1970-01-01 UTC, with fraction.
    double UnixSeconds() const;
    // Game time: seconds since the engine started, advanced by the frame loop.
    double GameTime() const;

    // Manual control (tests, the play driver).
    void Set(TimePoint t);
    void SetUnixSeconds(double seconds);
    void Advance(Duration d);
    void AdvanceSeconds(double seconds);
    void UseSystemTime();
    bool IsManual() const;

    // Game time is advanced by the frame loop only.
    void AdvanceGameTime(double seconds);
    void ResetGameTime();

  private:
    mutable std::mutex mu_;
    bool manual_ = false;
    TimePoint manualNow_{};
    double gameTime_ = 0;
};

}  // namespace platform
