#pragma once
// What a camera tells the renderer: where its world lies on its target, what
// it clears to, which layers it sees and where it draws.
#include <cstdint>
#include <optional>

#include "platform/base/Math.h"
#include "platform/render/Draw.h"

namespace platform::engine {
class Camera;
}

namespace platform::render {

struct View {
    // Camera world space -> target pixels (origin at the top-left, y down).
    Affine2D worldToPixel;
    // Pixel rectangle on the target that the camera draws into (top-left
    // origin); everything outside stays untouched.
    engine::Rect viewport{0, 0, 0, 0};
    std::optional<engine::Color> clear;  // none: draws over what is there
    std::uint32_t cullingMask = 0xFFFFFFFFu;
    float depth = 0;  // lower depth draws first
    bool drawWorld = true;
    bool drawUi = true;
    TextureHandle target;  // null: the screen

    // An orthographic camera looking at `center` (world units), showing
    // 2 * orthographicSize world units from the bottom to the top of the
    // viewport, which is the whole target of width x height pixels unless
    // given.
    static View Orthographic(engine::Vector2 center, float orthographicSize, std::int32_t width,
                             std::int32_t height);
    // Same with an explicit viewport inside the target.
    static View Orthographic(engine::Vector2 center, float orthographicSize, engine::Rect viewport);

    // The view of an engine camera: its world-to-screen map with the y axis
    // turned to run down, its pixel rectangle, its culling mask and depth, its
    // clear colour when it clears (opaque on the screen; a render texture
    // keeps the alpha) and its render texture's colour buffer as the target.
    static View FromCamera(const engine::Camera& camera);

    engine::Vector2 WorldToPixel(engine::Vector2 world) const { return worldToPixel.Apply(world); }
    engine::Vector2 PixelToWorld(engine::Vector2 pixel) const {
        return worldToPixel.Inverse().Apply(pixel);
    }
};

}  // namespace platform::render
