// What every map object does: its footprint mask, drawing order with mask and
// skeletons, tints, lifting and putting down, storage, the camera glide, the
// tap pulse and the delayed completion.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/DataManager.h"
#include "foundation/Exceptions.h"
#include "map/Area.h"
#include "map/Map.h"
#include "map/Registration.h"
#include "map/objects/MapObject.h"
#include "platform/engine/Application.h"
#include "platform/engine/Camera.h"
#include "platform/engine/Engine.h"
#include "platform/physics2d/Collider2D.h"
#include "platform/render/Renderer.h"
#include "platform/skeleton/SkeletonAnimation.h"
#include "platform/widgets/Tween.h"
#include "tests/data/player/UserFixture.h"

namespace TarvelTest {
namespace {

using platform::engine::Engine;
using platform::engine::SceneObject;
using platform::engine::Vector3;
using platform::render::MeshRenderer;
using platform::render::SpriteRenderer;
using platform::skeleton::SkeletonAnimation;
namespace Shaders = platform::render::Shaders;

// Exercises MapObject through an empty subclass on a small real map. Index, selection and position
// decide how an object is drawn: Index -1 or a lift puts it in front, from 10000 up, and otherwise
// its cell gives the order. SetSelected(true) adds the mask, raises the body and tints the
// pictures, and SetSelected(false) undoes one such step; CheckMap recolours while it tests the
// ground. Selection is also kept in a static flag that all objects share. Timed behaviour is
// counted in engine frames of 1/30 s.
const float cx = Tarvel::Define::CellSize().x;
const float cy = Tarvel::Define::CellSize().y;

// Adds nothing, so what the tests see is the behaviour of MapObject itself.
class Thing : public MapObjects::MapObject {};

// Counts the request that a lift sends to close the build menu; other requests go on to the base
// class.
class NavProbe : public Tarvel::Map::MapScreen {
  public:
    int closeNav = 0;
    void Request(Tarvel::Map::MapRequest request) override {
        if (std::holds_alternative<Tarvel::Map::Ask::CloseBuildMenu>(request)) {
            ++closeNav;
            return;
        }
        MapScreen::Request(std::move(request));
    }
};

// The footprint is text, first side by second side, as in "3x2". The two sides are not
// interchangeable, as the pond's corners show.
Data::Item Sized(const char* code, Data::ItemCategory category, const char* dimension) {
    auto item = MakeItem(code, category);
    item.Dimension = dimension;
    return item;
}

// A map with its camera and foreground; map objects carry two skeletons
// ("body", "shadow"), each with a child picture the tints reach.
class MapObjectBaseTest : public UserTest {
  protected:
    void SetUp() override {
        UserTest::SetUp();
        Engine::Reset();
        platform::engine::Application::SetScreenSize(1334, 750);
        Tarvel::Map::RegisterComponents();
        auto& manager = Tarvel::DataManager::Instance();
        savedOwner = manager.Owner;
        manager.Owner = user;
        Tarvel::DataManager::SetItems({Sized("bakery", Data::ItemCategory::Incubator, "2x2"),
                                       Sized("bench", Data::ItemCategory::Deco_Default, "1x1"),
                                       Sized("pond", Data::ItemCategory::Deco_Default, "3x2")});
        // Becomes entry 0 of the user's mapping, the one meant by tests that set Index = 0.
        Data::UserItem placed;
        placed.Code = "bench";
        user->Mapping()->Add(placed);
        screen = std::make_shared<NavProbe>();
        Tarvel::Map::SetMapScreen(screen);

        root = Engine::CreateObject("map");
        Engine::CreateObject("Camera", root)->AddComponent<platform::engine::Camera>();
        Engine::CreateObject("Foreground", root)->AddComponent<Tarvel::Map::Area>()->category =
            Tarvel::Map::Area::Category::Foreground;
        map = root->AddComponent<Tarvel::Map::Map>();
        // Lets the map wake before Make hangs objects under its foreground.
        Engine::Frame();
        object = Make("bench", {0, 0, 0});
    }
    void TearDown() override {
        // Static, so a test that ends with an object still lifted would leave it set for the next
        // one.
        MapObjects::MapObject::isSelectedStatic = false;
        Tarvel::Map::SetMapScreen(nullptr);
        Tarvel::DataManager::Instance().Owner = savedOwner;
        Engine::Reset();
        UserTest::TearDown();
    }
    Thing* Make(const std::string& name, Vector3 at) {
        auto* o = Engine::CreateObject(name, &map->foreground()->Object());
        o->GetTransform().SetPosition(at);
        auto* thing = o->AddComponent<Thing>();
        for (const char* part : {"body", "shadow"}) {
            auto* s = Engine::CreateObject(part, o);
            s->AddComponent<SkeletonAnimation>();
            // A picture attached to the skeleton: drawn with the runtime's
            // plain shader, so it takes the tints.
            auto* picture = Engine::CreateObject("picture", s)->AddComponent<SpriteRenderer>();
            picture->SetSharedMaterial(
                std::make_shared<platform::render::Material>(Shaders::kSkeleton));
        }
        return thing;
    }
    // The mask comes first when there is one, followed by the skeletons in their list order, so
    // the length also tells whether a mask exists.
    std::vector<std::int32_t> Orders(MapObjects::MapObject* o) {
        std::vector<std::int32_t> orders;
        if (auto* m = o->mask()) orders.push_back(m->GetComponent<MeshRenderer>()->SortingOrder());
        for (auto* s : o->skeletonAnimations()) orders.push_back(s->SortingOrder());
        return orders;
    }
    // The first skeleton's picture renderer, where the tints land.
    SpriteRenderer* Picture(MapObjects::MapObject* o) {
        return o->Object().Find("body/picture")->GetComponent<SpriteRenderer>();
    }
    // Needs a mask: mask() is null until CreateMask or a lift has made one, and again after the
    // object is put down.
    platform::engine::Color MaskColor(MapObjects::MapObject* o) {
        return o->mask()->GetComponent<MeshRenderer>()->SharedMaterial()->GetColor("_Color");
    }

    std::shared_ptr<Data::User> savedOwner;
    std::shared_ptr<NavProbe> screen;
    SceneObject* root = nullptr;
    Tarvel::Map::Map* map = nullptr;
    Thing* object = nullptr;
};

TEST_F(MapObjectBaseTest, DrawingOrderOfMaskAndSkeletons) {
    const auto bench = *Tarvel::DataManager::GetItem("bench");
    struct Case {
        std::int32_t index;
        bool mask;
        std::vector<std::int32_t> orders;
    };
    // Index -1 starts at 10000. A placed object starts at X - 180 * Y, which is 4 - 360 = -356 for
    // cell (4, 2). A mask takes the first number and moves the skeletons up by one, so it stays
    // beneath them.
    for (const auto& c : std::vector<Case>{{-1, false, {10000, 10001}},
                                           {-1, true, {10000, 10001, 10002}},
                                           {0, false, {-356, -355}},
                                           {0, true, {-356, -355, -354}}}) {
        auto* o = Make("bench", {4 * cx, 2 * cy, 0});
        o->Index = c.index;
        if (c.mask) o->CreateMask(bench);
        o->CheckOrderLayer();
        EXPECT_EQ(Orders(o), c.orders) << c.index << " " << c.mask;
    }
}

TEST_F(MapObjectBaseTest, MaskCornersFollowTheItemSize) {
    struct Case {
        const char* code;
        std::vector<Vector3> corners;
    };
    // For a size w x h the left corner is (-(w + h) / 2 * cx, (w - h) / 2 * cy) and the bottom one
    // ((w - h) / 2 * cx, -(w + h) / 2 * cy); right and top are their opposites. 3 x 2 gives -2.5
    // and 0.5 for the left corner, so unequal sides tilt the shape.
    for (const auto& c : std::vector<Case>{
             {"bench", {{-cx, 0, 0}, {0, -cy, 0}, {cx, 0, 0}, {0, cy, 0}}},
             {"bakery", {{-2 * cx, 0, 0}, {0, -2 * cy, 0}, {2 * cx, 0, 0}, {0, 2 * cy, 0}}},
             {"pond",
              {{-2.5f * cx, 0.5f * cy, 0},
               {0.5f * cx, -2.5f * cy, 0},
               {2.5f * cx, -0.5f * cy, 0},
               {-0.5f * cx, 2.5f * cy, 0}}}}) {
        auto* o = Make(c.code, {});
        o->CreateMask(*Tarvel::DataManager::GetItem(c.code));
        ASSERT_NE(o->mask(), nullptr);
        EXPECT_EQ(o->mask()->Name(), "mask");
        const auto mesh = o->mask()->GetComponent<MeshRenderer>()->GetMesh();
        ASSERT_EQ(mesh->Vertices().size(), 4u) << c.code;
        for (std::size_t i = 0; i < 4; ++i) {
            EXPECT_NEAR(mesh->Vertices()[i].x, c.corners[i].x, 1e-5) << c.code << i;
            EXPECT_NEAR(mesh->Vertices()[i].y, c.corners[i].y, 1e-5) << c.code << i;
        }
        // The corners run left, bottom, right, top, so both triangles share the line from left to
        // right. Ground tiles order their corners differently and need another index list.
        EXPECT_EQ(mesh->Triangles(), (std::vector<std::int32_t>{0, 1, 2, 0, 2, 3}));
        EXPECT_EQ(MaskColor(o), MapObjects::MapObject::okMaskColor);
        // A second mask is not made; the order is worked out again.
        auto* first = o->mask();
        o->Index = -1;
        o->CreateMask(*Tarvel::DataManager::GetItem(c.code));
        EXPECT_EQ(o->mask(), first);
        // These are body, shadow and the one mask; a second mask would make four.
        EXPECT_EQ(o->Object().Children().size(), 3u);
    }
}

TEST_F(MapObjectBaseTest, ThePlacementTestColoursTheMaskAndTints) {
    const auto bench = *Tarvel::DataManager::GetItem("bench");
    object->CreateMask(bench);
    // Blocks the cell at the origin, where the fixture's object stands.
    std::vector<Tarvel::Map::MapData> blocked{Tarvel::Map::MapData(0, 0, 7, {1, 1})};
    EXPECT_THROW(object->CheckMap(&blocked, bench), Tarvel::PutAreaException);
    // The colours are changed even though CheckMap throws, so the player sees the refusal while
    // the caller handles the exception.
    EXPECT_EQ(MaskColor(object), MapObjects::MapObject::ngMaskColor);
    auto material = Picture(object)->SharedMaterial();
    // A tint sets _Black as well as _Color, so the plain skeleton shader is replaced by the one
    // for both.
    EXPECT_EQ(material->Shader(), Shaders::kSkeletonTintBlack);
    EXPECT_EQ(material->GetColor("_Color"), (platform::engine::Color{1, 0.6f, 0.6f, 1}));

    // No list or no item: nothing is tested, the mask shows free ground.
    EXPECT_NO_THROW(object->CheckMap(nullptr, bench));
    EXPECT_EQ(MaskColor(object), MapObjects::MapObject::okMaskColor);
    // The blocked cell is still in the list, but without an item there is no footprint to test
    // against it.
    EXPECT_NO_THROW(object->CheckMap(&blocked, std::nullopt));
    EXPECT_EQ(Picture(object)->SharedMaterial()->GetColor("_Black"),
              (platform::engine::Color{0.4f, 0.4f, 0.4f, 1}));
}

TEST_F(MapObjectBaseTest, LiftingAndPuttingDown) {
    object->Index = 0;
    auto* body = object->Object().Find("body");
    object->SetSelected(true);
    EXPECT_EQ(screen->closeNav, 1);
    EXPECT_TRUE(MapObjects::MapObject::isSelectedStatic);
    ASSERT_NE(object->mask(), nullptr);
    // The object has an entry, Index 0, yet while lifted it is drawn in front like a new one.
    EXPECT_EQ(Orders(object), (std::vector<std::int32_t>{10000, 10001, 10002}));
    EXPECT_EQ(Picture(object)->SharedMaterial()->Shader(), Shaders::kSkeletonTintBlack);
    // The value is not compared: a second lift raises again.
    object->SetSelected(true);
    // Each lift adds 0.1, so two give 0.2. One putting down takes off a single 0.1, which is why
    // 0.1 remains further below; lifts and putting down have to come in pairs.
    EXPECT_NEAR(body->GetTransform().LocalPosition().y, 0.2f, 1e-6);

    // Putting down any object clears the shared flag.
    auto* other = Make("other", {});
    // This object was not lifted and the first one is still up, so the flag tells which way the
    // last SetSelected call went and not whether something is lifted.
    other->SetSelected(false);
    EXPECT_FALSE(MapObjects::MapObject::isSelectedStatic);

    object->SetSelected(false);
    EXPECT_EQ(object->mask(), nullptr);
    EXPECT_NEAR(body->GetTransform().LocalPosition().y, 0.1f, 1e-6);
    EXPECT_EQ(Picture(object)->SharedMaterial()->Shader(), Shaders::kSkeleton);
    EXPECT_EQ(Orders(object), (std::vector<std::int32_t>{0, 1}));  // cell (0, 0)
}

TEST_F(MapObjectBaseTest, TakingIntoStorage) {
    object->Index = 0;
    // One entry belongs to this object and one to another at (2, 0). Removal goes by Index, so the
    // second has to survive.
    map->LockField = {Tarvel::Map::MapData(0, 0, 0, {1, 1}), Tarvel::Map::MapData(2, 0, 1, {1, 1})};
    object->SetSelected(true);
    // The object is gone after the frame, so from then on its state may be asked only through the
    // Ref.
    platform::engine::Ref<SceneObject> ref(&object->Object());
    object->MovedCraft();
    Engine::Frame();
    // The entry is marked and stays in the mapping, so the indices that other objects hold keep
    // their meaning.
    EXPECT_TRUE(user->Mapping()->Get(0).IsDeleted);
    ASSERT_EQ(map->LockField.size(), 1u);
    EXPECT_EQ(map->LockField[0].Index, 1);
    EXPECT_EQ(ref.Get(), nullptr);
    EXPECT_FALSE(MapObjects::MapObject::isSelectedStatic);
}

TEST_F(MapObjectBaseTest, ALaterGlideWinsAndOnlyItsFinishRuns) {
    auto* far = Make("far", {4, 2, 0});
    std::vector<std::string> finished;
    object->GetTransform().SetPosition({-1, -1, 0});
    object->mapCameraCenter([&] { finished.push_back("first"); });
    Engine::Frame();
    // Two frames in, the first glide has started but has not arrived.
    Engine::Frame();
    far->mapCameraCenter([&] { finished.push_back("second"); });
    for (int i = 0; i < 10; ++i) Engine::Frame();
    // The replaced glide has to drop its callback, which would otherwise report an arrival that
    // did not happen.
    EXPECT_EQ(finished, (std::vector<std::string>{"second"}));
    const auto p = map->MapCamera()->GetTransform().LocalPosition();
    EXPECT_NEAR(p.x, 4, 1e-4);
    EXPECT_NEAR(p.y, 2, 1e-4);
    EXPECT_NEAR(p.z, -10, 1e-4);  // the camera keeps its depth
}

TEST_F(MapObjectBaseTest, ThePulseSwellsAndComesBack) {
    object->ScaleAnimation();
    // The first frame only starts the tween; the six after it, at 1/30 s each, bring it to its
    // peak.
    for (int i = 0; i < 7; ++i) Engine::Frame();  // 0.2 s after the start step
    EXPECT_NEAR(object->GetTransform().LocalScale().y, 1.1f, 1e-4);
    for (int i = 0; i < 8; ++i) Engine::Frame();
    EXPECT_NEAR(object->GetTransform().LocalScale().y, 1.0f, 1e-4);
    object->ScaleAnimation();  // the same tween again
    // The component is used again; adding one for each tap would pile them up on the object, all
    // working on the same scale.
    EXPECT_EQ(object->Object().GetComponents<platform::widgets::TweenScale>().size(), 1u);
}

TEST_F(MapObjectBaseTest, TheDelayedCompletionDiesWithTheObject) {
    int ran = 0, gone = 0;
    auto* doomed = Make("doomed", {});
    object->delayTimer([&] { ++ran; });
    doomed->delayTimer([&] { ++gone; });
    // Six frames are about 0.2 s, so the second object is destroyed while its timer is still
    // running.
    for (int i = 0; i < 6; ++i) Engine::Frame();
    Engine::Destroy(&doomed->Object());
    for (int i = 0; i < 5; ++i) Engine::Frame();
    // Eleven frames make 11 / 30 = 0.367 s, just short of the delay; the three that follow carry
    // it past.
    EXPECT_EQ(ran, 0);  // 0.37 s
    for (int i = 0; i < 3; ++i) Engine::Frame();
    EXPECT_EQ(ran, 1);
    // A completion run here could touch an object that no longer exists.
    EXPECT_EQ(gone, 0);
}

TEST_F(MapObjectBaseTest, TilePlacementAndColliderShape) {
    const auto bench = *Tarvel::DataManager::GetItem("bench");
    const auto bakery = *Tarvel::DataManager::GetItem("bakery");
    const auto pond = *Tarvel::DataManager::GetItem("pond");
    struct Case {
        std::optional<Data::Item> item;
        Vector3 at;
    };
    // Tile (2, 3) has its centre at ((2 + 3) * cx, (3 - 2) * cy). A footprint w x h adds ((w + h)
    // / 2 - 1) * cx and (h - w) / 2 * cy: 2 x 2 adds one cx, while 3 x 2 adds 1.5 cx and takes off
    // half a cy. Having no item counts as 1 x 1.
    for (const auto& c : std::vector<Case>{{std::nullopt, {5 * cx, 1 * cy, 0}},
                                           {bench, {5 * cx, 1 * cy, 0}},
                                           {bakery, {6 * cx, 1 * cy, 0}},
                                           {pond, {6.5f * cx, 0.5f * cy, 0}}}) {
        object->SetXYPosition(2, 3, c.item);
        const auto p = object->GetTransform().LocalPosition();
        EXPECT_NEAR(p.x, c.at.x, 1e-5);
        EXPECT_NEAR(p.y, c.at.y, 1e-5);
    }
    // Added before InitPrefab, which gives its shape to a collider already on the object.
    auto* collider = object->Object().AddComponent<platform::physics2d::PolygonCollider2D>();
    object->InitPrefab({2, 1});
    EXPECT_TRUE(collider->IsTrigger());
    EXPECT_EQ(collider->Points().size(), 4u);
    // The two numbers are used directly as multiples of cx and cy from the centre. This differs
    // from the mask, whose left corner for a 2 x 1 item would lie at -1.5 * cx.
    EXPECT_NEAR(collider->Points()[0].x, -2 * cx, 1e-5);
    EXPECT_NEAR(collider->Points()[3].y, cy, 1e-5);
}

}  // namespace
}  // namespace TarvelTest
