#pragma once
// What the renderer draws: one frame's draw items, each a shape (textured quad,
// nine-slice, mesh, text), a transform from the item's local space into its
// camera's world space (y up), a multiply tint with alpha, an optional dark
// colour for the two-colour tint, a clip and its sort keys.
//
// Texture source rectangles are in texture pixels counted from the left and the
// TOP edge (as atlases store them); a width or height of 0 means the whole
// texture. Mesh uvs are 0..1 counted from the left and the bottom.
#include <cstdint>
#include <memory>
#include <variant>
#include <vector>

#include "platform/base/Math.h"
#include "platform/engine/Texture.h"

namespace platform::render {

// A 2D affine map: x' = xx * x + xy * y + x0, y' = yx * x + yy * y + y0.
struct Affine2D {
    float xx = 1, yx = 0, xy = 0, yy = 1, x0 = 0, y0 = 0;

    bool operator==(const Affine2D&) const = default;

    static Affine2D Translation(float x, float y) { return {1, 0, 0, 1, x, y}; }
    static Affine2D Scale(float sx, float sy) { return {sx, 0, 0, sy, 0, 0}; }
    static Affine2D Rotation(float degrees);
    // The x/y part of an engine matrix (z is dropped).
    static Affine2D FromMatrix(const engine::Matrix4x4& m);

    // (a * b)(p) = a(b(p)).
    Affine2D operator*(const Affine2D& o) const {
        return {xx * o.xx + xy * o.yx, yx * o.xx + yy * o.yx,      xx * o.xy + xy * o.yy,
                yx * o.xy + yy * o.yy, xx * o.x0 + xy * o.y0 + x0, yx * o.x0 + yy * o.y0 + y0};
    }
    engine::Vector2 Apply(engine::Vector2 p) const {
        return {xx * p.x + xy * p.y + x0, yx * p.x + yy * p.y + y0};
    }
    // The axis-aligned box around the image of a rectangle.
    engine::Rect MapBounds(const engine::Rect& r) const;
    float Determinant() const { return xx * yy - xy * yx; }
    // A singular map inverts to the identity.
    Affine2D Inverse() const;
};

// Textures are shared CPU images; the renderer keeps its own converted copy and
// refreshes it when the texture's upload count (Texture::Apply) or size changes.
using TextureHandle = std::shared_ptr<engine::Texture>;

enum class Filter : std::uint8_t { Nearest, Bilinear };

// A textured (or, without a texture, solid) rectangle.
struct QuadShape {
    TextureHandle texture;  // null: filled with the tint alone
    engine::Rect source;    // texture pixels, top origin; 0 size = whole texture
    engine::Rect rect;      // local rectangle, y up (x, y is the bottom-left corner)
    bool flipX = false;     // mirror the picture inside rect
    bool flipY = false;
    Filter filter = Filter::Bilinear;
};

// Border widths of a nine-slice picture in texture pixels.
struct Border {
    float left = 0, bottom = 0, right = 0, top = 0;
    bool operator==(const Border&) const = default;
};

// A picture whose corners keep their size while its edges and centre stretch to
// fill rect. When rect is smaller than the borders, they shrink in proportion.
struct NineSliceShape {
    TextureHandle texture;
    engine::Rect source;
    Border border;            // texture pixels
    float pixelsPerUnit = 1;  // texture pixels per local unit, for the borders
    engine::Rect rect;
    bool fillCenter = true;
    Filter filter = Filter::Bilinear;
};

// Mesh data as the renderer reads it; shared and immutable once handed over.
struct MeshData {
    std::vector<engine::Vector3> vertices;  // local positions (z ignored)
    std::vector<engine::Vector2> uv;        // one per vertex, or empty
    std::vector<engine::Color32> colors;    // one per vertex, or empty (white)
    std::vector<std::int32_t> triangles;    // three indices a triangle
};

// Triangles, each with interpolated vertex colours, optionally textured.
// Triangles that share an edge join without a seam.
// Meshes are drawn without edge smoothing (pixel centres inside a triangle
// are covered) and honour clips by their bounding box on the target.
struct MeshShape {
    std::shared_ptr<const MeshData> mesh;
    TextureHandle texture;  // null: vertex colours alone
    Filter filter = Filter::Bilinear;
    // Outlines every cell (triangles 2k and 2k + 1 form cell k) with lines of
    // that width in target pixels; 0 draws none.
    float cellOutlineWidth = 0;
    engine::Color cellOutlineColor{1, 1, 1, 0.5f};
};

struct TextLayout;

// Laid-out text (see Text.h). origin is where the layout box's top-left corner
// lies in local space (y up); glyphs go right and down from it.
struct TextShape {
    std::shared_ptr<const TextLayout> layout;
    engine::Vector2 origin;
};

using Shape = std::variant<QuadShape, NineSliceShape, MeshShape, TextShape>;

// Which pass of a camera draws the item.
enum class Pass : std::uint8_t { World, Ui };

// Sort keys, compared in this order (smaller first, drawn first). World items:
// sortingLayer (SortingLayers value), order (order in layer). UI items:
// sortingLayer and order of the panel, then depth of the panel, then the
// panel's own tie-break (so two panels of one depth never interleave), then
// depth of the widget in it. Ties keep the order in which items were added.
struct SortKey {
    std::int32_t sortingLayer = 0;
    std::int32_t order = 0;
    std::int32_t depth = 0;
    std::uint32_t panel = 0;
    std::int32_t subDepth = 0;
    auto operator<=>(const SortKey&) const = default;
};

struct DrawItem {
    Shape shape;
    Pass pass = Pass::World;
    std::int32_t layer = 0;  // object layer, tested against the camera's culling mask
    SortKey key;
    Affine2D transform;                            // local -> camera world space
    engine::Color color = engine::Color::White();  // multiply tint; its alpha fades
    // Two-colour tint: where the picture is dark, `black` shows instead:
    //   rgb = tex.rgb * color.rgb + (1 - tex.rgb) * black.rgb  (by coverage),
    //   a = tex.a * color.a.
    bool twoColor = false;
    engine::Color black = engine::Color::Black();
    std::int32_t clip = -1;  // index of a ClipRect of the list, or -1
};

// A clipping rectangle given in some local space (its transform maps it into
// camera world space); nested clips intersect through their parent.
struct ClipRect {
    Affine2D transform;
    engine::Rect rect;
    std::int32_t parent = -1;
};

// Immediate-mode GUI drawing on top of every camera: a rectangle in screen
// pixels (top-left origin, y down), in colour or with a tinted texture. Lower
// gui depth draws later (in front).
struct GuiItem {
    std::int32_t guiDepth = 0;
    engine::Rect rect;
    engine::Color color = engine::Color::White();
    TextureHandle texture;
};

}  // namespace platform::render
