#pragma once
// Orthographic cameras, render textures and the UI root.
//
// A Camera is a component: its object's world position and rotation place it,
// it looks along its local +z, and it sees a box of 2 * OrthographicSize world
// units high and Aspect() times that wide, between the near and far clip
// distances. It draws the objects whose layer is in its culling mask, into its
// target render texture or, without one, onto the screen
// (Application::ScreenWidth x ScreenHeight), inside its viewport rectangle.
//
// Coordinates:
//   screen    pixels of the target, origin at the bottom left;
//   viewport  0..1 across the camera's viewport rectangle, origin bottom left;
//   world     scene units.
// A point's z is its distance in front of the camera (along its forward axis)
// in every space, so screen and viewport points convert to world points "at
// depth z".
//
// Enabled cameras on active objects are registered; Cameras() lists them in
// drawing order (depth, then the order in which they were enabled).
#include <cstdint>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <vector>

#include "platform/base/Math.h"
#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Texture.h"

namespace platform::engine {

struct Ray {
    Vector3 origin;
    Vector3 direction;  // unit length
    Vector3 GetPoint(float distance) const { return origin + direction * distance; }
};

// A texture that a camera draws into. Its colour buffer is an ordinary CPU
// texture, so what was drawn can be read back.
class RenderTexture {
  public:
    // Sizes as for Texture; the buffer starts transparent.
    RenderTexture(std::int32_t width, std::int32_t height);

    std::int32_t Width() const { return color_->Width(); }
    std::int32_t Height() const { return color_->Height(); }
    // The colour buffer (shared, so widgets can show it while cameras draw).
    Texture& Color() const { return *color_; }
    const std::shared_ptr<Texture>& ColorTexture() const { return color_; }

    // The render texture that ReadPixels reads; null is the screen. It is held
    // weakly: a released render texture stops being active.
    static std::shared_ptr<RenderTexture> Active();
    static void SetActive(const std::shared_ptr<RenderTexture>& target);

    // Copies the pixels of the rectangle (whole pixels, origin bottom left) of
    // the active render texture into dst at (dstX, dstY). Without an active
    // render texture, or when the rectangle does not lie inside both, it is an
    // InvalidOperationException / ArgumentOutOfRangeException.
    static void ReadPixels(Texture& dst, std::int32_t x, std::int32_t y, std::int32_t width,
                           std::int32_t height, std::int32_t dstX = 0, std::int32_t dstY = 0);

  private:
    std::shared_ptr<Texture> color_;
};

class Camera : public Component {
  public:
    // Half the height of the view in world units; values below 0.0001 become
    // 0.0001.
    float OrthographicSize() const { return orthographicSize_; }
    void SetOrthographicSize(float size);

    // Drawing order among cameras: lower depths draw first.
    float Depth() const { return depth_; }
    void SetDepth(float depth) { depth_ = depth; }

    // The colour the camera clears its viewport to before drawing, and whether
    // it clears at all (a camera that does not clear draws over what is there).
    engine::Color BackgroundColor() const { return background_; }
    void SetBackgroundColor(engine::Color c) { background_ = c; }
    bool ClearsColor() const { return clears_; }
    void SetClearsColor(bool clears) { clears_ = clears; }

    // Bit n set: the camera draws layer n. Default: every layer.
    std::uint32_t CullingMask() const { return cullingMask_; }
    void SetCullingMask(std::uint32_t mask) { cullingMask_ = mask; }
    bool DrawsLayer(std::int32_t layer) const;
    static std::uint32_t LayerBit(std::int32_t layer);

    float NearClipPlane() const { return near_; }
    float FarClipPlane() const { return far_; }
    void SetClipPlanes(float nearPlane, float farPlane);

    // The viewport rectangle in normalised target coordinates; default
    // (0, 0, 1, 1). It is clipped to the target when used.
    Rect ViewportRect() const { return rect_; }
    void SetViewportRect(Rect r) { rect_ = r; }

    // Where the camera draws; null is the screen.
    const std::shared_ptr<RenderTexture>& TargetTexture() const { return target_; }
    void SetTargetTexture(std::shared_ptr<RenderTexture> target) { target_ = std::move(target); }

    // Size of the target in pixels (the render texture, else the screen).
    std::int32_t TargetWidth() const;
    std::int32_t TargetHeight() const;
    // The viewport rectangle in target pixels, clipped to the target.
    Rect PixelRect() const;
    // Width / height of the pixel rectangle (1 when it is empty).
    float Aspect() const;

    // Camera space: x right, y up, z forward, origin at the camera; the
    // object's scale does not enter.
    Matrix4x4 CameraToWorldMatrix() const;
    Matrix4x4 WorldToCameraMatrix() const { return CameraToWorldMatrix().InverseAffine(); }
    // World point to target pixels (x, y) with z the distance in front of the
    // camera; an affine map, so renderers can use it directly.
    Matrix4x4 WorldToScreenMatrix() const;

    Vector3 WorldToScreenPoint(Vector3 world) const;
    Vector3 ScreenToWorldPoint(Vector3 screen) const;
    Vector3 WorldToViewportPoint(Vector3 world) const;
    Vector3 ViewportToWorldPoint(Vector3 viewport) const;
    Vector3 ScreenToViewportPoint(Vector3 screen) const;
    Vector3 ViewportToScreenPoint(Vector3 viewport) const;
    // The ray from the near plane at the screen point, along the camera's
    // forward axis.
    Ray ScreenPointToRay(Vector2 screen) const;
    // The world-space extent of the view at depth 0 as (min x, min y, width,
    // height); exact for cameras rotated only about z by multiples of 90
    // degrees, a bounding box otherwise.
    Rect WorldBounds() const;

    // The registered cameras in drawing order.
    static std::vector<Camera*> Cameras();
    // The first registered camera whose object is tagged "MainCamera"; null
    // when none.
    static Camera* Main();

    // Registers "Camera" and "UiRoot" for templates (again is harmless).
    static void RegisterComponents();

    // "orthographicSize", "depth", "backgroundColor" ([r, g, b, a] floats),
    // "clear" (bool), "cullingMask" (integer or list of layer names), "near",
    // "far", "rect" ([x, y, width, height]).
    void ReadProperties(const nlohmann::json& properties) override;

  protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

  private:
    float orthographicSize_ = 5;
    float depth_ = 0;
    engine::Color background_{0.19f, 0.30f, 0.47f, 0};
    bool clears_ = true;
    std::uint32_t cullingMask_ = 0xffffffffu;
    float near_ = 0.3f;
    float far_ = 1000;
    Rect rect_{0, 0, 1, 1};
    std::shared_ptr<RenderTexture> target_;
    std::uint64_t enableOrder_ = 0;
};

// The root of a screen's widget tree. Widgets under it are laid out in UI
// units on a design screen of kDesignWidth x kDesignHeight, origin at the
// centre, y up. The root scales itself so that the whole design area fits
// the screen (the shorter fit wins) and owns a camera, a child named
// "Camera" at its origin, that draws the root's layer with no clearing and
// depth 10, above the world cameras.
class UiRoot : public Component {
  public:
    static constexpr std::int32_t kDesignWidth = 1334;
    static constexpr std::int32_t kDesignHeight = 750;

    // The root's camera; null before the component is created or once the
    // camera is destroyed.
    engine::Camera* UiCamera() const { return camera_.Get(); }
    // The UI units that the screen's height spans: 750 on a screen at least as
    // wide as the design's aspect, more on a narrower one.
    float ActiveHeight() const;
    // Recomputes the scale from the current screen size (it is also done every
    // frame).
    void UpdateScale();

    // Screen pixel to the root's local coordinates (UI units) at depth 0 of the
    // UI camera, and back.
    Vector3 ScreenToLocalPoint(Vector2 screen) const;
    Vector2 LocalToScreenPoint(Vector3 local) const;

    // The most recently enabled UI root that is still enabled; null when none.
    static UiRoot* Current();

  protected:
    void OnCreate() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    void OnUpdate() override { UpdateScale(); }

  private:
    Ref<engine::Camera> camera_;
};

}  // namespace platform::engine
