#include "platform/widgets/Sprite.h"

#include <nlohmann/json.hpp>

#include "platform/widgets/JsonRead.h"

namespace platform::widgets {

void Sprite::ReadProperties(const nlohmann::json& p) {
    Widget::ReadProperties(p);
    json::Read(p, "atlas", atlas_);
    json::Read(p, "sprite", sprite_);
}

}  // namespace platform::widgets
