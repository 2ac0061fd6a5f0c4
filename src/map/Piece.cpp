#include "map/Piece.h"

#include <nlohmann/json.hpp>

#include "foundation/Define.h"
#include "map/Area.h"
#include "map/Map.h"
#include "platform/engine/SceneObject.h"

namespace Tarvel::Map {

using platform::engine::Vector2;
using platform::engine::Vector3;

Area* Piece::area() const {
    return Object().GetComponentInParent<Area>();
}

bool Piece::UpdateMesh() {
    if (!renderer_) renderer_ = Object().GetComponent<platform::render::MeshRenderer>();
    if (!mesh_) {
        mesh_ = std::make_shared<platform::render::Mesh>();
        auto* a = area();
        meshName_ = (a ? a->Object().Name() : std::string()) + "_mesh";
    }
    mesh_->Clear();
    mesh_->SetVertices(vertices);
    mesh_->SetUv(uv);
    mesh_->SetTriangles(triangles);
    if (renderer_) renderer_->SetMesh(mesh_);
    return true;
}

void Piece::Clear() {
    uv.clear();
    vertices.clear();
    triangles.clear();
    UpdateMesh();
}

Vector3 Piece::CreateField(const platform::widgets::AtlasSprite& s, std::int32_t W,
                           std::int32_t H, std::int32_t x, std::int32_t y) {
    const Vector3 cell = Define::CellSize();
    const float cx = cell.x, cy = cell.y;
    const Vector3 c{cx * static_cast<float>(x + y), cy * static_cast<float>(y - x), 0};
    const auto n = static_cast<std::int32_t>(vertices.size());
    triangles.insert(triangles.end(), {n, n + 1, n + 2, n, n + 3, n + 1});
    vertices.push_back(c - Vector3{cx, 0, 0});
    vertices.push_back(c + Vector3{cx, 0, 0});
    vertices.push_back(c - Vector3{0, cy, 0});
    vertices.push_back(c + Vector3{0, cy, 0});
    const float w = static_cast<float>(W), h = static_cast<float>(H);
    auto u = [w](std::int32_t px) { return static_cast<float>(px) / w; };
    auto v = [h](std::int32_t px) { return static_cast<float>(px) / h; };
    uv.push_back({u(s.x), v(H - s.y - s.height)});
    uv.push_back({u(s.x + s.width), v(H - s.y)});
    uv.push_back({u(s.x + s.width), v(H - s.y - s.height)});
    uv.push_back({u(s.x), v(H - s.y)});
    return c;
}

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
    if (!renderer_->SharedMaterial() && map && map->atlas) {
        auto material = std::make_shared<platform::render::Material>(
            platform::render::Shaders::kGround);
        material->SetMainTexture(map->atlas->Texture());
        renderer_->SetSharedMaterial(material);
    }
    renderer_->SetSortingOrder(-30000);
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
    prepareDraw();
    renderer_->OwnMaterial().SetFloat("_GridEnabled", on ? 1.0f : 0.0f);
}

void Piece::OnEnable() {
    renderer_ = Object().GetComponent<platform::render::MeshRenderer>();
    UpdateMesh();
    prepareDraw();
}

void Piece::OnStart() {
    prepareDraw();
}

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
