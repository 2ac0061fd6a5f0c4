#pragma once
// Time and frame sources, driven by MainThreadDispatcher::Tick on the main thread.
// Game-time sources read Clock::GameTime (advanced by the frame loop before it
// ticks); TimerAt reads Clock::UtcNow. Every due time is taken when the source is
// subscribed, and each fires at the first Tick that reaches it (a time already
// past fires at the next Tick). Disposing a pending source cancels it.
#include <cstdint>

#include "platform/base/Clock.h"
#include "platform/rx/Observable.h"

namespace platform::rx {

// Unit at the next Tick, then completion.
Observable<Unit> NextFrame();
// 0 after `frames` Ticks (at least 1), then completion.
Observable<std::int64_t> TimerFrame(std::int64_t frames);
// 0 after `seconds` of game time (negative: 0), then completion.
Observable<std::int64_t> Timer(double seconds);
// 0 at the UTC moment `due`, then completion.
Observable<std::int64_t> TimerAt(Clock::TimePoint due);
// 0, 1, 2 ... every `seconds` of game time, the first one period after
// subscribing. At most one value per Tick: periods skipped by a long frame are
// dropped, keeping the original phase. A period <= 0 emits at every Tick.
Observable<std::int64_t> Interval(double seconds);
// The frame count at every Tick, from the next one on; never completes.
Observable<std::int64_t> EveryUpdate();

}  // namespace platform::rx
