// Flying icons to the header counters, the counter bump and the cost label.
#include <gtest/gtest.h>

#include "platform/base/Log.h"
#include "platform/engine/Engine.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Transform.h"
#include "platform/widgets/Label.h"
#include "platform/widgets/Sprite.h"
#include "ui/effects/ItemParticles.h"

namespace {

using platform::engine::Engine;
using platform::engine::Ref;
using platform::engine::SceneObject;
using platform::engine::Vector3;
using platform::widgets::Curve;

// Builds a small header with one counter, HeaderNav/Box/Coin/Icon, and the particle manager beside
// it. The other counters are absent, which the missing-target test uses.
class ItemParticlesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Engine::Reset();
        Engine::SetTargetFrameRate(30);
        auto* header = Engine::CreateObject("HeaderNav");
        auto* coin = Engine::CreateObject(
            "Icon", Engine::CreateObject("Coin", Engine::CreateObject("Box", header)));
        // Icons start at the origin, so halfway along the flight x is 2.5.
        coin->GetTransform().SetPosition({5, 3, 0});
        bump = coin->AddComponent<ItemInAnimation>();
        manager = Engine::CreateObject("ItemParticleManager", header)
                      ->AddComponent<ItemParticleManager>();
        // Linear curves make progress proportional to time, so the halfway checks can be worked
        // out by hand.
        for (Curve* c : {&manager->animationX, &manager->animationY, &manager->animSize})
            *c = Curve::Linear();
        // Lets the new components run their first frame before a test uses them.
        Engine::Frame();
    }
    void TearDown() override { Engine::Reset(); }
    static void Frames(int n) {
        for (int i = 0; i < n; ++i) Engine::Frame();
    }
    SceneObject* Icon() { return Engine::CreateObject("icon"); }
    ItemInAnimation* bump = nullptr;
    ItemParticleManager* manager = nullptr;
    platform::engine::LogCapture log_;
};

TEST_F(ItemParticlesTest, IconFliesShrinksAndBumpsTheCounter) {
    SceneObject* icon = Icon();
    // The Ref turns false once the object is destroyed, whereas the raw pointer would dangle. It
    // is therefore checked before icon is read again in mid-flight.
    Ref<SceneObject> ref = icon;
    int arrived = 0;
    manager->ObjParticle(icon);
    manager->GoTarget(icon, GetAnimation::COIN, [&] { ++arrived; });
    // 22 frames are about 0.73 s, roughly half the flight, so x should be near 2.5 and the icon
    // clearly smaller.
    Frames(22);
    ASSERT_TRUE(ref);
    EXPECT_NEAR(icon->GetTransform().Position().x, 2.5f, 0.3f);
    EXPECT_LT(icon->GetTransform().LocalScale().x, 0.6f);
    // The trail follows the icon (at most one frame behind).
    const Vector3 trail = manager->Object().Child(0)->GetTransform().Position();
    EXPECT_NEAR(trail.x, icon->GetTransform().Position().x, 0.3f);
    EXPECT_NEAR(trail.y, icon->GetTransform().Position().y, 0.3f);
    // After 46 frames, about 1.5 s, the icon has landed: the callback has run once, the icon is
    // gone and the counter is swollen.
    Frames(24);
    EXPECT_EQ(arrived, 1);
    EXPECT_FALSE(ref);
    EXPECT_GT(bump->GetTransform().LocalScale().x, 1.2f);
    Frames(11);
    EXPECT_EQ(bump->GetTransform().LocalScale().x, 1);
    // The manager must drop its entry for a finished flight, or the list would keep growing.
    EXPECT_TRUE(manager->objs.empty());
}

TEST_F(ItemParticlesTest, MissingOrInvalidTargetEndsAtOnce) {
    // LOVE has no counter in this header; MAX and -3 name no target at all and must not be used as
    // an index.
    for (GetAnimation target :
         {GetAnimation::LOVE, GetAnimation::MAX, static_cast<GetAnimation>(-3)}) {
        SceneObject* icon = Icon();
        Ref<SceneObject> ref = icon;
        int arrived = 0;
        manager->GoTarget(icon, target, [&] { ++arrived; });
        // Checked before a frame runs: callers waiting for the arrival must be told within the
        // call, even when there is nowhere to fly. The icon is gone one frame later.
        EXPECT_EQ(arrived, 1);
        Frames(1);
        EXPECT_FALSE(ref);
    }
}

TEST_F(ItemParticlesTest, CostLabelShowsTheAmountRisesAndGoes) {
    EXPECT_STREQ(CostAnimation::IconName(Cost::GEM), "icon_jem");
    // A value outside the named costs falls back to the ticket icon instead of returning null.
    EXPECT_STREQ(CostAnimation::IconName(static_cast<Cost>(9)), "icon_ticket");
    auto* root = Engine::CreateObject("CostUi");
    auto* icon = Engine::CreateObject("Icon", root);
    icon->AddComponent<platform::widgets::Sprite>();
    auto* sum = Engine::CreateObject("Sum", icon)->AddComponent<platform::widgets::Label>();
    auto* cost = root->AddComponent<CostAnimation>();
    Engine::Frame();
    // The icon stays hidden until SetValue supplies an amount, so no empty label shows.
    EXPECT_FALSE(icon->ActiveSelf());
    cost->SetValue(Cost::GEM, -200);
    EXPECT_TRUE(icon->ActiveSelf());
    EXPECT_EQ(sum->Text(), "-200");
    Ref<SceneObject> ref = root;
    cost->AnimationPlay({0, 0, 0});
    Frames(37);
    // After 37 frames, about 1.2 s, the label rests exactly at its end point, offset by (150, 100)
    // from the start passed in. By 54 frames, 1.8 s, it has destroyed its whole object, hence the
    // Ref.
    EXPECT_EQ(root->GetTransform().LocalPosition(), (Vector3{150, 100, 0}));
    Frames(17);
    EXPECT_FALSE(ref);
}

}  // namespace
