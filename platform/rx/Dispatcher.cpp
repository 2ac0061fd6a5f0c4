/*
 * Runs work on one thread, frame by frame. Callers file closures in a plain queue, in timer and
 * frame maps keyed by due value and sequence number, or as per-frame handlers; each Tick runs the
 * queue, then due timers, then due frame work, then the handlers. mu_ guards the containers, but
 * callbacks run after it is released, so they may post, schedule or cancel. Cancelling sets a flag
 * and also removes the map entry, which covers work that a Tick has already taken out.
 */
#include "platform/rx/Dispatcher.h"

#include "platform/rx/ErrorSink.h"

namespace platform::rx {

MainThreadDispatcher& MainThreadDispatcher::Instance() {
    // Never destroyed: disposables held by other statics may still reach it while
    // the process ends.
    static MainThreadDispatcher* instance = new MainThreadDispatcher;
    return *instance;
}

// The constructing thread counts as the main thread until the first Tick, which records its own
// caller instead.
MainThreadDispatcher::MainThreadDispatcher() : mainThread_(std::this_thread::get_id()) {}

void MainThreadDispatcher::Post(std::function<void()> work) {
    if (!work) return;
    std::lock_guard lock(mu_);
    queue_.push_back(std::move(work));
}

// Holds the task weakly, so keeping a handle does not keep the work alive. A task that has run,
// been cancelled or been freed reads as disposed.
class MainThreadDispatcher::TaskHandle final : public IDisposable {
  public:
    TaskHandle(std::weak_ptr<Task> task, std::function<void()> cancel)
        : task_(std::move(task)), cancel_(MakeDisposable(std::move(cancel))) {}
    void Dispose() override { cancel_->Dispose(); }
    bool IsDisposed() const override {
        if (cancel_->IsDisposed()) return true;
        auto t = task_.lock();
        return !t || t->done.load() || t->cancelled.load();
    }

  private:
    std::weak_ptr<Task> task_;
    Disposable cancel_;
};

template <class Key>
Disposable MainThreadDispatcher::Schedule(TaskMap<Key>& map, Key due, std::function<void()> work) {
    auto task = std::make_shared<Task>();
    task->work = std::move(work);
    std::pair<Key, std::uint64_t> key;
    {
        std::lock_guard lock(mu_);
        // The sequence number keeps keys unique and runs equal due values in scheduling order: two
        // timers due at 5.0 become (5.0, 7) and (5.0, 8).
        key = {due, ++nextSeq_};
        map.emplace(key, task);
    }
    std::weak_ptr<Task> weak = task;
    return std::make_shared<TaskHandle>(weak, [this, &map, key, weak] {
        // Declared before the lock: the last reference to the work may go here,
        // and what it captured must not be destroyed under the lock.
        std::shared_ptr<Task> t, removed;
        {
            std::lock_guard lock(mu_);
            t = weak.lock();
            if (!t) return;
            // Set even if the task has left the map: a running Tick may hold it in its batch, and
            // RunTasks checks this flag just before the call.
            t->cancelled.store(true);
            auto it = map.find(key);
            if (it != map.end() && it->second == t) {
                removed = std::move(it->second);
                map.erase(it);
            }
        }
    });
}

Disposable MainThreadDispatcher::ScheduleAtGameTime(double dueSeconds, std::function<void()> work) {
    return Schedule(gameTimers_, dueSeconds, std::move(work));
}

Disposable MainThreadDispatcher::ScheduleAtUtc(Clock::TimePoint due, std::function<void()> work) {
    return Schedule(utcTimers_, due, std::move(work));
}

Disposable MainThreadDispatcher::ScheduleAtFrame(std::int64_t frame, std::function<void()> work) {
    return Schedule(frameWork_, frame, std::move(work));
}

Disposable MainThreadDispatcher::AddFrameHandler(std::function<void(std::int64_t)> handler) {
    auto entry = std::make_shared<FrameHandler>();
    entry->handler = std::move(handler);
    std::uint64_t id;
    {
        std::lock_guard lock(mu_);
        // A handler added during Tick(10) gets 10 here and fails the addedAt < frameCount test, so
        // its first call comes in Tick(11).
        entry->addedAt = frame_.load();
        id = ++nextSeq_;
        frameHandlers_.emplace(id, entry);
    }
    std::weak_ptr<FrameHandler> weak = entry;
    return MakeDisposable([this, id, weak] {
        std::shared_ptr<FrameHandler> e, removed;
        {
            std::lock_guard lock(mu_);
            e = weak.lock();
            if (!e) return;
            e->cancelled.store(true);
            auto it = frameHandlers_.find(id);
            if (it != frameHandlers_.end() && it->second == e) {
                removed = std::move(it->second);
                frameHandlers_.erase(it);
            }
        }
    });
}

// The caller must hold mu_. The limit is inclusive: with limit 10, keys 8 and 10 are taken and the
// walk stops at 11.
template <class Key>
void MainThreadDispatcher::TakeDue(TaskMap<Key>& map, const Key& limit,
                                   std::vector<std::shared_ptr<Task>>& out) {
    auto it = map.begin();
    while (it != map.end() && !(limit < it->first.first)) {
        out.push_back(std::move(it->second));
        it = map.erase(it);
    }
}

void MainThreadDispatcher::RunTasks(const std::vector<std::shared_ptr<Task>>& tasks,
                                    const char* where) {
    for (const auto& t : tasks) {
        // A task earlier in this batch may have cancelled a later one.
        if (t->cancelled.load()) continue;
        RunGuarded(where, t->work);
        // Set only after the work returns, so a handle queried from inside its own work does not
        // yet read as disposed.
        t->done.store(true);
        t->work = nullptr;  // releases what the work captured at once
    }
}

void MainThreadDispatcher::Tick(std::int64_t frameCount) {
    mainThread_.store(std::this_thread::get_id());
    frame_.store(frameCount);

    // 1. Main-thread queue.
    std::vector<std::function<void()>> work;
    {
        std::lock_guard lock(mu_);
        // Work posted while this batch runs lands in the emptied queue and waits for the next
        // Tick.
        work.swap(queue_);
    }
    for (auto& w : work) RunGuarded("main-thread work", w);
    work.clear();

    // 2. Due timers.
    auto& clock = Clock::Instance();
    // Read after the queue has run, so a timer that posted work schedules as already due still
    // fires in this Tick. One scheduled by a timer callback waits for the next.
    const double gameNow = clock.GameTime() + kGameTimeTolerance;
    const Clock::TimePoint utcNow = clock.UtcNow();
    std::vector<std::shared_ptr<Task>> gameDue, utcDue;
    {
        std::lock_guard lock(mu_);
        TakeDue(gameTimers_, gameNow, gameDue);
        TakeDue(utcTimers_, utcNow, utcDue);
    }
    RunTasks(gameDue, "timer");
    RunTasks(utcDue, "timer");
    gameDue.clear();
    utcDue.clear();

    // 3. Frame work, then the per-frame handlers.
    std::vector<std::shared_ptr<Task>> frameDue;
    std::vector<std::shared_ptr<FrameHandler>> handlers;
    {
        std::lock_guard lock(mu_);
        // Taken after the timers, so frame work they schedule for this frame still runs now. Work
        // for skipped frames is caught up too: frame 8 runs at Tick(10).
        TakeDue(frameWork_, frameCount, frameDue);
    }
    RunTasks(frameDue, "frame work");
    frameDue.clear();
    {
        std::lock_guard lock(mu_);
        handlers.reserve(frameHandlers_.size());
        // Copying the shared pointers lets handlers add or dispose handlers during the loop below
        // without disturbing it.
        for (const auto& [id, h] : frameHandlers_)
            if (h->addedAt < frameCount) handlers.push_back(h);
    }
    for (const auto& h : handlers) {
        if (h->cancelled.load()) continue;
        RunGuarded("per-frame handler", [&] { h->handler(frameCount); });
    }
}

std::int64_t MainThreadDispatcher::FrameCount() const {
    return frame_.load();
}

bool MainThreadDispatcher::IsMainThread() const {
    return mainThread_.load() == std::this_thread::get_id();
}

void MainThreadDispatcher::Reset() {
    // Move everything out first: releasing work may dispose subscriptions, which
    // come back here for the lock.
    std::vector<std::function<void()>> queue;
    TaskMap<double> gameTimers;
    TaskMap<Clock::TimePoint> utcTimers;
    TaskMap<std::int64_t> frameWork;
    std::map<std::uint64_t, std::shared_ptr<FrameHandler>> handlers;
    {
        std::lock_guard lock(mu_);
        queue.swap(queue_);
        gameTimers.swap(gameTimers_);
        utcTimers.swap(utcTimers_);
        frameWork.swap(frameWork_);
        handlers.swap(frameHandlers_);
        frame_.store(0);
    }
    for (auto& [k, t] : gameTimers) t->cancelled.store(true);
    for (auto& [k, t] : utcTimers) t->cancelled.store(true);
    for (auto& [k, t] : frameWork) t->cancelled.store(true);
    // A handler that calls Reset leaves Tick looping over its own copy; this flag makes it skip
    // the rest.
    for (auto& [k, h] : handlers) h->cancelled.store(true);
}

// Registered per-frame handlers count as well, so the result stays above zero while one remains.
std::size_t MainThreadDispatcher::PendingCount() const {
    std::lock_guard lock(mu_);
    return queue_.size() + gameTimers_.size() + utcTimers_.size() + frameWork_.size() +
           frameHandlers_.size();
}

}  // namespace platform::rx
