/*
 * Checks keyframe curves on their own, then tweens that animate objects over game time. Frames run
 * at a thirtieth of a second, and the first one after a start samples the starting value without
 * advancing, so a tween of 0.1 s needs four frames and one of 0.2 s needs seven. Tween::Begin
 * takes the object's current value as the start and reuses a tween of the same type, which is why
 * several tests call it twice on one object. Finish callbacks run from within a frame, so they can
 * be added after Begin.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "WidgetFixture.h"
#include "platform/engine/Engine.h"
#include "platform/widgets/Curve.h"
#include "platform/widgets/JsonRead.h"
#include "platform/widgets/Panel.h"
#include "platform/widgets/Sprite.h"
#include "platform/widgets/Tween.h"

namespace platform::widgets::testing {
namespace {

using engine::Engine;
using engine::SceneObject;
using engine::Vector3;

// Adds nothing to WidgetTest; it only gives the tests that need the engine a suite of their own.
// The curve tests use plain TEST, as they create no objects.
class TweenTest : public WidgetTest {};

TEST(CurveTest, EvaluatesHermiteSegmentsAndHoldsOutsideTheKeys) {
    // A key is time, value, incoming tangent, outgoing tangent. Between two keys, the outgoing
    // tangent of the first (-1) and the incoming tangent of the second (-2) shape the curve.
    const Curve show{{0, 0, 0, -1}, {1, 1, -2, 0}};
    const Curve linear = Curve::Linear();
    // An infinite tangent makes the segment a step: the left key's value holds until the next key
    // is reached, so 0.7 still gives 0.
    const Curve step{{0, 0, 0, INFINITY}, {1, 1, 0, 0}};
    // Segments two units long show that time is scaled to the segment: t = 3 is halfway from 2 to
    // 4, and with flat tangents that gives the midpoint of 20 and 0, which is 10.
    const Curve uneven{{0, 10, 0, 0}, {2, 20, 0, 0}, {4, 0, 0, 0}};
    struct Case {
        const Curve* curve;
        float t;
        float expected;
    };
    const std::vector<Case> cases = {
        {&linear, 0.25f, 0.25f},
        {&linear, 0.5f, 0.5f},
        {&linear, -1, 0},
        {&linear, 3, 1},
        // -5s^3 + 7s^2 - s: overshoots above 1 before settling.
        {&show, 0.5f, 0.625f},
        {&show, 0.8f, 1.12f},
        {&show, 1, 1},
        {&show, 0, 0},
        {&step, 0.7f, 0},
        {&uneven, 1, 15},
        {&uneven, 3, 10},
        {&uneven, 2, 20},
    };
    for (const auto& c : cases) EXPECT_NEAR(c.curve->Evaluate(c.t), c.expected, 1e-5f) << c.t;
    // A curve without keys gives 0, and one with a single key gives that key's value even before
    // its time.
    EXPECT_EQ(Curve().Evaluate(0.5f), 0);
    const Curve single{{0.5f, 7, 0, 0}};
    EXPECT_EQ(single.Evaluate(0.1f), 7);
}

TEST(CurveTest, KeepsKeysOrderedByTime) {
    Curve c;
    c.AddKey({1, 1, 0, 0});
    c.AddKey({0, 0, 0, 0});
    c.AddKey({0.5f, 2, 0, 0});
    ASSERT_EQ(c.Keys().size(), 3u);
    EXPECT_EQ(c.Keys()[0].time, 0);
    EXPECT_EQ(c.Keys()[1].time, 0.5f);
    EXPECT_EQ(c.Keys()[2].time, 1);
}

// A curve in a template: keys with or without tangents; a malformed key is an
// error naming the property, and an absent one keeps the curve.
TEST(CurveTest, ReadsFromATemplateProperty) {
    Curve c = Curve::Linear();
    json::Read(nlohmann::json::object(), "yCurve", c);
    EXPECT_EQ(c, Curve::Linear());
    json::Read(nlohmann::json::parse(R"({"yCurve": [[0, 0, 0, 4], [0.5, 1], [1, 0, -4, 0]]})"),
               "yCurve", c);
    // The middle key has just two numbers, so its tangents become 0. Two or four numbers are
    // accepted; the case with three below is an error.
    ASSERT_EQ(c.Keys().size(), 3u);
    EXPECT_EQ(c.Keys()[1], (Keyframe{0.5f, 1, 0, 0}));
    EXPECT_FLOAT_EQ(c.Evaluate(0.5f), 1);
    // These strings are well-formed JSON, so parsing succeeds and the error has to come from
    // json::Read.
    for (const char* bad :
         {R"({"yCurve": 3})", R"({"yCurve": [[0, 0, 1]]})", R"({"yCurve": [["a", 0]]})"}) {
        SCOPED_TRACE(bad);
        try {
            json::Read(nlohmann::json::parse(bad), "yCurve", c);
            // Reached only when Read accepts the bad value. An exception of another type passes
            // the catch below and fails the test as well.
            ADD_FAILURE() << "no error";
        } catch (const FormatException& e) {
            EXPECT_NE(std::string(e.what()).find("yCurve"), std::string::npos);
        }
    }
}

TEST_F(TweenTest, BeginRunsFromCurrentValueToTargetOverGameTime) {
    auto* o = Engine::CreateObject("W");
    auto* sprite = o->AddComponent<Sprite>();
    sprite->SetAlpha(0.25f);
    auto* t = Tween::Begin<TweenAlpha>(*o, 0.2f, 1.0f);
    EXPECT_EQ(t->From(), 0.25f);
    int finished = 0;
    t->AddOnFinished([&] { ++finished; }, true);

    Engine::Frame();  // the first step samples the start
    EXPECT_FLOAT_EQ(sprite->Alpha(), 0.25f);
    Frames(3);  // 0.1 s
    // Half of 0.2 s has passed: 0.25 + 0.5 * (1 - 0.25) = 0.625.
    EXPECT_NEAR(sprite->Alpha(), 0.625f, 1e-4f);
    Frames(2);
    EXPECT_LT(sprite->Alpha(), 1.0f);
    EXPECT_EQ(finished, 0);
    // Six steps of a thirtieth should make 0.2 s, but a float sum can land just below it. The
    // tween has to accept that as the end, or it would finish a frame late.
    Engine::Frame();  // 0.2 s: summed frame steps still finish on time
    EXPECT_EQ(sprite->Alpha(), 1.0f);
    EXPECT_EQ(finished, 1);
    EXPECT_TRUE(t->Finished());
    EXPECT_FALSE(t->Enabled());
    // The one-shot callback is removed after it ran, and the finished tween disables itself.
    EXPECT_EQ(t->OnFinishedCount(), 0u);
    Frames(3);
    EXPECT_EQ(finished, 1);
}

TEST_F(TweenTest, BeginReusesTheTweenAndStartsPlain) {
    auto* o = Engine::CreateObject("W");
    auto* first = Tween::Begin<TweenScale>(*o, 0.3f, Vector3::One());
    first->SetCurve(Curve{{0, 0, 0, -1}, {1, 1, -2, 0}});
    first->SetStyle(Tween::Style::PingPong);
    first->SetDelay(1);
    // The second Begin must clear the curve, style and delay left by the first. Otherwise a plain
    // tween would inherit the ping-pong and never finish.
    auto* second = Tween::Begin<TweenScale>(*o, 0.2f, Vector3::Zero());
    EXPECT_EQ(first, second);
    EXPECT_EQ(o->GetComponents<TweenScale>().size(), 1u);
    EXPECT_FALSE(second->GetCurve().has_value());
    EXPECT_EQ(second->GetStyle(), Tween::Style::Once);
    EXPECT_EQ(second->Delay(), 0);
    EXPECT_EQ(second->Duration(), 0.2f);
}

TEST_F(TweenTest, OneShotCallbacksRunOncePersistentOnesEveryFinish) {
    auto* o = Engine::CreateObject("W");
    std::vector<std::string> calls;
    auto* t = Tween::Begin<TweenPosition>(*o, 0.1f, Vector3{10, 0, 0});
    t->AddOnFinished([&] { calls.push_back("always"); });
    t->AddOnFinished(
        [&] {
            calls.push_back("once");
            EXPECT_EQ(Tween::Current(), t);
        },
        true);
    // An exception from a callback ends up in the log and doesn't leave the frame.
    t->AddOnFinished([] { throw std::runtime_error("broken callback"); }, true);
    Frames(4);
    EXPECT_EQ(calls, (std::vector<std::string>{"always", "once"}));
    EXPECT_TRUE(log_.Contains(engine::LogLevel::Error, "broken callback"));
    // Current points to the tween only while its callbacks run; afterwards it is null again.
    EXPECT_EQ(Tween::Current(), nullptr);

    // Starting again on the same tween keeps the persistent callback, while the one-shot ones are
    // gone, so just "always" is added.
    Tween::Begin<TweenPosition>(*o, 0.1f, Vector3{0, 0, 0});
    Frames(4);
    EXPECT_EQ(calls, (std::vector<std::string>{"always", "once", "always"}));
    EXPECT_EQ(o->GetTransform().LocalPosition(), Vector3::Zero());
}

TEST_F(TweenTest, ZeroDurationPutsTargetAtOnceAndFinishesNextFrameEvenWhenInactive) {
    auto* o = Engine::CreateObject("W");
    o->GetTransform().SetLocalScale({2, 2, 2});
    o->SetActive(false);
    auto* t = Tween::Begin<TweenScale>(*o, 0, Vector3::Zero());
    // The target is applied inside Begin itself, before any frame and although the object is
    // inactive.
    EXPECT_EQ(o->GetTransform().LocalScale(), Vector3::Zero());
    int finished = 0;
    t->AddOnFinished([&] { ++finished; }, true);
    // The finish waits for the next frame. Were it reported inside Begin, this callback, added
    // after it, would miss it.
    EXPECT_EQ(finished, 0);
    Engine::Frame();
    EXPECT_EQ(finished, 1);
    Frames(2);
    EXPECT_EQ(finished, 1);
}

TEST_F(TweenTest, RestartCancelsAPendingZeroDurationFinish) {
    auto* o = Engine::CreateObject("W");
    int finished = 0;
    auto* t = Tween::Begin<TweenPosition>(*o, 0, Vector3{5, 0, 0});
    t->AddOnFinished([&] { ++finished; });
    // The restart drops the finish still waiting from the zero-duration run. The callback stays,
    // so it fires once, after the start frame and six steps of the new run.
    Tween::Begin<TweenPosition>(*o, 0.2f, Vector3{0, 0, 0});
    Engine::Frame();
    EXPECT_EQ(finished, 0);
    Frames(6);
    EXPECT_EQ(finished, 1);
}

TEST_F(TweenTest, TimeWhileInactiveDoesNotCount) {
    auto* o = Engine::CreateObject("W");
    auto* t = Tween::Begin<TweenPosition>(*o, 0.2f, Vector3{60, 0, 0});
    Frames(4);  // start + 3 steps = 0.1 s
    EXPECT_NEAR(o->GetTransform().LocalPosition().x, 30, 1e-3f);
    o->SetActive(false);
    // A full second passes, five times the duration, so any counting of inactive time would show
    // as a finished tween.
    Frames(30);
    o->SetActive(true);
    // The first frame after reactivation adds no time, just like the first frame of a run; the
    // three after it cover the remaining 0.1 s.
    Engine::Frame();  // resumes where it was
    EXPECT_NEAR(o->GetTransform().LocalPosition().x, 30, 1e-3f);
    Frames(3);
    EXPECT_EQ(o->GetTransform().LocalPosition().x, 60);
    EXPECT_TRUE(t->Finished());
}

TEST_F(TweenTest, LoopAndPingPongNeverFinish) {
    auto* o = Engine::CreateObject("W");
    auto* t = o->AddComponent<TweenPosition>();
    t->SetFrom({0, 0, 0});
    t->SetTo({30, 0, 0});
    t->SetDuration(0.1f);
    t->SetStyle(Tween::Style::PingPong);
    int finished = 0;
    t->AddOnFinished([&] { ++finished; });
    std::vector<float> xs;
    for (int i = 0; i < 8; ++i) {
        Engine::Frame();
        xs.push_back(o->GetTransform().LocalPosition().x);
    }
    // The tween covers 30 in 0.1 s, so 10 a frame, and turns round at both ends without repeating
    // the end value.
    const std::vector<float> expected = {0, 10, 20, 30, 20, 10, 0, 10};
    for (std::size_t i = 0; i < xs.size(); ++i) EXPECT_NEAR(xs[i], expected[i], 1e-3f) << i;

    t->SetStyle(Tween::Style::Loop);
    // Play starts over: the last ping-pong sample was 10 and the first loop sample is 0.
    t->Play();
    xs.clear();
    for (int i = 0; i < 5; ++i) {
        Engine::Frame();
        xs.push_back(o->GetTransform().LocalPosition().x);
    }
    // xs[3] lies on the wrap-around itself.
    EXPECT_NEAR(xs[0], 0, 1e-3f);
    EXPECT_NEAR(xs[1], 10, 1e-3f);
    EXPECT_NEAR(xs[2], 20, 1e-3f);
    EXPECT_NEAR(xs[4], 10, 1e-3f);
    EXPECT_EQ(finished, 0);
}

TEST_F(TweenTest, ReversePlayRunsBackToTheStartValue) {
    auto* o = Engine::CreateObject("W");
    auto* t = Tween::Begin<TweenPosition>(*o, 0.1f, Vector3{30, 0, 0});
    Frames(4);
    // Playing backwards starts from the end value, 30, and takes as long as playing forwards.
    // Reaching the start counts as finishing.
    t->Play(false);
    Engine::Frame();
    EXPECT_NEAR(o->GetTransform().LocalPosition().x, 30, 1e-3f);
    Frames(3);
    EXPECT_NEAR(o->GetTransform().LocalPosition().x, 0, 1e-3f);
    EXPECT_TRUE(t->Finished());
}

TEST_F(TweenTest, AlphaTweenFadesAPanelOrKeepsItsOwnValue) {
    auto* withPanel = Engine::CreateObject("P");
    auto* panel = withPanel->AddComponent<Panel>();
    auto* a = Tween::Begin<TweenAlpha>(*withPanel, 0, 0.0f);
    EXPECT_EQ(panel->Alpha(), 0);
    a->SetValue(2);  // clamped by the element
    EXPECT_EQ(panel->Alpha(), 1);

    auto* bare = Engine::CreateObject("Bare");
    auto* b = Tween::Begin<TweenAlpha>(*bare, 0, 0.5f);
    // With no widget or panel to hold the alpha, the tween stores the value itself and reports it
    // back.
    EXPECT_EQ(b->Value(), 0.5f);
}

TEST_F(TweenTest, DestroyedTweenDropsItsPendingFinish) {
    auto* o = Engine::CreateObject("W");
    int finished = 0;
    Tween::Begin<TweenPosition>(*o, 0, Vector3{1, 0, 0})->AddOnFinished([&] { ++finished; });
    // Destroying the object comes between the zero-duration start and the frame that would report
    // it, so the waiting finish must go with the tween.
    Engine::DestroyImmediate(o);
    Frames(2);
    EXPECT_EQ(finished, 0);
}

}  // namespace
}  // namespace platform::widgets::testing
