#pragma once
// The main-thread dispatcher: the one place where queued main-thread work, timers
// and frame-driven work run. The engine calls Tick at the start of every frame, on
// the main thread; everything else may be called from any thread.
//
// Tick(frame) runs, in this order:
//   1. the main-thread queue (work posted while it drains runs at the next Tick);
//   2. the timers that are due: game-time timers (Clock::GameTime), then UTC
//      timers (Clock::UtcNow), each kind by due time, then by scheduling order;
//   3. frame work whose frame has come, then the per-frame handlers.
// Work scheduled while a Tick runs never runs in that same step: a timer or frame
// work added during step 2 or 3 waits for the next Tick.
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "platform/base/Clock.h"
#include "platform/rx/Disposable.h"

namespace platform::rx {

class MainThreadDispatcher {
  public:
    static MainThreadDispatcher& Instance();

    // Thread-safe; runs at the next Tick's drain.
    void Post(std::function<void()> work);
    void Tick(std::int64_t frameCount);
    // The last frame count ticked (0 before the first Tick and after Reset).
    std::int64_t FrameCount() const;
    // True on the thread that calls Tick (before the first Tick: the thread that
    // first used the dispatcher).
    bool IsMainThread() const;
    // Drops all pending work, timers and per-frame handlers (tests).
    void Reset();

    // The handles of scheduled work read as disposed once the work has run (or
    // was cancelled), so holders of many handles can drop the finished ones.

    // Runs the work at the first Tick whose game time has reached `dueSeconds`.
    Disposable ScheduleAtGameTime(double dueSeconds, std::function<void()> work);
    // Runs the work at the first Tick whose UTC now has reached `due`.
    Disposable ScheduleAtUtc(Clock::TimePoint due, std::function<void()> work);
    // Runs the work at the first Tick whose frame count has reached `frame`.
    Disposable ScheduleAtFrame(std::int64_t frame, std::function<void()> work);
    // Calls the handler with the frame count at every later Tick (from the frame
    // after the current one).
    Disposable AddFrameHandler(std::function<void(std::int64_t)> handler);

    // Queued work, timers, frame work and per-frame handlers still registered.
    std::size_t PendingCount() const;

    // Game-time timers fire this much early, so that summing frame steps (1/30 s)
    // does not push a whole-second timer one frame late.
    static constexpr double kGameTimeTolerance = 1e-6;

  private:
    MainThreadDispatcher();

    struct Task {
        std::atomic<bool> cancelled{false};
        std::atomic<bool> done{false};
        std::function<void()> work;
    };
    class TaskHandle;
    struct FrameHandler {
        std::int64_t addedAt = 0;
        std::atomic<bool> cancelled{false};
        std::function<void(std::int64_t)> handler;
    };
    template <class Key>
    using TaskMap = std::map<std::pair<Key, std::uint64_t>, std::shared_ptr<Task>>;

    template <class Key>
    Disposable Schedule(TaskMap<Key>& map, Key due, std::function<void()> work);
    template <class Key>
    static void TakeDue(TaskMap<Key>& map, const Key& limit,
                        std::vector<std::shared_ptr<Task>>& out);
    static void RunTasks(const std::vector<std::shared_ptr<Task>>& tasks, const char* where);

    mutable std::mutex mu_;
    std::vector<std::function<void()>> queue_;
    TaskMap<double> gameTimers_;
    TaskMap<Clock::TimePoint> utcTimers_;
    TaskMap<std::int64_t> frameWork_;
    std::map<std::uint64_t, std::shared_ptr<FrameHandler>> frameHandlers_;
    std::uint64_t nextSeq_ = 0;
    std::atomic<std::int64_t> frame_{0};
    std::atomic<std::thread::id> mainThread_;
};

}  // namespace platform::rx
