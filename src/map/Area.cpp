/*
 * Reads a layer's category from its properties and, at start, hands the owner's grid option to the
 * pieces of a background layer. The category must be settled before OnStart, which does nothing
 * for a foreground layer.
 */
#include "map/Area.h"

#include <nlohmann/json.hpp>

#include "core/DataManager.h"
#include "map/Piece.h"
#include "platform/base/Errors.h"
#include "platform/engine/SceneObject.h"

namespace Tarvel::Map {

void Area::OnStart() {
    if (category != Category::Background) return;
    const auto& owner = DataManager::Instance().Owner;
    // Without an owner the outlines are switched off, not left as they were.
    const bool on = owner && owner->GridOption() != 0;
    for (auto* piece : Object().GetComponentsInChildren<Piece>(true)) piece->SetGridEnabled(on);
}

void Area::ReadProperties(const nlohmann::json& properties) {
    if (!properties.is_object()) return;
    const auto it = properties.find("category");
    // A missing or null category keeps the present value; a wrong number, name or type falls
    // through to the exception.
    if (it == properties.end() || it->is_null()) return;
    if (it->is_number_integer()) {
        const auto n = it->get<std::int64_t>();
        if (n == 0 || n == 1) {
            category = static_cast<Category>(n);
            return;
        }
    } else if (it->is_string()) {
        const auto name = it->get<std::string>();
        if (name == "Background" || name == "Foreground") {
            category = name == "Background" ? Category::Background : Category::Foreground;
            return;
        }
    }
    throw platform::FormatException("property 'category' must be Background or Foreground");
}

}  // namespace Tarvel::Map
