/*
 * Builds timer and frame observables on the dispatcher's one-shot schedules and frame handlers.
 * Relative delays are measured from the moment of subscribing, so each subscription has its own
 * timing. Interval has no repeating schedule beneath it: each firing delivers a value and then
 * arms the next one.
 */
#include "platform/rx/Time.h"

#include <cmath>
#include <mutex>

namespace platform::rx {

namespace {

MainThreadDispatcher& Dispatcher() {
    return MainThreadDispatcher::Instance();
}

double GameDue(double seconds) {
    // Also maps NaN to 0.
    const double delay = seconds > 0 ? seconds : 0.0;
    return Clock::Instance().GameTime() + delay;
}

struct IntervalState : std::enable_shared_from_this<IntervalState> {
    IntervalState(Observer<std::int64_t> d, double p, double firstDue)
        : down(std::move(d)), period(p), due(firstDue) {}

    Observer<std::int64_t> down;
    const double period;
    std::mutex mu;
    double due;
    std::int64_t count = 0;
    SerialDisposable current;

    void Arm() {
        double at;
        {
            std::lock_guard lock(mu);
            at = due;
        }
        auto self = shared_from_this();
        // The scheduled callback owns the state, which keeps it alive between ticks; Interval
        // itself hands out only a weak pointer.
        current.Set(Dispatcher().ScheduleAtGameTime(at, [self] { self->Fire(); }));
    }

    void Fire() {
        std::int64_t n;
        {
            std::lock_guard lock(mu);
            n = count++;
            const double now = Clock::Instance().GameTime();
            // A zero, negative or NaN period takes this branch, which also keeps the division
            // below from seeing zero.
            if (!(period > 0)) {
                due = now;
            } else {
                due += period;
                const double reached = now + MainThreadDispatcher::kGameTimeTolerance;
                // Skips missed ticks but keeps the original rhythm. With period 1, an old due of 5
                // and now 8.5, due becomes 6, then gains (floor(2.5) + 1) * 1 = 3 and lands on 9
                // (tolerance left out). The count still rises by one per delivered value.
                if (due <= reached) due += (std::floor((reached - due) / period) + 1) * period;
            }
        }
        down.OnNext(n);
        // The handler runs without the lock and may dispose the subscription, so the stop check
        // must follow it or the timer would be armed again.
        if (!down.IsStopped()) Arm();
    }
};

}  // namespace

Observable<Unit> NextFrame() {
    return TimerFrame(1).AsUnit();
}

Observable<std::int64_t> TimerFrame(std::int64_t frames) {
    // Zero and negative counts become 1: at frame 10, TimerFrame(0) is due at frame 11.
    const std::int64_t n = frames < 1 ? 1 : frames;
    return Observable<std::int64_t>([n](const Observer<std::int64_t>& o) {
        auto& d = Dispatcher();
        return d.ScheduleAtFrame(d.FrameCount() + n, [o] {
            o.OnNext(0);
            o.OnCompleted();
        });
    });
}

Observable<std::int64_t> Timer(double seconds) {
    return Observable<std::int64_t>([seconds](const Observer<std::int64_t>& o) {
        return Dispatcher().ScheduleAtGameTime(GameDue(seconds), [o] {
            o.OnNext(0);
            o.OnCompleted();
        });
    });
}

Observable<std::int64_t> TimerAt(Clock::TimePoint due) {
    return Observable<std::int64_t>([due](const Observer<std::int64_t>& o) {
        return Dispatcher().ScheduleAtUtc(due, [o] {
            o.OnNext(0);
            o.OnCompleted();
        });
    });
}

Observable<std::int64_t> Interval(double seconds) {
    return Observable<std::int64_t>([seconds](const Observer<std::int64_t>& o) -> Disposable {
        auto state = std::make_shared<IntervalState>(o, seconds, GameDue(seconds));
        state->Arm();
        // The state holds the observer, whose sink can hold this disposable; a strong pointer here
        // could close a reference cycle.
        std::weak_ptr<IntervalState> weak = state;
        return MakeDisposable([weak] {
            if (auto s = weak.lock()) s->current.Dispose();
        });
    });
}

Observable<std::int64_t> EveryUpdate() {
    return Observable<std::int64_t>([](const Observer<std::int64_t>& o) {
        return Dispatcher().AddFrameHandler([o](std::int64_t frame) { o.OnNext(frame); });
    });
}

}  // namespace platform::rx
