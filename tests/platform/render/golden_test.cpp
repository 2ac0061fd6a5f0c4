// Small scenes drawn end to end and compared with committed images.
#include <gtest/gtest.h>

#include "platform/engine/Engine.h"
#include "platform/render/ArtKit.h"
#include "platform/render/Canvas.h"
#include "platform/render/Renderer.h"
#include "platform/render/Text.h"
#include "tests/platform/render/Golden.h"

namespace {

using namespace platform;
using namespace platform::render;
using engine::Color;
using engine::Color32;
using engine::Vector3;

// Engine and RenderServer are reached through static calls, so objects and renderers would carry
// over from one scene to the next. Each test therefore starts and ends with both reset.
class GoldenTest : public ::testing::Test {
  protected:
    void SetUp() override {
        engine::Engine::Reset();
        RenderServer::Reset();
        RenderServer::Install();
    }
    void TearDown() override {
        engine::Engine::Reset();
        RenderServer::Reset();
    }
    // A camera of w x h pixels, one world unit a pixel, centred on the origin,
    // on a dark grey background.
    static View PixelView(int w, int h) {
        // The second argument is half the view's height. At 96 x 64 it is 32, so the view spans y
        // -32 to 32 and x -48 to 48, which is one unit a pixel.
        View v = View::Orthographic({0, 0}, static_cast<float>(h) / 2, w, h);
        v.clear = Color{0.15f, 0.15f, 0.18f, 1};
        return v;
    }
    static SpriteRenderer* AddSprite(const char* name, TextureHandle t, Vector3 pos,
                                     std::int32_t order) {
        auto* o = engine::Engine::CreateObject(name);
        o->GetTransform().SetLocalPosition(pos);
        auto* r = o->AddComponent<SpriteRenderer>();
        SpriteFrame f;
        f.texture = std::move(t);
        // One texel a unit, together with PixelView, draws an unscaled sprite at its texture's own
        // size: the 32 x 20 diamond covers 32 x 20 pixels.
        f.pixelsPerUnit = 1;
        r->SetSprite(f);
        r->SetSortingOrder(order);
        return r;
    }
};

TEST_F(GoldenTest, SpritesWithTintsFlipsAndTwoColourTint) {
    auto diamond = ArtKit::Diamond(32, 20, {90, 170, 80, 255});
    // The checkerboard has the size of the view, and order -10 puts it beneath the sprites of
    // order 0 and 5, so that the half-transparent one has a pattern to show through.
    auto back = AddSprite("back", ArtKit::Checker(96, 64, 8, {60, 60, 70, 255}, {80, 80, 92, 255}),
                          {0, 0, 0}, -10);
    (void)back;
    auto* plain = AddSprite("plain", diamond, {-28, 14, 0}, 0);
    (void)plain;
    auto* tinted = AddSprite("tinted", diamond, {12, 14, 0}, 0);
    tinted->SetColor({1, 0.6f, 0.2f, 1});
    tinted->GetTransform().SetLocalEulerAngles({0, 0, 30});
    auto* flipped = AddSprite("flipped", diamond, {-28, -12, 0}, 0);
    flipped->SetFlipX(true);
    flipped->SetColor({1, 1, 1, 0.5f});
    auto* lifted = AddSprite("lifted", diamond, {12, -12, 0}, 0);
    lifted->GetTransform().SetLocalScale({1.25f, 1.25f, 1});
    // With this shader "_Color" tints the light parts and "_Black" fills the dark ones: a black
    // texel becomes 153, 51, 51, while a white one stays white.
    auto mat = std::make_shared<Material>(Shaders::kSkeletonTintBlack);
    mat->SetColor("_Color", {1, 1, 1, 1});
    mat->SetColor("_Black", {0.6f, 0.2f, 0.2f, 1});
    lifted->SetSharedMaterial(mat);
    // Drawn later in a higher order, over the tinted one.
    auto* top = AddSprite("top", ArtKit::Box(10, 10, {240, 240, 250, 255}, {30, 30, 40, 255}, 2),
                          {30, 24, 0}, 5);
    (void)top;

    // The frame builds the render list from the enabled renderers. It has to run after the scene
    // is set up and before the capture, which would otherwise miss these sprites.
    engine::Engine::Frame();
    auto image = Capture::Camera(PixelView(96, 64));
    EXPECT_TRUE(tarvel_test::MatchesGolden(*image, "sprite_tint"));
}

TEST_F(GoldenTest, NineSlicePanelsClippedByAPanelRectangle) {
    RenderList list;
    auto panel = ArtKit::Panel(24, 6, 2, {70, 120, 200, 255}, {240, 240, 255, 255});
    // Adds one panel straight to the list, with no engine object behind it. A clip of -1 means
    // unclipped; other values are indices returned by AddClip. Depth goes into the third part of
    // the sort key, so higher panels draw later.
    auto add = [&](engine::Rect rect, std::int32_t clip, std::int32_t depth, Color tint) {
        DrawItem item;
        item.pass = Pass::Ui;
        item.key = {0, 0, depth};
        item.clip = clip;
        item.color = tint;
        NineSliceShape n;
        n.texture = panel;
        n.border = {8, 8, 8, 8};
        n.rect = rect;
        item.shape = n;
        list.Add(item);
    };
    // Unclipped, wide and short; then a clipped one that runs out of its clip
    // on the right and at the bottom; then a shrunken one smaller than its
    // borders.
    add({-44, 10, 88, 18}, -1, 0, Color::White());
    ClipRect clip;
    // The translation moves the clip down by 8, so it covers x -40 to 20 and y -28 to 2. The next
    // panel spans x -30 to 40 and y -34 to 2, and so loses 20 units on the right and 6 at the
    // bottom.
    clip.transform = Affine2D::Translation(0, -8);
    clip.rect = {-40, -20, 60, 30};
    const auto c = list.AddClip(clip);
    add({-30, -34, 70, 36}, c, 1, {1, 0.85f, 0.6f, 1});
    // Two borders of 8 need 16 units each way, more than this 12 x 10 panel has, so they must
    // shrink to fit.
    add({26, -30, 12, 10}, -1, 2, Color::White());
    // A panel with a half-transparent fill overlaps the first.
    add({10, 4, 30, 24}, -1, 3, {1, 1, 1, 0.5f});

    Canvas canvas(96, 72);
    View v = PixelView(96, 72);
    // The list was filled by hand, so it is drawn directly and no engine frame is needed.
    canvas.DrawView(list, v);
    EXPECT_TRUE(tarvel_test::MatchesGolden(*canvas.ToTexture(), "nine_slice_clip"));
}

TEST_F(GoldenTest, TextWithColourRunsSuperscriptOutlineAndWrapping) {
    // The runs are laid out as one text, each with its own colour; the flag marks "12" as the
    // superscript.
    const std::vector<TextRun> runs{
        {"Lv", {1, 1, 1, 1}, false},
        {"12", {1, 0.85f, 0.2f, 1}, true},
        {" 畑の収穫", {0.5f, 1, 0.5f, 1}, false},
        {"まであと3日、", {1, 1, 1, 1}, false},
        {"がんばろう!", {1, 0.5f, 0.6f, 1}, false},
    };
    TextStyle style;
    style.fontSize = 16;
    style.maxWidth = 150;
    style.outlineDistance = 1;
    style.outlineColor = {0.1f, 0.1f, 0.3f, 1};
    auto layout =
        std::make_shared<TextLayout>(TextEngine::Layout(FontFace::Default(), runs, style));

    RenderList list;
    DrawItem item;
    item.pass = Pass::Ui;
    // The view spans x -80 to 80. Starting at -78, lines of at most 150 units end by x 72, inside
    // the picture.
    item.shape = TextShape{layout, {-78, 26}};
    list.Add(item);
    TextStyle centred;
    centred.fontSize = 12;
    centred.align = TextAlign::Center;
    centred.maxWidth = 150;
    auto second = std::make_shared<TextLayout>(
        TextEngine::Layout(FontFace::Default(), "Half alpha 中央", {1, 1, 1, 1}, centred));
    DrawItem faded;
    faded.pass = Pass::Ui;
    faded.color = {0.6f, 0.9f, 1, 0.5f};
    // Centring works within maxWidth, so a start at -75 with 150 units puts the middle of the line
    // at x 0.
    faded.shape = TextShape{second, {-75, -12}};
    list.Add(faded);

    Canvas canvas(160, 64);
    canvas.DrawView(list, PixelView(160, 64));
    EXPECT_TRUE(tarvel_test::MatchesGolden(*canvas.ToTexture(), "text_runs"));
}

TEST_F(GoldenTest, MeshDiamondGridWithVertexColoursAndCellOutlines) {
    // A 3 x 3 diamond grid: cell (i, j) centred at ((i - j) * 16, (i + j) * 8),
    // each cell two triangles sharing the horizontal diagonal.
    auto mesh = std::make_shared<Mesh>();
    std::vector<Vector3> v;
    std::vector<Color32> colors;
    std::vector<engine::Vector2> uv;
    std::vector<std::int32_t> tris;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            // The grid is shifted down by 16 to centre it: i + j runs from 0 to 4, so cy runs from
            // -16 to 16. With the corners, the cells reach x -48 to 48 and y -24 to 24, inside the
            // 112 x 64 view.
            const float cx = static_cast<float>(i - j) * 16,
                        cy = static_cast<float>(i + j) * 8 - 16;
            // Taken before the insert, this is the index of the cell's first vertex. Cell (1, 1)
            // is the fifth, so b is 16 and its triangles are 16, 17, 18 and 16, 18, 19.
            const auto b = static_cast<std::int32_t>(v.size());
            // The corners go left, top, right, bottom. The uv and colour lists below follow the
            // same order and must stay in step with it.
            v.insert(v.end(),
                     {{cx - 16, cy, 0}, {cx, cy + 8, 0}, {cx + 16, cy, 0}, {cx, cy - 8, 0}});
            uv.insert(uv.end(), {{0, 0.5f}, {0.5f, 1}, {1, 0.5f}, {0.5f, 0}});
            // Red alternates between 150 and 190 like a chessboard and blue is 120, 180 or 240 by
            // row i, so the values fit a byte and neighbouring cells differ.
            const auto shade = static_cast<std::uint8_t>(150 + 40 * ((i + j) % 2));
            const Color32 c{shade, 255, static_cast<std::uint8_t>(120 + 60 * i), 255};
            // The bottom corner is white and the others share the cell's colour, so interpolation
            // across the lower triangle shows in the image.
            colors.insert(colors.end(), {c, c, c, {255, 255, 255, 255}});
            tris.insert(tris.end(), {b, b + 1, b + 2, b, b + 2, b + 3});
        }
    mesh->SetVertices(v);
    mesh->SetUv(uv);
    mesh->SetColors(colors);
    mesh->SetTriangles(tris);
    auto* o = engine::Engine::CreateObject("ground");
    auto* r = o->AddComponent<MeshRenderer>();
    r->SetMesh(mesh);
    auto mat = std::make_shared<Material>(Shaders::kGround);
    mat->SetMainTexture(ArtKit::Checker(16, 16, 4, {200, 160, 110, 255}, {170, 130, 90, 255}));
    mat->SetFloat("_GridEnabled", 1);
    r->SetSharedMaterial(mat);

    engine::Engine::Frame();
    auto image = Capture::Camera(PixelView(112, 64));
    EXPECT_TRUE(tarvel_test::MatchesGolden(*image, "mesh_diamond"));
}

}  // namespace
