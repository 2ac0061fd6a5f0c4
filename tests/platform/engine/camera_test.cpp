/*
 * Checks camera geometry, the ordered list of cameras, the fit of the UI root to the screen and
 * pixel reads from a render texture, mostly against numbers worked out by hand. Pixel results
 * depend on the camera's target, which is the screen size set by the fixture unless a test gives
 * the camera a texture. Screen size, active render texture and layer names are global: the fixture
 * restores the first two, while a test that defines layers resets them itself at its end.
 */
#include "platform/engine/Camera.h"

#include <gtest/gtest.h>

#include "EngineTestSupport.h"
#include "platform/base/Errors.h"
#include "platform/engine/Application.h"
#include "platform/engine/Layers.h"

namespace platform::engine::testing {
namespace {

// Compares each axis separately without stopping the test, so one failure shows every axis that is
// off. Pixel coordinates need a wider eps than world units.
void ExpectNear(Vector3 a, Vector3 b, float eps = 1e-3f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

class CameraTest : public EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        Application::SetScreenSize(1334, 750);
    }
    void TearDown() override {
        RenderTexture::SetActive(nullptr);
        Application::ResetSettings();
        EngineTest::TearDown();
    }
    // size is half the height of the view in world units. The returned pointer does not own the
    // camera, which lives as long as its object.
    static Camera* MakeCamera(const std::string& name, Vector3 at, float size) {
        auto* o = Engine::CreateObject(name);
        o->GetTransform().SetPosition(at);
        auto* c = o->AddComponent<Camera>();
        c->SetOrthographicSize(size);
        return c;
    }
};

TEST_F(CameraTest, ScreenViewportWorldConversions) {
    // A map-like camera: at (3, 0, -10), size 5 on a 1334 x 750 screen, so the
    // view is 10 units high and 10 * 1334 / 750 wide.
    Camera* cam = MakeCamera("Map", {3, 0, -10}, 5);
    // Half the width is half the height times the aspect ratio, about 8.893 units here.
    const float halfW = 5.0f * 1334.0f / 750.0f;
    struct Case {
        Vector3 screen, world;
    };
    // Screen z is the distance in front of the camera: 10 from a camera at z = -10 lands on world
    // z 0, and 0 stays at -10. Screen y grows upwards, so pixel (0, 0) is the lower left corner.
    const Case cases[] = {
        {{667, 375, 10}, {3, 0, 0}},
        {{0, 0, 10}, {3 - halfW, -5, 0}},
        {{1334, 750, 10}, {3 + halfW, 5, 0}},
        {{667, 750, 0}, {3, 5, -10}},
    };
    for (const auto& c : cases) {
        ExpectNear(cam->ScreenToWorldPoint(c.screen), c.world);
        // One world unit covers 750 / 10 = 75 pixels, which magnifies rounding, hence the wider
        // tolerance.
        ExpectNear(cam->WorldToScreenPoint(c.world), c.screen, 1e-2f);
    }
    ExpectNear(cam->WorldToViewportPoint({3 + halfW, 0, 0}), {1, 0.5f, 10});
    ExpectNear(cam->ViewportToWorldPoint({0.5f, 1, 10}), {3, 5, 0});
    // Only x and y are scaled, 0.25 * 1334 = 333.5 and 0.5 * 750 = 375; the distance passes
    // through.
    ExpectNear(cam->ViewportToScreenPoint({0.25f, 0.5f, 2}), {333.5f, 375, 2});

    // Moving and zooming the camera moves the view with it.
    cam->GetTransform().SetPosition({-7, 4, -10});
    cam->SetOrthographicSize(10);
    // The top edge is the camera's y plus the size, 4 + 10 = 14.
    ExpectNear(cam->ScreenToWorldPoint({667, 750, 10}), {-7, 14, 0});

    const Ray ray = cam->ScreenPointToRay({667, 375});
    // The ray starts on the near plane, not at the camera's own position.
    ExpectNear(ray.origin, {-7, 4, -10 + cam->NearClipPlane()});
    ExpectNear(ray.direction, {0, 0, 1});

    const Rect bounds = cam->WorldBounds();
    // x is the left edge, not the centre. Size 10 is twice the earlier 5, so half the width is 2 *
    // halfW.
    EXPECT_NEAR(bounds.x, -7 - 2 * halfW, 1e-3);
    EXPECT_NEAR(bounds.height, 20, 1e-3);
}

TEST_F(CameraTest, ViewportRectAndRenderTextureTarget) {
    Camera* cam = MakeCamera("Snap", {0, 0, -10}, 1);
    cam->SetTargetTexture(std::make_shared<RenderTexture>(256, 128));
    EXPECT_EQ(cam->TargetWidth(), 256);
    EXPECT_FLOAT_EQ(cam->Aspect(), 2.0f);
    cam->SetViewportRect({0.5f, 0, 0.5f, 1});  // the right half: 128 x 128
    // The aspect follows this rectangle, not the whole texture: it drops from 256 / 128 = 2 to 128
    // / 128 = 1.
    EXPECT_EQ(cam->PixelRect(), (Rect{128, 0, 128, 128}));
    EXPECT_FLOAT_EQ(cam->Aspect(), 1.0f);
    // Screen points count from the corner of the target, not of the rectangle, so the centre of
    // the view is at x = 128 + 64 = 192.
    ExpectNear(cam->ScreenToWorldPoint({192, 64, 10}), {0, 0, 0});
    ExpectNear(cam->ScreenToWorldPoint({128, 0, 10}), {-1, -1, 0});
    ExpectNear(cam->ScreenToViewportPoint({128, 0, 0}), {0, 0, 0});
    // A rectangle reaching past the target is clipped to it.
    cam->SetViewportRect({0.75f, 0.5f, 1, 1});
    // The corner is at 0.75 * 256 = 192 and 0.5 * 128 = 64, which leaves 64 pixels each way of the
    // 256 x 128 asked for.
    EXPECT_EQ(cam->PixelRect(), (Rect{192, 64, 64, 64}));

    // The affine world-to-pixel matrix agrees with the point conversion.
    const Vector3 w{0.3f, -0.2f, 5};
    // z is compared too, so the matrix must also yield the distance, 5 - (-10) = 15.
    ExpectNear(cam->WorldToScreenMatrix().MultiplyPoint(w), cam->WorldToScreenPoint(w));

    // A camera turned a quarter turn about z has its right along world +y.
    cam->SetViewportRect({0, 0, 1, 1});
    cam->GetTransform().SetLocalEulerAngles({0, 0, 90});
    const Vector3 s = cam->WorldToScreenPoint({0, 1, 0});
    // The view is 2 units high on 128 pixels, so one unit is 64 pixels, counted to the right of
    // the centre at 128.
    EXPECT_NEAR(s.x, 128 + 64, 1e-2);
    EXPECT_NEAR(s.y, 64, 1e-2);
}

TEST_F(CameraTest, RegistryInDepthOrderAndCulling) {
    Layers::Define(8, "Map");
    Camera* ui = MakeCamera("Ui", {}, 1);
    ui->SetDepth(10);
    Camera* map = MakeCamera("Map", {}, 5);
    map->SetDepth(-1);
    map->SetCullingMask(Camera::LayerBit(Layers::NameToLayer("Map")));
    Camera* extra = MakeCamera("Extra", {}, 5);  // depth 0, after map
    Camera* same = MakeCamera("Same", {}, 5);    // depth 0, enabled after extra
    // Lower depths come first, whatever the order of creation: ui was made first but has depth 10.
    EXPECT_EQ(Camera::Cameras(), (std::vector<Camera*>{map, extra, same, ui}));

    EXPECT_TRUE(map->DrawsLayer(8));
    EXPECT_FALSE(map->DrawsLayer(0));
    // The mask has 32 bits, so a layer number beyond them is simply not drawn.
    EXPECT_FALSE(map->DrawsLayer(40));
    EXPECT_TRUE(ui->DrawsLayer(31));

    // Disabling the component and deactivating its object both take a camera off the list.
    extra->SetEnabled(false);
    same->Object().SetActive(false);
    EXPECT_EQ(Camera::Cameras(), (std::vector<Camera*>{map, ui}));
    extra->SetEnabled(true);  // re-enabled: last among equal depths
    same->Object().SetActive(true);
    EXPECT_EQ(Camera::Cameras(), (std::vector<Camera*>{map, extra, same, ui}));

    // The main camera is found by its tag, not by its place in the list, so there is none until
    // one is tagged.
    EXPECT_EQ(Camera::Main(), nullptr);
    same->Object().SetTag("MainCamera");
    EXPECT_EQ(Camera::Main(), same);

    Engine::DestroyImmediate(&map->Object());
    // The list is updated at once, without a frame, and map must not be used any more.
    EXPECT_EQ(Camera::Cameras(), (std::vector<Camera*>{extra, same, ui}));
    Layers::Reset();
}

TEST_F(CameraTest, ReadsTemplateProperties) {
    Layers::Define(9, "UI");
    auto* cam = Engine::CreateObject("C")->AddComponent<Camera>();
    cam->ReadProperties(nlohmann::json::parse(R"({"orthographicSize": 6, "depth": -1,
        "backgroundColor": [0, 0, 0, 0], "clear": false, "cullingMask": ["UI", "Default"],
        "near": -5, "far": 5, "rect": [0, 0, 0.5, 1]})"));
    EXPECT_FLOAT_EQ(cam->OrthographicSize(), 6);
    EXPECT_FLOAT_EQ(cam->Depth(), -1);
    // Names become bits: "UI" was defined as layer 9 and "Default" is layer 0, giving 512 + 1 =
    // 513.
    EXPECT_EQ(cam->CullingMask(), (1u << 9) | 1u);
    EXPECT_FALSE(cam->ClearsColor());
    EXPECT_FLOAT_EQ(cam->NearClipPlane(), -5);
    EXPECT_EQ(cam->ViewportRect(), (Rect{0, 0, 0.5f, 1}));
    // An unknown layer name counts as malformed data, while a near plane beyond the far one is a
    // bad argument, so the exception types differ.
    EXPECT_THROW(cam->ReadProperties(nlohmann::json::parse(R"({"cullingMask": ["Nope"]})")),
                 FormatException);
    EXPECT_THROW(cam->ReadProperties(nlohmann::json::parse(R"({"near": 5, "far": 1})")),
                 ArgumentException);
    Layers::Reset();
}

TEST_F(CameraTest, UiRootFitsTheDesignScreen) {
    struct Case {
        std::int32_t w, h;
        float activeHeight;
        Vector2 screen;
        Vector3 local;
    };
    // Local points are measured in design units from the centre of the screen. At 2668 x 1500 a
    // unit is 2 pixels, so the corner 1334 pixels right of the centre is at 667. On the 640-pixel
    // phone 1334 units span the width, making the height 1334 * 1136 / 640, about 2368 units.
    const Case cases[] = {
        {1334, 750, 750, {667, 375}, {0, 0, 0}},
        {1334, 750, 750, {0, 0}, {-667, -375, 0}},
        {2668, 1500, 750, {2668, 1500}, {667, 375, 0}},
        // Wider than the design: the height still spans 750 units.
        {2000, 750, 750, {0, 375}, {-1000, 0, 0}},
        // Narrower (a portrait phone): all 1334 units stay across.
        {640, 1136, 1334.0f * 1136 / 640, {640, 568}, {667, 0, 0}},
    };
    for (const auto& c : cases) {
        Engine::Reset();
        // Set before the root exists, because the checks below read its scale without running a
        // frame.
        Application::SetScreenSize(c.w, c.h);
        auto* root = Engine::CreateObject("UI Root");
        // The layer has to be set before the component is added: the root's camera takes its
        // culling mask from it.
        root->SetLayer(5);
        auto* ui = root->AddComponent<UiRoot>();
        ASSERT_NE(ui->UiCamera(), nullptr);
        EXPECT_EQ(ui->UiCamera()->Object().Parent(), root);
        EXPECT_EQ(ui->UiCamera()->CullingMask(), 1u << 5);
        EXPECT_NEAR(ui->ActiveHeight(), c.activeHeight, 1e-2);
        ExpectNear(ui->ScreenToLocalPoint(c.screen), c.local, 0.05f);
        const Vector2 back = ui->LocalToScreenPoint(c.local);
        EXPECT_NEAR(back.x, c.screen.x, 0.05);
        EXPECT_NEAR(back.y, c.screen.y, 0.05);
        EXPECT_EQ(UiRoot::Current(), ui);
    }
    // The scale follows a change of screen size on the next frame.
    Application::SetScreenSize(1334, 750);
    // The root of the last case is still alive, so its height must go from about 2368 back to 750.
    Engine::Frame();
    EXPECT_NEAR(UiRoot::Current()->ActiveHeight(), 750, 1e-3);
    ExpectNear(UiRoot::Current()->ScreenToLocalPoint({1334, 750}), {667, 375, 0}, 0.05f);
}

TEST_F(CameraTest, ReadPixelsFromTheActiveRenderTexture) {
    auto rt = std::make_shared<RenderTexture>(4, 4);
    rt->Color().SetPixel32(1, 2, {10, 20, 30, 40});
    Texture dst(4, 4);
    // With no active texture there is nothing to read from, so the call throws.
    EXPECT_THROW(RenderTexture::ReadPixels(dst, 0, 0, 4, 4), InvalidOperationException);
    auto before = std::make_shared<RenderTexture>(2, 2);
    RenderTexture::SetActive(before);
    RenderTexture::SetActive(rt);
    RenderTexture::ReadPixels(dst, 0, 0, 4, 4);
    EXPECT_EQ(dst.GetPixel32(1, 2), (Color32{10, 20, 30, 40}));
    // Both ranges are checked: here the source would end at 1 + 4 = 5 in a texture 4 wide, and in
    // the next call the destination at 3 + 2 = 5.
    EXPECT_THROW(RenderTexture::ReadPixels(dst, 1, 0, 4, 4), ArgumentOutOfRangeException);
    EXPECT_THROW(RenderTexture::ReadPixels(dst, 0, 0, 2, 2, 3, 3), ArgumentOutOfRangeException);
    // Made active again so that dropping the test's own pointer below releases the last owner.
    RenderTexture::SetActive(before);
    EXPECT_EQ(RenderTexture::Active(), before);
    before.reset();  // held weakly
    EXPECT_EQ(RenderTexture::Active(), nullptr);
}

}  // namespace
}  // namespace platform::engine::testing
