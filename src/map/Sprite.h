#pragma once
// The picture of what the player drags over the map from the farm screen
// (seeds, the harvest basket, tools). Map objects read its Code when its
// trigger area enters theirs.
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "platform/engine/Component.h"
#include "platform/widgets/Atlas.h"

namespace Tarvel::Map {

class Sprite : public platform::engine::Component {
  public:
    // The item atlas, loaded before the first frame when not set.
    std::shared_ptr<platform::widgets::UIAtlas> Atlas;
    std::string SpriteName;

    // What is dragged: the sprite's name (an item code, or "basket").
    const std::string& Code() const { return SpriteName; }

    // "SpriteName".
    void ReadProperties(const nlohmann::json& properties) override;

  protected:
    void OnStart() override;
};

}  // namespace Tarvel::Map
