#pragma once
// One procedural mesh of diamond ground tiles under the map's background area.
// The tile lists are stored with the farm scene; the pictures come from the
// map's ground atlas. Drawn behind everything (-30000).
#include <cstdint>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

#include "platform/base/Math.h"
#include "platform/engine/Component.h"
#include "platform/render/Material.h"
#include "platform/render/Renderer.h"
#include "platform/widgets/Atlas.h"

namespace Tarvel::Map {

class Area;

class Piece : public platform::engine::Component {
  public:
    std::vector<platform::engine::Vector2> uv;
    std::vector<platform::engine::Vector3> vertices;
    std::vector<std::int32_t> triangles;

    // Rebuilds the mesh from the three lists; always true.
    bool UpdateMesh();
    // Empties the lists and the mesh.
    void Clear();
    // Appends one diamond tile (x, y) showing the atlas entry of a texture of
    // the given pixel size; returns its centre.
    platform::engine::Vector3 CreateField(const platform::widgets::AtlasSprite& sprite,
                                          std::int32_t textureWidth, std::int32_t textureHeight,
                                          std::int32_t x, std::int32_t y);
    // Appends one square test tile (x, y) with texture coordinates against a
    // fixed 2048 x 2048 texture; logs the entry's size; returns its centre.
    platform::engine::Vector3 CreateFieldDebug(const platform::widgets::AtlasSprite& sprite,
                                               std::int32_t x, std::int32_t y);
    // The triangles' edges as a line list.
    std::vector<std::int32_t> gridIndices() const;
    // Always 0.
    std::int32_t getNo(platform::engine::Vector3 position) const;

    // The bounds of the piece's mesh (centre and size); an empty box at the
    // origin without a mesh.
    struct MeshBounds {
        platform::engine::Vector3 center;
        platform::engine::Vector3 size;
    };
    MeshBounds Bounds() const;
    // The ground atlas's texture and sprite material, from the map above the
    // piece; null without one.
    platform::render::TextureHandle texture() const;
    std::shared_ptr<platform::render::Material> material() const;
    // The mesh holder (the mesh renderer carries its mesh here).
    platform::render::MeshRenderer* MeshFilter() const;

    // The area above the piece; the mesh's name ("<area>_mesh").
    Area* area() const;
    const std::string& MeshName() const { return meshName_; }
    platform::render::MeshRenderer* meshRenderer() const { return renderer_; }

    // Switches the grid outline of the piece's material.
    void SetGridEnabled(bool on);

    // "uv" ([[u, v], ...]), "vertices" ([[x, y, z], ...]), "triangles".
    void ReadProperties(const nlohmann::json& properties) override;

  protected:
    void OnEnable() override;
    void OnStart() override;

  private:
    void prepareDraw();

    platform::render::MeshRenderer* renderer_ = nullptr;
    std::shared_ptr<platform::render::Mesh> mesh_;
    std::string meshName_;
    bool blockMade_ = false;
};

}  // namespace Tarvel::Map
