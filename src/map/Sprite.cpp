/*
 * Shows the dragged item's picture: SpriteName comes from the template properties, and at start
 * the atlas entry of that name becomes the frame of a renderer, which is added if the object has
 * none.
 */
#include "map/Sprite.h"

#include <nlohmann/json.hpp>

#include "foundation/Define.h"
#include "platform/engine/SceneObject.h"
#include "platform/render/Material.h"
#include "platform/render/Renderer.h"

namespace Tarvel::Map {

void Sprite::ReadProperties(const nlohmann::json& properties) {
    // Without the key the name set before stays in place.
    if (properties.is_object() && properties.contains("SpriteName"))
        SpriteName = properties.at("SpriteName").get<std::string>();
}

void Sprite::OnStart() {
    // A drag picture made from a template brings no renderer of its own.
    auto* renderer = Object().GetComponent<platform::render::SpriteRenderer>();
    if (!renderer) renderer = Object().AddComponent<platform::render::SpriteRenderer>();
    if (!Atlas) Atlas = platform::widgets::UIAtlas::Load(std::string(Define::ItemAtlasName));
    // An unknown name or a missing atlas leaves the frame unset but is no error.
    const auto* entry = Atlas ? Atlas->Find(SpriteName) : nullptr;
    if (entry && Atlas->Texture()) {
        renderer->SetSharedMaterial(
            std::make_shared<platform::render::Material>(platform::render::Shaders::kSprite));
        platform::render::SpriteFrame frame;
        frame.texture = Atlas->Texture();
        frame.source = {static_cast<float>(entry->x), static_cast<float>(entry->y),
                        static_cast<float>(entry->width), static_cast<float>(entry->height)};
        frame.pivot = {0, 0};
        // At 100 pixels per unit an entry 50 pixels wide is drawn 0.5 units wide.
        frame.pixelsPerUnit = 100;
        renderer->SetSprite(frame);
    }
    renderer->SetSortingOrder(10000);
}

}  // namespace Tarvel::Map
