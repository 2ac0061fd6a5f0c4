#pragma once
// Schedulers: where work runs. The main-thread scheduler queues work
// for the next frame's drain (MainThreadDispatcher::Post); the worker pool runs it
// on one of a fixed set of real threads.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace platform::rx {

class IScheduler {
  public:
    virtual ~IScheduler() = default;
    // Runs the work later on this scheduler's thread(s). Thread-safe. What the
    // work throws goes to the error sink.
    virtual void Schedule(std::function<void()> work) = 0;
};

enum class WorkerMode {
    // Real threads: work starts as soon as a thread is free (the default).
    Threads,
    // No thread runs the work: it waits in one queue and RunQueued runs it on
    // the calling thread in the order it was scheduled. The frame loop does that
    // at a fixed point of every frame, so tests and the play driver see the
    // same order on every machine.
    Deterministic,
};

// A fixed pool of worker threads with one shared queue (first in, first started).
class ThreadPool final : public IScheduler {
  public:
    explicit ThreadPool(std::size_t threadCount);
    ThreadPool(const ThreadPool&) = delete;
    ThreadPool& operator=(const ThreadPool&) = delete;
    // Stops the threads after the work they are running; queued work is dropped.
    ~ThreadPool() override;

    void Schedule(std::function<void()> work) override;
    // Waits until the queue is empty and no thread is busy; false on time-out.
    bool WaitIdle(std::chrono::milliseconds timeout);
    std::size_t ThreadCount() const { return threads_.size(); }
    // True on one of this pool's threads, and while RunQueued runs work.
    bool IsWorkerThread() const;

    // Switching to Threads hands what is still queued to the threads.
    void SetMode(WorkerMode mode);
    WorkerMode Mode() const;
    // Deterministic mode: runs the work queued before this call, in order, on
    // the calling thread (work it schedules waits for the next call). Returns
    // how many ran. In the threads mode it does nothing.
    std::size_t RunQueued();
    // Work waiting in the deterministic queue.
    std::size_t QueuedCount() const;

  private:
    void Run();

    mutable std::mutex mu_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<std::function<void()>> queue_;
    std::deque<std::function<void()>> deterministic_;
    WorkerMode mode_ = WorkerMode::Threads;
    std::size_t busy_ = 0;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

struct Scheduler {
    // The process-wide worker pool.
    static ThreadPool& WorkerPool();
    // Queues work on the main thread (runs at the next frame's drain).
    static IScheduler& MainThread();
    // Runs work at once on the calling thread.
    static IScheduler& Immediate();
    // Runs the worker pool's deterministic queue (the frame loop calls this);
    // does nothing when the pool was never used.
    static std::size_t RunDeterministicWork();
};

}  // namespace platform::rx
