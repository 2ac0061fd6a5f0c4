// Ground tiles (vertices, texture coordinates, triangles), the mesh and its
// material, the grid overlay and the drag sprite.
#include <gtest/gtest.h>

#include "core/DataManager.h"
#include "foundation/Define.h"
#include "map/Area.h"
#include "map/Map.h"
#include "map/Piece.h"
#include "map/Registration.h"
#include "map/Sprite.h"
#include "platform/engine/Engine.h"
#include "platform/render/Renderer.h"
#include "tests/data/player/UserFixture.h"

namespace TarvelTest {
namespace {

using platform::engine::Engine;
using platform::engine::Vector2;
using platform::engine::Vector3;
using Tarvel::Map::Piece;

// Checks the ground geometry and its way into the renderer. CreateField appends one tile's four
// vertices, its texture coordinates and two triangles to lists on the piece; UpdateMesh, or the
// next frame, carries those lists into the mesh of the renderer on the same object. The fixture
// puts the piece under an Area, whose object name the mesh takes. The owner in DataManager is set
// to the fixture's user, because the grid overlay depends on that owner's options.
const float cx = Tarvel::Define::CellSize().x;
const float cy = Tarvel::Define::CellSize().y;

// x and y are the entry's corner in pixels, with y counted down from the top of the atlas, as the
// texture coordinate tests show.
platform::widgets::AtlasSprite Entry(int x, int y, int w, int h) {
    platform::widgets::AtlasSprite s;
    s.x = x;
    s.y = y;
    s.width = w;
    s.height = h;
    return s;
}

class GroundTest : public UserTest {
  protected:
    void SetUp() override {
        UserTest::SetUp();
        Engine::Reset();
        Tarvel::Map::RegisterComponents();
        auto& manager = Tarvel::DataManager::Instance();
        // The manager is a singleton and outlives the test, so TearDown needs the old owner to put
        // it back.
        savedOwner = manager.Owner;
        manager.Owner = user;
    }
    void TearDown() override {
        Tarvel::DataManager::Instance().Owner = savedOwner;
        Engine::Reset();
        UserTest::TearDown();
    }
    // A piece under a background area named "Background".
    Piece* MakePiece() {
        auto* area = Engine::CreateObject("Background");
        area->AddComponent<Tarvel::Map::Area>()->category = Tarvel::Map::Area::Category::Background;
        auto* o = Engine::CreateObject("piece", area);
        o->AddComponent<platform::render::MeshRenderer>();
        return o->AddComponent<Piece>();
    }
    std::shared_ptr<Data::User> savedOwner;
};

TEST_F(GroundTest, TileCentresVerticesAndTriangles) {
    auto* piece = MakePiece();
    const auto e = Entry(0, 0, 64, 64);
    // The returned centre is ((x + y) * cx, (y - x) * cy): one step in x goes right and down, one
    // step in y right and up, each by half a tile.
    EXPECT_EQ(piece->CreateField(e, 1024, 1024, 0, 0), Vector3::Zero());
    EXPECT_EQ(piece->CreateField(e, 1024, 1024, 1, 0), (Vector3{cx, -cy, 0}));
    EXPECT_EQ(piece->CreateField(e, 1024, 1024, 0, 1), (Vector3{cx, cy, 0}));
    ASSERT_EQ(piece->vertices.size(), 12u);
    // Left, right, bottom, top.
    EXPECT_EQ(piece->vertices[0], (Vector3{-cx, 0, 0}));
    EXPECT_EQ(piece->vertices[1], (Vector3{cx, 0, 0}));
    EXPECT_EQ(piece->vertices[2], (Vector3{0, -cy, 0}));
    EXPECT_EQ(piece->vertices[3], (Vector3{0, cy, 0}));
    // Tile (1, 0) shares the edge right-bottom of tile (0, 0): its top and left.
    EXPECT_EQ(piece->vertices[4 + 3], piece->vertices[1]);
    EXPECT_EQ(piece->vertices[4 + 0], piece->vertices[2]);
    // Each tile adds left-right-bottom and left-top-right, with the indices moved on by 4 per
    // tile. Vertices are repeated where tiles touch, since each tile has its own texture
    // coordinates.
    EXPECT_EQ(piece->triangles,
              (std::vector<std::int32_t>{0, 1, 2, 0, 3, 1, 4, 5, 6, 4, 7, 5, 8, 9, 10, 8, 11, 9}));
    const auto lines = piece->gridIndices();
    // Three indices of a triangle become three edges of two indices, hence twice the length: 0, 1,
    // 2 turns into 0-1, 1-2 and 2-0.
    ASSERT_EQ(lines.size(), piece->triangles.size() * 2);
    EXPECT_EQ((std::vector<std::int32_t>(lines.begin(), lines.begin() + 6)),
              (std::vector<std::int32_t>{0, 1, 1, 2, 2, 0}));
}

TEST_F(GroundTest, TextureCoordinatesOfAnEntry) {
    auto* piece = MakePiece();
    piece->CreateField(Entry(10, 20, 64, 64), 1024, 1024, 0, 0);
    ASSERT_EQ(piece->uv.size(), 4u);
    // v runs upwards while the entry's y runs down: the lower edge is 1024 - (20 + 64) = 940, the
    // upper one 1024 - 20 = 1004. Left and right of the diamond take opposite corners of the
    // entry's square.
    EXPECT_EQ(piece->uv[0], (Vector2{10.0f / 1024, 940.0f / 1024}));   // left
    EXPECT_EQ(piece->uv[1], (Vector2{74.0f / 1024, 1004.0f / 1024}));  // right
    EXPECT_EQ(piece->uv[2], (Vector2{74.0f / 1024, 940.0f / 1024}));   // bottom
    EXPECT_EQ(piece->uv[3], (Vector2{10.0f / 1024, 1004.0f / 1024}));  // top
}

TEST_F(GroundTest, MeshIsRebuiltAndNamedAfterTheArea) {
    auto* piece = MakePiece();
    piece->CreateField(Entry(0, 0, 8, 8), 64, 64, 2, 3);
    piece->UpdateMesh();
    auto* renderer = piece->meshRenderer();
    ASSERT_TRUE(renderer && renderer->GetMesh());
    EXPECT_EQ(renderer->GetMesh()->Vertices().size(), 4u);
    EXPECT_EQ(piece->MeshName(), "Background_mesh");
    // No UpdateMesh follows, so the frame alone has to bring the emptied lists to the renderer.
    piece->Clear();
    Engine::Frame();
    EXPECT_TRUE(renderer->GetMesh()->Vertices().empty());
    EXPECT_EQ(renderer->SortingOrder(), -30000);
}

TEST_F(GroundTest, GridOverlayFollowsTheOwnersOption) {
    // Off has to come first: the option added for the second round stays on the user.
    for (bool on : {false, true}) {
        if (on) user->Option()->Add("Grid", Data::Option{"id", "Grid", true});
        auto* piece = MakePiece();
        Engine::Frame();
        EXPECT_EQ(piece->meshRenderer()->OwnMaterial().GetFloat("_GridEnabled"), on ? 1.0f : 0.0f)
            << on;
    }
}

// The square test tile against its fixed 2048 x 2048 texture, and the mesh's
// bounds (an empty box at the origin before there is a mesh).
TEST_F(GroundTest, TheSquareTestTileAndTheBounds) {
    auto* piece = MakePiece();
    EXPECT_EQ(piece->Bounds().size, Vector3::Zero());
    // s is half the side of the test tile in world units, so tile (1, 1) is centred one full side
    // to the right and one down.
    const float s = 100 / Tarvel::Define::PixelsPerUnit;
    EXPECT_EQ(piece->CreateFieldDebug(Entry(10, 20, 64, 64), 1, 1), (Vector3{2 * s, -2 * s, 0}));
    ASSERT_EQ(piece->vertices.size(), 4u);
    EXPECT_EQ(piece->vertices[0], (Vector3{s, -s, 0}));
    EXPECT_EQ(piece->vertices[1], (Vector3{3 * s, -3 * s, 0}));
    // The texture size is fixed, so the call takes none. Pixel row 20 from the top is 2048 - 20 =
    // 2028, and row 84 is 1964.
    EXPECT_EQ(piece->uv[0], (Vector2{10 / 2048.0f, 2028 / 2048.0f}));
    EXPECT_EQ(piece->uv[1], (Vector2{74 / 2048.0f, 1964 / 2048.0f}));
    EXPECT_EQ(piece->triangles, (std::vector<std::int32_t>{0, 1, 2, 0, 3, 1}));
    piece->UpdateMesh();
    EXPECT_EQ(piece->Bounds().center, (Vector3{2 * s, -2 * s, 0}));
    EXPECT_EQ(piece->Bounds().size, (Vector3{2 * s, 2 * s, 0}));
    EXPECT_EQ(piece->getNo({5, 5, 0}), 0);
}

TEST_F(GroundTest, DragSpriteWithoutAPictureStillDrawsOnTop) {
    auto* o = Engine::CreateObject("seed");
    auto* renderer = o->AddComponent<platform::render::SpriteRenderer>();
    auto* sprite = o->AddComponent<Tarvel::Map::Sprite>();
    sprite->SpriteName = "seed_wheat";
    Engine::Frame();
    EXPECT_EQ(sprite->Code(), "seed_wheat");
    // The same order at which lifted map objects begin, far above the ground's -30000.
    EXPECT_EQ(renderer->SortingOrder(), 10000);
}

}  // namespace
}  // namespace TarvelTest
