// The map's gesture recogniser over scripted touch sequences.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "map/ObservableMapTrigger.h"
#include "platform/engine/Application.h"
#include "platform/engine/Camera.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Input.h"
#include "platform/rx/Disposable.h"

namespace TarvelTest {
namespace {

using platform::engine::Engine;
using platform::engine::Input;
using platform::engine::TouchPhase;
using Tarvel::Map::ObservableMapTrigger;

// One frame of a script: the touches down in it (finger, phase, x, y), repeated
// `frames` times (a Began or Ended touch only in the first / last of them).
struct Tch {
    int finger;
    TouchPhase phase;
    float x, y;
};
// One step of a script; an empty touches list is a frame with no finger down.
struct Frame {
    std::vector<Tch> touches;
    int frames = 1;
};

constexpr auto B = TouchPhase::Began;
constexpr auto M = TouchPhase::Moved;
constexpr auto S = TouchPhase::Stationary;
constexpr auto E = TouchPhase::Ended;
constexpr auto C = TouchPhase::Canceled;

// Subscribes to the trigger's five streams and notes their names in order, so a whole gesture can
// be checked as one short text. SetUp clears the logs as well, because ScriptedSequences calls
// TearDown and SetUp itself between cases on the same fixture object.
class GestureTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Engine::Reset();
        log.clear();
        frames.clear();
        subs.clear();
        frame = 0;
        // Timings in these tests are counted in frames, and a second must be 30 of them.
        Engine::SetTargetFrameRate(30);
        platform::engine::Application::SetScreenSize(1334, 750);
        auto* root = Engine::CreateObject("map");
        auto* cam = Engine::CreateObject("Camera", root);
        // Size 5 shows 10 world units over the 750 pixels of screen height, the 10/750 used in the
        // expected drags.
        cam->AddComponent<platform::engine::Camera>()->SetOrthographicSize(5);
        trigger = root->AddComponent<ObservableMapTrigger>();
        subs.push_back(
            trigger->OnPointerDownAsObservable().Subscribe([this](auto) { Add("tap"); }));
        subs.push_back(
            trigger->OnLongPointerDownAsObservable().Subscribe([this](auto) { Add("long"); }));
        subs.push_back(trigger->OnDragAsObservable().Subscribe([this](auto v) {
            // Stored before Add, which may drop a repeated name, so lastDrag still holds the
            // newest value.
            lastDrag = v;
            Add("drag");
        }));
        subs.push_back(trigger->OnEndDragAsObservable().Subscribe([this](auto) { Add("end"); }));
        subs.push_back(trigger->OnPinchAsObservable().Subscribe([this](float v) {
            lastPinch = v;
            Add("pinch");
        }));
        Engine::Frame();  // the recogniser takes its camera
    }
    void TearDown() override {
        // Subscriptions go first, so destroying the trigger cannot call back into the fixture.
        for (auto& d : subs) d->Dispose();
        Engine::Reset();
    }

    // Appends to log and frames together, so equal indexes belong to the same event. A collapsed
    // run of drags keeps the frame of its first; repeated pinches are all kept.
    void Add(const std::string& name) {
        // Collapse runs of drags so a table stays readable.
        if (name == "drag" && !log.empty() && log.back() == "drag") return;
        log.push_back(name);
        frames.push_back(frame);
    }
    // Feeds the touches in before each engine frame and returns the whole log, joined by spaces.
    // Log, frame count and fingers carry over from one call to the next, so a test can continue a
    // gesture in a second Play.
    std::string Play(const std::vector<Frame>& script) {
        for (const auto& f : script) {
            for (int i = 0; i < f.frames; ++i) {
                for (const auto& t : f.touches) {
                    auto phase = t.phase;
                    // A finger begins once: Began for 3 frames becomes Began, Stationary,
                    // Stationary.
                    if (phase == B && i > 0) phase = S;
                    // Ended for 3 frames becomes Stationary, Stationary, Ended, so the lift comes
                    // in the last frame.
                    if ((phase == E || phase == C) && i + 1 < f.frames) phase = S;
                    Input::Inject({t.finger, phase, {t.x, t.y}});
                }
                // Raised before the frame runs, so events of the first frame are noted as 1.
                ++frame;
                Engine::Frame();
            }
        }
        std::string out;
        for (const auto& s : log) out += (out.empty() ? "" : " ") + s;
        return out;
    }

    ObservableMapTrigger* trigger = nullptr;
    std::vector<platform::rx::Disposable> subs;
    std::vector<std::string> log;
    std::vector<int> frames;
    int frame = 0;
    platform::engine::Vector3 lastDrag;
    float lastPinch = 0;
};

struct Case {
    const char* name;
    std::vector<Frame> script;
    const char* expected;
};

// 30 frames a second; the long press is due after 1 s (30 frames); at this
// camera 1 pixel is 10/750 world units, so the drag threshold (0.005 squared)
// lies near 5.3 pixels a frame.
TEST_F(GestureTest, ScriptedSequences) {
    // In the last row the touch begins in frame 1, so the long press is due in frame 31. The 29
    // stationary frames end with frame 30 and the lift comes in frame 31, where the release wins
    // over the long press. In the rows where a pinch interrupts a drag, the later release gives no
    // end.
    const std::vector<Case> cases = {
        {"quick tap", {{{{0, B, 100, 100}}}, {{{0, S, 100, 100}}, 5}, {{{0, E, 100, 100}}}}, "tap"},
        {"long press, then lift: no tap",
         {{{{0, B, 100, 100}}}, {{{0, S, 100, 100}}, 35}, {{{0, E, 100, 100}}}},
         "long"},
        {"drag then release: drags and one end, no tap",
         {{{{0, B, 100, 100}}},
          {{{0, M, 110, 100}}},
          {{{0, M, 120, 100}}},
          {{{0, M, 130, 100}}},
          {{{0, E, 130, 100}}}},
         "drag end"},
        {"slow finger never drags and becomes a long press",
         {{{{0, B, 100, 100}}},
          {{{0, M, 101, 100}}},
          {{{0, M, 102, 100}}},
          {{{0, S, 102, 100}}, 35}},
         "long"},
        {"movement after a long press drags but gives no end",
         {{{{0, B, 100, 100}}},
          {{{0, S, 100, 100}}, 31},
          {{{0, M, 120, 100}}},
          {{{0, M, 140, 100}}},
          {{{0, E, 140, 100}}}},
         "long drag"},
        {"pinch: fingers apart, then neither tap nor end",
         {{{{0, B, 100, 100}}},
          {{{0, S, 100, 100}, {1, B, 200, 100}}},
          {{{0, S, 100, 100}, {1, M, 210, 100}}},
          {{{0, E, 100, 100}, {1, E, 210, 100}}}},
         "pinch"},
        {"pinch during a drag: the pinch alone, no drag end",
         {{{{0, B, 100, 100}}},
          {{{0, M, 110, 100}}},
          {{{0, M, 120, 100}}},
          {{{0, M, 130, 100}, {1, B, 300, 100}}},
          {{{0, M, 130, 100}, {1, M, 320, 100}}},
          {{{0, E, 130, 100}, {1, E, 320, 100}}}},
         "drag pinch pinch"},
        {"a second finger tapped during a drag pinches; the first then pans nothing",
         {{{{0, B, 100, 100}}},
          {{{0, M, 110, 100}}},
          {{{0, M, 120, 100}}},
          {{{0, M, 130, 100}, {1, B, 400, 300}}},
          {{{0, M, 140, 100}, {1, E, 400, 300}}},
          {{{0, M, 150, 100}}},
          {{{0, E, 150, 100}}}},
         "drag pinch pinch"},
        {"cancelled touch: no tap, no long press",
         {{{{0, B, 100, 100}}}, {{{0, C, 100, 100}}}, {{}, 40}},
         ""},
        {"cancelled drag: no drag end, no long press",
         {{{{0, B, 100, 100}}},
          {{{0, M, 110, 100}}},
          {{{0, M, 120, 100}}},
          {{{0, C, 120, 100}}},
          {{}, 40}},
         "drag"},
        {"a finger dragged off-screen drags on and ends at the release",
         {{{{0, B, 100, 100}}},
          {{{0, M, 60, 100}}},
          {{{0, M, 20, 100}}},
          {{{0, M, -20, 100}}},
          {{{0, M, -40, 100}}, 40},
          {{{0, E, -40, 100}}}},
         "drag end"},
        {"the finger left down after the first lifts pans, starting where it stands",
         {{{{0, B, 100, 100}, {1, B, 500, 500}}},
          {{{0, E, 100, 100}, {1, S, 500, 500}}},
          {{{1, M, 800, 500}}, 3},
          {{{1, M, 820, 500}}},
          {{{1, E, 820, 500}}}},
         "tap drag"},
        {"lifted in the frame its long-press deadline passes gives a tap",
         {{{{0, B, 100, 100}}}, {{{0, S, 100, 100}}, 29}, {{{0, E, 100, 100}}}},
         "tap"},
    };
    for (const auto& c : cases) {
        // The framework has already run SetUp once; a fresh trigger per row keeps a finger or
        // deadline left by one script out of the next.
        TearDown();
        SetUp();
        EXPECT_EQ(Play(c.script), c.expected) << c.name;
    }
}

TEST_F(GestureTest, TimingOfTheFirstDragAndTheLongPress) {
    Play({{{{0, B, 100, 100}}}, {{{0, M, 120, 100}}}});
    EXPECT_TRUE(log.empty());  // began arms, the second frame records the position
    Play({{{{0, M, 140, 100}}}});
    // From 120 to 140 is 20 pixels, or about 0.267 world units; squared that is 0.071, well above
    // the threshold of 0.005.
    ASSERT_EQ(log, std::vector<std::string>{"drag"});
    // The previous world point minus the current one: the ground moves with
    // the finger when added to the camera.
    EXPECT_NEAR(lastDrag.x, -20.0f * 10 / 750, 1e-4);
    EXPECT_NEAR(lastDrag.y, 0, 1e-5);

    log.clear();
    frames.clear();
    // Frame counting starts again, but finger 0 is still down and dragging, so the next script
    // lifts it first.
    frame = 0;
    Play({{{{0, E, 140, 100}}}, {{{1, B, 10, 10}}}, {{{1, S, 10, 10}}, 40}});
    ASSERT_EQ(log, (std::vector<std::string>{"end", "long"}));
    // Armed in frame 2 at t, due at t + 1 s = 30 frames later.
    EXPECT_EQ(frames[1], 32);
}

// After a pinch the finger left down pans the map, and the first frame after
// the other finger lifts moves nothing: the gesture's position starts again
// from the finger that is now first, so the camera does not jump by the
// distance between the two fingers.
TEST_F(GestureTest, TheFingerLeftDownAfterAPinchPansWithoutAJump) {
    float largest = 0;
    // Needs a subscription of its own: lastDrag keeps only the newest value, while the jump could
    // come in an earlier drag.
    subs.push_back(trigger->OnDragAsObservable().Subscribe(
        [&](platform::engine::Vector3 v) { largest = std::max(largest, std::abs(v.x)); }));
    Play({{{{0, B, 100, 100}}},
          {{{0, S, 100, 100}, {1, B, 600, 100}}},
          {{{0, S, 100, 100}, {1, M, 640, 100}}},
          {{{0, E, 100, 100}, {1, S, 640, 100}}},
          {{{1, M, 680, 100}}},
          {{{1, M, 700, 100}}},
          {{{1, M, 720, 100}}}});
    // The collapsed drag stands for 680 to 700 and 700 to 720. The 40 pixels from 640 to 680 give
    // no drag, as that frame only sets the new starting position.
    EXPECT_EQ(log, (std::vector<std::string>{"pinch", "drag"}));
    // 20 pixels a frame, never the 580 between the fingers.
    EXPECT_NEAR(largest, 20.0f * 10 / 750, 1e-4);
}

TEST_F(GestureTest, PinchValueAndThreshold) {
    Play({{{{0, B, 100, 100}, {1, B, 200, 100}}}, {{{0, S, 100, 100}, {1, M, 210, 100}}}});
    ASSERT_EQ(log, std::vector<std::string>{"pinch"});
    // The distance grows from 100 to 110 pixels. Ten pixels give -0.2, so one pixel counts 0.02,
    // and spreading the fingers is negative.
    EXPECT_NEAR(lastPinch, -0.2f, 1e-5);
    // The fingers are still down, so this goes on from the distance of 110; five pixels closer
    // give 0.1.
    Play({{{{0, S, 100, 100}, {1, M, 205, 100}}}});
    EXPECT_NEAR(lastPinch, 0.1f, 1e-5);  // fingers together: positive
}

TEST_F(GestureTest, StreamsAreSharedAndCompleteOnDestroy) {
    std::vector<std::string> done;
    // The subscriptions here join the fixture's own on the same streams and are not stored, since
    // completion ends them.
    trigger->OnPointerDownAsObservable().Subscribe([](auto) {}, [](std::exception_ptr) {},
                                                   [&] { done.push_back("tap"); });
    trigger->OnLongPointerDownAsObservable().Subscribe([](auto) {}, [](std::exception_ptr) {},
                                                       [&] { done.push_back("long"); });
    trigger->OnEndDragAsObservable().Subscribe([](auto) {}, [](std::exception_ptr) {},
                                               [&] { done.push_back("end"); });
    trigger->OnDragAsObservable().Subscribe([](auto) {}, [](std::exception_ptr) {},
                                            [&] { done.push_back("drag"); });
    trigger->OnPinchAsObservable().Subscribe([](auto) {}, [](std::exception_ptr) {},
                                             [&] { done.push_back("pinch"); });
    // Completion happens inside this call, with no frame run after it. done therefore shows the
    // order in which the trigger completes its streams, and trigger must not be used from here on.
    Engine::DestroyImmediate(&trigger->Object());
    EXPECT_EQ(done, (std::vector<std::string>{"tap", "long", "end", "drag", "pinch"}));
}

}  // namespace
}  // namespace TarvelTest
