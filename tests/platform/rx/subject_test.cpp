/*
 * Pins down the contract of Subject: who hears a notification, in which order, and what happens
 * once the subject has ended. Delivery is synchronous, so the tests publish and compare straight
 * away without ticking a frame. Several tests act on the subject from inside a handler, where the
 * order of subscription decides the result. Exceptions from handlers and errors without a handler
 * do not reach the publisher; they are read back through Log().
 */
#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/rx/Subject.h"
#include "tests/platform/rx/RxFixture.h"

namespace platform::rx {
namespace {

class RxSubject : public testing::RxTest {};
using testing::Recorder;

TEST_F(RxSubject, DeliversInSubscriptionOrderAndLosesUnobservedValues) {
    Subject<int> s;
    std::vector<std::string> seen;
    s.OnNext(0);  // nobody listens: lost
    auto a = s.Subscribe([&](int v) { seen.push_back("a" + std::to_string(v)); });
    auto b = s.Subscribe([&](int v) { seen.push_back("b" + std::to_string(v)); });
    s.OnNext(1);
    // From here on only b is left, so the value 2 gives "b2" without an "a2".
    a->Dispose();
    s.OnNext(2);
    EXPECT_EQ(seen, (std::vector<std::string>{"a1", "b1", "b2"}));
    EXPECT_TRUE(s.HasObservers());
    b->Dispose();
    EXPECT_FALSE(s.HasObservers());
}

TEST_F(RxSubject, HandlersMayPublishSubscribeAndDisposeDuringADelivery) {
    Subject<int> s;
    std::vector<std::string> seen;
    // Declared ahead of the handler that captures them by reference; second is assigned before the
    // first value is published.
    Disposable second, late;
    auto first = s.Subscribe([&](int v) {
        seen.push_back("first" + std::to_string(v));
        // Only the value 1 triggers this, which keeps the nested publish of 2 from recursing.
        if (v == 1) {
            // Added now: does not get 1, gets the nested 2 and what follows.
            late = s.Subscribe([&](int w) { seen.push_back("late" + std::to_string(w)); });
            s.OnNext(2);
            second->Dispose();  // later in this delivery: skipped
        }
    });
    second = s.Subscribe([&](int v) { seen.push_back("second" + std::to_string(v)); });
    s.OnNext(1);
    s.OnNext(3);
    // The nested 2 is delivered in full, to first, second and late, before the delivery of 1
    // resumes. By then second is disposed, so "second1" never appears. 3 reaches the two that
    // remain.
    EXPECT_EQ(seen, (std::vector<std::string>{"first1", "first2", "second2", "late2", "first3",
                                              "late3"}));
}

TEST_F(RxSubject, ObserverMayDisposeItselfInsideItsHandler) {
    Subject<int> s;
    std::vector<int> seen;
    // Declared separately so that the handler can capture it. It is set before the handler first
    // runs, because subscribing to this subject delivers nothing by itself.
    Disposable self;
    self = s.Subscribe([&](int v) {
        seen.push_back(v);
        self->Dispose();
    });
    s.OnNext(1);
    s.OnNext(2);
    EXPECT_EQ(seen, std::vector<int>{1});
    EXPECT_FALSE(s.HasObservers());
}

TEST_F(RxSubject, CompletionAndErrorEndDeliveryAndReachLateSubscribers) {
    Subject<int> done;
    Recorder<int> early, late;
    early.SubscribeTo(done);
    done.OnNext(1);
    done.OnCompleted();
    // The first ending wins: the value, the second completion and the error that follow must leave
    // no trace in early.
    done.OnNext(2);
    done.OnCompleted();
    done.OnError(std::runtime_error("ignored"));
    late.SubscribeTo(done);
    EXPECT_EQ(early.Text(), "1 |");
    // A late subscriber gets the ending but not the earlier value 1. The same holds for the error
    // below.
    EXPECT_EQ(late.Text(), "|");
    EXPECT_TRUE(done.IsStopped());
    EXPECT_FALSE(done.HasObservers());

    Subject<int> failed;
    Recorder<int> before, after;
    before.SubscribeTo(failed);
    failed.OnError(std::runtime_error("bad"));
    failed.OnNext(3);
    after.SubscribeTo(failed);
    EXPECT_EQ(before.Text(), "E:bad");
    EXPECT_EQ(after.Text(), "E:bad");
}

TEST_F(RxSubject, CompletingInsideADeliveryStopsTheRestOfIt) {
    Subject<int> s;
    Recorder<int> second;
    // Subscribed first, so its handler completes the subject while the value 1 is still on its way
    // to second.
    s.Subscribe([&](int) { s.OnCompleted(); });
    second.SubscribeTo(s);
    s.OnNext(1);
    EXPECT_EQ(second.Text(), "|");  // completion came first; the value is not delivered after it
}

// Disposal differs from completion: current subscribers get no ending, and neither do later ones.
// Both recorders stay empty.
TEST_F(RxSubject, DisposedSubjectIsSilent) {
    Subject<int> s;
    Recorder<int> r, late;
    r.SubscribeTo(s);
    s.Dispose();
    s.OnNext(1);
    s.OnCompleted();
    late.SubscribeTo(s);
    EXPECT_TRUE(s.IsDisposed());
    EXPECT_EQ(r.Text(), "");
    EXPECT_EQ(late.Text(), "");
}

TEST_F(RxSubject, ThrowingObserverIsLoggedAndTheOthersGoOn) {
    Subject<int> s;
    std::vector<int> seen;
    // Subscribed ahead of the recording observer, so the exception is thrown before that one has
    // its turn; seen must contain 1 all the same.
    s.Subscribe([](int v) {
        if (v == 1) throw std::runtime_error("handler failed");
    });
    s.Subscribe([&](int v) { seen.push_back(v); });
    EXPECT_NO_THROW(s.OnNext(1));
    s.OnNext(2);
    EXPECT_EQ(seen, (std::vector<int>{1, 2}));
    EXPECT_EQ(Log(), std::vector<std::string>{"OnNext handler: handler failed"});
}

TEST_F(RxSubject, ErrorWithoutHandlerGoesToTheSink) {
    Subject<int> s;
    // A subscription with only a value handler has nowhere to take an error, so it is logged with
    // a prefix of its own.
    s.Subscribe([](int) {});
    s.OnError(std::runtime_error("nobody handles this"));
    EXPECT_EQ(Log(), std::vector<std::string>{"unhandled observable error: nobody handles this"});
}

// Subscribes through the copy and publishes through the original. OnNext() without an argument
// counts the same as OnNext(Unit{}), hence 2.
TEST_F(RxSubject, UnitSubjectAndHandleCopiesShareOneSubject) {
    Subject<Unit> s;
    Subject<Unit> copy = s;
    int count = 0;
    copy.Subscribe([&](Unit) { ++count; });
    s.OnNext();
    s.OnNext(Unit{});
    EXPECT_EQ(count, 2);
    EXPECT_TRUE(s == copy);
}

TEST_F(RxSubject, AsObservableDoesNotKeepTheSubjectAlive) {
    Recorder<int> r;
    // Optional so that it can be filled inside the block and used after the subject is gone.
    std::optional<Observable<int>> o;
    {
        Subject<int> s;
        o = s.AsObservable();
        r.SubscribeTo(*o);
        s.OnNext(1);
    }
    r.SubscribeTo(*o);  // subject gone: never hears anything
    // The end of the subject sends no completion either, otherwise a "|" would follow the 1.
    EXPECT_EQ(r.Text(), "1");
}

TEST_F(RxSubject, AsObserverPipesASequenceIn) {
    Subject<int> s;
    Recorder<int> r;
    // Has to subscribe before the pipe starts: Return delivers 5 and completes within Subscribe,
    // and a later recorder would see only "|".
    r.SubscribeTo(s);
    Return(5).Subscribe(s.AsObserver());
    EXPECT_EQ(r.Text(), "5 |");
}

TEST_F(RxSubject, PublishingFromAnotherThreadDeliversOnThatThread) {
    Subject<int> s;
    std::thread::id deliveredOn;
    s.Subscribe([&](int) { deliveredOn = std::this_thread::get_id(); });
    std::thread publisher([&] { s.OnNext(1); });
    // Read before join(), after which the thread object no longer carries the id. The join also
    // makes it valid to read deliveredOn here without an atomic.
    const auto publisherId = publisher.get_id();
    publisher.join();
    EXPECT_EQ(deliveredOn, publisherId);
}

}  // namespace
}  // namespace platform::rx
