/*
 * Keeps two independent times behind one mutex: UTC, read from the system clock or from a stored
 * manual value, and game time, a plain count of seconds. The mutex is not recursive, so the
 * setters that take seconds convert to microseconds and leave the locking to Set and Advance.
 */
#include "platform/base/Clock.h"

namespace platform {

Clock& Clock::Instance() {
    static Clock c;
    return c;
}

Clock::TimePoint Clock::UtcNow() const {
    std::lock_guard lock(mu_);
    if (manual_) return manualNow_;
    return std::chrono::time_point_cast<Duration>(std::chrono::system_clock::now());
}

double Clock::UnixSeconds() const {
    return std::chrono::duration<double>(UtcNow().time_since_epoch()).count();
}

double Clock::GameTime() const {
    std::lock_guard lock(mu_);
    return gameTime_;
}

void Clock::Set(TimePoint t) {
    std::lock_guard lock(mu_);
    manual_ = true;
    manualNow_ = t;
}

void Clock::SetUnixSeconds(double seconds) {
    Set(TimePoint(std::chrono::duration_cast<Duration>(std::chrono::duration<double>(seconds))));
}

// In system mode the first call freezes the clock at the current system time before adding d, so
// readings then stand still between changes.
void Clock::Advance(Duration d) {
    std::lock_guard lock(mu_);
    if (!manual_) {
        manual_ = true;
        manualNow_ = std::chrono::time_point_cast<Duration>(std::chrono::system_clock::now());
    }
    manualNow_ += d;
}

void Clock::AdvanceSeconds(double seconds) {
    Advance(std::chrono::duration_cast<Duration>(std::chrono::duration<double>(seconds)));
}

void Clock::UseSystemTime() {
    std::lock_guard lock(mu_);
    manual_ = false;
}

bool Clock::IsManual() const {
    std::lock_guard lock(mu_);
    return manual_;
}

void Clock::AdvanceGameTime(double seconds) {
    std::lock_guard lock(mu_);
    gameTime_ += seconds;
}

void Clock::ResetGameTime() {
    std::lock_guard lock(mu_);
    gameTime_ = 0;
}

}  // namespace platform
