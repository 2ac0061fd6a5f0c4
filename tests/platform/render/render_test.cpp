// The render list, its ordering and culling, the frame hook, cameras and
// render textures, texture refresh, meshes, materials and particles.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include <array>
#include <random>
#include <set>

#include "platform/engine/Application.h"
#include "platform/engine/Camera.h"
#include "platform/engine/DecodedPictures.h"
#include "platform/engine/Engine.h"
#include "platform/render/ArtKit.h"
#include "platform/render/Canvas.h"
#include "platform/render/MeshRaster.h"
#include "platform/render/Renderer.h"
#include "platform/render/Text.h"

namespace {

using namespace platform;
using namespace platform::render;
using engine::Color;
using engine::Color32;

class RenderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        engine::Engine::Reset();
        engine::Application::ResetSettings();
        RenderServer::Reset();
        RenderServer::Install();
    }
    void TearDown() override {
        engine::Engine::Reset();
        engine::Application::ResetSettings();
        RenderServer::Reset();
    }
    static DrawItem Solid(Pass pass, SortKey key, Color c, engine::Rect r = {-4, -4, 8, 8},
                          std::int32_t layer = 0) {
        DrawItem it;
        it.pass = pass;
        it.key = key;
        it.layer = layer;
        it.color = c;
        it.shape = QuadShape{nullptr, {}, r, false, false, Filter::Nearest};
        return it;
    }
    // A snapshot camera away from the screen's camera, drawing one sprite of
    // the texture into an 8 x 8 render texture over a transparent clear.
    struct SnapshotParts {
        std::shared_ptr<engine::RenderTexture> rt;
        SpriteRenderer* avatar;
        engine::Camera* camera;
    };
    static SnapshotParts Snapshot(const TextureHandle& tex) {
        auto* snap = engine::Engine::CreateObject("snapshot");
        snap->GetTransform().SetLocalPosition({100, 0, 0});
        auto* snapCam = snap->AddComponent<engine::Camera>();
        snapCam->SetOrthographicSize(4);
        snapCam->SetBackgroundColor({0, 0, 0, 0});
        auto rt = std::make_shared<engine::RenderTexture>(8, 8);
        snapCam->SetTargetTexture(rt);
        auto* avatar = engine::Engine::CreateObject("avatar")->AddComponent<SpriteRenderer>();
        avatar->GetTransform().SetLocalPosition({100, 0, 0});
        avatar->SetSprite({tex, {}, {0.5f, 0.5f}, 1, {}});
        return {rt, avatar, snapCam};
    }
    // A 16 x 16 screen whose camera shows the render texture over blue, one
    // pixel a unit.
    static void ShowOnScreen(const std::shared_ptr<engine::RenderTexture>& rt) {
        engine::Application::SetScreenSize(16, 16);
        auto* cam = engine::Engine::CreateObject("cam")->AddComponent<engine::Camera>();
        cam->SetOrthographicSize(8);
        cam->SetBackgroundColor({0, 0, 1, 1});
        auto* shown = engine::Engine::CreateObject("shown")->AddComponent<SpriteRenderer>();
        shown->SetSprite({rt->ColorTexture(), {}, {0.5f, 0.5f}, 1, {}});
    }
    static Color32 At(const engine::Texture& t, int x, int yFromTop) {
        return t.GetPixel32(x, t.Height() - 1 - yFromTop);
    }
};

constexpr Color kRed{1, 0, 0, 1}, kGreen{0, 1, 0, 1}, kBlue{0, 0, 1, 1};

TEST_F(RenderTest, ItemsDrawBySortKeyThenOrderOfAdditionAndUiAfterWorld) {
    // Each row: items added in this order (pass, key, colour); the colour left
    // at the centre is the last drawn.
    struct Case {
        const char* name;
        std::vector<DrawItem> items;
        Color32 expected;
    };
    const std::vector<Case> cases{
        {"higher sorting layer wins",
         {Solid(Pass::World, {2, 0}, kRed), Solid(Pass::World, {1, 50}, kGreen)},
         {255, 0, 0, 255}},
        {"higher order in one layer wins",
         {Solid(Pass::World, {0, 3}, kRed), Solid(Pass::World, {0, 1}, kGreen)},
         {255, 0, 0, 255}},
        {"ties keep the order of addition",
         {Solid(Pass::World, {0, 0}, kRed), Solid(Pass::World, {0, 0}, kGreen)},
         {0, 255, 0, 255}},
        {"UI after every world item",
         {Solid(Pass::Ui, {0, 0, 0}, kBlue), Solid(Pass::World, {9, 9}, kRed)},
         {0, 0, 255, 255}},
        {"panel depth, then widget depth",
         {Solid(Pass::Ui, {0, 0, 2, 0}, kBlue), Solid(Pass::Ui, {0, 0, 1, 99}, kGreen)},
         {0, 0, 255, 255}},
    };
    for (const auto& c : cases) {
        RenderList list;
        for (const auto& it : c.items) list.Add(it);
        Canvas canvas(16, 16);
        canvas.DrawView(list, View::Orthographic({0, 0}, 8, 16, 16));
        EXPECT_EQ(At(*canvas.ToTexture(), 8, 8), c.expected) << c.name;
    }
}

TEST_F(RenderTest, CullingMaskAndViewportLimitWhatACameraDraws) {
    RenderList list;
    list.Add(Solid(Pass::World, {}, kRed, {-8, -8, 16, 16}, 3));
    list.Add(Solid(Pass::World, {}, kGreen, {-8, -8, 16, 16}, 5));
    View v = View::Orthographic({0, 0}, 8, engine::Rect{0, 0, 8, 16});
    v.cullingMask = 1u << 3;
    Canvas canvas(16, 16);
    canvas.Clear(Color::Black());
    canvas.DrawView(list, v);
    auto t = canvas.ToTexture();
    EXPECT_EQ(At(*t, 2, 8), (Color32{255, 0, 0, 255}));  // layer 5 culled
    EXPECT_EQ(At(*t, 12, 8), (Color32{0, 0, 0, 255}));   // outside the viewport
}

TEST_F(RenderTest, ListIsBuiltAfterEndOfFrameDestructionFromEnabledRenderersOnly) {
    auto tex = ArtKit::Box(4, 4, {255, 255, 255, 255}, {255, 255, 255, 255}, 0);
    auto make = [&](const char* name) {
        auto* r = engine::Engine::CreateObject(name)->AddComponent<SpriteRenderer>();
        r->SetSprite({tex, {}, {0.5f, 0.5f}, 100, {}});
        return r;
    };
    auto* kept = make("kept");
    auto* destroyed = make("destroyed");
    auto* disabled = make("disabled");
    disabled->SetEnabled(false);
    engine::Engine::Destroy(&destroyed->Object());
    EXPECT_FALSE(RenderServer::IsRegistered(disabled));
    engine::Engine::Frame();
    ASSERT_EQ(RenderServer::List().Items().size(), 1u);
    EXPECT_EQ(RenderServer::BuiltFrame(), engine::Engine::FrameCount());
    kept->GetTransform().SetLocalPosition({1, 2, 0});
    engine::Engine::Frame();
    EXPECT_EQ(RenderServer::List().Items()[0].transform, Affine2D::Translation(1, 2));
}

TEST_F(RenderTest, EngineCamerasDrawByDepthAndRenderTexturesHoldTheirLastPicture) {
    engine::Application::SetScreenSize(40, 20);
    auto tex = ArtKit::Box(4, 4, {255, 255, 255, 255}, {255, 255, 255, 255}, 0);
    auto* world = engine::Engine::CreateObject("cam");
    auto* cam = world->AddComponent<engine::Camera>();
    cam->SetOrthographicSize(10);
    cam->SetBackgroundColor({0, 0, 1, 0});
    auto* sprite = engine::Engine::CreateObject("s")->AddComponent<SpriteRenderer>();
    sprite->SetSprite({tex, {}, {0.5f, 0.5f}, 1, {}});
    sprite->SetColor(kRed);

    auto [rt, avatar, snapCam] = Snapshot(tex);
    avatar->SetColor(kGreen);

    engine::Engine::Frame();
    auto screen = Capture::Screen();
    ASSERT_EQ(screen->Width(), 40);
    EXPECT_EQ(At(*screen, 20, 10), (Color32{255, 0, 0, 255}));
    EXPECT_EQ(At(*screen, 2, 2), (Color32{0, 0, 255, 255}));  // clear colour, opaque on screen
    // The render texture: the green sprite on a transparent background.
    EXPECT_EQ(rt->Color().GetPixel32(4, 4), (Color32{0, 255, 0, 255}));
    EXPECT_EQ(rt->Color().GetPixel32(0, 0), (Color32{0, 0, 0, 0}));

    // A second camera over the first draws later.
    auto* over = engine::Engine::CreateObject("over")->AddComponent<engine::Camera>();
    over->SetDepth(5);
    over->SetOrthographicSize(10);
    over->SetBackgroundColor({1, 1, 0, 1});
    over->SetViewportRect({0, 0, 0.5f, 1});
    engine::Engine::Frame();
    screen = Capture::Screen();
    EXPECT_EQ(At(*screen, 2, 2), (Color32{255, 255, 0, 255}));
    EXPECT_EQ(At(*screen, 38, 2), (Color32{0, 0, 255, 255}));
}

// A render target is drawn in the renderer's own copy: the screen shows it
// from there, its pixels read the same as a copy out would give, and its
// camera is left alone while nothing it draws changes.
TEST_F(RenderTest, RenderTargetsDrawInPlaceAndSkipAnUnchangedPicture) {
    auto tex = ArtKit::Box(4, 4, {255, 255, 255, 255}, {255, 255, 255, 255}, 0);
    auto [rt, avatar, snapCam] = Snapshot(tex);
    avatar->SetColor({0, 1, 0, 0.5f});
    ShowOnScreen(rt);

    engine::Engine::Frame();
    const auto uploads = rt->Color().UploadCount();
    // Half-transparent green over blue on the screen, drawn from the target.
    const auto screen = Capture::Screen();
    EXPECT_EQ(At(*screen, 8, 8), (Color32{0, 128, 127, 255}));
    // Read back as straight alpha, as a canvas copy gives it.
    Canvas reference(8, 8);
    reference.DrawView(RenderServer::List(), View::FromCamera(*snapCam));
    const auto expected = reference.ToTexture();
    EXPECT_TRUE(rt->Color().HasPendingPixels());
    const engine::Texture copy = rt->Color();  // a copy takes the pixels too
    EXPECT_FALSE(rt->Color().HasPendingPixels());
    EXPECT_EQ(copy.Data(), expected->Data());
    EXPECT_EQ(rt->Color().Data(), expected->Data());
    EXPECT_EQ(rt->Color().GetPixel32(4, 4), (Color32{0, 255, 0, 128}));

    // Nothing changed: the target keeps its picture without a draw.
    engine::Engine::Frame();
    EXPECT_EQ(rt->Color().UploadCount(), uploads);
    // The avatar moves: drawn again.
    avatar->GetTransform().SetLocalPosition({101, 0, 0});
    engine::Engine::Frame();
    EXPECT_GT(rt->Color().UploadCount(), uploads);
    EXPECT_EQ(rt->Color().GetPixel32(1, 4), (Color32{0, 0, 0, 0}));
    EXPECT_EQ(rt->Color().GetPixel32(6, 4), (Color32{0, 255, 0, 128}));
    // A pixel written into the texture is cleared away by the next draw.
    engine::Engine::Frame();
    rt->Color().SetPixel32(0, 0, {255, 0, 0, 255});
    rt->Color().Apply();
    const auto written = rt->Color().UploadCount();
    engine::Engine::Frame();
    EXPECT_GT(rt->Color().UploadCount(), written);
    EXPECT_EQ(rt->Color().GetPixel32(0, 0), (Color32{0, 0, 0, 0}));

    // Without a clear colour the camera draws over its last picture every
    // frame: the alpha builds up.
    snapCam->SetClearsColor(false);
    engine::Engine::Frame();
    engine::Engine::Frame();
    EXPECT_GT(rt->Color().GetPixel32(6, 4).a, 128);
}

// Left to its reader, a render target's camera draws when the target is read
// (the screen that shows it, its pixels), and the picture is the one of the
// frame that would have drawn it, whatever moved since.
TEST_F(RenderTest, RenderTargetsLeftToTheirReaderShowThePictureOfTheirFrame) {
    auto tex = ArtKit::Box(4, 4, {255, 255, 255, 255}, {255, 255, 255, 255}, 0);
    auto [rt, avatar, snapCam] = Snapshot(tex);
    avatar->SetColor({0, 1, 0, 0.5f});
    ShowOnScreen(rt);
    Capture::DrawTargetsWhenRead(true);
    struct Restore {
        ~Restore() { Capture::DrawTargetsWhenRead(false); }
    } restore;
    const auto picture = [&] {
        Canvas reference(8, 8);
        reference.DrawView(RenderServer::List(), View::FromCamera(*snapCam));
        return reference.ToTexture();
    };

    // Frames no one reads, then the screen shows the last one's picture.
    for (float x : {99.0f, 101.0f, 102.0f}) {
        avatar->GetTransform().SetLocalPosition({x, 0, 0});
        engine::Engine::Frame();
    }
    auto expected = picture();
    const auto uploads = rt->Color().UploadCount();
    // It moves after the frame and the list is built again: the target still
    // shows where it stood when its frame ended.
    avatar->GetTransform().SetLocalPosition({98, 0, 0});
    RenderServer::Build();
    const auto screen = Capture::Screen();
    EXPECT_EQ(At(*screen, 10, 8), (Color32{0, 128, 127, 255}));
    EXPECT_EQ(At(*screen, 5, 8), (Color32{0, 0, 255, 255}));
    EXPECT_EQ(rt->Color().Data(), expected->Data());

    // Read by its pixels first (a snapshot's ReadPixels): the same.
    engine::Engine::Frame();
    expected = picture();
    EXPECT_GT(rt->Color().UploadCount(), uploads);
    engine::RenderTexture::SetActive(rt);
    engine::Texture read(8, 8);
    engine::RenderTexture::ReadPixels(read, 0, 0, 8, 8);
    engine::RenderTexture::SetActive(nullptr);
    EXPECT_EQ(read.Data(), expected->Data());
    EXPECT_EQ(At(*Capture::Screen(), 5, 8), (Color32{0, 128, 127, 255}));

    // Nothing changed: no new picture, and none waits.
    const auto still = rt->Color().UploadCount();
    engine::Engine::Frame();
    EXPECT_EQ(rt->Color().UploadCount(), still);
    // A waiting picture is drawn when the waiting ends.
    avatar->GetTransform().SetLocalPosition({101, 0, 0});
    engine::Engine::Frame();
    expected = picture();
    Capture::DrawTargetsWhenRead(false);
    avatar->GetTransform().SetLocalPosition({98, 0, 0});
    RenderServer::Build();
    EXPECT_EQ(rt->Color().Data(), expected->Data());
}

TEST_F(RenderTest, FadeOverlayCoversTheScreenAndGoesAway) {
    engine::Application::SetScreenSize(20, 10);
    RenderServer::SetViewSource([] {
        View v = View::Orthographic({0, 0}, 5, 20, 10);
        v.clear = Color{0, 0, 1, 1};
        return std::vector<View>{v};
    });
    RenderServer::SetFadeOverlay({1, 1, 1, 0.5f});
    engine::Engine::Frame();
    EXPECT_EQ(At(*Capture::Screen(), 0, 0), (Color32{128, 128, 255, 255}));
    RenderServer::ClearFadeOverlay();
    engine::Engine::Frame();
    EXPECT_EQ(At(*Capture::Screen(), 19, 9), (Color32{0, 0, 255, 255}));
}

TEST_F(RenderTest, TextureChangesShowAfterApply) {
    // A quad, and a nine-slice (whose drawn picture the canvas keeps).
    for (bool nineSlice : {false, true}) {
        auto tex = std::make_shared<engine::Texture>(8, 8);
        tex->Fill({255, 0, 0, 255});
        tex->Apply();
        RenderList list;
        DrawItem it = Solid(Pass::World, {}, Color::White(), {-4, -4, 8, 8});
        if (nineSlice) {
            NineSliceShape n;
            n.texture = tex;
            n.border = {2, 2, 2, 2};
            n.rect = {-4, -4, 8, 8};
            it.shape = n;
        } else {
            std::get<QuadShape>(it.shape).texture = tex;
        }
        list.Add(it);
        const View v = View::Orthographic({0, 0}, 4, 8, 8);
        auto draw = [&] {
            Canvas c(8, 8);
            c.DrawView(list, v);
            return At(*c.ToTexture(), 4, 4);
        };
        EXPECT_EQ(draw(), (Color32{255, 0, 0, 255})) << nineSlice;
        tex->Fill({0, 255, 0, 255});
        EXPECT_EQ(draw(), (Color32{255, 0, 0, 255})) << nineSlice;  // not uploaded yet
        tex->Apply();
        EXPECT_EQ(draw(), (Color32{0, 255, 0, 255})) << nineSlice;
    }
}

TEST_F(RenderTest, RegionsOfAPackedPictureDrawTheSameBytesAsThoseOfAPlainTexture) {
    // A noisy picture with alpha; the packed one is read in place, the plain
    // one (pixels of its own) is copied region by region.
    engine::Texture art(24, 16);
    std::uint32_t seed = 11;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 24; ++x) {
            seed = seed * 1664525u + 1013904223u;
            art.SetPixel32(
                x, y,
                {static_cast<std::uint8_t>(seed >> 24), static_cast<std::uint8_t>(x * 9),
                 static_cast<std::uint8_t>(y * 13), static_cast<std::uint8_t>(seed >> 8)});
        }
    const auto png = art.EncodeToPNG();
    engine::DecodedPictures pictures(1u << 20);
    auto drawAll = [&](const TextureHandle& tex, Color tint) {
        RenderList list;
        DrawItem quad = Solid(Pass::World, {}, tint, {-10, -6, 9, 12});
        std::get<QuadShape>(quad.shape).texture = tex;
        std::get<QuadShape>(quad.shape).source = {3, 2, 12, 9};
        list.Add(quad);
        DrawItem panel = Solid(Pass::World, {}, tint, {0, -6, 10, 12});
        NineSliceShape n;
        n.texture = tex;
        n.source = {2, 1, 20, 14};
        n.border = {4, 3, 5, 2};
        n.rect = {0, -6, 10, 12};
        panel.shape = n;
        list.Add(panel);
        Canvas c(40, 24);
        c.DrawView(list, View::Orthographic({0, 0}, 6, 40, 24));
        return c.ToTexture()->Data();
    };
    for (const Color tint : {Color::White(), Color{1, 0.5f, 0.25f, 1}}) {
        auto packed = pictures.Get(png);
        EXPECT_TRUE(packed->PixelsReleased());
        const auto plain = engine::Texture::FromPNG(png);
        EXPECT_EQ(drawAll(packed, tint), drawAll(plain, tint));
        EXPECT_TRUE(packed->PixelsReleased());  // drawn from the renderer's copy
        EXPECT_EQ(packed->Data(), plain->Data());
        // Read since, the picture draws the same from the kept copies.
        EXPECT_EQ(drawAll(packed, tint), drawAll(plain, tint));
    }
}

TEST_F(RenderTest, CopyOutUndoesThePremultiplyForEveryAlphaAndChannel) {
    // Pixel (c, a): channels c, 255 - c and c / 2 at alpha a. Read back, each
    // channel premultiplies to what the canvas holds (the straight value is
    // as exact as alpha allows), and alpha 0 reads as transparent black.
    engine::Texture in(256, 256);
    for (int a = 0; a < 256; ++a)
        for (int c = 0; c < 256; ++c)
            in.SetPixel32(c, a,
                          {static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(255 - c),
                           static_cast<std::uint8_t>(c / 2), static_cast<std::uint8_t>(a)});
    Canvas canvas(256, 256);
    canvas.Load(in);
    const auto out = canvas.ToTexture();
    const auto premul = [](int c, int a) { return (c * a + 127) / 255; };
    int bad = 0;
    for (int a = 0; a < 256; ++a)
        for (int c = 0; c < 256; ++c) {
            const Color32 i = in.GetPixel32(c, a), o = out->GetPixel32(c, a);
            const bool ok = a == 0 ? o == Color32{0, 0, 0, 0}
                                   : o.a == a && premul(o.r, a) == premul(i.r, a) &&
                                         premul(o.g, a) == premul(i.g, a) &&
                                         premul(o.b, a) == premul(i.b, a) && (a < 255 || o == i);
            if (!ok && bad++ < 5) ADD_FAILURE() << "c " << c << " a " << a;
        }
    EXPECT_EQ(bad, 0);
}

// Pictures inside a clip of whole pixels are composited straight into the
// canvas; a clip whose edges fall between pixels (here far outside the
// picture, so it cuts nothing) sends the same item through cairo. Both must
// draw the same pixels: exactly for whole-pixel placements, with the edges of
// turned pictures allowed to differ (cairo also smooths the outline).
TEST_F(RenderTest, DirectPathsDrawWhatCairoDraws) {
    const auto sprite = ArtKit::Dot(24, {240, 200, 90, 255});
    const auto panel = ArtKit::Panel(32, 8, 2, {70, 120, 200, 255}, {240, 240, 255, 255});
    const View v = View::Orthographic({0, 0}, 40, 120, 80);
    auto draw = [&](DrawItem item, bool throughCairo, const engine::Texture* background) {
        RenderList list;
        if (throughCairo) {
            ClipRect far;
            far.rect = {-500.25f, -500.25f, 1000.5f, 1000.5f};
            item.clip = list.AddClip(far);
        }
        list.Add(item);
        Canvas c(120, 80);
        c.Load(*background);
        c.DrawView(list, v);
        return c.ToTexture();
    };
    engine::Texture background(120, 80);
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 120; ++x)
            background.SetPixel32(
                x, y,
                {static_cast<std::uint8_t>(x * 2), 90, static_cast<std::uint8_t>(y * 3), 255});
    struct Case {
        const char* name;
        DrawItem item;
        int edgeTolerance;  // largest difference allowed on the outline
    };
    std::vector<Case> cases;
    auto quad = [&](Affine2D t, Color tint, Filter f) {
        DrawItem it;
        it.shape = QuadShape{sprite, {}, {-12, -12, 24, 24}, false, false, f};
        it.transform = t;
        it.color = tint;
        return it;
    };
    cases.push_back(
        {"translated", quad(Affine2D::Translation(-31, 7), Color::White(), Filter::Bilinear), 0});
    cases.push_back({"translated, tinted and faded",
                     quad(Affine2D::Translation(20, -9), {1, 0.5f, 0.5f, 0.6f}, Filter::Bilinear),
                     1});
    cases.push_back({"scaled and flipped",
                     quad(Affine2D::Translation(5, 3) * Affine2D::Scale(-1.5f, 0.75f),
                          Color::White(), Filter::Bilinear),
                     0});
    cases.push_back({"turned",
                     quad(Affine2D::Translation(-3.3f, 2.6f) * Affine2D::Rotation(33),
                          Color::White(), Filter::Bilinear),
                     96});
    cases.push_back({"turned, nearest, faded",
                     quad(Affine2D::Translation(30, 10) * Affine2D::Rotation(-70), {1, 1, 1, 0.5f},
                          Filter::Nearest),
                     96});
    DrawItem nine;
    NineSliceShape n;
    n.texture = panel;
    n.border = {10, 10, 10, 10};
    n.rect = {-40, -20, 70, 36};
    nine.shape = n;
    nine.transform = Affine2D::Translation(0.4f, -0.3f);
    nine.color = {1, 1, 1, 0.8f};
    cases.push_back({"nine-slice", nine, 0});
    for (const Case& c : cases) {
        const auto direct = draw(c.item, false, &background);
        const auto cairo = draw(c.item, true, &background);
        int worstInside = 0, worstEdge = 0;
        std::size_t changed = 0;
        for (int y = 0; y < 80; ++y)
            for (int x = 0; x < 120; ++x) {
                const Color32 a = direct->GetPixel32(x, y), b = cairo->GetPixel32(x, y);
                const Color32 g = background.GetPixel32(x, y);
                const int d = std::max({std::abs(a.r - b.r), std::abs(a.g - b.g),
                                        std::abs(a.b - b.b), std::abs(a.a - b.a)});
                changed += !(b == g);
                // The outline: pixels next to one the picture left untouched.
                bool edge = false;
                for (auto [dx, dy] : {std::pair{-1, 0}, {1, 0}, {0, -1}, {0, 1}}) {
                    const int nx = std::clamp(x + dx, 0, 119), ny = std::clamp(y + dy, 0, 79);
                    edge = edge || cairo->GetPixel32(nx, ny) == background.GetPixel32(nx, ny) ||
                           direct->GetPixel32(nx, ny) == background.GetPixel32(nx, ny);
                }
                (edge ? worstEdge : worstInside) = std::max(edge ? worstEdge : worstInside, d);
            }
        EXPECT_GT(changed, 100u) << c.name;  // the picture is there at all
        EXPECT_LE(worstInside, 2) << c.name;
        EXPECT_LE(worstEdge, std::max(2, c.edgeTolerance)) << c.name;
    }
}

TEST_F(RenderTest, PicturesFilledOnlyWhereTheyShowGiveTheBytesOfWholeFills) {
    // Pictures with transparent margins of every width (one wholly
    // transparent, one with a lone texel near a corner), placed all over a
    // screen-sized canvas by fractions of a pixel, scaled up and down,
    // flipped, faded, clipped and cut by the canvas's edge: cairo places a
    // pattern by the box it fills, so a fill that left out more than the
    // transparent parts would move the samples.
    std::mt19937 rng(11);
    auto uniform = [&](float lo, float hi) {
        return std::uniform_real_distribution<float>(lo, hi)(rng);
    };
    std::vector<TextureHandle> pictures;
    for (int k = 0; k < 6; ++k) {
        const int w = 12 + static_cast<int>(rng() % 60), h = 12 + static_cast<int>(rng() % 60);
        const int l = static_cast<int>(rng() % (w / 2)), r = static_cast<int>(rng() % (w / 2));
        const int t = static_cast<int>(rng() % (h / 2)), b = static_cast<int>(rng() % (h / 2));
        auto pic = std::make_shared<engine::Texture>(w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const bool inside = k != 0 && x >= l && x < w - r && y >= b && y < h - t;
                const auto a = static_cast<std::uint8_t>(inside ? 40 + rng() % 216 : 0);
                pic->SetPixel32(x, y,
                                {static_cast<std::uint8_t>(rng()), static_cast<std::uint8_t>(rng()),
                                 static_cast<std::uint8_t>(rng()), a});
            }
        if (k == 1) pic->SetPixel32(1, h - 2, {250, 20, 20, 255});
        pic->Apply();
        pictures.push_back(pic);
    }
    RenderList list;
    ClipRect clip;
    clip.rect = {-300.3f, -200, 400.6f, 300};
    const std::int32_t clipped = list.AddClip(clip);
    std::int32_t order = 0;
    for (int i = 0; i < 160; ++i) {
        DrawItem it;
        it.key = {0, order++};
        const float scale = i % 5 == 0 ? 1.0f : uniform(0.4f, 2.8f);
        it.transform = Affine2D::Translation(uniform(-700, 700), uniform(-420, 420)) *
                       Affine2D::Scale(scale * uniform(0.8f, 1.2f), scale);
        it.color = {1, 1, 1, i % 17 == 0 ? 0.55f : 1.0f};
        it.clip = i % 23 == 0 ? clipped : -1;
        const TextureHandle& pic = pictures[rng() % pictures.size()];
        const float w = static_cast<float>(pic->Width()), h = static_cast<float>(pic->Height());
        it.shape = QuadShape{pic,
                             {},
                             {-w / 2, -h / 2, w, h},
                             rng() % 2 == 0,
                             rng() % 2 == 0,
                             i % 7 == 0 ? Filter::Nearest : Filter::Bilinear};
        list.Add(it);
    }
    const View v = View::Orthographic({0.37f, -0.21f}, 375, 1334, 750);
    auto draw = [&](bool whole) {
        Canvas c(1334, 750);
        c.SetWholePictures(whole);
        c.Clear({0.2f, 0.3f, 0.4f, 1});
        c.DrawView(list, v);
        return std::vector<std::uint8_t>(c.Data(), c.Data() + c.Stride() * 750);
    };
    const auto trimmed = draw(false), whole = draw(true);
    std::size_t differ = 0;
    for (std::size_t i = 0; i < whole.size(); ++i) differ += trimmed[i] != whole[i];
    EXPECT_EQ(differ, 0u);
    // The pictures are there at all.
    std::set<std::uint32_t> colours;
    for (std::size_t i = 0; i + 3 < whole.size(); i += 4)
        colours.insert(static_cast<std::uint32_t>(whole[i]) | (whole[i + 1] << 8));
    EXPECT_GT(colours.size(), 2000u);
}

// A full-screen picture stretched from a few texels keeps its colour up to
// the screen's edge on every path (pixman, cairo, the turned sampler): the
// samples past the source's edge take its edge texels.
TEST_F(RenderTest, StretchedPicturesKeepTheirColourToTheirEdge) {
    auto white = std::make_shared<engine::Texture>(4, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) white->SetPixel32(x, y, {250, 240, 230, 255});
    white->Apply();
    const View v = View::Orthographic({0, 0}, 40, 120, 80);
    struct Case {
        const char* name;
        engine::Rect rect;
        Affine2D transform;
        bool throughCairo;
    };
    const Case cases[] = {
        {"whole pixels", {-60, -40, 120, 80}, Affine2D{}, false},
        {"between pixels", {-60.5f, -40.5f, 121, 81}, Affine2D{}, true},
        {"turned a little", {-80, -60, 160, 120}, Affine2D::Rotation(0.01f), false},
    };
    for (const Case& c : cases) {
        RenderList list;
        DrawItem it;
        it.shape = QuadShape{white, {}, c.rect, false, false, Filter::Bilinear};
        it.transform = c.transform;
        if (c.throughCairo) {
            ClipRect far;
            far.rect = {-500.25f, -500.25f, 1000.5f, 1000.5f};
            it.clip = list.AddClip(far);
        }
        list.Add(it);
        Canvas canvas(120, 80);
        canvas.DrawView(list, v);
        const auto out = canvas.ToTexture();
        for (auto [x, y] : {std::pair{0, 0}, {119, 0}, {0, 79}, {119, 79}, {60, 40}})
            EXPECT_EQ(out->GetPixel32(x, y), (Color32{250, 240, 230, 255}))
                << c.name << " at " << x << "," << y;
    }
}

TEST_F(RenderTest, MeshTrianglesSharingAnEdgeCoverEachPixelOnce) {
    // A half-transparent square of two triangles, tilted, so the shared
    // diagonal crosses pixel centres: any gap or double cover shows.
    MeshData m;
    m.vertices = {{-5, -5, 0}, {5, -4, 0}, {4, 5, 0}, {-4, 4, 0}};
    m.colors.assign(4, {255, 255, 255, 128});
    m.triangles = {0, 1, 2, 0, 2, 3, 0, 1, 99};  // the last refers to a missing vertex
    MeshRaster r;
    r.transform = Affine2D::Translation(8, 8);
    r.Draw(m, {0, 0, 16, 16});
    ASSERT_FALSE(r.Empty());
    cairo_surface_t* s = r.Surface();
    const auto* data = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    std::set<std::uint32_t> alphas;
    for (int y = 0; y < cairo_image_surface_get_height(s); ++y)
        for (int x = 0; x < cairo_image_surface_get_width(s); ++x)
            alphas.insert(reinterpret_cast<const std::uint32_t*>(data + y * stride)[x] >> 24);
    EXPECT_EQ(alphas, (std::set<std::uint32_t>{0, 128}));
}

TEST_F(RenderTest, AMeshOutsideTheClipMakesNoPictureButKeepsItsOutline) {
    // One cell just left of the view and a degenerate triangle inside it: the
    // vertices span the view, no triangle reaches a pixel of it, and the
    // cell's outline reaches into it.
    auto m = std::make_shared<MeshData>();
    m->vertices = {{-12, 10, 0}, {-6, 6, 0}, {-0.2f, 10, 0}, {-6, 14, 0},
                   {5, 5, 0},    {6, 6, 0},  {7, 7, 0}};
    m->triangles = {0, 1, 2, 0, 2, 3, 4, 5, 6};
    MeshRaster r;
    r.Draw(*m, {0, 0, 40, 20});
    EXPECT_TRUE(r.Empty());
    EXPECT_TRUE(r.Blank());

    // The same in world units of a view of one pixel a unit (y up).
    auto world = std::make_shared<MeshData>(*m);
    for (auto& v : world->vertices) v = {v.x - 20, 10 - v.y, 0};
    RenderList list;
    DrawItem it;
    it.shape = MeshShape{world, nullptr, Filter::Bilinear, 6, {1, 0, 0, 1}};
    list.Add(it);
    Canvas canvas(40, 20);
    canvas.Clear(Color::Black());
    canvas.DrawView(list, View::Orthographic({0, 0}, 10, 40, 20));
    const auto out = canvas.ToTexture();
    EXPECT_GT(out->GetPixel32(0, 10).r, 0);  // the outline
    EXPECT_EQ(out->GetPixel32(10, 10), (Color32{0, 0, 0, 255}));
}

TEST_F(RenderTest, PropertyBlockOverridesTheSharedMaterialAndOwnMaterialCopiesIt) {
    auto shared = std::make_shared<Material>(Shaders::kSkeletonTintBlack);
    shared->SetColor("_Black", {0.4f, 0.4f, 0.4f, 1});
    auto* a = engine::Engine::CreateObject("a")->AddComponent<MeshRenderer>();
    auto* b = engine::Engine::CreateObject("b")->AddComponent<MeshRenderer>();
    a->SetSharedMaterial(shared);
    b->SetSharedMaterial(shared);
    MaterialPropertyBlock block;
    block.SetColor("_Color", {1, 0.6f, 0.6f, 1});
    a->SetPropertyBlock(block);
    EXPECT_EQ(a->Resolved().GetColor("_Color"), (Color{1, 0.6f, 0.6f, 1}));
    EXPECT_EQ(a->Resolved().GetColor("_Black"), (Color{0.4f, 0.4f, 0.4f, 1}));
    EXPECT_EQ(b->Resolved().GetColor("_Color"), Color::White());
    b->OwnMaterial().SetColor("_Black", {0.6f, 0.2f, 0.2f, 1});
    EXPECT_EQ(shared->GetColor("_Black"), (Color{0.4f, 0.4f, 0.4f, 1}));
    EXPECT_EQ(b->Resolved().Shader(), Shaders::kSkeletonTintBlack);
    EXPECT_EQ(Material().GetColor("_Black"), Color::Black());

    // The page shader's "_Flip": half turned over, the page is half as wide
    // about its centre and mirrored.
    QuadShape page{nullptr, {}, {0, 0, 10, 4}, false, false, Filter::Nearest};
    FoldPage(page, -0.5f);
    EXPECT_EQ(page.rect, (engine::Rect{2.5f, 0, 5, 4}));
    EXPECT_TRUE(page.flipX);
}

TEST_F(RenderTest, TwoColourTintFillsTheDarkPartsWithBlack) {
    auto tex = std::make_shared<engine::Texture>(2, 1);
    tex->SetPixel32(0, 0, {0, 0, 0, 255});
    tex->SetPixel32(1, 0, {255, 255, 255, 255});
    tex->Apply();
    RenderList list;
    DrawItem it = Solid(Pass::World, {}, Color::White(), {-2, -1, 4, 2});
    std::get<QuadShape>(it.shape).texture = tex;
    std::get<QuadShape>(it.shape).filter = Filter::Nearest;
    it.twoColor = true;
    it.black = {0.6f, 0.2f, 0.2f, 1};
    list.Add(it);
    Canvas c(4, 2);
    c.DrawView(list, View::Orthographic({0, 0}, 1, 4, 2));
    auto t = c.ToTexture();
    EXPECT_EQ(At(*t, 0, 0), (Color32{153, 51, 51, 255}));
    EXPECT_EQ(At(*t, 3, 0), (Color32{255, 255, 255, 255}));
}

TEST_F(RenderTest, ParticleSystemPlaysEmitsStopsAndRepeats) {
    auto run = [] {
        auto* o = engine::Engine::CreateObject("fx");
        auto* p = o->AddComponent<ParticleSystem>();
        p->SetPlayOnAwake(false);
        p->SetEmissionRate(30);
        p->SetStartLifetime(0.5f);
        p->SetStartColor({1, 0.5f, 0, 1});
        engine::Engine::Frame();
        EXPECT_FALSE(p->IsPlaying());
        p->Emit(3);
        EXPECT_EQ(p->ParticleCount(), 3u);
        p->Play();
        for (int i = 0; i < 5; ++i) engine::Engine::Frame();
        EXPECT_TRUE(p->IsPlaying());
        const auto& items = RenderServer::List().Items();
        EXPECT_EQ(items.size(), p->ParticleCount());
        std::vector<Affine2D> where;
        for (const auto& it : items) where.push_back(it.transform);
        p->Stop();
        EXPECT_FALSE(p->IsPlaying());
        for (int i = 0; i < 20; ++i) engine::Engine::Frame();
        EXPECT_FALSE(p->IsAlive());  // the last ones lived out their half second
        engine::Engine::Destroy(o);
        engine::Engine::Frame();
        return where;
    };
    EXPECT_EQ(run(), run());
}

TEST_F(RenderTest, LineRendererDrawsItsSegmentsInWorldSpace) {
    auto* o = engine::Engine::CreateObject("line");
    o->GetTransform().SetLocalPosition({50, 50, 0});
    auto* l = o->AddComponent<LineRenderer>();
    l->SetPositions({{-6, 0, 0}, {6, 0, 0}});
    l->SetStartWidth(2);
    l->SetEndWidth(2);
    l->SetStartColor(kGreen);
    l->SetEndColor(kGreen);
    engine::Engine::Frame();
    Canvas c(16, 8);
    c.DrawView(RenderServer::List(), View::Orthographic({0, 0}, 4, 16, 8));
    auto t = c.ToTexture();
    EXPECT_EQ(At(*t, 8, 3), (Color32{0, 255, 0, 255}));
    EXPECT_EQ(At(*t, 8, 0).a, 0);
}

}  // namespace

namespace {

TEST_F(RenderTest, RenderersHearWhenACameraStartsAndStopsSeeingThem) {
    using platform::engine::Engine;
    RenderServer::SetViewSource([] {
        return std::vector<View>{View::Orthographic({0, 0}, 10, 20, 20)};
    });
    auto tex = ArtKit::Box(2, 2, {255, 255, 255, 255}, {255, 255, 255, 255}, 0);
    auto* r = Engine::CreateObject("s")->AddComponent<SpriteRenderer>();
    r->SetSprite({tex, {}, {0.5f, 0.5f}, 1, {}});
    std::vector<std::string> heard;
    r->OnBecameVisible().Subscribe([&](platform::rx::Unit) { heard.push_back("visible"); });
    r->OnBecameInvisible().Subscribe([&](platform::rx::Unit) { heard.push_back("invisible"); });
    Engine::Frame();
    r->GetTransform().SetLocalPosition({50, 0, 0});  // off camera
    Engine::Frame();
    Engine::Frame();
    r->GetTransform().SetLocalPosition({9.5f, 0, 0});  // half inside the right edge
    Engine::Frame();
    r->SetEnabled(false);
    EXPECT_EQ(heard, (std::vector<std::string>{"visible", "invisible", "visible", "invisible"}));
    EXPECT_FALSE(r->IsVisible());
}

TEST_F(RenderTest, AMeshRendererIsSeenWhereItsVerticesAreNow) {
    using platform::engine::Engine;
    RenderServer::SetViewSource([] {
        return std::vector<View>{View::Orthographic({0, 0}, 10, 20, 20)};
    });
    auto* r = Engine::CreateObject("m")->AddComponent<MeshRenderer>();
    auto mesh = std::make_shared<Mesh>();
    mesh->SetTriangles({0, 1, 2});
    r->SetMesh(mesh);
    // Each row: the vertices' x (the mesh changed in place between frames),
    // whether a camera sees it.
    for (const auto& [x, seen] : std::vector<std::pair<float, bool>>{
             {0, true}, {0, true}, {40, false}, {40, false}, {-1, true}}) {
        mesh->SetVertices({{x, 0, 0}, {x + 1, 0, 0}, {x, 1, 0}});
        Engine::Frame();
        EXPECT_EQ(r->IsVisible(), seen) << x;
    }
}

TEST_F(RenderTest, AListLeftToItsReaderIsTheListOfItsFrame) {
    using platform::engine::Engine;
    // A drawable that wants no visibility: one UI square in its colour,
    // counting its submits.
    struct Square : Drawable {
        Color color = kRed;
        int submits = 0;
        void Submit(RenderList& list) override {
            ++submits;
            list.Add(Solid(Pass::Ui, {}, color));
        }
    };
    RenderServer::SetViewSource([] {
        return std::vector<View>{View::Orthographic({0, 0}, 10, 20, 20)};
    });
    RenderServer::BuildWhenRead(true);
    auto tex = ArtKit::Box(2, 2, {255, 255, 255, 255}, {255, 255, 255, 255}, 0);
    auto* r = Engine::CreateObject("s")->AddComponent<SpriteRenderer>();
    r->SetSprite({tex, {}, {0.5f, 0.5f}, 1, {}});
    Square square;
    RenderServer::Register(&square);
    // The handler changes what the square submits: the frame's list is the
    // one from before it ran, as a frame that builds it whole gives.
    r->OnBecameVisible().Subscribe([&](platform::rx::Unit) { square.color = kGreen; });
    r->OnBecameInvisible().Subscribe([&](platform::rx::Unit) { square.color = kBlue; });
    const auto colours = [] {
        std::vector<Color> out;
        for (const auto& item : RenderServer::List().Items()) out.push_back(item.color);
        return out;
    };

    Engine::Frame();  // becomes visible: the list is built whole first
    EXPECT_TRUE(r->IsVisible());
    EXPECT_EQ(square.submits, 1);
    EXPECT_EQ(colours(), (std::vector<Color>{Color::White(), kRed}));
    EXPECT_EQ(square.submits, 1);

    // Frames that change no visibility leave the square to the reader, which
    // sees the frame's state; frames no one reads cost it nothing.
    Engine::Frame();
    Engine::Frame();
    EXPECT_EQ(square.submits, 1);
    EXPECT_EQ(colours(), (std::vector<Color>{Color::White(), kGreen}));
    EXPECT_EQ(square.submits, 2);
    (void)RenderServer::List();
    EXPECT_EQ(square.submits, 2);

    // Out of sight: whole again before the handler, which the next frame shows.
    r->GetTransform().SetLocalPosition({50, 0, 0});
    Engine::Frame();
    EXPECT_FALSE(r->IsVisible());
    EXPECT_EQ(colours(), (std::vector<Color>{Color::White(), kGreen}));
    Engine::Frame();
    EXPECT_EQ(colours(), (std::vector<Color>{Color::White(), kBlue}));
    EXPECT_EQ(square.submits, 4);

    // An explicit build and the default mode build the whole list.
    RenderServer::Build();
    EXPECT_EQ(square.submits, 5);
    RenderServer::BuildWhenRead(false);
    Engine::Frame();
    EXPECT_EQ(square.submits, 6);
    RenderServer::Unregister(&square);
}

}  // namespace

namespace {

std::uint32_t PixelAt(cairo_surface_t* s, int x, int y) {
    const auto* data = cairo_image_surface_get_data(s);
    return reinterpret_cast<const std::uint32_t*>(data + y * cairo_image_surface_get_stride(s))[x];
}

// Bilinear sampling between texels of different colours blends each channel
// on its own: no channel takes bits of its neighbour.
TEST(MeshRasterTest, BilinearBlendKeepsChannelsApart) {
    cairo_surface_t* tex = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 2, 2);
    cairo_surface_flush(tex);
    auto* data = cairo_image_surface_get_data(tex);
    const int stride = cairo_image_surface_get_stride(tex);
    auto* top = reinterpret_cast<std::uint32_t*>(data);
    auto* bottom = reinterpret_cast<std::uint32_t*>(data + stride);
    top[0] = bottom[1] = 0xFF6EB450u;  // 110, 180, 80
    top[1] = bottom[0] = 0xFF64A848u;  // 100, 168, 72
    cairo_surface_mark_dirty(tex);
    MeshData m;
    m.vertices = {{0, 0, 0}, {37, 0, 0}, {37, 23, 0}, {0, 23, 0}};
    m.uv = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    m.triangles = {0, 1, 2, 0, 2, 3};
    MeshRaster r;
    r.texture = tex;
    r.Draw(m, {0, 0, 64, 64});
    ASSERT_FALSE(r.Empty());
    for (int y = 0; y < cairo_image_surface_get_height(r.Surface()); ++y)
        for (int x = 0; x < cairo_image_surface_get_width(r.Surface()); ++x) {
            const std::uint32_t p = PixelAt(r.Surface(), x, y);
            SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
            EXPECT_GE(p & 255u, 72u);
            EXPECT_LE(p & 255u, 80u);
            EXPECT_GE((p >> 16) & 255u, 100u);
            EXPECT_LE((p >> 16) & 255u, 110u);
        }
    cairo_surface_destroy(tex);
}

}  // namespace

namespace {

// Sampling a run of pixels at a time gives exactly the pixels of sampling each
// pixel on its own, and rastering straight onto a target the bytes of the
// picture painted onto it: meshes turned, stretched and shrunk at fractional
// positions, uv past the texture's edges (clamped), overlapping half-clear
// triangles (composited) and a clip cutting through them, over opaque,
// half-clear and clear target pixels.
TEST(MeshRasterTest, SpanSamplingAndDrawingOntoATargetMatchPerPixelSampling) {
    std::mt19937 rng(7);
    auto uniform = [&](float lo, float hi) {
        return std::uniform_real_distribution<float>(lo, hi)(rng);
    };
    struct Case {
        const char* name;
        int texW, texH;
        float scaleLo, scaleHi;  // target pixels per mesh unit
        float uvLo, uvHi;
        detail::IntRect clip;
        bool grid = false;
        int patch = 1;  // texels a side of one colour
    };
    const Case cases[] = {
        {"magnified", 8, 6, 20, 40, 0, 1, {0, 0, 200, 200}},
        {"shrunk", 64, 32, 2, 6, 0, 1, {0, 0, 200, 200}},
        {"uv past the edges", 16, 16, 8, 16, -0.5f, 1.5f, {0, 0, 200, 200}},
        {"clipped", 32, 16, 10, 20, 0, 1, {37, 21, 90, 70}},
        {"one texel", 1, 1, 10, 20, 0, 1, {0, 0, 200, 200}},
        {"tiles on pixel centres", 64, 32, 1, 1, 0, 1, {0, 0, 200, 200}, true},
        // Runs of one-colour footprints broken by blended ones at the patches' edges.
        {"flat patches", 48, 24, 10, 20, 0, 1, {0, 0, 200, 200}, false, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cairo_surface_t* tex = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, c.texW, c.texH);
        cairo_surface_flush(tex);
        auto* data = cairo_image_surface_get_data(tex);
        const int stride = cairo_image_surface_get_stride(tex);
        for (int y = 0; y < c.texH; ++y)
            for (int x = 0; x < c.texW; ++x) {
                auto* row = reinterpret_cast<std::uint32_t*>(data + y * stride);
                if (x % c.patch != 0 || y % c.patch != 0) {
                    row[x] = reinterpret_cast<std::uint32_t*>(data + (y - y % c.patch) *
                                                                         stride)[x - x % c.patch];
                    continue;
                }
                // Premultiplied: opaque, clear and half-clear texels.
                const std::uint32_t a = std::array<std::uint32_t, 4>{255, 0, 128, 255}[rng() % 4];
                auto channel = [&] {
                    return a == 0 ? 0u : static_cast<std::uint32_t>(rng() % (a + 1));
                };
                reinterpret_cast<std::uint32_t*>(data + y * stride)[x] =
                    (a << 24) | (channel() << 16) | (channel() << 8) | channel();
            }
        cairo_surface_mark_dirty(tex);
        MeshData m;
        if (c.grid) {
            // Diamond tiles whose corners and shared edges fall on pixel centres.
            for (int ty = -3; ty <= 3; ++ty)
                for (int tx = -3; tx <= 3; ++tx) {
                    const float x = 8.0f * static_cast<float>(tx + ty) + 0.5f,
                                y = 4.0f * static_cast<float>(ty - tx) + 0.5f;
                    const auto n = static_cast<std::int32_t>(m.vertices.size());
                    m.triangles.insert(m.triangles.end(), {n, n + 1, n + 2, n, n + 3, n + 1});
                    m.vertices.insert(m.vertices.end(),
                                      {{x - 8, y, 0}, {x + 8, y, 0}, {x, y - 4, 0}, {x, y + 4, 0}});
                    m.uv.insert(m.uv.end(), {{0, 0}, {1, 1}, {1, 0}, {0, 1}});
                }
        }
        for (int i = 0; !c.grid && i < 24; ++i) {
            m.vertices.push_back({uniform(-4, 4), uniform(-4, 4), 0});
            m.uv.push_back({uniform(c.uvLo, c.uvHi), uniform(c.uvLo, c.uvHi)});
        }
        for (int i = 0; !c.grid && i < 30; ++i)
            for (int k = 0; k < 3; ++k)
                m.triangles.push_back(static_cast<std::int32_t>(rng() % 24));
        const float turn = uniform(0, 6.28f), scale = uniform(c.scaleLo, c.scaleHi);
        const float cs = scale * std::cos(turn), sn = scale * std::sin(turn);
        const Affine2D place = c.grid ? Affine2D::Translation(100, 99)
                                      : Affine2D{cs, sn, -sn * 0.8f, cs * 0.8f, 100.37f, 99.71f};
        auto draw = [&](bool perPixel) {
            MeshRaster r;
            r.transform = place;
            r.texture = tex;
            r.perPixelSampling = perPixel;
            r.Draw(m, c.clip);
            std::vector<std::uint32_t> px;
            if (r.Empty()) return px;
            cairo_surface_t* s = r.Surface();
            for (int y = 0; y < cairo_image_surface_get_height(s); ++y)
                for (int x = 0; x < cairo_image_surface_get_width(s); ++x)
                    px.push_back(PixelAt(s, x, y));
            return px;
        };
        const auto spans = draw(false), pixels = draw(true);
        ASSERT_FALSE(pixels.empty());
        ASSERT_EQ(spans.size(), pixels.size());
        std::size_t differ = 0, first = 0;
        for (std::size_t i = 0; i < pixels.size(); ++i)
            if (spans[i] != pixels[i] && differ++ == 0) first = i;
        EXPECT_EQ(differ, 0u) << "first at pixel " << first;

        // A target of premultiplied pixels, opaque, half-clear and clear.
        cairo_surface_t* under = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 200, 200);
        cairo_surface_flush(under);
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 200; ++x) {
                const std::uint32_t a =
                    std::array<std::uint32_t, 3>{255, 90, 0}[(x / 7 + y / 5) % 3];
                const std::uint32_t g = a * static_cast<std::uint32_t>(x + y) / 400;
                reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(under) +
                                                 y * cairo_image_surface_get_stride(under))[x] =
                    (a << 24) | (g << 16) | ((a - g) << 8) | (a / 3);
            }
        cairo_surface_mark_dirty(under);
        auto copyOf = [](cairo_surface_t* from) {
            cairo_surface_t* to = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 200, 200);
            cairo_t* cr = cairo_create(to);
            cairo_set_source_surface(cr, from, 0, 0);
            cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
            cairo_paint(cr);
            cairo_destroy(cr);
            return to;
        };
        for (const bool perPixel : {false, true}) {
            SCOPED_TRACE(perPixel ? "onto, per pixel" : "onto, spans");
            MeshRaster picture, onto;
            for (MeshRaster* r : {&picture, &onto}) {
                r->transform = place;
                r->texture = tex;
                r->perPixelSampling = perPixel;
            }
            ASSERT_TRUE(onto.CanDrawOnto(m));
            cairo_surface_t* painted = copyOf(under);
            picture.Draw(m, c.clip);
            ASSERT_FALSE(picture.Empty());
            cairo_t* cr = cairo_create(painted);
            cairo_rectangle(cr, c.clip.x, c.clip.y, c.clip.w, c.clip.h);
            cairo_clip(cr);
            cairo_set_source_surface(cr, picture.Surface(), picture.Origin().x, picture.Origin().y);
            cairo_paint(cr);
            cairo_destroy(cr);
            cairo_surface_flush(painted);
            cairo_surface_t* direct = copyOf(under);
            onto.DrawOnto(m, c.clip, direct);
            EXPECT_TRUE(onto.OnTarget());
            EXPECT_EQ(onto.Surface(), nullptr);
            std::size_t off = 0;
            for (int y = 0; y < 200; ++y)
                for (int x = 0; x < 200; ++x)
                    if (PixelAt(direct, x, y) != PixelAt(painted, x, y) && off++ == 0)
                        ADD_FAILURE() << "first at " << x << "," << y << ": " << std::hex
                                      << PixelAt(direct, x, y) << " for " << PixelAt(painted, x, y);
            EXPECT_EQ(off, 0u);
            cairo_surface_destroy(direct);
            cairo_surface_destroy(painted);
        }
        cairo_surface_destroy(under);
        cairo_surface_destroy(tex);
    }
}

TEST_F(RenderTest, AViewDrawnAgainGivesTheBytesOfAFreshCanvasFrameByFrame) {
    // One canvas draws a changing scene frame after frame (drawing again only
    // what changed); each frame must match a new canvas drawing it whole.
    auto box = ArtKit::Box(20, 14, {200, 120, 60, 255}, {40, 30, 20, 255}, 2);
    auto diamond = ArtKit::Diamond(24, 12, {90, 160, 220, 200});
    auto panel = ArtKit::Panel(24, 6, 2, {70, 120, 200, 255}, {240, 240, 255, 255});
    auto layout = std::make_shared<TextLayout>(
        TextEngine::Layout(FontFace::Default(), "畑 12", {1, 1, 1, 1}, TextStyle{}));
    auto mesh = std::make_shared<MeshData>();
    mesh->vertices = {{-90, -50, 0}, {90, -50, 0}, {90, 50, 0}, {-90, 50, 0}};
    mesh->uv = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    mesh->triangles = {0, 1, 2, 0, 2, 3};
    View view = View::Orthographic({0, 0}, 30, 200, 120);
    view.clear = Color{0.1f, 0.2f, 0.1f, 1};
    auto build = [&](int f, RenderList& list) {
        list.Clear();
        auto quad = [&](TextureHandle t, Affine2D m, engine::Rect r, std::int32_t order,
                        Color c = Color::White(), std::int32_t clip = -1) {
            DrawItem it;
            it.key = {0, order};
            it.transform = m;
            it.color = c;
            it.clip = clip;
            it.shape = QuadShape{std::move(t), {}, r, false, false, Filter::Bilinear};
            list.Add(it);
        };
        DrawItem ground;
        ground.key = {0, -10};
        ground.shape = MeshShape{mesh, diamond, Filter::Bilinear, 0, {}};
        list.Add(ground);
        // A walker that moves by fractions of a pixel, over and under others.
        quad(box, Affine2D::Translation(-40 + 0.37f * static_cast<float>(f), 3), {-5, -4, 10, 7},
             f % 3);
        quad(box, Affine2D::Translation(-36, 1), {-5, -4, 10, 7}, 1);
        // Turned, faded, clipped, and one that comes and goes.
        quad(diamond, Affine2D::Translation(20, 10) * Affine2D::Rotation(15.0f * f),
             {-6, -3, 12, 6}, 2);
        quad(box, Affine2D::Translation(10, -12), {-4, -3, 8, 6}, 3, {1, 1, 1, 0.5f});
        ClipRect clip;
        clip.transform = Affine2D::Translation(30, -15);
        clip.rect = {-6, -4, 9.5f, 8};
        quad(box, Affine2D::Translation(30.25f, -15), {-5, -4, 10, 7}, 4, Color::White(),
             list.AddClip(clip));
        if (f % 4 < 2) quad(box, Affine2D::Translation(-20, -18), {-5, -4, 10, 7}, 5);
        DrawItem nine;
        nine.key = {0, 6};
        nine.transform = Affine2D::Translation(0, 18);
        NineSliceShape n;
        n.texture = panel;
        n.border = {8, 8, 8, 8};
        n.rect = {-15, -5, 30 + static_cast<float>(f % 2), 10};
        nine.shape = n;
        list.Add(nine);
        DrawItem text;
        text.key = {0, 7};
        text.color = f == 5 ? Color{1, 0.5f, 0.5f, 1} : Color::White();
        text.shape = TextShape{layout, {-60, 28}};
        list.Add(text);
    };
    Canvas canvas(200, 120);
    RenderList list;
    for (int f = 0; f < 16; ++f) {
        SCOPED_TRACE(f);
        if (f == 8) view = View::Orthographic({0.6f, 0}, 30, 200, 120), view.clear = Color::Black();
        if (f >= 12) {
            // Panning by fractions of a pixel, as a drag does.
            view =
                View::Orthographic({0.6f + 0.0137f * static_cast<float>(f - 11), 0}, 30, 200, 120);
            view.clear = Color::Black();
        }
        if (f == 10) {
            // Pixels changed in place, then uploaded.
            box->SetPixel32(3, 3, {255, 0, 255, 255});
            box->Apply();
        }
        build(f, list);
        canvas.Clear(Color::Black());
        canvas.DrawView(list, view);
        Canvas fresh(200, 120);
        fresh.DrawView(list, view);
        for (int y = 0; y < 120; ++y)
            ASSERT_EQ(0, std::memcmp(canvas.Data() + y * canvas.Stride(),
                                     fresh.Data() + y * fresh.Stride(), 200 * 4))
                << "row " << y;
    }
}

}  // namespace
