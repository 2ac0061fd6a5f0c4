#pragma once
// Triangle rasteriser for meshes: each pixel whose centre lies inside a
// triangle (top-left rule on shared edges, so neighbours join without gaps or
// double cover) gets the interpolated vertex colour times the texture sample
// and the tint, composited over the triangles drawn before. The result is a
// small premultiplied surface the canvas paints at Origin().
#include <cairo.h>

#include "platform/render/Draw.h"
#include "platform/render/RenderInternal.h"

namespace platform::render {

namespace detail {
struct MeshOnto;
}  // namespace detail

class MeshRaster {
  public:
    MeshRaster() = default;
    ~MeshRaster();
    MeshRaster(const MeshRaster&) = delete;
    MeshRaster& operator=(const MeshRaster&) = delete;

    Affine2D transform;                  // mesh local -> target pixels
    cairo_surface_t* texture = nullptr;  // premultiplied, rows from the top; null: none
    Filter filter = Filter::Bilinear;
    engine::Color tint = engine::Color::White();
    bool twoColor = false;
    engine::Color black = engine::Color::Black();
    // Untinted bilinear textures are sampled a run of pixels at a time; true
    // samples every pixel on its own instead (slower, the same pixels).
    bool perPixelSampling = false;

    // Rasterises inside the clip (target pixels). Triangles with indices
    // outside the vertices are skipped and logged once.
    void Draw(const MeshData& mesh, detail::IntRect clip);

    // Whether DrawOnto takes this mesh: an untinted texture and no vertex
    // colours but opaque white, so every sample is a valid premultiplied
    // texel blend.
    bool CanDrawOnto(const MeshData& mesh) const;
    // Rasterises straight onto an ARGB32 target inside the clip (a box of
    // whole pixels within it): each pixel ends with the bytes that painting
    // Draw's picture over it (OVER, unfaded) gives, with no picture between.
    // Leaves no Surface(); Empty() and Blank() tell as after Draw.
    void DrawOnto(const MeshData& mesh, detail::IntRect clip, cairo_surface_t* target);
    // DrawOnto wrote the mesh's pixels onto its target.
    bool OnTarget() const { return onTarget_; }

    // No picture: the mesh reaches no pixel of the clip.
    bool Empty() const { return surface_ == nullptr && !onTarget_; }
    // Empty although the mesh's vertices span part of the clip: every
    // triangle lies outside it (its outline may still show).
    bool Blank() const { return blank_; }
    cairo_surface_t* Surface() const { return surface_; }
    engine::Vector2Int Origin() const { return {bounds_.x, bounds_.y}; }

  private:
    void Raster(const MeshData& mesh, detail::IntRect clip, detail::MeshOnto* onto);

    cairo_surface_t* surface_ = nullptr;
    detail::IntRect bounds_;
    bool blank_ = false;
    bool onTarget_ = false;
};

}  // namespace platform::render
