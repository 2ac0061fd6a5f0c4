/*
 * Pins down in which frame a routine's steps run and what ends it. A routine wraps a callable that
 * is invoked once per step and returns what to wait for, or Done; whatever it must remember
 * between steps lives in its captures. The first step runs inside StartRoutine and later ones
 * inside Engine::Frame, so tests advance frames by hand and compare what was recorded with the
 * frame count. Its host matters as well: deactivating or destroying it stops the routine.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "EngineTestSupport.h"

namespace platform::engine::testing {
namespace {

class RoutineTest : public EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        host_ = AddProbe(Engine::CreateObject("Host"), "host");
    }
    // Runs frames until `done` holds (at most `limit`); returns the frames run.
    static int FramesUntil(const std::function<bool()>& done, int limit = 200) {
        // The limit keeps a condition that never comes true from hanging the test run.
        int n = 0;
        while (!done() && n < limit) {
            Engine::Frame();
            ++n;
        }
        return n;
    }
    Probe* host_ = nullptr;
};

// Notes "step<i>@<frame>" for each of `count` steps, waiting `wait` after
// each, then "end@<frame>".
Routine Steps(std::vector<std::string>& out, RoutineStep wait, int count) {
    // The counter lives in the closure, hence mutable. The output vector is captured by reference
    // and must outlive the routine.
    return Routine([&out, wait, count, i = 0]() mutable {
        const std::string at = "@" + std::to_string(Engine::FrameCount());
        if (i < count) {
            out.push_back("step" + std::to_string(i++) + at);
            return wait;
        }
        out.push_back("end" + at);
        return RoutineStep::Done();
    });
}

TEST_F(RoutineTest, FirstStepRunsAtOnceThenOnePerFrame) {
    std::vector<std::string> out;
    auto h = host_->StartRoutine(Steps(out, RoutineStep::NextFrame(), 2));
    // Recorded before any frame has run, so the first step carries frame 0.
    EXPECT_EQ(out, (std::vector<std::string>{"step0@0"}));
    Engine::Frame();
    Engine::Frame();
    EXPECT_EQ(out, (std::vector<std::string>{"step0@0", "step1@1", "end@2"}));
    EXPECT_FALSE(h.IsRunning());
}

TEST_F(RoutineTest, WaitsOfEachKind) {
    struct Case {
        const char* name;
        RoutineStep wait;
        int framesToResume;
    };
    bool flag = false;
    int frameOfFlag = 0;
    // Waits in seconds are counted at 30 frames per second: 1.0 s is 30 frames and 0.2 s is 6.
    // Waits of zero still take one frame.
    const Case cases[] = {
        {"zero seconds is one frame", RoutineStep::Seconds(0), 1},
        {"one second at 30 fps", RoutineStep::Seconds(1.0), 30},
        {"0.2 s", RoutineStep::Seconds(0.2), 6},
        {"frames", RoutineStep::Frames(5), 5},
        {"frames below one", RoutineStep::Frames(0), 1},
        {"until", RoutineStep::Until([&] { return flag; }), 4},
    };
    for (const auto& c : cases) {
        // Each case gets a fresh engine and a host of its own in place of the fixture's, so frames
        // are counted from zero.
        Engine::Reset();
        auto* host = AddProbe(Engine::CreateObject("H"), "h");
        flag = false;
        frameOfFlag = 4;
        bool resumed = false;
        RoutineStep wait = c.wait;
        host->StartRoutine(Routine([&, wait, first = true]() mutable {
            if (first) {
                first = false;
                return wait;
            }
            resumed = true;
            return RoutineStep::Done();
        }));
        int n = 0;
        while (!resumed && n < 100) {
            Engine::Frame();
            ++n;
            // Set after frame 3 has run, when n + 1 is 4, so frame 4 is the first whose check can
            // see it.
            if (n + 1 == frameOfFlag) flag = true;  // holds from frame 4 on
        }
        EXPECT_EQ(n, c.framesToResume) << c.name;
    }
}

TEST_F(RoutineTest, StartedDuringAFrameResumesNoEarlierThanTheNext) {
    std::vector<std::string> out;
    host_->onUpdate = [&](Probe& self) {
        // A wait of zero seconds is already over when the frame goes on, yet the routine must not
        // take a second step in frame 1.
        if (self.updates == 1) self.StartRoutine(Steps(out, RoutineStep::Seconds(0), 1));
    };
    Engine::Frame();
    EXPECT_EQ(out, (std::vector<std::string>{"step0@1"}));
    Engine::Frame();
    EXPECT_EQ(out, (std::vector<std::string>{"step0@1", "end@2"}));
}

TEST_F(RoutineTest, StopsWhenHostObjectIsDeactivatedOrDestroyed) {
    std::vector<std::string> a, b;
    host_->StartRoutine(Steps(a, RoutineStep::NextFrame(), 10));
    auto* other = AddProbe(Engine::CreateObject("Other"), "other");
    other->StartRoutine(Steps(b, RoutineStep::NextFrame(), 10));
    Engine::Frame();
    host_->Object().SetActive(false);
    // Destroys the component only, while the host above is deactivated through its object; both
    // must stop their routines.
    Engine::DestroyImmediate(other);
    host_->Object().SetActive(true);  // does not resume
    for (int i = 0; i < 3; ++i) Engine::Frame();
    // One step at the start and one in the single frame before the stop.
    EXPECT_EQ(a.size(), 2u);
    EXPECT_EQ(b.size(), 2u);
}

TEST_F(RoutineTest, RefusedOnInactiveObject) {
    host_->Object().SetActive(false);
    std::vector<std::string> out;
    auto h = host_->StartRoutine(Steps(out, RoutineStep::NextFrame(), 1));
    // A refused start still returns a handle, which simply reports that nothing is running.
    EXPECT_FALSE(h.IsRunning());
    EXPECT_TRUE(out.empty());
    EXPECT_TRUE(log_.Contains(LogLevel::Warning, "not started"));
}

TEST_F(RoutineTest, StopFromInsideAndFromOutside) {
    int steps = 0;
    // Declared ahead because the routine captures it. The first step runs before StartRoutine has
    // returned and the handle is assigned, so the routine stops itself in its second step.
    RoutineHandle self;
    self = host_->StartRoutine(Routine([&] {
        if (++steps == 2) self.Stop();
        // After Stop this wait is ignored and no third step follows.
        return RoutineStep::NextFrame();
    }));
    std::vector<std::string> out;
    auto other = host_->StartRoutine(Steps(out, RoutineStep::NextFrame(), 10));
    Engine::Frame();
    other.Stop();
    for (int i = 0; i < 3; ++i) Engine::Frame();
    EXPECT_EQ(steps, 2);
    EXPECT_EQ(out.size(), 2u);
    EXPECT_FALSE(self.IsRunning());
}

TEST_F(RoutineTest, HostDestroyedByItsOwnRoutine) {
    int after = 0;
    host_->StartRoutine(Routine([&, stage = 0]() mutable {
        // The increment happens even when the test fails, so the second call sees stage 2 in the
        // next condition and a third call would see 3.
        if (stage++ == 0) return RoutineStep::NextFrame();
        if (stage == 2) {
            // The host goes while its own step is still running. The closure has to stay alive
            // until that step returns, as it goes on to use its captures.
            Engine::DestroyImmediate(&host_->Object());
            ++after;  // the step itself finishes
            return RoutineStep::NextFrame();
        }
        ++after;  // never reached
        return RoutineStep::Done();
    }));
    for (int i = 0; i < 3; ++i) Engine::Frame();
    EXPECT_EQ(after, 1);
}

TEST_F(RoutineTest, ErrorEndsTheRoutineAndIsLogged) {
    int steps = 0;
    auto h = host_->StartRoutine(Routine([&] {
        // Thrown in frame 1, the second step. The error must stay within the routine: Frame does
        // not throw, and the host is updated in all three frames.
        if (++steps == 2) throw std::runtime_error("routine broke");
        return RoutineStep::NextFrame();
    }));
    for (int i = 0; i < 3; ++i) Engine::Frame();
    EXPECT_EQ(steps, 2);
    EXPECT_FALSE(h.IsRunning());
    EXPECT_TRUE(log_.Contains(LogLevel::Error, "routine broke"));
    EXPECT_EQ(host_->updates, 3);
}

TEST_F(RoutineTest, WaitingForAnotherRoutine) {
    std::vector<std::string> inner;
    auto innerHandle = host_->StartRoutine(Steps(inner, RoutineStep::Frames(3), 1));
    int doneAt = -1;
    host_->StartRoutine(Routine([&, waiting = false]() mutable {
        if (!waiting) {
            waiting = true;
            // The handle is captured by value because the condition is evaluated in later frames,
            // after this step has returned.
            return RoutineStep::Until([innerHandle] { return !innerHandle.IsRunning(); });
        }
        doneAt = static_cast<int>(Engine::FrameCount());
        return RoutineStep::Done();
    }));
    FramesUntil([&] { return doneAt >= 0; });
    // The inner one ends in frame 3; the outer one sees that in the same frame.
    EXPECT_EQ(doneAt, 3);
}

TEST_F(RoutineTest, CapturesAreReleasedWhenTheRoutineEnds) {
    auto token = std::make_shared<int>(0);
    std::weak_ptr<int> watch = token;
    host_->StartRoutine(Routine([token, n = 0]() mutable {
        // The first call makes n 1 and waits; the call in the next frame makes it 2 and ends the
        // routine.
        return ++n < 2 ? RoutineStep::NextFrame() : RoutineStep::Done();
    }));
    // Leaves the copy inside the routine as the only owner, so the weak pointer shows when the
    // captures are destroyed.
    token.reset();
    EXPECT_FALSE(watch.expired());
    Engine::Frame();
    EXPECT_TRUE(watch.expired());
}

}  // namespace
}  // namespace platform::engine::testing
