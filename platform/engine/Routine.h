#pragma once
// Routines: sequences of steps that a component runs across frames. A routine
// is a step function: each call runs one step and returns what to wait for
// before the next one (RoutineStep::Done() ends it). State lives in the
// function's captures:
//
//     host->StartRoutine(Routine([sprite, on = false]() mutable {
//         sprite->SetVisible(on = !on);
//         return RoutineStep::Seconds(0.5);
//     }));
//
// (Not C++20 coroutines: g++ 12 destroys a lambda temporary inside a co_yield
// or co_await expression twice, which corrupts what it captured.)
//
// The first step runs inside StartRoutine; later steps run in the routine phase
// of a frame once their wait is over. A routine ends after its last step, when
// it is stopped, or when its host component is destroyed or its object is
// deactivated; nothing of it runs after that.
#include <cstdint>
#include <functional>
#include <memory>

namespace platform::engine {

// What a routine waits for before its next step.
class RoutineStep {
  public:
    enum class Kind { NextFrame, Seconds, Frames, Until, Done };

    // The next frame.
    static RoutineStep NextFrame() { return RoutineStep(Kind::NextFrame); }
    // The first frame in which that much game time has passed since the wait
    // began; never earlier than the next frame, so a wait of 0 is one frame.
    static RoutineStep Seconds(double seconds) {
        RoutineStep s(Kind::Seconds);
        s.seconds_ = seconds;
        return s;
    }
    // That many frames later (at least one).
    static RoutineStep Frames(std::int64_t frames) {
        RoutineStep s(Kind::Frames);
        s.frames_ = frames < 1 ? 1 : frames;
        return s;
    }
    // The first frame, from the next one on, in which the predicate holds.
    static RoutineStep Until(std::function<bool()> predicate) {
        RoutineStep s(Kind::Until);
        s.predicate_ = std::move(predicate);
        return s;
    }
    // The routine has ended.
    static RoutineStep Done() { return RoutineStep(Kind::Done); }

    Kind GetKind() const { return kind_; }
    double WaitSeconds() const { return seconds_; }
    std::int64_t WaitFrames() const { return frames_; }
    const std::function<bool()>& Predicate() const { return predicate_; }

  private:
    explicit RoutineStep(Kind k) : kind_(k) {}
    Kind kind_;
    double seconds_ = 0;
    std::int64_t frames_ = 1;
    std::function<bool()> predicate_;
};

class Routine {
  public:
    using StepFunction = std::function<RoutineStep()>;

    Routine() = default;
    explicit Routine(StepFunction step) : step_(std::move(step)) {}
    Routine(Routine&&) noexcept = default;
    Routine& operator=(Routine&&) noexcept = default;
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;

    // False for an empty routine.
    bool Valid() const { return static_cast<bool>(step_); }
    bool IsFinished() const { return finished_ || !Valid(); }

    // Runs the next step and returns what it waits for (Done once finished).
    // An error escaping the step ends the routine and propagates.
    RoutineStep Step();

  private:
    StepFunction step_;
    bool finished_ = false;
};

namespace detail {
struct RoutineState;
}

// A started routine. Empty (never running) when the start was refused.
class RoutineHandle {
  public:
    RoutineHandle() = default;
    explicit RoutineHandle(std::weak_ptr<detail::RoutineState> s) : state_(std::move(s)) {}

    bool IsRunning() const;
    // Stops the routine; nothing of it runs afterwards. Safe from inside it.
    void Stop() const;

  private:
    std::weak_ptr<detail::RoutineState> state_;
};

}  // namespace platform::engine
