/*
 * Builds the affine maps that carry world positions (y up) to target pixels (y down), and the
 * views that hold them. A view starts either from a centre and a half-height or from a camera;
 * both ways end in a worldToPixel map and a viewport counted from the top. Results are plain
 * values with no shared state.
 */
#include "platform/render/Draw.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/Camera.h"
#include "platform/render/View.h"

namespace platform::render {

Affine2D Affine2D::Rotation(float degrees) {
    const double r = static_cast<double>(degrees) * 3.14159265358979323846 / 180.0;
    const auto c = static_cast<float>(std::cos(r));
    const auto s = static_cast<float>(std::sin(r));
    // Filled column by column: xx, yx, xy, yy. At 90 degrees (1, 0) goes to (0, 1),
    // counterclockwise with y up.
    return {c, s, -s, c, 0, 0};
}

Affine2D Affine2D::FromMatrix(const engine::Matrix4x4& m) {
    return {m.m[0][0], m.m[1][0], m.m[0][1], m.m[1][1], m.m[0][3], m.m[1][3]};
}

engine::Rect Affine2D::MapBounds(const engine::Rect& r) const {
    // A rotation can make any corner the outermost, so all four are mapped: a 2 x 1 box at the
    // origin turned by 90 degrees gives (-1, 0, 1, 2).
    const engine::Vector2 c[4] = {Apply({r.x, r.y}), Apply({r.x + r.width, r.y}),
                                  Apply({r.x, r.y + r.height}),
                                  Apply({r.x + r.width, r.y + r.height})};
    float x0 = c[0].x, x1 = c[0].x, y0 = c[0].y, y1 = c[0].y;
    for (const auto& p : c) {
        x0 = std::min(x0, p.x), x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

Affine2D Affine2D::Inverse() const {
    const float det = Determinant();
    // A non-finite determinant also yields the identity, so callers can't tell failure from the
    // result.
    if (det == 0 || !std::isfinite(det)) return {};
    const float inv = 1.0f / det;
    Affine2D r{yy * inv, -yx * inv, -xy * inv, xx * inv, 0, 0};
    // Needs the inverted linear part set above: scale 2 with offset 6 gives scale 0.5 and offset
    // -3.
    r.x0 = -(r.xx * x0 + r.xy * y0);
    r.y0 = -(r.yx * x0 + r.yy * y0);
    return r;
}

View View::Orthographic(engine::Vector2 center, float orthographicSize, std::int32_t width,
                        std::int32_t height) {
    return Orthographic(center, orthographicSize,
                        engine::Rect{0, 0, static_cast<float>(width), static_cast<float>(height)});
}

View View::Orthographic(engine::Vector2 center, float orthographicSize, engine::Rect viewport) {
    View v;
    v.viewport = viewport;
    const float size = orthographicSize > 0 ? orthographicSize : 1.0f;
    // The size is half the visible height: 600 pixels at size 3 give 100 pixels per unit, on both
    // axes.
    const float pixelsPerUnit = viewport.height / (2 * size);
    // World y up -> pixel y down, centre of the viewport on `center`.
    v.worldToPixel = {pixelsPerUnit,
                      0,
                      0,
                      -pixelsPerUnit,
                      viewport.x + viewport.width / 2 - center.x * pixelsPerUnit,
                      viewport.y + viewport.height / 2 + center.y * pixelsPerUnit};
    return v;
}

View View::FromCamera(const engine::Camera& camera) {
    View v;
    const auto h = static_cast<float>(camera.TargetHeight());
    // Screen pixels count from the bottom; ours from the top.
    const Affine2D flip{1, 0, 0, -1, 0, h};
    v.worldToPixel = flip * Affine2D::FromMatrix(camera.WorldToScreenMatrix());
    const engine::Rect p = camera.PixelRect();
    // The rectangle's top edge becomes its y: with h 600, y 100 and height 200 it is 300.
    v.viewport = {p.x, h - (p.y + p.height), p.width, p.height};
    if (camera.ClearsColor()) {
        engine::Color c = camera.BackgroundColor();
        // Without a target texture the background is made opaque; a texture keeps the camera's own
        // alpha.
        if (!camera.TargetTexture()) c.a = 1;
        v.clear = c;
    }
    v.cullingMask = camera.CullingMask();
    v.depth = camera.Depth();
    if (camera.TargetTexture()) v.target = camera.TargetTexture()->ColorTexture();
    return v;
}

}  // namespace platform::render
