// The test-scene aids: buildings under MapTest leave the player record, and
// the one-per-map ones are named in the log; a missing atlas is swallowed.
#include "RewardFixture.h"
#include "map/objects/Incubator.h"
#include "map/objects/Mailbox.h"
#include "map/objects/MapObject.h"
#include "platform/render/Renderer.h"
#include "ui/story/rewards/DebugAids.h"

namespace Tarvel::UI::testing {
namespace {

using platform::engine::Engine;

TEST_F(RewardTest, MapTestDetachesAndNamesItsBuildings) {
    auto* root = Engine::CreateObject("TestScene");
    // The root stays inactive while the buildings are added and numbered, so the aid starts only
    // when the whole tree is ready.
    root->SetActive(false);
    auto make = [root](const char* name) { return Engine::CreateObject(name, root); };
    auto* a = make("bakery")->AddComponent<MapObjects::Incubator>();
    auto* b = make("juicer")->AddComponent<MapObjects::Incubator>();
    // Held through its base type, the one-per-map kind, whose object name is expected in the error
    // log.
    MapObjects::Unique* u = make("well")->AddComponent<MapObjects::Mailbox>();
    a->Index = 3;
    b->Index = 4;
    u->Index = 5;
    root->AddComponent<MapTest>();
    root->SetActive(true);
    Frames(2);
    // The numbers 3, 4 and 5 were set by hand, so -1 proves that each building was detached and
    // not merely left at a default.
    EXPECT_EQ(a->Index, -1);
    EXPECT_EQ(b->Index, -1);
    EXPECT_EQ(u->Index, -1);
    EXPECT_TRUE(log_.Contains(platform::engine::LogLevel::Error, "well"));

    auto* line = Engine::CreateObject("line");
    auto* r = line->AddComponent<platform::render::LineRenderer>();
    line->AddComponent<GLLine>();
    Frames(1);
    // The count is asserted first because the second point is read by index next.
    ASSERT_EQ(r->PositionCount(), 2u);
    EXPECT_EQ(r->Positions()[1], (platform::engine::Vector3{1, 1, 0}));
    EXPECT_FLOAT_EQ(r->StartWidth(), 0.1f);
}

}  // namespace
}  // namespace Tarvel::UI::testing
