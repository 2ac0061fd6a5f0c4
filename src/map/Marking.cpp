/*
 * Picks a colour pair for a marking and gives the renderer a new material that carries it. The
 * renderer's current shader decides the path, and the material already in use is read or copied
 * but never written.
 */
#include "map/Marking.h"

#include <optional>

namespace Tarvel::Map {

namespace {

using platform::render::Material;
namespace Shaders = platform::render::Shaders;

struct Tint {
    platform::engine::Color color;
    // Goes to the shader's "_Black" property, while color goes to "_Color".
    platform::engine::Color black;
};

std::optional<Tint> TintOf(MarkingType type) {
    switch (type) {
        case MarkingType::Lift:
            return Tint{{1, 1, 1, 1}, {0.4f, 0.4f, 0.4f, 1}};
        case MarkingType::Removal:
            return Tint{{1, 1, 1, 1}, {0.6f, 0.2f, 0.2f, 1}};
        case MarkingType::CantPut:
            return Tint{{1, 0.6f, 0.6f, 1}, {0.3f, 0.2f, 0.2f, 1}};
        default:
            // Default and Put end here; the caller reads the empty result as no tint to apply.
            return std::nullopt;
    }
}

}  // namespace

void TintRenderer(platform::render::Renderer& renderer, MarkingType type,
                  MarkingFookComponentType kind) {
    auto material = renderer.SharedMaterial();
    // Only the skeleton runtime's plain shader and its two-colour tint shader
    // take tints; a renderer drawn with any other shader (or none) is left
    // alone.
    const std::string shader = material ? material->Shader() : std::string();
    const auto main = material ? material->GetTexture("_MainTex") : nullptr;
    const auto tint = TintOf(type);
    if (shader == Shaders::kSkeleton) {
        // A plain material carries no tint, so a marking without one needs no work.
        if (!tint) return;
        auto m = std::make_shared<Material>(Shaders::kSkeletonTintBlack);
        m->SetMainTexture(main);
        m->SetColor("_Color", tint->color);
        m->SetColor("_Black", tint->black);
        renderer.SetSharedMaterial(m);
    } else if (shader == Shaders::kSkeletonTintBlack) {
        if (type == MarkingType::Default) {
            if (kind == MarkingFookComponentType::SkeletonAnimation) {
                // Only the main texture is carried over; other properties set on the tint material
                // are dropped.
                auto m = std::make_shared<Material>(Shaders::kSkeleton);
                m->SetMainTexture(main);
                renderer.SetSharedMaterial(m);
            } else {
                auto m = std::make_shared<Material>(*material);
                m->SetColor("_Color", {1, 1, 1, 1});
                m->SetColor("_Black", {0, 0, 0, 1});
                renderer.SetSharedMaterial(m);
            }
        } else if (tint) {
            // Recolours a copy, since writing to the shared material would also recolour other
            // renderers that hold it.
            auto m = std::make_shared<Material>(*material);
            m->SetColor("_Color", tint->color);
            m->SetColor("_Black", tint->black);
            renderer.SetSharedMaterial(m);
        }
    }
}

}  // namespace Tarvel::Map
