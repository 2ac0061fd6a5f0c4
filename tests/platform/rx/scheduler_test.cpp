/*
 * Checks how work moves between the worker pool and the main thread. Work runs on a pool thread,
 * its results are posted to the dispatcher, and they are delivered when the test thread ticks a
 * frame. The tests therefore follow one order: start the work, wait until the pool is idle, tick,
 * then compare. Variables written on a worker are atomic, while those written during a tick can be
 * plain because the test thread itself runs the tick.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/rx/Dispatcher.h"
#include "platform/rx/Observable.h"
#include "platform/rx/Scheduler.h"
#include "platform/rx/Subject.h"
#include "tests/platform/rx/RxFixture.h"

namespace platform::rx {
namespace {

using namespace std::chrono_literals;

class RxScheduler : public testing::RxTest {
  protected:
    // References to the shared pool and dispatcher, the same objects that the operators under test
    // use, so waiting and ticking here moves their work along.
    ThreadPool& pool = Scheduler::WorkerPool();
    MainThreadDispatcher& dispatcher = MainThreadDispatcher::Instance();

    // Lets the workers finish, then ticks so that what they posted is delivered.
    void Settle() {
        // Waiting has to come first: a tick taken while a worker is still busy would miss what it
        // posts later. On a timeout ASSERT_TRUE leaves only this method, without the tick.
        ASSERT_TRUE(pool.WaitIdle(5s));
        Frame();
    }
};

TEST_F(RxScheduler, WorkerResultComesBackThroughThePostQueue) {
    // Both flags start with the value that fails the checks below, so work that never ran cannot
    // pass.
    std::atomic<bool> ranOnWorker{false}, mainThreadThere{true};
    std::thread::id deliveredOn;
    int result = 0;
    pool.Schedule([&] {
        ranOnWorker = pool.IsWorkerThread();
        mainThreadThere = dispatcher.IsMainThread();
        dispatcher.Post([&] {
            result = 42;
            deliveredOn = std::this_thread::get_id();
        });
    });
    // The worker has posted by now, but the posted lambda runs only inside Frame(), so result must
    // still be 0.
    ASSERT_TRUE(pool.WaitIdle(5s));
    EXPECT_EQ(result, 0);  // not before the tick
    Frame();
    EXPECT_EQ(result, 42);
    EXPECT_TRUE(ranOnWorker);
    EXPECT_FALSE(mainThreadThere);
    EXPECT_EQ(deliveredOn, std::this_thread::get_id());
    EXPECT_TRUE(dispatcher.IsMainThread());
    EXPECT_GE(pool.ThreadCount(), 4u);
}

TEST_F(RxScheduler, RunOnWorkerDeliversValueOrErrorOnTheMainThread) {
    std::atomic<bool> onWorker{false};
    std::vector<std::string> seen;
    RunOnWorker([&] {
        onWorker = pool.IsWorkerThread();
        return 6 * 7;
    }).Subscribe([&](int v) { seen.push_back(std::to_string(v)); }, [&] { seen.push_back("|"); });
    // The return type must be written out, since a body that only throws would make this void
    // work, which delivers a Unit instead of an int.
    RunOnWorker([]() -> int { throw std::runtime_error("worker failed"); })
        .Subscribe([&](int) { seen.push_back("value?"); },
                   [&](std::exception_ptr e) { seen.push_back("E:" + DescribeException(e)); });
    int sideEffect = 0;
    // Work without a result still reports its end, as a Unit value.
    RunOnWorker([&] { sideEffect = 1; }).Subscribe([&](Unit) { seen.push_back("unit"); });
    Settle();
    EXPECT_TRUE(onWorker);
    EXPECT_EQ(sideEffect, 1);
    // Each arrives in the order of its own notifications; the three runs may
    // finish in any order among themselves.
    std::sort(seen.begin(), seen.end());
    // Sorted by character code: '4', 'E', 'u', '|'. There is a single "|" because only the first
    // subscription passes a completion handler.
    EXPECT_EQ(seen, (std::vector<std::string>{"42", "E:worker failed", "unit", "|"}));
}

TEST_F(RxScheduler, SubscribeOnWorkerSubscribesThereAndDisposeBeforeItRunsSkipsIt) {
    std::atomic<int> subscriptions{0};
    std::atomic<bool> subscribedOnWorker{false};
    // The body runs once per subscription, on the thread that subscribes, so the counter and the
    // flag show whether and where a subscription took place.
    auto source = Create<int>([&](const Observer<int>& o) {
        ++subscriptions;
        subscribedOnWorker = pool.IsWorkerThread();
        o.OnNext(1);
        o.OnCompleted();
    });
    std::vector<std::string> seen;
    source.SubscribeOnWorker().ObserveOnMainThread().Subscribe(
        [&](int v) { seen.push_back(std::to_string(v)); }, [&] { seen.push_back("|"); });
    Settle();
    EXPECT_EQ(seen, (std::vector<std::string>{"1", "|"}));
    EXPECT_TRUE(subscribedOnWorker);

    // Hold the workers so that the next subscription is still queued when it is
    // disposed.
    std::atomic<bool> release{false};
    // One blocking task per pool thread leaves no thread free for the subscription queued after
    // them.
    const std::size_t n = pool.ThreadCount();
    for (std::size_t i = 0; i < n; ++i)
        pool.Schedule([&] {
            while (!release) std::this_thread::sleep_for(1ms);
        });
    auto d = source.SubscribeOnWorker().Subscribe();
    d->Dispose();
    // Must come before Settle(), or the workers would never become idle. Settle() also lets the
    // blocking tasks end while the locals they capture by reference still exist.
    release = true;
    Settle();
    // The one subscription is from the first half; 2 would mean that the disposed one ran after
    // all.
    EXPECT_EQ(subscriptions, 1);
}

TEST_F(RxScheduler, ObserveOnMainThreadKeepsTheOrderOfAWorkerStream) {
    Subject<int> s;
    std::vector<int> seen;
    bool completed = false;
    s.AsObservable().ObserveOnMainThread().Subscribe([&](int v) { seen.push_back(v); },
                                                     [&] { completed = true; });
    // Captures s by value: a copy is a handle to the same subject, so the worker publishes to the
    // subscriber above.
    pool.Schedule([s] {
        for (int i = 0; i < 1000; ++i) s.OnNext(i);
        s.OnCompleted();
    });
    Settle();
    // An assertion rather than an expectation, because the loop below indexes up to 999.
    ASSERT_EQ(seen.size(), 1000u);
    for (int i = 0; i < 1000; ++i) ASSERT_EQ(seen[i], i);
    EXPECT_TRUE(completed);
}

// The failing task must still count as finished, or WaitIdle would time out, and its exception
// must reach the log instead of ending the thread.
TEST_F(RxScheduler, ThrowingWorkIsLoggedAndThePoolGoesOn) {
    pool.Schedule([] { throw std::runtime_error("worker boom"); });
    std::atomic<bool> after{false};
    pool.Schedule([&] { after = true; });
    ASSERT_TRUE(pool.WaitIdle(5s));
    EXPECT_TRUE(after);
    EXPECT_EQ(Log(), std::vector<std::string>{"worker: worker boom"});
}

TEST_F(RxScheduler, PostAndTimersAreSafeFromManyThreads) {
    std::atomic<int> posted{0}, fired{0};
    std::vector<std::thread> threads;
    // 8 threads with 200 rounds each make 1600 posts and 1600 timers. Odd rounds dispose their
    // timer at once, 100 per thread, which leaves 800 to fire.
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 200; ++i) {
                dispatcher.Post([&] { ++posted; });
                auto d = dispatcher.ScheduleAtGameTime(0, [&] { ++fired; });
                if (i % 2) d->Dispose();
            }
        });
    // No tick runs until the threads are joined, so no timer can fire before its Dispose(), and a
    // single frame delivers everything.
    for (auto& t : threads) t.join();
    Frame();
    EXPECT_EQ(posted, 1600);
    EXPECT_EQ(fired, 800);
}

}  // namespace
}  // namespace platform::rx
