// Error boundaries and handle lifetimes of the reactive layer.
#include "RxFixture.h"

namespace platform::rx::testing {
namespace {

class BoundaryTest : public RxTest {};

// Observers made by hand used to let what their handlers threw escape into
// the publisher.
TEST_F(BoundaryTest, HandMadeObserverHandlersAreGuarded) {
    Subject<int> s;
    std::vector<int> seen;
    s.AsObservable().Subscribe(Observer<int>([&](const int& v) {
        seen.push_back(v);
        if (v == 1) throw std::runtime_error("handler failed");
    }));
    s.Subscribe([&](int v) { seen.push_back(v * 100); });
    // The value 1 makes the first handler throw after recording it, yet the second subscriber
    // still gets it and records 100. The failure does not end the first subscription either, so
    // the value 2 gives 2 and 200.
    EXPECT_NO_THROW(s.OnNext(1));
    s.OnNext(2);
    EXPECT_EQ(seen, (std::vector<int>{1, 100, 2, 200}));
    EXPECT_EQ(Log(), std::vector<std::string>{"OnNext handler: handler failed"});

    // This error handler throws, and the completion handler below throws an int, which is no
    // std::exception. Each adds one line to the log, three with the earlier one.
    auto failing = Observer<int>(
        nullptr, [](std::exception_ptr) { throw std::runtime_error("x"); }, [] {});
    EXPECT_NO_THROW(Throw<int>(std::runtime_error("e")).Subscribe(failing));
    Empty<int>().Subscribe(Observer<int>(nullptr, nullptr, [] { throw 5; }));
    EXPECT_EQ(Log().size(), 3u);
}

TEST_F(BoundaryTest, DisposingDelayFrameCancelsItsPendingDeliveries) {
    Subject<int> s;
    auto big = std::make_shared<int>(7);
    std::weak_ptr<int> watch = big;
    Recorder<int> r;
    auto sub =
        r.SubscribeTo(s.AsObservable().Select([big](int v) { return v + *big; }).DelayFrame(3));
    // From here only the Select lambda keeps the integer alive, so the expired watch at the end
    // shows that the operator chain was released.
    big.reset();
    s.OnNext(1);
    s.OnNext(2);
    const auto pending = MainThreadDispatcher::Instance().PendingCount();
    EXPECT_EQ(pending, 2u);
    sub->Dispose();
    EXPECT_EQ(MainThreadDispatcher::Instance().PendingCount(), 0u);
    s.Dispose();
    Frames(4);
    EXPECT_EQ(r.Text(), "");
    EXPECT_TRUE(watch.expired());

    // Run deliveries leave nothing behind either.
    Subject<int> t;
    Recorder<int> r2;
    r2.SubscribeTo(t.AsObservable().DelayFrame(1));
    t.OnNext(5);
    t.OnCompleted();
    Frame();
    EXPECT_EQ(r2.Text(), "5 |");
    EXPECT_EQ(MainThreadDispatcher::Instance().PendingCount(), 0u);
}

TEST_F(BoundaryTest, DispatcherHandlesReadDisposedOnceTheirWorkRan) {
    auto& d = MainThreadDispatcher::Instance();
    int runs = 0;
    // Frame moves game time by 1/30 s, so 0.05 s is still ahead after the first frame (about
    // 0.033) and behind after the second (about 0.067).
    auto timer = d.ScheduleAtGameTime(Clock::Instance().GameTime() + 0.05, [&] { ++runs; });
    // Frame raises its counter before it ticks, so frame() + 1 is the number of the very next
    // tick.
    auto frameWork = d.ScheduleAtFrame(frame() + 1, [&] { ++runs; });
    auto cancelled = d.ScheduleAtFrame(frame() + 1, [&] { ++runs; });
    EXPECT_FALSE(timer->IsDisposed());
    cancelled->Dispose();
    EXPECT_TRUE(cancelled->IsDisposed());
    Frame();
    EXPECT_TRUE(frameWork->IsDisposed());
    EXPECT_FALSE(timer->IsDisposed());
    Frame();
    EXPECT_TRUE(timer->IsDisposed());
    EXPECT_EQ(runs, 2);
    timer->Dispose();  // still harmless
}

}  // namespace
}  // namespace platform::rx::testing
