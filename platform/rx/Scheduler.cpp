#include "platform/rx/Scheduler.h"

#include <algorithm>

#include "platform/rx/Dispatcher.h"
#include "platform/rx/ErrorSink.h"

namespace platform::rx {

ThreadPool::ThreadPool(std::size_t threadCount) {
    threadCount = std::max<std::size_t>(1, threadCount);
    threads_.reserve(threadCount);
    for (std::size_t i = 0; i < threadCount; ++i) threads_.emplace_back([this] { Run(); });
}

ThreadPool::~ThreadPool() {
    std::deque<std::function<void()>> dropped;
    {
        std::lock_guard lock(mu_);
        stopping_ = true;
        dropped.swap(queue_);
    }
    wake_.notify_all();
    for (auto& t : threads_) t.join();
    idle_.notify_all();
}

void ThreadPool::Schedule(std::function<void()> work) {
    if (!work) return;
    {
        std::lock_guard lock(mu_);
        if (stopping_) return;
        queue_.push_back(std::move(work));
    }
    wake_.notify_one();
}

bool ThreadPool::WaitIdle(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mu_);
    return idle_.wait_for(lock, timeout, [this] { return queue_.empty() && busy_ == 0; });
}

bool ThreadPool::IsWorkerThread() const {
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
        static ThreadPool p(std::clamp<std::size_t>(std::thread::hardware_concurrency(), 4, 16));
        return p;
    }();
    return pool;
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
