// The touch and move particle effects, the hop of a finished product and the
// flip-book.
#include <gtest/gtest.h>

#include "platform/base/Log.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Input.h"
#include "platform/engine/Scene.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Texture.h"
#include "platform/engine/Transform.h"
#include "platform/render/Renderer.h"
#include "platform/widgets/Registration.h"
#include "platform/widgets/TextureWidget.h"
#include "ui/effects/Easing.h"
#include "ui/effects/Particles.h"
#include "ui/effects/SpecialAnimations.h"

namespace {

using platform::engine::Engine;
using platform::engine::Input;
using platform::engine::SceneObject;
using platform::engine::Touch;
using platform::engine::TouchPhase;
using platform::engine::Vector3;
using platform::render::ParticleSystem;

// Frame stepping is the only thing that moves time here: a test changes state, runs frames, then
// reads the result.
class ParticlesTest : public ::testing::Test {
  protected:
    // The 30 fps target makes a frame worth 1/30 s of engine time, which the durations in the
    // tests below rely on.
    void SetUp() override {
        Engine::Reset();
        Engine::SetTargetFrameRate(30);
        platform::widgets::RegisterComponents();
        RegisterEffects();
    }
    void TearDown() override { Engine::Reset(); }
    static void Frames(int n) {
        for (int i = 0; i < n; ++i) Engine::Frame();
    }
    // Steps whole frames until the engine clock reaches the end. The 1e-6 slack stops rounding in
    // the summed frame times from costing one frame more: 0.4 s is 12 frames, not 13.
    static void Seconds(double s) {
        const double end = Engine::Time() + s;
        while (Engine::Time() < end - 1e-6) Frames(1);
    }
    platform::engine::LogCapture log_;
};

TEST_F(ParticlesTest, TheFirstTouchDrivesTheClickAndDragEffects) {
    Particle::Initialize();
    Frames(1);
    auto* p = Engine::FindObjectOfType<Particle>();
    ASSERT_NE(p, nullptr);
    ASSERT_NE(p->ClickSystem(), nullptr);
    EXPECT_FALSE(p->ClickSystem()->IsPlaying());
    // An injected touch is taken up by the next frame, so a frame follows each group of injections
    // before anything is checked.
    Input::Inject(Touch(0, TouchPhase::Began, {100, 100}));
    Frames(1);
    EXPECT_TRUE(p->ClickSystem()->IsPlaying());
    EXPECT_TRUE(p->DragSystem()->IsPlaying());
    // Kept as a value, since the same transform is read again after the move to show that it has
    // not changed.
    const Vector3 began = p->m_ClickParticle.Get()->GetTransform().Position();
    // Only the first finger moves the drag effect; the click stays put.
    Input::Inject(Touch(0, TouchPhase::Moved, {300, 100}));
    Input::Inject(Touch(1, TouchPhase::Moved, {600, 600}));
    Frames(1);
    // The finger went from x 100 to x 300, so the drag effect must now lie to the right of where
    // the touch began.
    const Vector3 dragged = p->m_DragParticle.Get()->GetTransform().Position();
    EXPECT_GT(dragged.x, began.x);
    EXPECT_EQ(p->m_ClickParticle.Get()->GetTransform().Position(), began);
    Input::Inject(Touch(0, TouchPhase::Ended, {300, 100}));
    Frames(1);
    EXPECT_FALSE(p->ClickSystem()->IsPlaying());
    EXPECT_FALSE(p->DragSystem()->IsPlaying());
}

TEST_F(ParticlesTest, TheMoveSparkleFollowsItsTargetUntilItIsGone) {
    auto* sparkle = BuilMoveParticle::Instance();
    ASSERT_NE(sparkle, nullptr);
    // The sparkle is shared: asking again returns the same object instead of building a second
    // one.
    EXPECT_EQ(BuilMoveParticle::Instance(), sparkle);
    sparkle->Stop();  // before any Play: only an idle system stops
    auto* target = Engine::CreateObject("house");
    target->GetTransform().SetPosition({3, 4, 0});
    sparkle->Play(target);
    // The position is taken over during a frame, so one must run before the sparkle stands at the
    // house.
    Frames(1);
    EXPECT_TRUE(sparkle->System()->IsPlaying());
    EXPECT_EQ(sparkle->GetTransform().Position(), (Vector3{3, 4, 0}));
    // The sparkle was told to follow this object and is not told that it goes. The two frames show
    // that it stays at the last position, (3,4,0), once its target is destroyed.
    Engine::Destroy(target);
    Frames(2);
    EXPECT_EQ(sparkle->GetTransform().Position(), (Vector3{3, 4, 0}));
    sparkle->Stop();
    // Stopping takes effect at once; no frame runs between the call and this check.
    EXPECT_FALSE(sparkle->System()->IsPlaying());
    ASSERT_NE(GrassRemoveParticle::Particle(), nullptr);
    EXPECT_EQ(GrassRemoveParticle::Particle(), GrassRemoveParticle::Particle());
}

TEST_F(ParticlesTest, AProductHopsAfterItsDelayLandsOnTheTargetAndCallsBack) {
    auto* root = Engine::CreateObject("root");
    auto* product = Engine::CreateObject("product", root);
    // With play-on-awake off, a playing system can only mean that the hop started it. The same
    // holds for the landing effect below.
    product->AddComponent<ParticleSystem>()->SetPlayOnAwake(false);
    Engine::CreateObject("landing", product)->AddComponent<ParticleSystem>()->SetPlayOnAwake(false);
    auto* target = Engine::CreateObject("target", root);
    target->GetTransform().SetLocalPosition({200, 50, 0});
    auto* hop = product->AddComponent<SpecialAnimation>();
    // Timeline from Play: waiting until 0.5 s, in the air until 1.5 s, then landed. The checks
    // fall at about 0.4, 0.6 and 1.6 s, clear of both edges.
    hop->Delaytime = 0.5f;
    hop->time = 1;
    hop->target = target;
    hop->yCurve = platform::widgets::Curve{{0, 0}, {1, 10}};
    Frames(1);
    bool landed = false;
    hop->Play([&] { landed = true; });
    Seconds(0.4);
    EXPECT_FALSE(product->GetComponent<ParticleSystem>()->IsPlaying());
    Seconds(0.2);
    EXPECT_TRUE(product->GetComponent<ParticleSystem>()->IsPlaying());
    Seconds(1.0);
    EXPECT_TRUE(landed);
    // On landing the effects change over: the product's own system stops and the one on its child
    // "landing" starts.
    EXPECT_FALSE(product->GetComponent<ParticleSystem>()->IsPlaying());
    EXPECT_TRUE(product->Find("landing")->GetComponent<ParticleSystem>()->IsPlaying());
    // The hop ends at the target's x of 200 but 20 above its y of 50, so the end position is not
    // simply the target's.
    EXPECT_EQ(product->GetTransform().LocalPosition(), (Vector3{200, 70, 0}));
}

TEST_F(ParticlesTest, TheFlipBookShowsEachFrameInOrderAndNeverPastTheLast) {
    auto* o = Engine::CreateObject("gif");
    auto* widget = o->AddComponent<platform::widgets::TextureWidget>();
    auto* gif = o->AddComponent<GifAnimation>();
    // The names are out of order on purpose, with two-digit ones among them, so that sorting as
    // text and sorting as numbers give different results.
    for (const char* name : {"10", "2", "1", "3", "4", "5", "6", "7", "8", "9", "11", "12"}) {
        auto t = std::make_shared<platform::engine::Texture>(1, 1);
        t->SetName(name);
        gif->textures.push_back(t);
    }
    // Twelve textures in 1.2 s give each one 0.1 s.
    gif->time = 1.2f;
    Frames(1);
    gif->setDefTexture();
    EXPECT_EQ(widget->Texture()->Name(), "10");  // the first in the layout's order
    EXPECT_EQ(gif->textures.front()->Name(), "1");
    // Index 9 holds "10" only in number order; sorted as text, "10" would come right after "1" and
    // "7" would stand here.
    EXPECT_EQ(gif->textures[9]->Name(), "10");
    EXPECT_EQ(gif->FrameAt(0.05f), 0u);
    // 0.55 s of 1.2 s, times 12 textures, is 5.5, which is cut down to index 5. A time past the
    // end, such as 5 s, stays on the last index, 11.
    EXPECT_EQ(gif->FrameAt(0.55f), 5u);
    EXPECT_EQ(gif->FrameAt(5.0f), 11u);
    gif->curve = platform::widgets::Curve{{0, 0}, {1, 3}};  // overshooting curve
    // At 1.1 s the curve is already well above 1, which would point beyond the twelve textures;
    // the index is held at 11.
    EXPECT_EQ(gif->FrameAt(1.1f), 11u);
    bool done = false;
    gif->callback = [&] { done = true; };
    gif->StartRoutine(gif->StartAnimation());
    // Slightly longer than the 1.2 s run, so the callback must have come by then.
    Seconds(1.3);
    EXPECT_TRUE(done);
}

}  // namespace
