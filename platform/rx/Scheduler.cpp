/*
 * Runs work on a fixed set of pool threads, on the main thread or in place. One mutex guards the
 * pool's two queues, mode, busy count and stop flag, and work runs with it released, so a work
 * item may schedule more. Schedule picks the queue from the current mode: the pool's threads take
 * from one in Run, and RunQueued empties the other on its caller's thread.
 */
#include "platform/rx/Scheduler.h"

#include <algorithm>
#include <atomic>

#include "platform/rx/Dispatcher.h"
#include "platform/rx/ErrorSink.h"

namespace platform::rx {

namespace {

// Set while RunQueued runs work on this thread.
thread_local const ThreadPool* tRunningQueuedOf = nullptr;

// Lets RunDeterministicWork find the shared pool without creating it; null until WorkerPool first
// builds the pool and again once that pool is destroyed.
std::atomic<ThreadPool*> gWorkerPool{nullptr};

}  // namespace

ThreadPool::ThreadPool(std::size_t threadCount) {
    threadCount = std::max<std::size_t>(1, threadCount);
    threads_.reserve(threadCount);
    for (std::size_t i = 0; i < threadCount; ++i) threads_.emplace_back([this] { Run(); });
}

ThreadPool::~ThreadPool() {
    // Declared outside the locked block so the dropped work is destroyed with the mutex free:
    // destroying captures can run code that calls back into the pool.
    std::deque<std::function<void()>> dropped, droppedQueued;
    {
        std::lock_guard lock(mu_);
        stopping_ = true;
        dropped.swap(queue_);
        droppedQueued.swap(deterministic_);
    }
    // Clears the pointer only if it refers to this pool, so destroying a separate pool leaves the
    // shared one registered. A failed exchange overwrites its first argument, hence the local
    // copy.
    ThreadPool* self = this;
    gWorkerPool.compare_exchange_strong(self, nullptr);
    wake_.notify_all();
    for (auto& t : threads_) t.join();
    idle_.notify_all();
}

void ThreadPool::Schedule(std::function<void()> work) {
    if (!work) return;
    {
        std::lock_guard lock(mu_);
        if (stopping_) return;
        if (mode_ == WorkerMode::Deterministic) {
            deterministic_.push_back(std::move(work));
            return;
        }
        queue_.push_back(std::move(work));
    }
    wake_.notify_one();
}

void ThreadPool::SetMode(WorkerMode mode) {
    {
        std::lock_guard lock(mu_);
        mode_ = mode;
        // Moved under the same lock as the mode change, so work scheduled afterwards lands behind
        // it. Switching to Deterministic moves nothing: what is already in queue_ still runs on
        // the threads.
        if (mode == WorkerMode::Threads)
            while (!deterministic_.empty()) {
                queue_.push_back(std::move(deterministic_.front()));
                deterministic_.pop_front();
            }
    }
    wake_.notify_all();
}

WorkerMode ThreadPool::Mode() const {
    std::lock_guard lock(mu_);
    return mode_;
}

std::size_t ThreadPool::QueuedCount() const {
    std::lock_guard lock(mu_);
    return deterministic_.size();
}

std::size_t ThreadPool::RunQueued() {
    std::deque<std::function<void()>> batch;
    {
        std::lock_guard lock(mu_);
        if (mode_ != WorkerMode::Deterministic) return 0;
        batch.swap(deterministic_);
    }
    const ThreadPool* outer = tRunningQueuedOf;
    tRunningQueuedOf = this;
    for (auto& w : batch) {
        RunGuarded("worker", w);
        // Releases the captures before the next item runs. The emptied slot stays in the batch, so
        // its size is still the number run.
        w = nullptr;
    }
    tRunningQueuedOf = outer;
    return batch.size();
}

bool ThreadPool::WaitIdle(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mu_);
    // Looks only at the threads' queue; work waiting in the deterministic queue doesn't hold this
    // up.
    return idle_.wait_for(lock, timeout, [this] { return queue_.empty() && busy_ == 0; });
}

bool ThreadPool::IsWorkerThread() const {
    if (tRunningQueuedOf == this) return true;
    const auto me = std::this_thread::get_id();
    return std::any_of(threads_.begin(), threads_.end(),
                       [&](const std::thread& t) { return t.get_id() == me; });
}

void ThreadPool::Run() {
    for (;;) {
        std::function<void()> work;
        {
            std::unique_lock lock(mu_);
            wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            if (stopping_) return;
            work = std::move(queue_.front());
            queue_.pop_front();
            // Counted under the same lock as the pop, so WaitIdle can't see an empty queue while
            // this item is still uncounted.
            ++busy_;
        }
        RunGuarded("worker", work);
        // Release what the work holds before counting the thread idle again.
        work = nullptr;
        bool idle;
        {
            std::lock_guard lock(mu_);
            --busy_;
            idle = queue_.empty() && busy_ == 0;
        }
        if (idle) idle_.notify_all();
    }
}

namespace {

class MainThreadScheduler final : public IScheduler {
  public:
    void Schedule(std::function<void()> work) override {
        MainThreadDispatcher::Instance().Post(std::move(work));
    }
};

class ImmediateScheduler final : public IScheduler {
  public:
    void Schedule(std::function<void()> work) override {
        if (work) RunGuarded("immediate work", work);
    }
};

}  // namespace

ThreadPool& Scheduler::WorkerPool() {
    // Joined when the process ends; the dispatcher and the error sink that its
    // work reaches are never destroyed. Touching the dispatcher first makes the
    // calling thread (normally the main one) its main thread until the first Tick.
    static ThreadPool& pool = []() -> ThreadPool& {
        MainThreadDispatcher::Instance();
        // hardware_concurrency may return 0 when unknown, which gives 4 threads; 8 gives 8 and 32
        // gives 16.
        static ThreadPool p(std::clamp<std::size_t>(std::thread::hardware_concurrency(), 4, 16));
        gWorkerPool.store(&p);
        return p;
    }();
    return pool;
}

std::size_t Scheduler::RunDeterministicWork() {
    ThreadPool* pool = gWorkerPool.load();
    return pool ? pool->RunQueued() : 0;
}

IScheduler& Scheduler::MainThread() {
    static MainThreadScheduler s;
    return s;
}

IScheduler& Scheduler::Immediate() {
    static ImmediateScheduler s;
    return s;
}

}  // namespace platform::rx
