// Ambient motion: shuttling travel, cloud and sand sines, the steady spin, the
// kept world size and the one-shot size setter.
#include <gtest/gtest.h>

#include "platform/base/Log.h"
#include "platform/engine/Engine.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Transform.h"
#include "ui/effects/Ambient.h"
#include "ui/effects/SingleMoveStaticInterval.h"

namespace {

using platform::engine::Engine;
using platform::engine::Vector3;

// Runs at a fixed 30 frames a second, so times in the tests translate directly into frame counts.
class AmbientTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Engine::Reset();
        Engine::SetTargetFrameRate(30);
    }
    void TearDown() override { Engine::Reset(); }
    // Adding 0.5 rounds to the nearest frame, so a product just under a whole number loses none:
    // 1.1 s gives 33 frames.
    static void Seconds(float s) {
        for (int i = 0; i < static_cast<int>(s * 30 + 0.5f); ++i) Engine::Frame();
    }
    platform::engine::LogCapture log_;
};

// Follows one full trip: y is about 1 after 1 s, 2 after 2.1 s, clearly lower after 3.1 s and back
// near 0 after 4.3 s. The rotation also has to return to its start.
TEST_F(AmbientTest, TravelShuttlesBetweenStartAndFarEnd) {
    auto* o = Engine::CreateObject("Bird");
    auto* m = o->AddComponent<SingleMoveIntervalObj>();
    m->moveFlg = true;
    m->rotateFlg = true;
    Seconds(1);
    EXPECT_NEAR(o->GetTransform().Position().y, 1, 0.1);
    EXPECT_GT(o->GetTransform().LocalEulerAngles().z, 0);
    Seconds(1.1f);
    const float top = o->GetTransform().Position().y;
    EXPECT_NEAR(top, 2, 0.15);
    Seconds(1);
    EXPECT_LT(o->GetTransform().Position().y, top - 0.5f);
    Seconds(1.2f);
    EXPECT_NEAR(o->GetTransform().Position().y, 0, 0.2);
    EXPECT_NEAR(o->GetTransform().LocalEulerAngles().z, 0, 0.2);

    auto* frozen = Engine::CreateObject("Frozen");
    auto* f = frozen->AddComponent<SingleMoveIntervalObj>();
    f->moveFlg = true;
    // With this switch type the object must stay put although moveFlg is set.
    f->switchType = 1;
    Seconds(1);
    EXPECT_EQ(frozen->GetTransform().Position(), Vector3::Zero());
}

TEST_F(AmbientTest, CloudAndSandSines) {
    auto* cloud = Engine::CreateObject("Cloud");
    cloud->GetTransform().SetPosition({0, 5, 0});
    cloud->AddComponent<SingleMoveStaticInterval>()->moveType =
        SingleMoveStaticInterval::MoveType::CloudUpDown;
    auto* sand = Engine::CreateObject("Sand");
    sand->AddComponent<SingleMoveStaticInterval>()->moveType =
        SingleMoveStaticInterval::MoveType::SeaSandLeftRight;
    Engine::Frame();  // the start position is taken before the first step
    // A sine of height 1 around the start y of 5 with a 20 s period: its quarter, half and
    // three-quarter points give 6, 5 and 4.
    const struct { float at, y; } cases[] = {{5, 6}, {10, 5}, {15, 4}};
    // Starts at one frame's length because a frame has already run above.
    float elapsed = 1.0f / 30, maxSand = 0;
    for (const auto& c : cases) {
        // The small margin keeps rounding in the summed time from adding an extra frame.
        while (elapsed < c.at - 1e-4f) {
            Engine::Frame();
            elapsed += 1.0f / 30;
            maxSand = std::max(maxSand, std::abs(sand->GetTransform().Position().x));
        }
        EXPECT_NEAR(cloud->GetTransform().Position().y, c.y, 0.02) << c.at;
    }
    // Together the two bounds pin the sand's swing to just about 0.5, without depending on when
    // the peak falls.
    EXPECT_LE(maxSand, 0.5f);
    EXPECT_GT(maxSand, 0.49f);
}

TEST_F(AmbientTest, SpinSizeAndSetter) {
    auto* spin = Engine::CreateObject("Spin");
    spin->AddComponent<rotateZ>();
    auto* parent = Engine::CreateObject("Parent");
    auto* child = Engine::CreateObject("Child", parent);
    child->AddComponent<ScaleSet>();
    auto* person = Engine::CreateObject("Person");
    auto* size = person->AddComponent<CharacterSizeSetting>();
    size->setValue(0.8f, 1.5f);
    Seconds(1);
    // 30 degrees a second is 1 degree a frame, so the tolerance allows the spin to be one frame
    // off.
    EXPECT_NEAR(spin->GetTransform().LocalEulerAngles().z, 30, 1.01);
    EXPECT_EQ(person->GetTransform().LocalScale(), (Vector3{0.8f, 0.8f, 1}));
    EXPECT_EQ(person->GetTransform().LocalPosition().y, 1.5f);
    // The setter works once: after applying size and height it leaves its object inactive.
    EXPECT_FALSE(person->ActiveSelf());
    parent->GetTransform().SetLocalScale({2, 2, 2});
    Engine::Frame();
    // The parent's scale of 2 must be cancelled by a local scale of 0.5, which the child works out
    // in the frame just run.
    EXPECT_NEAR(child->GetTransform().LossyScale().x, 1, 1e-4);
}

}  // namespace
