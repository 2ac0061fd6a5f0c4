/*
 * Checks on which tick the time and frame sources deliver. The tests subscribe, move time by hand
 * with Frame() or the clock, and compare events written as value@frame, so nothing waits for real
 * time. Game time follows the length of the frames, while UTC timers follow the clock. Work
 * created during a tick is expected on a later one, and disposing a source or resetting the
 * dispatcher must leave nothing pending.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "platform/base/Clock.h"
#include "platform/rx/Dispatcher.h"
#include "platform/rx/Subject.h"
#include "platform/rx/Time.h"
#include "tests/platform/rx/RxFixture.h"

namespace platform::rx {
namespace {

class RxTime : public testing::RxTest {
  protected:
    MainThreadDispatcher& dispatcher = MainThreadDispatcher::Instance();

    // Subscribes and records the frame of each notification ("v@frame", "|@frame").
    template <class T>
    Disposable Track(const Observable<T>& o, std::vector<std::string>& out) {
        // Stores a reference to out, so the vector has to outlive the subscription or at least its
        // last notification.
        return o.Subscribe(
            [this, &out](const T& v) {
                // Has to be a compile-time branch: std::to_string does not accept a Unit, and the
                // unused branch is not instantiated.
                if constexpr (std::is_same_v<T, Unit>)
                    out.push_back("u@" + std::to_string(frame()));
                else
                    out.push_back(std::to_string(v) + "@" + std::to_string(frame()));
            },
            [this, &out] { out.push_back("|@" + std::to_string(frame())); });
    }
};

using Events = std::vector<std::string>;

TEST_F(RxTime, PostedWorkRunsAtTheNextTickAndWorkPostedWhileDrainingWaits) {
    std::vector<std::string> order;
    dispatcher.Post([&] {
        order.push_back("a" + std::to_string(frame()));
        dispatcher.Post([&] { order.push_back("nested" + std::to_string(frame())); });
    });
    // Placed between two good items to show that a failing one is logged and the rest of the queue
    // still runs in the same tick.
    dispatcher.Post([&] { throw std::runtime_error("posted work failed"); });
    dispatcher.Post([&] { order.push_back("b" + std::to_string(frame())); });
    EXPECT_TRUE(order.empty());
    Frame();
    // The nested item was queued while frame 1 was draining, so it is missing here and appears as
    // "nested2" after the next tick.
    EXPECT_EQ(order, (std::vector<std::string>{"a1", "b1"}));
    Frame();
    EXPECT_EQ(order, (std::vector<std::string>{"a1", "b1", "nested2"}));
    EXPECT_EQ(Log(), std::vector<std::string>{"main-thread work: posted work failed"});
    EXPECT_EQ(dispatcher.FrameCount(), 2);
}

TEST_F(RxTime, ATickRunsQueueThenTimersThenFrameWorkThenPerFrameHandlers) {
    std::vector<std::string> order;
    // Registered in the reverse of the expected order, so the result can only come from the phases
    // of the tick. The timers are due at once and the frame work at frame 1, which puts everything
    // into one tick.
    auto h = dispatcher.AddFrameHandler([&](std::int64_t) { order.push_back("per-frame"); });
    dispatcher.ScheduleAtFrame(1, [&] { order.push_back("frame work"); });
    dispatcher.ScheduleAtUtc(Clock::Instance().UtcNow(), [&] { order.push_back("utc timer"); });
    dispatcher.ScheduleAtGameTime(0, [&] { order.push_back("game timer"); });
    dispatcher.Post([&] { order.push_back("queue"); });
    Frame();
    EXPECT_EQ(order, (std::vector<std::string>{"queue", "game timer", "utc timer", "frame work",
                                               "per-frame"}));
    // The handler would otherwise stay registered with a reference to the local vector.
    h->Dispose();
}

TEST_F(RxTime, OneShotGameTimeTimerFiresOnTheFrameThatReachesIt) {
    Events a, b, zero;
    Track(Timer(1.0), a);  // 30 frames of 1/30 s: the sum may fall just short of 1.0
    Track(Timer(0.5), b);
    Track(Timer(-3), zero);
    // At 30 frames per second 1.0 s falls on frame 30 and 0.5 s on frame 15; the negative delay
    // counts as due and fires at the next tick. Running on to frame 40 would expose a second
    // firing.
    Frames(40);
    EXPECT_EQ(a, (Events{"0@30", "|@30"}));
    EXPECT_EQ(b, (Events{"0@15", "|@15"}));
    EXPECT_EQ(zero, (Events{"0@1", "|@1"}));
    EXPECT_EQ(dispatcher.PendingCount(), 0u);
}

TEST_F(RxTime, AbsoluteUtcTimerFollowsTheClock) {
    auto& clock = Clock::Instance();
    Events future, past;
    Track(TimerAt(clock.UtcNow() + std::chrono::seconds(10)), future);
    Track(TimerAt(clock.UtcNow() - std::chrono::hours(1)), past);  // already past: next tick
    Frame();
    EXPECT_EQ(past, (Events{"0@1", "|@1"}));
    // At 9.9 of the 10 seconds the timer must still wait on frame 2; the last 0.1 makes it due on
    // frame 3.
    clock.AdvanceSeconds(9.9);
    Frame();
    EXPECT_TRUE(future.empty());
    clock.AdvanceSeconds(0.1);
    Frame();
    EXPECT_EQ(future, (Events{"0@3", "|@3"}));
}

TEST_F(RxTime, IntervalEmitsCountsEveryPeriodAndSkipsMissedPeriods) {
    Events seen;
    auto d = Track(Interval(1.0), seen);
    Frames(90);
    EXPECT_EQ(seen, (Events{"0@30", "1@60", "2@90"}));
    // Game time goes from 3.0 to 8.5. The value is 3 because it counts emissions, not elapsed
    // periods, and the next one is due at 9, not one second after this frame.
    Frame(5.5);  // one long frame covering periods 4..8: one value, phase kept
    EXPECT_EQ(seen.back(), "3@91");
    Frame(0.4);  // game time 8.9; the next value is due at 9
    Frame(0.1);
    EXPECT_EQ(seen.back(), "4@93");
    d->Dispose();
    // Ten more seconds would bring further values if the interval were still alive.
    Frame(10);
    EXPECT_EQ(seen.size(), 5u);
    EXPECT_EQ(dispatcher.PendingCount(), 0u);
}

TEST_F(RxTime, FrameSourcesCountFromTheCurrentFrame) {
    Events next, three, every;
    Track(NextFrame(), next);
    Track(TimerFrame(3), three);
    auto d = Track(EveryUpdate(), every);
    Frames(4);
    EXPECT_EQ(next, (Events{"u@1", "|@1"}));
    EXPECT_EQ(three, (Events{"0@3", "|@3"}));
    // EveryUpdate delivers the frame number itself, so the value and the frame match.
    EXPECT_EQ(every, (Events{"1@1", "2@2", "3@3", "4@4"}));
    d->Dispose();
    Frame();
    EXPECT_EQ(every.size(), 4u);
}

TEST_F(RxTime, WorkScheduledDuringATickWaitsForTheNextOne) {
    Events nested;
    std::vector<std::string> updates;
    NextFrame().Subscribe([&](Unit) {
        Track(NextFrame(), nested);  // subscribed during frame 1: fires at 2
        Track(Timer(0), nested);     // also not in the same tick
        EveryUpdate().Take(1).Subscribe(
            [&](std::int64_t f) { updates.push_back(std::to_string(f)); });
    });
    Frame();
    EXPECT_TRUE(nested.empty());
    EXPECT_TRUE(updates.empty());
    Frame();
    // The timer's events come first although NextFrame was subscribed before it, because a tick
    // runs timers ahead of frame work.
    EXPECT_EQ(nested, (Events{"0@2", "|@2", "u@2", "|@2"}));
    EXPECT_EQ(updates, std::vector<std::string>{"2"});
}

TEST_F(RxTime, DisposingPendingSourcesCancelsThem) {
    Events seen;
    std::vector<Disposable> all = {
        Track(Timer(1), seen),
        Track(TimerAt(Clock::Instance().UtcNow()), seen),
        Track(NextFrame(), seen),
        Track(TimerFrame(2), seen),
        Track(Interval(0.1), seen),
        Track(EveryUpdate(), seen),
        Track(Return(1).DelayFrame(1), seen),
    };
    // Shows that the sources really were waiting, so that the zero below is the effect of
    // disposing them.
    EXPECT_GE(dispatcher.PendingCount(), 6u);
    for (auto& d : all) d->Dispose();
    // 40 frames are about 1.33 s, longer than the longest delay above, so a source that survived
    // would have fired.
    Frames(40);
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(dispatcher.PendingCount(), 0u);
}

TEST_F(RxTime, TimerDisposedByAnEarlierTimerOfTheSameTickDoesNotFire) {
    Events seen;
    // Subscribed before the 0.1 timer but due after it. Timers run by due time, so the shorter one
    // fires first and disposes this one before its turn.
    Disposable later = Track(Timer(0.2), seen);
    Timer(0.1).Subscribe([&](std::int64_t) { later->Dispose(); });
    Frame(1.0);  // both due in this tick
    EXPECT_TRUE(seen.empty());
}

TEST_F(RxTime, ResetDropsEverythingPending) {
    Events seen;
    Track(Timer(1), seen);
    Track(EveryUpdate(), seen);
    dispatcher.Post([&] { seen.push_back("posted"); });
    // Clears timers, per-frame subscriptions and the post queue, and sets the frame count back to
    // 0.
    dispatcher.Reset();
    EXPECT_EQ(dispatcher.FrameCount(), 0);
    EXPECT_EQ(dispatcher.PendingCount(), 0u);
    // Two seconds pass the due time of the 1 s timer, so a leftover would show.
    Frame(2);
    EXPECT_TRUE(seen.empty());
}

TEST_F(RxTime, DelayFrameAndObserveOnMainThreadMoveNotificationsToLaterTicks) {
    Subject<int> s;
    Events delayed, observed;
    // Completion is delayed like the value: both are sent at frame 0 and arrive at frame 2, still
    // in order.
    Track(s.AsObservable().DelayFrame(2), delayed);
    Track(s.AsObservable().ObserveOnMainThread(), observed);
    s.OnNext(1);
    s.OnCompleted();
    EXPECT_TRUE(observed.empty());  // even on the main thread it waits for the drain
    Frame();
    EXPECT_EQ(observed, (Events{"1@1", "|@1"}));
    EXPECT_TRUE(delayed.empty());
    Frame();
    EXPECT_EQ(delayed, (Events{"1@2", "|@2"}));
}

}  // namespace
}  // namespace platform::rx
