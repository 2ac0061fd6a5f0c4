#pragma once
// World renderers: components that draw in the world pass of every camera that
// sees their object's layer, ordered by sorting layer and order in layer. Each
// registers with the RenderServer while enabled and active.
#include <cstdint>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/render/Material.h"
#include "platform/render/RenderList.h"
#include "platform/rx/Subject.h"
#include "platform/rx/Unit.h"

namespace platform::render {

class Renderer : public engine::Component, public Drawable {
  public:
    // The shared material (null: the default sprite material).
    std::shared_ptr<Material> SharedMaterial() const { return material_; }
    void SetSharedMaterial(std::shared_ptr<Material> material);
    // This renderer's own material: a copy of the shared one made on first use.
    Material& OwnMaterial();

    void SetPropertyBlock(const MaterialPropertyBlock& block) { block_ = block; }
    // Copies the block into `out` (empty when none was set).
    void GetPropertyBlock(MaterialPropertyBlock& out) const { out = block_; }

    const std::string& SortingLayerName() const { return sortingLayer_; }
    void SetSortingLayerName(std::string name) { sortingLayer_ = std::move(name); }
    std::int32_t SortingOrder() const { return sortingOrder_; }
    void SetSortingOrder(std::int32_t order) { sortingOrder_ = order; }

    // Parameters as drawn: property block over material.
    ResolvedMaterial Resolved() const;

    // "sortingLayer", "sortingOrder", "shader".
    void ReadProperties(const nlohmann::json& properties) override;

    // Whether a camera saw it at the last build. The notifications come
    // after a frame's build when that changes (and becoming invisible also
    // when the renderer is disabled or destroyed while visible).
    bool IsVisible() const { return visible_; }
    rx::Observable<rx::Unit> OnBecameVisible() const { return becameVisible_.AsObservable(); }
    rx::Observable<rx::Unit> OnBecameInvisible() const { return becameInvisible_.AsObservable(); }
    bool WantsVisibility() const override { return true; }
    void OnVisibilityChecked(bool visible) override;
    bool VisibilityWouldChange(bool visible) const override { return visible != visible_; }

  protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

    // A world item of this renderer: layer, sort key, the object's transform,
    // "_Color" as tint, the two-colour tint when the shader has it.
    DrawItem MakeItem(Shape shape) const;

  private:
    std::shared_ptr<Material> material_;
    bool ownMaterial_ = false;
    MaterialPropertyBlock block_;
    std::string sortingLayer_ = "Default";
    std::int32_t sortingOrder_ = 0;
    bool visible_ = false;
    rx::Subject<rx::Unit> becameVisible_;
    rx::Subject<rx::Unit> becameInvisible_;
};

// A picture cut from a texture, with its pivot and its scale in world units.
struct SpriteFrame {
    TextureHandle texture;
    engine::Rect source;                // texture pixels, top origin; 0 size = all
    engine::Vector2 pivot{0.5f, 0.5f};  // 0..1 of the picture, from the bottom-left
    float pixelsPerUnit = 100;
    Border border;  // for sliced drawing

    // Size in pixels (the source rect, or the whole texture).
    engine::Vector2 PixelSize() const;
};

class SpriteRenderer : public Renderer {
  public:
    enum class DrawMode : std::uint8_t { Simple, Sliced };

    const SpriteFrame& Sprite() const { return sprite_; }
    void SetSprite(SpriteFrame sprite) { sprite_ = std::move(sprite); }
    engine::Color Color() const { return color_; }
    void SetColor(engine::Color c) { color_ = c; }
    bool FlipX() const { return flipX_; }
    void SetFlipX(bool f) { flipX_ = f; }
    bool FlipY() const { return flipY_; }
    void SetFlipY(bool f) { flipY_ = f; }
    DrawMode GetDrawMode() const { return drawMode_; }
    void SetDrawMode(DrawMode m) { drawMode_ = m; }
    // World size when sliced.
    engine::Vector2 Size() const { return size_; }
    void SetSize(engine::Vector2 s) { size_ = s; }

    void Submit(RenderList& list) override;

  private:
    SpriteFrame sprite_;
    engine::Color color_ = engine::Color::White();
    bool flipX_ = false;
    bool flipY_ = false;
    DrawMode drawMode_ = DrawMode::Simple;
    engine::Vector2 size_{1, 1};
};

// A procedural mesh. Every change makes new data, so the render list keeps
// the state of the frame it was built in.
class Mesh {
  public:
    Mesh() : data_(std::make_shared<MeshData>()) {}
    void SetVertices(std::vector<engine::Vector3> v);
    void SetUv(std::vector<engine::Vector2> uv);
    void SetColors(std::vector<engine::Color32> colors);
    // Indices outside the vertices are an ArgumentException at draw time
    // (the triangle is skipped and logged) rather than here, as vertices may
    // be set after triangles.
    void SetTriangles(std::vector<std::int32_t> triangles);
    void Clear();

    const std::vector<engine::Vector3>& Vertices() const { return data_->vertices; }
    const std::vector<engine::Vector2>& Uv() const { return data_->uv; }
    const std::vector<engine::Color32>& Colors() const { return data_->colors; }
    const std::vector<std::int32_t>& Triangles() const { return data_->triangles; }
    std::shared_ptr<const MeshData> Data() const { return data_; }

  private:
    MeshData& Writable();
    std::shared_ptr<MeshData> data_;
};

// Draws a mesh with the material's "_MainTex", tinted by "_Color". With the
// ground shader and "_GridEnabled" 1 it outlines every cell (each pair of
// triangles) in "_GridColor" (default half-transparent white).
class MeshRenderer : public Renderer {
  public:
    std::shared_ptr<Mesh> GetMesh() const { return mesh_; }
    void SetMesh(std::shared_ptr<Mesh> mesh) { mesh_ = std::move(mesh); }

    void Submit(RenderList& list) override;

  private:
    std::shared_ptr<Mesh> mesh_;
};

// A polyline of some width, its colour and width going from start to end.
class LineRenderer : public Renderer {
  public:
    void SetPositions(std::vector<engine::Vector3> positions) { positions_ = std::move(positions); }
    const std::vector<engine::Vector3>& Positions() const { return positions_; }
    void SetPositionCount(std::size_t n) { positions_.resize(n); }
    std::size_t PositionCount() const { return positions_.size(); }
    void SetPosition(std::size_t index, engine::Vector3 p);

    float StartWidth() const { return startWidth_; }
    void SetStartWidth(float w) { startWidth_ = w; }
    float EndWidth() const { return endWidth_; }
    void SetEndWidth(float w) { endWidth_ = w; }
    engine::Color StartColor() const { return startColor_; }
    void SetStartColor(engine::Color c) { startColor_ = c; }
    engine::Color EndColor() const { return endColor_; }
    void SetEndColor(engine::Color c) { endColor_ = c; }
    // Points in world space (true) or in the object's local space.
    bool UseWorldSpace() const { return useWorldSpace_; }
    void SetUseWorldSpace(bool w) { useWorldSpace_ = w; }
    bool Loop() const { return loop_; }
    void SetLoop(bool l) { loop_ = l; }

    void Submit(RenderList& list) override;

  private:
    std::vector<engine::Vector3> positions_;
    float startWidth_ = 1;
    float endWidth_ = 1;
    engine::Color startColor_ = engine::Color::White();
    engine::Color endColor_ = engine::Color::White();
    bool useWorldSpace_ = true;
    bool loop_ = false;
};

// A particle system stand-in: it keeps the state the game asks about and
// draws its live particles as small tinted sprites. Particles move in game
// time (one step of Engine::DeltaTime per frame) and their random values come
// from a generator seeded per system, so runs repeat exactly.
class ParticleSystem : public Renderer {
  public:
    void Play();
    // Stops emitting; live particles fade out (clear: removes them at once).
    void Stop(bool clear = false);
    void Emit(std::int32_t count);
    void Clear() { particles_.clear(); }
    bool IsPlaying() const { return playing_; }
    // Playing, or still showing particles.
    bool IsAlive() const { return playing_ || !particles_.empty(); }
    std::size_t ParticleCount() const { return particles_.size(); }

    engine::Color StartColor() const { return startColor_; }
    void SetStartColor(engine::Color c) { startColor_ = c; }
    float StartSize() const { return startSize_; }
    void SetStartSize(float s) { startSize_ = s; }
    float StartLifetime() const { return startLifetime_; }
    void SetStartLifetime(float s) { startLifetime_ = s; }
    float StartSpeed() const { return startSpeed_; }
    void SetStartSpeed(float s) { startSpeed_ = s; }
    // Particles a second while playing.
    float EmissionRate() const { return emissionRate_; }
    void SetEmissionRate(float r) { emissionRate_ = r; }
    float Duration() const { return duration_; }
    void SetDuration(float d) { duration_ = d; }
    bool Looping() const { return looping_; }
    void SetLooping(bool l) { looping_ = l; }
    std::int32_t MaxParticles() const { return maxParticles_; }
    void SetMaxParticles(std::int32_t n) { maxParticles_ = n; }
    bool PlayOnAwake() const { return playOnAwake_; }
    void SetPlayOnAwake(bool p) { playOnAwake_ = p; }
    // The picture of one particle (null: a filled square).
    void SetTexture(TextureHandle t) { texture_ = std::move(t); }
    const TextureHandle& ParticleTexture() const { return texture_; }
    void SetSeed(std::uint32_t seed) { seed_ = seed; }

    void Submit(RenderList& list) override;
    // Properties of the ones above by their names in lower camel case, and
    // "texture": a built-in texture's name, the particles' picture.
    void ReadProperties(const nlohmann::json& properties) override;

  protected:
    void OnStart() override;
    void OnUpdate() override;

  private:
    struct Particle {
        engine::Vector3 position;
        engine::Vector3 velocity;
        float age = 0;
        float lifetime = 1;
        float size = 1;
        engine::Color color;
    };
    float NextRandom();

    std::vector<Particle> particles_;
    bool playing_ = false;
    float time_ = 0;
    float emitDebt_ = 0;
    engine::Color startColor_ = engine::Color::White();
    float startSize_ = 0.1f;
    float startLifetime_ = 1;
    float startSpeed_ = 1;
    float emissionRate_ = 10;
    float duration_ = 1;
    bool looping_ = true;
    bool playOnAwake_ = true;
    std::int32_t maxParticles_ = 1000;
    TextureHandle texture_;
    std::uint32_t seed_ = 1;
    std::uint32_t state_ = 0;
    bool seeded_ = false;
};

}  // namespace platform::render
