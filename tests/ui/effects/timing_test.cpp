// Frame-driven timing, the keyframe path and the atlas layout reader.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/base/Log.h"
#include "platform/engine/Engine.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Transform.h"
#include "ui/effects/Easing.h"
#include "ui/effects/TextureAtlasLayout.h"
#include "ui/effects/TutoriAnimation.h"

namespace {

using platform::engine::Engine;
using platform::engine::Vector3;

// An empty component: routines are started on a component and live with its object, and this one
// adds no behaviour of its own.
class Host : public platform::engine::Component {};

class TimingTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Engine::Reset();
        Engine::SetTargetFrameRate(30);
        host = Engine::CreateObject("Host")->AddComponent<Host>();
    }
    void TearDown() override { Engine::Reset(); }
    static void Frames(int n) {
        for (int i = 0; i < n; ++i) Engine::Frame();
    }
    // Made anew in SetUp and owned by its scene object, so it must not be used after the engine is
    // reset.
    Host* host = nullptr;
    platform::engine::LogCapture log_;
};

TEST_F(TimingTest, TweenStartsAtOnceAndEndsWithOneThenTheCallback) {
    std::vector<float> ts;
    bool done = false;
    host->StartRoutine(Easing::Tween(
        1.2f, [&](float t) { ts.push_back(t); }, [&] { done = true; }));
    // The first step runs inside StartRoutine, so a value of 0 is there before any frame has
    // passed.
    ASSERT_EQ(ts.size(), 1u);
    EXPECT_EQ(ts[0], 0.0f);
    Frames(60);
    ASSERT_TRUE(done);
    EXPECT_EQ(ts.back(), 1.0f);
    // 1.2 s at 1/30 s a frame is 36 steps, and the call at 0 makes 37. Rounding in the summed time
    // may need one more frame, hence the upper bound of 38.
    EXPECT_GE(ts.size(), 37u);
    EXPECT_LE(ts.size(), 38u);
    for (float t : ts) EXPECT_LE(t, 1.0f);
    // One frame of 1/30 s divided by the duration of 1.2 s is 1/36.
    EXPECT_NEAR(ts[1], 1.0f / 36, 1e-3);

    ts.clear();
    done = false;
    // A zero duration has no start value to show: the step is called once with 1 and the callback
    // follows, both before StartRoutine returns.
    host->StartRoutine(Easing::Tween(
        0, [&](float t) { ts.push_back(t); }, [&] { done = true; }));
    EXPECT_EQ(ts, std::vector<float>{1.0f});
    EXPECT_TRUE(done);
}

TEST_F(TimingTest, LerpIsUnclamped) {
    // 10 + (20 - 10) * 1.5 = 25, and with -0.5 the result is 5. Clamping the factor to 0..1 would
    // flatten curves that overshoot, which the keyframe path below depends on.
    EXPECT_EQ(Easing::Lerp(10, 20, 1.5f), 25);
    EXPECT_EQ(Easing::Lerp(10, 20, -0.5f), 5);
    EXPECT_EQ(Easing::Lerp(Vector3{0, 10, 0}, Vector3{10, 20, 0}, 2), (Vector3{20, 30, 0}));
}

TEST_F(TimingTest, DelayNeverRunsInTheSameFrameAndStopsWithItsHost) {
    int runs = 0;
    // Even a delay of zero waits for the next frame, so the caller can finish its own work before
    // the action runs.
    host->StartRoutine(Easing::Delay(0, [&] { ++runs; }));
    EXPECT_EQ(runs, 0);
    Frames(1);
    EXPECT_EQ(runs, 1);

    int ticks = 0;
    host->StartRoutine(Easing::Tween(1, [&](float) { ++ticks; }));
    host->StartRoutine(Easing::Delay(0.5f, [&] { ++runs; }));
    // Three frames are 0.1 s, well short of the 0.5 s delay and the 1 s tween, so both are still
    // pending when the host is switched off.
    Frames(3);
    host->Object().SetActive(false);
    const int seen = ticks;
    Frames(40);
    // Switching the host back on does not resume its routines. Another 40 frames, about 1.3 s,
    // would be enough for both to finish if they did, yet neither count changes.
    host->Object().SetActive(true);
    Frames(40);
    EXPECT_EQ(ticks, seen);
    EXPECT_EQ(runs, 1);
}

TEST_F(TimingTest, ExtensionRefillsOneCountdown) {
    auto* c = host->Object().AddComponent<ExtensionCallBack>();
    int fired = 0;
    c->callback = [&] { ++fired; };
    for (int i = 0; i < 60; ++i) {
        // Each call sets the countdown back to 1 s and does not add to it. Without the refill it
        // would fire after about 30 frames; if the calls added up, it would still be far from
        // firing in the checks below.
        c->extension(1);
        Frames(1);
    }
    EXPECT_EQ(fired, 0);
    // One frame has passed since the last refill, so these 28 make 29, just under the 30 that 1 s
    // takes. The next four go safely past it.
    Frames(28);
    EXPECT_EQ(fired, 0);
    Frames(4);
    EXPECT_EQ(fired, 1);
    // Inactive itself: nothing, not even the refill.
    host->Object().SetActive(false);
    c->extension(5);
    // The countdown has run out by now, so a value at or below zero shows that the 5 was not
    // taken.
    EXPECT_LE(c->time, 0.0f);
}

TEST_F(TimingTest, SelfDestructAfterItsTimeOrNever) {
    auto* a = Engine::CreateObject("A");
    a->AddComponent<SelfDestruct>()->selfdestruct_in = 0.5f;
    // The weak reference turns false once the object is destroyed; the raw pointer would be left
    // dangling, so it is not touched after the frames run.
    platform::engine::Ref<platform::engine::SceneObject> ra = a;
    auto* b = Engine::CreateObject("B");
    // Zero means that the object stays, not that it goes at once. The 30 frames are twice what the
    // 0.5 s of the other object needs.
    b->AddComponent<SelfDestruct>()->selfdestruct_in = 0;
    platform::engine::Ref<platform::engine::SceneObject> rb = b;
    Frames(30);
    EXPECT_FALSE(ra);
    EXPECT_TRUE(rb);
}

TEST_F(TimingTest, PathMovesThroughKeyframesWithEventsAndCallback) {
    auto* path = host->Object().AddComponent<TutoriAnimation>();
    std::vector<std::string> seen;
    // The path starts from here; the first keyframe then moves the object to x 5.
    path->defPos = {0, 0, 0};
    // Overshooting curve: rises to 1.5 at the middle, back to 1 at the end.
    platform::widgets::Curve overshoot({{0, 0, 0, 0}, {0.5f, 1.5f, 0, 0}, {1, 1, 0, 0}});
    path->animationDatas = {
        AnimationData{
            0, {5, 0, 0}, platform::widgets::Curve::Linear(), {[&] { seen.push_back("jump"); }}},
        AnimationData{1, {15, 0, 0}, overshoot, {[&] { seen.push_back("moved"); }}},
    };
    path->callback = [&] { seen.push_back("done"); };
    path->Play();
    EXPECT_EQ(seen, std::vector<std::string>{"jump"});  // a zero keyframe ends at once
    EXPECT_EQ(host->GetTransform().LocalPosition().x, 5);
    Frames(15);
    // Half a second in, the curve gives 1.5, so x is about 5 + (15 - 5) * 1.5 = 20, beyond the
    // keyframe's own 15.
    EXPECT_GT(host->GetTransform().LocalPosition().x, 15);  // overshoot
    Frames(20);
    // A keyframe's events come when that keyframe ends, and the path's callback comes after the
    // last of them.
    EXPECT_EQ(seen, (std::vector<std::string>{"jump", "moved", "done"}));
    EXPECT_EQ(host->GetTransform().LocalPosition().x, 15);
    // Playing again runs the whole path from the first keyframe, adding the same three entries to
    // make six.
    path->Play();
    Frames(40);
    EXPECT_EQ(seen.back(), "done");
    EXPECT_EQ(seen.size(), 6u);
}

TEST(TextureAtlasLayoutTest, ReadsFramesAndKeepsWhatWasReadOnFailure) {
    // The second frame leaves out spriteSourceSize on purpose; its trim is then expected as (0,0).
    const char* text = R"({"meta": {"image": "ui.png", "size": {"w": 256, "h": 128}},
        "frames": [
          {"filename": "a.png", "sourceSize": {"w": 10, "h": 12}, "frame": {"x": 1, "y": 2},
           "spriteSourceSize": {"x": 3, "y": 4}},
          {"filename": "b.png", "sourceSize": {"w": 5, "h": 6}, "frame": {"x": 7, "y": 8}}
        ]})";
    const auto a = TextureAtlasLayout::loadJson(std::string_view(text));
    EXPECT_EQ(a.ToString(), "TextureAtlasLayout image:ui.png size(256,128) frames(2)");
    ASSERT_EQ(a.getFrames().size(), 2u);
    EXPECT_EQ(a.frames[0].ToString(),
              "TextureLayout filename:a.png srcSize(10,12) frame(1,2) trim(3,4");
    EXPECT_EQ(a.frames[1].ToString(),
              "TextureLayout filename:b.png srcSize(5,6) frame(7,8) trim(0,0");
    // The verbose text is the summary line followed by one line per frame, with no line break at
    // the end.
    EXPECT_EQ(a.ToStringVerbose(),
              a.ToString() + "\n" + a.frames[0].ToString() + "\n" + a.frames[1].ToString());

    const auto empty = TextureAtlasLayout::loadJson(
        std::string_view(R"({"meta":{"image":"x","size":{"w":1,"h":1}},"frames":[]})"));
    EXPECT_EQ(empty.ToString(), "TextureAtlasLayout image:x size(1,1) frames(0)");
    const auto partial =
        TextureAtlasLayout::loadJson(std::string_view(R"({"meta":{"image":"x"}})"));
    EXPECT_EQ(partial.image, "x");
    // The image name was read before the missing size was met, so it is kept while the width stays
    // at 0.
    EXPECT_EQ(partial.width, 0);
    // Text that is not JSON gives an empty layout and no exception, so a caller has to look at the
    // contents to notice the failure.
    const auto broken = TextureAtlasLayout::loadJson(std::string_view("{not json"));
    EXPECT_TRUE(broken.frames.empty());
}

}  // namespace
