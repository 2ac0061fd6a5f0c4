#pragma once
// Waits of the story screens on game time: an action after some seconds, or
// once a condition holds (tested every frame). The screen advances it once per
// frame with the frame's time, so tests step it exactly.
#include <cstdint>
#include <functional>
#include <vector>

namespace Tarvel::UI {

class StoryClock {
  public:
    using Handle = std::uint64_t;

    // Runs the action once `seconds` have passed (a zero wait: at the next step).
    Handle After(float seconds, std::function<void()> action);
    // Runs the action at the first step on which the condition holds.
    Handle When(std::function<bool()> condition, std::function<void()> action);
    // A cancelled or finished handle is ignored.
    void Cancel(Handle handle);
    bool IsPending(Handle handle) const;

    // One frame of `deltaSeconds`. Waits added while stepping run from the next
    // step on.
    void Advance(float deltaSeconds);
    double Now() const { return now_; }

  private:
    struct Wait {
        Handle handle;
        double due;
        std::function<bool()> condition;
        std::function<void()> action;
    };
    std::vector<Wait> waits_;
    Handle next_ = 1;
    double now_ = 0;
};

}  // namespace Tarvel::UI
