/*
 * Turns points between world, viewport and screen space for orthographic cameras, and keeps the
 * list of enabled cameras and UI roots. Both kinds of component enter that shared registry in
 * OnEnable and leave it in OnDisable or OnDestroy; Cameras, Main and UiRoot::Current read from it.
 * The conversions rest on PixelRect, Aspect and CameraToWorldMatrix, which are worked out afresh
 * on each call, so a changed screen, target or transform takes effect at once. A UI root scales
 * its own transform to match its camera's fixed half height of 1, then converts points through
 * that camera.
 */
#include "platform/engine/Camera.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/base/Errors.h"
#include "platform/engine/Application.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Layers.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Template.h"

namespace platform::engine {

namespace {

// Holds plain pointers and owns no component, so each one has to take itself out before it dies.
// nextOrder only counts up; it breaks ties between cameras of equal depth.
struct CameraRegistry {
    std::vector<Camera*> cameras;
    std::uint64_t nextOrder = 0;
    std::weak_ptr<RenderTexture> active;
    std::vector<UiRoot*> roots;  // enable order, newest last
};

CameraRegistry& Registry() {
    static CameraRegistry r;
    return r;
}

void Remove(std::vector<Camera*>& v, Camera* c) {
    std::erase(v, c);
}

Color ReadColor(const nlohmann::json& j, const char* key) {
    // The key serves the message alone. An entry that is not a number makes get<float> throw the
    // JSON library's own type error instead.
    if (!j.is_array() || j.size() != 4)
        throw FormatException(std::string("\"") + key + "\" must be [r, g, b, a]");
    return {j[0].get<float>(), j[1].get<float>(), j[2].get<float>(), j[3].get<float>()};
}

}  // namespace

// ---- RenderTexture --------------------------------------------------------

RenderTexture::RenderTexture(std::int32_t width, std::int32_t height)
    : color_(std::make_shared<Texture>(width, height)) {}

std::shared_ptr<RenderTexture> RenderTexture::Active() {
    return Registry().active.lock();
}

void RenderTexture::SetActive(const std::shared_ptr<RenderTexture>& target) {
    Registry().active = target;
}

void RenderTexture::ReadPixels(Texture& dst, std::int32_t x, std::int32_t y, std::int32_t width,
                               std::int32_t height, std::int32_t dstX, std::int32_t dstY) {
    // Holding the shared pointer for the whole copy keeps the source alive, as the registry has
    // just a weak one.
    const auto src = Active();
    if (!src) throw InvalidOperationException("ReadPixels needs an active render texture");
    // The sums are done in 64 bits so that they cannot wrap: x0 = 2147483647 with w = 1 gives
    // 2147483648 and is refused, where 32 bits would overflow. A rectangle of zero width or height
    // passes if its corner lies within the texture or on its edge, and copies nothing.
    const auto inside = [](std::int64_t x0, std::int64_t y0, std::int64_t w, std::int64_t h,
                           std::int64_t tw, std::int64_t th) {
        return w >= 0 && h >= 0 && x0 >= 0 && y0 >= 0 && x0 + w <= tw && y0 + h <= th;
    };
    // Both rectangles are checked before the first pixel is written, so a refused call leaves dst
    // as it was.
    if (!inside(x, y, width, height, src->Width(), src->Height()) ||
        !inside(dstX, dstY, width, height, dst.Width(), dst.Height()))
        throw ArgumentOutOfRangeException("width", "ReadPixels rectangle outside the texture");
    const Texture& from = src->Color();
    for (std::int32_t row = 0; row < height; ++row)
        for (std::int32_t col = 0; col < width; ++col)
            dst.SetPixel32(dstX + col, dstY + row, from.GetPixel32(x + col, y + row));
}

// ---- Camera ----------------------------------------------------------------

void Camera::SetOrthographicSize(float size) {
    // NaN and +infinity would pass through std::max, hence the isfinite test. The size must stay
    // above zero because WorldToScreenMatrix divides by it.
    orthographicSize_ = std::isfinite(size) ? std::max(size, 0.0001f) : 0.0001f;
}

std::uint32_t Camera::LayerBit(std::int32_t layer) {
    // A layer out of range gives an empty mask, so DrawsLayer answers false for it and the shift
    // stays within the range that is tested here. Layer 5 gives 32.
    if (layer < 0 || layer >= Layers::kCount) return 0;
    return 1u << static_cast<std::uint32_t>(layer);
}

bool Camera::DrawsLayer(std::int32_t layer) const {
    return (cullingMask_ & LayerBit(layer)) != 0;
}

void Camera::SetClipPlanes(float nearPlane, float farPlane) {
    // Written as a negation so that NaN is refused along with equal or swapped planes. Neither
    // field changes when it throws. Negative distances are allowed, and the UI camera uses them.
    if (!(nearPlane < farPlane))
        throw ArgumentException("The near clip plane must lie before the far one", "nearPlane");
    near_ = nearPlane;
    far_ = farPlane;
}

std::int32_t Camera::TargetWidth() const {
    return target_ ? target_->Width() : Application::ScreenWidth();
}

std::int32_t Camera::TargetHeight() const {
    return target_ ? target_->Height() : Application::ScreenHeight();
}

Rect Camera::PixelRect() const {
    const float tw = static_cast<float>(TargetWidth()), th = static_cast<float>(TargetHeight());
    // The edges are clamped, not the size, so a rectangle hanging over the border loses just the
    // part outside. With x = -0.25 and width 0.5 on a target 800 pixels wide, the edges become 0
    // and 0.25 and the result is 200 pixels wide. A negative width ends as 0.
    const float x0 = std::clamp(rect_.x, 0.0f, 1.0f), y0 = std::clamp(rect_.y, 0.0f, 1.0f);
    const float x1 = std::clamp(rect_.x + rect_.width, 0.0f, 1.0f);
    const float y1 = std::clamp(rect_.y + rect_.height, 0.0f, 1.0f);
    return {x0 * tw, y0 * th, std::max(0.0f, x1 - x0) * tw, std::max(0.0f, y1 - y0) * th};
}

float Camera::Aspect() const {
    const Rect p = PixelRect();
    // The fallback of 1 keeps the division by the aspect in WorldToScreenMatrix defined for an
    // empty rectangle.
    return p.width > 0 && p.height > 0 ? p.width / p.height : 1.0f;
}

Matrix4x4 Camera::CameraToWorldMatrix() const {
    const Transform& t = GetTransform();
    // The scale is fixed at one because a camera may sit under a scaled parent: the UI camera is a
    // child of a root scaled by 2 / ActiveHeight(), which would otherwise shrink its view.
    return Matrix4x4::TRS(t.Position(), t.EulerAngles(), Vector3::One());
}

Matrix4x4 Camera::WorldToScreenMatrix() const {
    // camera space -> pixels: x' = px + (x / (2 h a) + 0.5) pw, likewise y.
    const Rect p = PixelRect();
    const float h = orthographicSize_, a = Aspect();
    Matrix4x4 proj;
    // On a full 1334 x 750 screen with h = 1, both factors come to 375 pixels per unit and the
    // offsets to 667 and 375. A camera-space point (1, 1) therefore lands at pixel (1042, 750), on
    // the top edge.
    proj.m[0][0] = p.width / (2 * h * a);
    proj.m[0][3] = p.x + p.width * 0.5f;
    proj.m[1][1] = p.height / (2 * h);
    proj.m[1][3] = p.y + p.height * 0.5f;
    return proj * WorldToCameraMatrix();
}

Vector3 Camera::WorldToScreenPoint(Vector3 world) const {
    return WorldToScreenMatrix().MultiplyPoint(world);
}

Vector3 Camera::ScreenToWorldPoint(Vector3 screen) const {
    // Goes back by way of the viewport instead of inverting WorldToScreenMatrix, which has no
    // inverse when the pixel rectangle is empty.
    const Vector3 v = ScreenToViewportPoint(screen);
    return ViewportToWorldPoint(v);
}

Vector3 Camera::WorldToViewportPoint(Vector3 world) const {
    return ScreenToViewportPoint(WorldToScreenPoint(world));
}

Vector3 Camera::ViewportToWorldPoint(Vector3 viewport) const {
    const float h = orthographicSize_, a = Aspect();
    // Maps 0..1 to -1..1 and then to units: x = 0.75 with h = 5 and an aspect of 2 gives 0.5 * 5 *
    // 2 = 5 units to the right of the centre. z passes through as the forward distance.
    const Vector3 local{(viewport.x * 2 - 1) * h * a, (viewport.y * 2 - 1) * h, viewport.z};
    return CameraToWorldMatrix().MultiplyPoint(local);
}

Vector3 Camera::ScreenToViewportPoint(Vector3 screen) const {
    const Rect p = PixelRect();
    const float w = p.width > 0 ? p.width : 1, hgt = p.height > 0 ? p.height : 1;
    return {(screen.x - p.x) / w, (screen.y - p.y) / hgt, screen.z};
}

Vector3 Camera::ViewportToScreenPoint(Vector3 viewport) const {
    const Rect p = PixelRect();
    return {p.x + viewport.x * p.width, p.y + viewport.y * p.height, viewport.z};
}

Ray Camera::ScreenPointToRay(Vector2 screen) const {
    const Vector3 origin = ScreenToWorldPoint({screen.x, screen.y, near_});
    Vector3 forward = CameraToWorldMatrix().MultiplyVector({0, 0, 1});
    const float len = forward.Magnitude();
    // A zero vector is left alone rather than divided by its length.
    if (len > 0) forward = forward / len;
    return {origin, forward};
}

Rect Camera::WorldBounds() const {
    float minX = 0, minY = 0, maxX = 0, maxY = 0;
    bool first = true;
    for (float vx : {0.0f, 1.0f})
        for (float vy : {0.0f, 1.0f}) {
            // The corner of the view on the world plane z = 0 (or at the
            // camera's depth when the camera is not facing that plane).
            const Matrix4x4 c2w = CameraToWorldMatrix();
            const Vector3 fwd = c2w.MultiplyVector({0, 0, 1});
            const Vector3 pos = c2w.MultiplyPoint({0, 0, 0});
            // Solves pos.z + d * fwd.z = 0 along the camera's centre axis: at z = -10 facing +z, d
            // is 10. The same d serves all four corners. Below the threshold the axis runs nearly
            // parallel to the plane and the quotient would become huge.
            const float d = std::abs(fwd.z) > 1e-6f ? -pos.z / fwd.z : 0.0f;
            const Vector3 w = ViewportToWorldPoint({vx, vy, d});
            // The first corner sets the bounds; otherwise the starting zeros would stretch the box
            // to the world origin.
            if (first || w.x < minX) minX = w.x;
            if (first || w.y < minY) minY = w.y;
            if (first || w.x > maxX) maxX = w.x;
            if (first || w.y > maxY) maxY = w.y;
            first = false;
        }
    return {minX, minY, maxX - minX, maxY - minY};
}

std::vector<Camera*> Camera::Cameras() {
    // Sorting a copy leaves the registry untouched, and the caller's list does not shift when
    // cameras are enabled or disabled while it is being walked.
    std::vector<Camera*> out = Registry().cameras;
    std::stable_sort(out.begin(), out.end(), [](const Camera* a, const Camera* b) {
        if (a->depth_ != b->depth_) return a->depth_ < b->depth_;
        return a->enableOrder_ < b->enableOrder_;
    });
    return out;
}

Camera* Camera::Main() {
    // With several tagged cameras the one drawn first wins, that is, the lowest depth and then the
    // earliest enabled.
    for (Camera* c : Cameras())
        if (c->Object().CompareTag("MainCamera")) return c;
    return nullptr;
}

void Camera::RegisterComponents() {
    ComponentRegistry::Register<Camera>("Camera");
    ComponentRegistry::Register<UiRoot>("UiRoot");
}

void Camera::OnEnable() {
    auto& r = Registry();
    // Removing first prevents a double entry. The fresh order number puts a camera that is enabled
    // again behind the others of its depth.
    Remove(r.cameras, this);
    enableOrder_ = r.nextOrder++;
    r.cameras.push_back(this);
}

void Camera::OnDisable() {
    Remove(Registry().cameras, this);
}

void Camera::OnDestroy() {
    // Does nothing if OnDisable has already removed the camera; otherwise it keeps a dangling
    // pointer out of the registry.
    Remove(Registry().cameras, this);
}

// An absent key keeps the present value. Values are stored as they are read, so an exception part
// way through leaves the earlier ones changed.
void Camera::ReadProperties(const nlohmann::json& p) {
    if (auto it = p.find("orthographicSize"); it != p.end()) SetOrthographicSize(it->get<float>());
    if (auto it = p.find("depth"); it != p.end()) depth_ = it->get<float>();
    if (auto it = p.find("backgroundColor"); it != p.end())
        background_ = ReadColor(*it, "backgroundColor");
    if (auto it = p.find("clear"); it != p.end()) clears_ = it->get<bool>();
    if (auto it = p.find("cullingMask"); it != p.end()) {
        if (it->is_array()) {
            // Built up in a local so that an unknown name throws before cullingMask_ changes.
            // Layers 0 and 5 give 1 | 32 = 33; an empty list gives 0, which draws no layer.
            std::uint32_t mask = 0;
            for (const auto& name : *it) {
                const std::int32_t layer = Layers::NameToLayer(name.get<std::string>());
                if (layer < 0)
                    throw FormatException("Unknown layer \"" + name.get<std::string>() +
                                          "\" in a camera's culling mask");
                mask |= LayerBit(layer);
            }
            cullingMask_ = mask;
        } else {
            cullingMask_ = it->get<std::uint32_t>();
        }
    }
    // Both planes are gathered first and set together. Setting near = 2000 on its own would fail
    // against the default far of 1000, even if the template also gives far = 3000.
    float n = near_, f = far_;
    if (auto it = p.find("near"); it != p.end()) n = it->get<float>();
    if (auto it = p.find("far"); it != p.end()) f = it->get<float>();
    SetClipPlanes(n, f);
    if (auto it = p.find("rect"); it != p.end()) {
        if (!it->is_array() || it->size() != 4)
            throw FormatException("\"rect\" must be [x, y, width, height]");
        rect_ = {(*it)[0].get<float>(), (*it)[1].get<float>(), (*it)[2].get<float>(),
                 (*it)[3].get<float>()};
    }
}

// ---- UiRoot ------------------------------------------------------------------

float UiRoot::ActiveHeight() const {
    // The lower bound of 1 avoids dividing by zero when the screen reports no size.
    const float sw = static_cast<float>(std::max(1, Application::ScreenWidth()));
    const float sh = static_cast<float>(std::max(1, Application::ScreenHeight()));
    const float design = static_cast<float>(kDesignWidth) / static_cast<float>(kDesignHeight);
    // A 1024 x 768 screen has an aspect of 1.333, below the design's 1.779, so the height becomes
    // 1334 / 1.333 = 1000.5 units. At 2000 x 1000 the aspect is 2 and the height stays 750.
    const float aspect = sw / sh;
    // On a narrower screen the width limits: the height grows to keep all
    // 1334 units across.
    return aspect >= design ? static_cast<float>(kDesignHeight)
                            : static_cast<float>(kDesignWidth) / aspect;
}

void UiRoot::UpdateScale() {
    // The 2 is the world height seen by a camera of orthographic size 1, as OnCreate sets it up.
    // At 750 units the scale is about 0.00267, and 750 such units fill the view exactly.
    const float s = 2.0f / ActiveHeight();
    GetTransform().SetLocalScale({s, s, s});
}

Vector3 UiRoot::ScreenToLocalPoint(Vector2 screen) const {
    const engine::Camera* cam = camera_.Get();
    if (!cam) return {};
    const Vector3 world = cam->ScreenToWorldPoint({screen.x, screen.y, 0});
    return GetTransform().InverseTransformPoint(world);
}

Vector2 UiRoot::LocalToScreenPoint(Vector3 local) const {
    const engine::Camera* cam = camera_.Get();
    if (!cam) return {};
    const Vector3 s = cam->WorldToScreenPoint(GetTransform().TransformPoint(local));
    return {s.x, s.y};
}

UiRoot* UiRoot::Current() {
    auto& roots = Registry().roots;
    return roots.empty() ? nullptr : roots.back();
}

void UiRoot::OnCreate() {
    UpdateScale();
    SceneObject& self = Object();
    // A suitable camera already among the children is adopted as it is, with its own settings; if
    // several match, the last one is kept. A child named "Camera" without the component does not
    // count, and a new one is then made.
    for (SceneObject* child : self.Children())
        if (child->Name() == "Camera")
            if (auto* c = child->GetComponent<engine::Camera>()) camera_ = c;
    if (!camera_) {
        SceneObject* obj = Engine::CreateObject("Camera", &self);
        obj->SetLayer(self.Layer());
        auto* cam = obj->AddComponent<engine::Camera>();
        cam->SetOrthographicSize(1);
        // The near plane lies behind the camera because the widgets share its depth: with the
        // default near plane of 0.3, depth 0 would fall outside the range.
        cam->SetClipPlanes(-10, 10);
        cam->SetDepth(10);
        cam->SetClearsColor(false);
        cam->SetCullingMask(engine::Camera::LayerBit(self.Layer()));
        camera_ = cam;
    }
}

void UiRoot::OnEnable() {
    auto& roots = Registry().roots;
    // Erasing before appending moves a root that is enabled again to the back, where Current
    // looks.
    std::erase(roots, this);
    roots.push_back(this);
}

void UiRoot::OnDisable() {
    // If this was the newest root, Current falls back to the one enabled before it.
    std::erase(Registry().roots, this);
}

void UiRoot::OnDestroy() {
    std::erase(Registry().roots, this);
    camera_.Reset();
}

}  // namespace platform::engine
