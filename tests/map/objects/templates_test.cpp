// The sample templates of the farm's buildings, boards, obstacles, locked
// land and decorations build the objects with the parts they look for.
#include <gtest/gtest.h>

#include "map/objects/Bell.h"
#include "map/objects/Deco.h"
#include "map/objects/Home.h"
#include "map/objects/Mailbox.h"
#include "map/objects/MissionBoard.h"
#include "map/objects/Obstacle.h"
#include "map/objects/QuestBoard.h"
#include "map/objects/Silo.h"
#include "map/objects/Tuple.h"
#include "map/objects/Wagon.h"
#include "map/objects/Warehouse.h"
#include "platform/engine/Template.h"
#include "platform/physics2d/Collider2D.h"
#include "tests/map/objects/ObjectsFixture.h"

namespace TarvelTest {
namespace {

using MapObjects::MapObject;

// Builds each sample template under the map's foreground and checks that the result has what its
// object class looks for. The table pairs a template code with a type check and the expected
// skeletons and particles, and one loop runs every row through the same steps. The type check is a
// template function so that its address can sit in the table as a plain function pointer.
template <class T>
bool Is(MapObject* o) {
    // A class derived from T passes too, and a null object does not.
    return dynamic_cast<T*>(o) != nullptr;
}

TEST_F(ObjectsTest, SampleTemplatesBuildTheirObjects) {
    struct Case {
        const char* code;
        bool (*is)(MapObject*);
        // Compared as a whole list, so the order in which the object reports its skeletons matters
        // as well as their names.
        std::vector<std::string> skeletons;
        bool particle;
    };
    const Case cases[] = {
        {"silo", &Is<MapObjects::Silo>, {"torso"}, false},
        {"warehouse", &Is<MapObjects::Warehouse>, {"torso"}, false},
        {"home", &Is<MapObjects::Home>, {"torso", "challenge"}, true},
        {"mailbox", &Is<MapObjects::Mailbox>, {"torso"}, true},
        {"bell", &Is<MapObjects::Bell>, {"torso"}, false},
        {"wagon", &Is<MapObjects::Wagon>, {"torso"}, false},
        {"wish_board", &Is<MapObjects::QuestBoard>, {"torso", "busket"}, true},
        {"multi_board", &Is<MapObjects::MissionBoard>, {"torso", "busket", "init"}, true},
        {"smallrock_a", &Is<MapObjects::Obstacle>, {"torso"}, false},
        {"tree_a", &Is<MapObjects::Obstacle>, {"torso"}, false},
        {"mushroom_a", &Is<MapObjects::Obstacle>, {"torso"}, false},
        {"grass_land", &Is<MapObjects::Tuple>, {"grass", "joro", "spray"}, false},
        {"bench", &Is<MapObjects::Deco>, {"torso"}, false},
        {"deco_tarvel_fountain", &Is<MapObjects::Deco>, {"torso"}, false},
    };
    for (const Case& c : cases) {
        // Names the template in a failure message, since all rows share the same assertions.
        SCOPED_TRACE(c.code);
        SceneObject* made = platform::engine::Templates::Instantiate(
            std::string("templates/map/") + c.code, &map->foreground()->Object());
        ASSERT_NE(made, nullptr);
        // Looks the object up by its base class, so a wrong class fails in the type check below
        // rather than here.
        auto* o = made->GetComponent<MapObject>();
        ASSERT_NE(o, nullptr);
        EXPECT_TRUE(c.is(o));
        auto* collider = made->GetComponent<platform::physics2d::Collider2D>();
        ASSERT_NE(collider, nullptr);
        EXPECT_TRUE(collider->IsTrigger());
        std::vector<std::string> names;
        for (auto* s : o->skeletonAnimations()) names.push_back(s->Object().Name());
        EXPECT_EQ(names, c.skeletons);
        const auto* particles =
            made->GetComponentInChildren<platform::render::ParticleSystem>(true);
        EXPECT_EQ(particles != nullptr, c.particle);
        // An effect's particles are the built-in sparkle, not plain squares.
        if (particles) {
            EXPECT_NE(particles->ParticleTexture(), nullptr);
        }
        Engine::Frame();  // enters the map without a placed entry
        // Removes the object before the next row, so templates do not pile up on the foreground.
        Engine::Destroy(made);
    }
}

}  // namespace
}  // namespace TarvelTest
