/*
 * Turns enabled scene components into draw items for the world pass. Submit on the sprite, mesh,
 * line and particle classes builds a shape, and MakeItem wraps it with layer, sort key, transform
 * and material tint before it goes into the render list. Material values are read through
 * Resolved, which lays the property block over the material, so shared materials stay untouched
 * until OwnMaterial makes a private copy. Particles are the one kind with a simulation of their
 * own: OnUpdate ages, moves and emits them, and Submit only reads the result.
 */
#include "platform/render/Renderer.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <nlohmann/json.hpp>

#include "platform/base/Log.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Resources.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Transform.h"

namespace platform::render {

using engine::Color;
using engine::Rect;
using engine::Vector2;
using engine::Vector3;

// --- Renderer ---

void Renderer::SetSharedMaterial(std::shared_ptr<Material> material) {
    // Clearing the flag matters: the next OwnMaterial call must copy this material, not write into
    // one that other renderers may use.
    material_ = std::move(material);
    ownMaterial_ = false;
}

// The copy is made once and then kept, so later calls return the same material and SharedMaterial
// also hands out the copy. With no material set, a default-constructed one takes its place.
Material& Renderer::OwnMaterial() {
    if (!ownMaterial_) {
        material_ =
            material_ ? std::make_shared<Material>(*material_) : std::make_shared<Material>();
        ownMaterial_ = true;
    }
    return *material_;
}

// An empty block is passed as null, so lookups go straight to the material. Both arguments are raw
// pointers and pass on no ownership.
ResolvedMaterial Renderer::Resolved() const {
    return ResolvedMaterial(material_.get(), block_.IsEmpty() ? nullptr : &block_);
}

// A key that is missing or of the wrong type leaves the current value as it is.
void Renderer::ReadProperties(const nlohmann::json& p) {
    Component::ReadProperties(p);
    if (auto it = p.find("sortingLayer"); it != p.end() && it->is_string())
        sortingLayer_ = it->get<std::string>();
    if (auto it = p.find("sortingOrder"); it != p.end() && it->is_number_integer())
        sortingOrder_ = it->get<std::int32_t>();
    // Going through OwnMaterial keeps a shader named for one object from changing every user of
    // the shared material.
    if (auto it = p.find("shader"); it != p.end() && it->is_string())
        OwnMaterial().SetShader(it->get<std::string>());
}

void Renderer::OnEnable() {
    RenderServer::Register(this);
}
// Once unregistered, the renderer reports itself invisible here. OnDestroy does the same again,
// and since visible_ is false by then, a disable followed by a destroy notifies only once.
void Renderer::OnDisable() {
    RenderServer::Unregister(this);
    OnVisibilityChecked(false);
}
void Renderer::OnDestroy() {
    RenderServer::Unregister(this);
    OnVisibilityChecked(false);
}

void Renderer::OnVisibilityChecked(bool visible) {
    if (visible == visible_) return;
    // Set before notifying, so a subscriber that asks IsVisible gets the new state, and a nested
    // call with the same value returns at once.
    visible_ = visible;
    (visible ? becameVisible_ : becameInvisible_).OnNext();
}

DrawItem Renderer::MakeItem(Shape shape) const {
    DrawItem item;
    item.shape = std::move(shape);
    item.pass = Pass::World;
    item.layer = Object().Layer();
    // The sorting layer is looked up by name for each item, so a changed layer name takes effect
    // at the next Submit.
    item.key = {SortingLayers::Value(sortingLayer_), sortingOrder_};
    item.transform = Affine2D::FromMatrix(GetTransform().LocalToWorld());
    const ResolvedMaterial m = Resolved();
    item.color = m.GetColor("_Color");
    // The dark colour is filled in only for two-colour shaders; other items keep the DrawItem
    // defaults.
    if (Shaders::IsTwoColor(m.Shader())) {
        item.twoColor = true;
        item.black = m.GetColor("_Black");
    }
    return item;
}

// --- SpriteRenderer ---

Vector2 SpriteFrame::PixelSize() const {
    // A source rect lacking either width or height counts as unset, and the whole texture is
    // measured instead. Without a texture the size is zero.
    if (source.width > 0 && source.height > 0) return {source.width, source.height};
    if (texture)
        return {static_cast<float>(texture->Width()), static_cast<float>(texture->Height())};
    return {0, 0};
}

void SpriteRenderer::Submit(RenderList& list) {
    const ResolvedMaterial m = Resolved();
    TextureHandle tex = sprite_.texture;
    // The sprite's own texture wins; "_MainTex" only fills in when the sprite has none. With
    // neither, nothing is drawn.
    if (TextureHandle t = m.GetTexture("_MainTex"); t && !tex) tex = std::move(t);
    if (!tex) return;
    // A scale of zero or less would break the division below, so it falls back to 100 pixels a
    // unit.
    const float ppu = sprite_.pixelsPerUnit > 0 ? sprite_.pixelsPerUnit : 100;
    const Vector2 px = sprite_.PixelSize();
    // A simple sprite takes its size from its pixels: 200 x 100 at 100 pixels a unit is 2 x 1
    // world units. A sliced one uses size_ and ignores the picture's size.
    const Vector2 size = drawMode_ == DrawMode::Sliced ? size_ : px / ppu;
    // The pivot lands on the object's origin. For a 2 x 1 sprite with pivot (0.5, 0.5) the rect
    // starts at (-1, -0.5).
    const Rect rect{-sprite_.pivot.x * size.x, -sprite_.pivot.y * size.y, size.x, size.y};
    DrawItem item;
    if (drawMode_ == DrawMode::Sliced) {
        NineSliceShape n;
        n.texture = tex;
        n.source = sprite_.source;
        n.border = sprite_.border;
        n.pixelsPerUnit = ppu;
        n.rect = rect;
        item = MakeItem(std::move(n));
    } else {
        QuadShape q;
        q.texture = tex;
        q.source = sprite_.source;
        q.rect = rect;
        q.flipX = flipX_;
        q.flipY = flipY_;
        // The page shader folds the picture; unset, the page lies flat.
        if (m.Shader() == Shaders::kPage) FoldPage(q, m.FindFloat("_Flip").value_or(1.0f));
        item = MakeItem(std::move(q));
    }
    // MakeItem has already put the material's "_Color" in, so the sprite colour multiplies it
    // rather than replacing it.
    item.color = item.color * color_;
    list.Add(std::move(item));
}

// --- Mesh ---

MeshData& Mesh::Writable() {
    // Copy on write: the render list may still hold the old data.
    if (data_.use_count() > 1) data_ = std::make_shared<MeshData>(*data_);
    return *data_;
}

void Mesh::SetVertices(std::vector<Vector3> v) {
    Writable().vertices = std::move(v);
}
void Mesh::SetUv(std::vector<Vector2> uv) {
    Writable().uv = std::move(uv);
}
void Mesh::SetColors(std::vector<engine::Color32> c) {
    Writable().colors = std::move(c);
}
void Mesh::SetTriangles(std::vector<std::int32_t> t) {
    Writable().triangles = std::move(t);
}
// Swaps in fresh data instead of emptying the old, so a render list holding the old data keeps it
// and nothing is copied just to be thrown away.
void Mesh::Clear() {
    data_ = std::make_shared<MeshData>();
}

void MeshRenderer::Submit(RenderList& list) {
    if (!mesh_ || mesh_->Triangles().empty()) return;
    const ResolvedMaterial m = Resolved();
    MeshShape s;
    // Shares the data without copying; a later setter sees the extra reference and writes to a
    // copy.
    s.mesh = mesh_->Data();
    s.texture = m.GetTexture("_MainTex");
    // The switch is stored as a float, so 0.5 and above counts as on.
    if (m.Shader() == Shaders::kGround && m.GetFloat("_GridEnabled") >= 0.5f) {
        s.cellOutlineWidth = 1;
        s.cellOutlineColor = m.FindColor("_GridColor").value_or(Color{1, 1, 1, 0.5f});
    }
    list.Add(MakeItem(std::move(s)));
}

// --- LineRenderer ---

void LineRenderer::SetPosition(std::size_t index, Vector3 p) {
    // Writing past the end grows the line. Setting index 4 of a two-point line makes it five
    // points long, with 2 and 3 default-constructed.
    if (index >= positions_.size()) positions_.resize(index + 1);
    positions_[index] = p;
}

void LineRenderer::Submit(RenderList& list) {
    const std::size_t n = positions_.size();
    if (n < 2) return;
    // Each segment becomes a quad of the interpolated width, with vertex
    // colours from start to end; drawn in world space.
    const engine::Matrix4x4 toWorld = GetTransform().LocalToWorld();
    std::vector<Vector3> pts;
    pts.reserve(n + 1);
    for (const auto& p : positions_) pts.push_back(useWorldSpace_ ? p : toWorld.MultiplyPoint(p));
    // Closing the loop repeats the first point, so three points give three segments instead of
    // two.
    if (loop_) pts.push_back(pts.front());
    auto data = std::make_shared<MeshData>();
    const std::size_t segs = pts.size() - 1;
    auto lerpC = [](Color a, Color b, float t) { return a + (b - a) * t; };
    auto c32 = [](Color c) {
        return engine::Color32{engine::Texture::ToByte(c.r), engine::Texture::ToByte(c.g),
                               engine::Texture::ToByte(c.b), engine::Texture::ToByte(c.a)};
    };
    for (std::size_t i = 0; i < segs; ++i) {
        const Vector3 a = pts[i], b = pts[i + 1];
        const float dx = b.x - a.x, dy = b.y - a.y;
        const float len = std::sqrt(dx * dx + dy * dy);
        // Coinciding points have no direction, and dividing by their length would give invalid
        // normals. The negated test also catches NaN. The skipped segment still counts in segs, so
        // the others keep their place in the gradient.
        if (!(len > 0)) continue;
        const float t0 = static_cast<float>(i) / static_cast<float>(segs);
        const float t1 = static_cast<float>(i + 1) / static_cast<float>(segs);
        // Half widths, as the quad spreads to both sides of the line. With widths 2 to 4 over two
        // segments, the second has t0 = 0.5 and t1 = 1, giving 1.5 and 2.
        const float w0 = (startWidth_ + (endWidth_ - startWidth_) * t0) / 2;
        const float w1 = (startWidth_ + (endWidth_ - startWidth_) * t1) / 2;
        // The unit normal is the direction turned a quarter to the left: a segment running along
        // +x gets (0, 1).
        const float nx = -dy / len, ny = dx / len;
        const auto base = static_cast<std::int32_t>(data->vertices.size());
        data->vertices.push_back({a.x + nx * w0, a.y + ny * w0, 0});
        data->vertices.push_back({a.x - nx * w0, a.y - ny * w0, 0});
        data->vertices.push_back({b.x - nx * w1, b.y - ny * w1, 0});
        data->vertices.push_back({b.x + nx * w1, b.y + ny * w1, 0});
        const auto ca = c32(lerpC(startColor_, endColor_, t0));
        const auto cb = c32(lerpC(startColor_, endColor_, t1));
        data->colors.insert(data->colors.end(), {ca, ca, cb, cb});
        // Two triangles share the diagonal from the first corner to the third. Indices count from
        // base, because each quad has four vertices of its own.
        data->triangles.insert(data->triangles.end(),
                               {base, base + 1, base + 2, base, base + 2, base + 3});
    }
    if (data->triangles.empty()) return;
    MeshShape s;
    s.mesh = std::move(data);
    s.texture = Resolved().GetTexture("_MainTex");
    DrawItem item = MakeItem(std::move(s));
    item.transform = {};  // points are already in world space
    list.Add(std::move(item));
}

// --- ParticleSystem ---

void ParticleSystem::Play() {
    // Only a start from rest resets the clock; calling Play while playing does not extend a run
    // that has a fixed duration.
    if (!playing_) time_ = 0;
    playing_ = true;
}

void ParticleSystem::Stop(bool clear) {
    playing_ = false;
    // Dropping the unpaid fraction keeps it from adding to the first frame of the next Play.
    emitDebt_ = 0;
    if (clear) particles_.clear();
}

float ParticleSystem::NextRandom() {
    if (!seeded_) {
        // Xorshift never leaves zero, so a seed of 0 becomes 1. The seed is taken up at the first
        // draw of a number.
        state_ = seed_ ? seed_ : 1;
        seeded_ = true;
    }
    // xorshift32: small, fast and the same on every platform.
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    // The top 24 bits fit a float exactly, so the result is at least 0 and always below 1.
    return static_cast<float>(state_ >> 8) / static_cast<float>(1u << 24);
}

void ParticleSystem::Emit(std::int32_t count) {
    // The position is read once, in world space, so particles already in flight do not follow the
    // object when it moves.
    const Vector3 origin = GetTransform().Position();
    for (std::int32_t i = 0; i < count; ++i) {
        if (static_cast<std::int32_t>(particles_.size()) >= maxParticles_) break;
        const float angle = NextRandom() * 6.2831853f;
        Particle p;
        p.position = origin;
        p.velocity = {std::cos(angle) * startSpeed_, std::sin(angle) * startSpeed_, 0};
        // The small floor keeps the age / lifetime division in Submit defined.
        p.lifetime = startLifetime_ > 0 ? startLifetime_ : 0.0001f;
        p.size = startSize_;
        p.color = startColor_;
        particles_.push_back(p);
    }
}

void ParticleSystem::OnStart() {
    if (playOnAwake_) Play();
}

// Old particles age and move even after playing stops, so they can run out. New ones come
// afterwards and take their first step in the next frame.
void ParticleSystem::OnUpdate() {
    const float dt = engine::Engine::DeltaTime();
    for (auto& p : particles_) {
        p.age += dt;
        p.position += p.velocity * dt;
    }
    std::erase_if(particles_, [](const Particle& p) { return p.age >= p.lifetime; });
    if (!playing_) return;
    time_ += dt;
    // Fractions carry over between frames. At 10 a second and 0.016 s a frame the debt grows by
    // 0.16, so the seventh frame reaches 1.12, emits one and keeps 0.12.
    emitDebt_ += emissionRate_ * dt;
    const auto whole = static_cast<std::int32_t>(std::floor(emitDebt_));
    if (whole > 0) {
        Emit(whole);
        // The whole part is paid off even if Emit stopped at maxParticles_, so a full system does
        // not save up a burst.
        emitDebt_ -= static_cast<float>(whole);
    }
    if (!looping_ && time_ >= duration_) playing_ = false;
}

void ParticleSystem::Submit(RenderList& list) {
    for (const auto& p : particles_) {
        QuadShape q;
        q.texture = texture_ ? texture_ : Resolved().GetTexture("_MainTex");
        q.rect = {-p.size / 2, -p.size / 2, p.size, p.size};
        DrawItem item = MakeItem(std::move(q));
        item.transform = Affine2D::Translation(p.position.x, p.position.y);
        // Fades out over the second half of its life.
        const float life = p.age / p.lifetime;
        Color c = item.color * p.color;
        // At life 0.75 the alpha is multiplied by 2 * 0.25 = 0.5, and it reaches 0 at the end.
        if (life > 0.5f) c.a *= std::max(0.0f, 2 * (1 - life));
        item.color = c;
        list.Add(std::move(item));
    }
}

void ParticleSystem::ReadProperties(const nlohmann::json& p) {
    Renderer::ReadProperties(p);
    auto num = [&](const char* k, float& out) {
        if (auto it = p.find(k); it != p.end() && it->is_number()) out = it->get<float>();
    };
    num("startSize", startSize_);
    num("startLifetime", startLifetime_);
    num("startSpeed", startSpeed_);
    num("emissionRate", emissionRate_);
    num("duration", duration_);
    if (auto it = p.find("looping"); it != p.end() && it->is_boolean()) looping_ = it->get<bool>();
    if (auto it = p.find("playOnAwake"); it != p.end() && it->is_boolean())
        playOnAwake_ = it->get<bool>();
    if (auto it = p.find("maxParticles"); it != p.end() && it->is_number_integer())
        maxParticles_ = std::max(0, it->get<std::int32_t>());
    if (auto it = p.find("startColor"); it != p.end() && it->is_array() && it->size() == 4) {
        startColor_ = {(*it)[0].get<float>(), (*it)[1].get<float>(), (*it)[2].get<float>(),
                       (*it)[3].get<float>()};
    }
    // The picture of one particle, a built-in texture by name; one that does
    // not load leaves the particles plain squares.
    if (auto it = p.find("texture"); it != p.end() && it->is_string()) {
        try {
            texture_ = engine::Resources::Load<engine::Texture>(it->get<std::string>());
        } catch (const std::exception& e) {
            engine::Log::Error("particle texture \"" + it->get<std::string>() +
                               "\" not loaded: " + e.what());
        }
    }
}

}  // namespace platform::render
