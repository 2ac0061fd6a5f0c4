/*
 * Keeps ground tiles as three growing lists of vertices, texture coordinates and triangle indices,
 * and turns them into one mesh. ReadProperties and the two tile builders only append to the lists;
 * the mesh changes when UpdateMesh hands them over. Enabling the component does that for tiles
 * already listed, so tiles added later need another UpdateMesh. The material and atlas come from
 * the map found among the parents.
 */
#include "map/Piece.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "foundation/Define.h"
#include "map/Area.h"
#include "map/Map.h"
#include "platform/base/Log.h"
#include "platform/engine/SceneObject.h"

namespace Tarvel::Map {

using platform::engine::Vector2;
using platform::engine::Vector3;

Area* Piece::area() const {
    return Object().GetComponentInParent<Area>();
}

bool Piece::UpdateMesh() {
    if (!renderer_) renderer_ = Object().GetComponent<platform::render::MeshRenderer>();
    // The mesh is made once and refilled afterwards, so its name keeps the area name found at that
    // first call.
    if (!mesh_) {
        mesh_ = std::make_shared<platform::render::Mesh>();
        auto* a = area();
        meshName_ = (a ? a->Object().Name() : std::string()) + "_mesh";
    }
    mesh_->Clear();
    mesh_->SetVertices(vertices);
    mesh_->SetUv(uv);
    mesh_->SetTriangles(triangles);
    // Without a renderer the mesh is still filled, so Bounds works all the same.
    if (renderer_) renderer_->SetMesh(mesh_);
    return true;
}

void Piece::Clear() {
    uv.clear();
    vertices.clear();
    triangles.clear();
    UpdateMesh();
}

Vector3 Piece::CreateField(const platform::widgets::AtlasSprite& sprite, std::int32_t textureWidth,
                           std::int32_t textureHeight, std::int32_t x, std::int32_t y) {
    const Vector3 cell = Define::CellSize();
    const float cx = cell.x, cy = cell.y;
    // A step in x goes right and down, a step in y right and up: tile (2, 1) is centred at (3 *
    // cx, -cy).
    const Vector3 c{cx * static_cast<float>(x + y), cy * static_cast<float>(y - x), 0};
    const auto n = static_cast<std::int32_t>(vertices.size());
    // n is read before the corners are added, so the indices point at the four pushed next: left,
    // right, bottom, top. The two triangles share the left-right diagonal; with 8 vertices present
    // they are 8, 9, 10 and 8, 11, 9.
    triangles.insert(triangles.end(), {n, n + 1, n + 2, n, n + 3, n + 1});
    vertices.push_back(c - Vector3{cx, 0, 0});
    vertices.push_back(c + Vector3{cx, 0, 0});
    vertices.push_back(c - Vector3{0, cy, 0});
    vertices.push_back(c + Vector3{0, cy, 0});
    const float w = static_cast<float>(textureWidth), h = static_cast<float>(textureHeight);
    auto u = [w](std::int32_t px) { return static_cast<float>(px) / w; };
    auto v = [h](std::int32_t px) { return static_cast<float>(px) / h; };
    // The entry's y counts down from the texture's top, v up from its bottom. With texture height
    // 1024, y 100 and entry height 50, v runs from 874 / 1024 to 924 / 1024.
    uv.push_back({u(sprite.x), v(textureHeight - sprite.y - sprite.height)});
    uv.push_back({u(sprite.x + sprite.width), v(textureHeight - sprite.y)});
    uv.push_back({u(sprite.x + sprite.width), v(textureHeight - sprite.y - sprite.height)});
    uv.push_back({u(sprite.x), v(textureHeight - sprite.y)});
    return c;
}

Vector3 Piece::CreateFieldDebug(const platform::widgets::AtlasSprite& sprite, std::int32_t x,
                                std::int32_t y) {
    const float ppu = Define::PixelsPerUnit;
    const Vector3 size{100 / ppu, 100 / ppu, 0};
    // size is half a tile, so centres two sizes apart make neighbours touch; rows go downwards.
    const Vector3 c{2 * static_cast<float>(x) * size.x, -2 * static_cast<float>(y) * size.y, 0};
    const auto n = static_cast<std::int32_t>(vertices.size());
    triangles.insert(triangles.end(), {n, n + 1, n + 2, n, n + 3, n + 1});
    vertices.push_back(c + Vector3{-size.x, size.y, 0});
    vertices.push_back(c + Vector3{size.x, -size.y, 0});
    vertices.push_back(c + Vector3{-size.x, -size.y, 0});
    vertices.push_back(c + Vector3{size.x, size.y, 0});
    constexpr float kSide = 2048;
    auto f = [](std::int32_t px) { return static_cast<float>(px) / kSide; };
    uv.push_back({f(sprite.x), f(2048 - sprite.y)});
    uv.push_back({f(sprite.x + sprite.width), f(2048 - sprite.y - sprite.height)});
    uv.push_back({f(sprite.x), f(2048 - sprite.y - sprite.height)});
    uv.push_back({f(sprite.x + sprite.width), f(2048 - sprite.y)});
    auto margin = [](float m) { return std::to_string(static_cast<std::int32_t>(m)); };
    platform::engine::Log::Error(
        "width:" + std::to_string(sprite.width + static_cast<std::int32_t>(sprite.border.left) +
                                  static_cast<std::int32_t>(sprite.border.right)));
    platform::engine::Log::Error(
        "spriteData:" + std::to_string(sprite.x) + " " + std::to_string(sprite.y) + " " +
        std::to_string(sprite.width) + " " + std::to_string(sprite.height) + " " +
        margin(sprite.border.left) + " " + margin(sprite.border.top) + " " +
        margin(sprite.border.right) + " " + margin(sprite.border.bottom));
    return c;
}

std::int32_t Piece::getNo(Vector3) const {
    return 0;
}

Piece::MeshBounds Piece::Bounds() const {
    // Measures the mesh and not the lists, so appended tiles count only after UpdateMesh.
    if (!mesh_ || mesh_->Vertices().empty()) return {};
    // Starts from a real vertex; starting from zero would stretch the box to the origin.
    Vector3 lo = mesh_->Vertices().front(), hi = lo;
    for (const auto& v : mesh_->Vertices()) {
        lo = {std::min(lo.x, v.x), std::min(lo.y, v.y), std::min(lo.z, v.z)};
        hi = {std::max(hi.x, v.x), std::max(hi.y, v.y), std::max(hi.z, v.z)};
    }
    return {(lo + hi) * 0.5f, hi - lo};
}

platform::render::TextureHandle Piece::texture() const {
    auto* map = Object().GetComponentInParent<Map>();
    return map ? map->Texture() : nullptr;
}

std::shared_ptr<platform::render::Material> Piece::material() const {
    auto* map = Object().GetComponentInParent<Map>();
    if (!map || !map->atlas || !map->atlas->Texture()) return nullptr;
    auto m = std::make_shared<platform::render::Material>(platform::render::Shaders::kGround);
    m->SetMainTexture(map->atlas->Texture());
    return m;
}

platform::render::MeshRenderer* Piece::MeshFilter() const {
    return renderer_ ? renderer_ : Object().GetComponent<platform::render::MeshRenderer>();
}

// Each triangle a, b, c becomes the lines ab, bc, ca, so three indices turn into six. An edge
// shared by two triangles comes out twice, and an incomplete triple at the end is ignored.
std::vector<std::int32_t> Piece::gridIndices() const {
    std::vector<std::int32_t> out;
    out.reserve(triangles.size() * 2);
    for (std::size_t i = 0; i + 2 < triangles.size(); i += 3) {
        const auto a = triangles[i], b = triangles[i + 1], c = triangles[i + 2];
        out.insert(out.end(), {a, b, b, c, c, a});
    }
    return out;
}

void Piece::prepareDraw() {
    if (!renderer_) return;
    auto* map = Object().GetComponentInParent<Map>();
    // A material already on the renderer is kept. When material() returns null, the next call
    // tries again.
    if (!renderer_->SharedMaterial())
        if (auto m = material()) renderer_->SetSharedMaterial(std::move(m));
    renderer_->SetSortingOrder(-30000);
    // Done once per piece, so later calls leave the property block as it is.
    if (!blockMade_) {
        blockMade_ = true;
        platform::render::MaterialPropertyBlock block;
        renderer_->GetPropertyBlock(block);
        block.SetColor("_Color", {1, 1, 1, 1});
        if (map && map->atlas) block.SetTexture("_MainTex", map->atlas->Texture());
        renderer_->SetPropertyBlock(block);
    }
}

void Piece::SetGridEnabled(bool on) {
    if (!renderer_) renderer_ = Object().GetComponent<platform::render::MeshRenderer>();
    if (!renderer_) return;
    // Comes first because the grid switch is a value on the material, which the renderer may not
    // have yet.
    prepareDraw();
    renderer_->OwnMaterial().SetFloat("_GridEnabled", on ? 1.0f : 0.0f);
}

void Piece::OnEnable() {
    renderer_ = Object().GetComponent<platform::render::MeshRenderer>();
    UpdateMesh();
    prepareDraw();
}

// Gives a material that could not be made on enabling a second chance.
void Piece::OnStart() {
    prepareDraw();
}

// Appends without clearing and takes the indices as stored, so they fit only if the lists were
// empty before. A missing key leaves its list as it is, and an entry of "uv" or "vertices" with
// fewer than two numbers throws.
void Piece::ReadProperties(const nlohmann::json& p) {
    if (!p.is_object()) return;
    if (auto it = p.find("uv"); it != p.end())
        for (const auto& e : *it) uv.push_back({e.at(0).get<float>(), e.at(1).get<float>()});
    if (auto it = p.find("vertices"); it != p.end())
        for (const auto& e : *it)
            vertices.push_back({e.at(0).get<float>(), e.at(1).get<float>(),
                                e.size() > 2 ? e.at(2).get<float>() : 0.0f});
    if (auto it = p.find("triangles"); it != p.end())
        for (const auto& e : *it) triangles.push_back(e.get<std::int32_t>());
}

}  // namespace Tarvel::Map
