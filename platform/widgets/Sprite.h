#pragma once
// A widget that shows one named sprite of an atlas, tinted by its colour.
#include <string>

#include "platform/widgets/Widget.h"

namespace platform::widgets {

class Sprite : public Widget {
  public:
    const std::string& AtlasName() const { return atlas_; }
    void SetAtlasName(std::string atlas) { atlas_ = std::move(atlas); }
    const std::string& SpriteName() const { return sprite_; }
    void SetSpriteName(std::string sprite) { sprite_ = std::move(sprite); }

    // Widget properties and "atlas", "sprite".
    void ReadProperties(const nlohmann::json& properties) override;

  private:
    std::string atlas_;
    std::string sprite_;
};

}  // namespace platform::widgets
