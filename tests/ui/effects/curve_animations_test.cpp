// Curve-driven components: the two-curve slide, the hopping children, the
// pulse, the finger hint and the sprite helpers.
#include <gtest/gtest.h>

#include "platform/base/Log.h"
#include "platform/engine/Engine.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Transform.h"
#include "ui/effects/CurveAnimations.h"
#include "ui/effects/TutoriAnimation.h"

namespace {

using platform::engine::Engine;
using platform::engine::Vector3;
using platform::widgets::Curve;

// The fixed rate of 30 frames a second makes Frames(15) half a second; the tests below count on
// it.
class CurveAnimationTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Engine::Reset();
        Engine::SetTargetFrameRate(30);
    }
    void TearDown() override { Engine::Reset(); }
    static void Frames(int n) {
        for (int i = 0; i < n; ++i) Engine::Frame();
    }
    platform::engine::LogCapture log_;
};

// Up to 1 at the middle, back to 0 at the end.
Curve Hump() {
    // Because the curve ends at 0, anything driven by it finishes where it began, not at its
    // target.
    return Curve({{0, 0, 0, 0}, {0.5f, 1, 0, 0}, {1, 0, 0, 0}});
}

// Halfway, the linear x has reached 5 while the hump puts y at its full 10. At the end x is 10 but
// y is back at 0; z ends at 10, so it does not follow yCurve.
TEST_F(CurveAnimationTest, DetailsSlideUsesOneCurvePerAxis) {
    auto* d = Engine::CreateObject("Panel")->AddComponent<DetailsAnimation>();
    d->from = {0, 0, 0};
    d->to = {10, 10, 10};
    d->time = 1;
    d->xCurve = Curve::Linear();
    d->yCurve = Hump();
    bool done = false;
    d->callback = [&] { done = true; };
    d->AnimationPlay();
    Frames(15);
    const Vector3 mid = d->GetTransform().LocalPosition();
    EXPECT_NEAR(mid.x, 5, 0.4);
    EXPECT_NEAR(mid.y, 10, 0.4);
    // 35 frames in all, a little over the 1 s duration, so the slide has ended and the final
    // position can be compared exactly.
    Frames(20);
    EXPECT_TRUE(done);
    EXPECT_EQ(d->GetTransform().LocalPosition(), (Vector3{10, 0, 10}));
}

TEST_F(CurveAnimationTest, ChildrenHopOneAfterAnother) {
    auto* row = Engine::CreateObject("Row");
    for (int i = 0; i < 3; ++i) Engine::CreateObject("c", row);
    row->AddComponent<DiscountAnimation>()->anim = Hump();
    auto y = [row](int i) {
        return row->GetTransform().GetChild(static_cast<std::size_t>(i))->LocalPosition().y;
    };
    Frames(3);  // 0.1 s: child 0 mid-hop, child 1 just started
    EXPECT_GT(y(0), 50);
    // The last child has not left the ground yet, which shows that the hops are staggered.
    EXPECT_LT(y(2), 1);
    Frames(12);  // 0.5 s: every hop is over
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(y(i), 0, 1e-3) << i;
    // The next pass starts at about 1.3 s.
    Frames(20);
    // About 1.17 s have passed and the row is still resting; seven more frames reach 1.4 s, inside
    // the next pass.
    EXPECT_NEAR(y(0), 0, 1e-3);
    Frames(7);
    EXPECT_GT(y(0), 10);
}

TEST_F(CurveAnimationTest, PulseTwiceThenRest) {
    auto* badge = Engine::CreateObject("Badge")->AddComponent<ClearAnimation>();
    badge->anim = Hump();
    float peak = 0;
    for (int i = 0; i < 30; ++i) {
        Engine::Frame();
        // The scale rises and falls between checks, so the highest value is collected frame by
        // frame.
        peak = std::max(peak, badge->GetTransform().LocalScale().x);
    }
    EXPECT_NEAR(peak, 1.1f, 0.01);
    Frames(5);  // resting
    EXPECT_NEAR(badge->GetTransform().LocalScale().x, 1, 0.01);
}

TEST_F(CurveAnimationTest, FingerHintPlaysOnEveryActivationAndSpriteHelpers) {
    auto* o = Engine::CreateObject("Finger");
    // The object is inactive while it is put together, so the callback is in place before the
    // first activation and no early play is counted.
    o->SetActive(false);
    auto* path = o->AddComponent<TutoriAnimation>();
    int plays = 0;
    path->callback = [&] { ++plays; };
    o->AddComponent<FingerGestureAnimation>();
    o->SetActive(true);
    // Activation counts only as a change from inactive, so the object is switched off before the
    // second play. No frame runs, so the callback must fire within SetActive itself.
    o->SetActive(false);
    o->SetActive(true);
    EXPECT_EQ(plays, 2);

    auto* s = Engine::CreateObject("S");
    s->GetTransform().SetLocalPosition({1, 2, 3});
    auto* change = s->AddComponent<SpriteChange>();
    change->ChangeSpriteName("x");  // no sprite widget: nothing
    change->SetScale(2);
    // Moves the object away so that SetDefPos has something to undo. The default (1, 2, 3) must
    // have been stored by now, as no frame has run.
    s->GetTransform().SetLocalPosition({0, 0, 0});
    change->SetDefPos();
    EXPECT_EQ(s->GetTransform().LocalPosition(), (Vector3{1, 2, 3}));
    EXPECT_EQ(s->GetTransform().LocalScale(), (Vector3{2, 2, 2}));
}

}  // namespace
