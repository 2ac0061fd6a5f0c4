#pragma once
// A widget that shows one named sprite of a UI atlas, tinted by its colour.
// The atlas is given as an object (SetAtlas, an atlas switch) or by name
// (loaded through UIAtlas::Load when first needed). Simple sprites stretch the
// picture over the widget's rectangle; sliced ones keep the borders at their
// size (nine-slicing). A sprite whose name the atlas lacks draws nothing.
#include <memory>
#include <string>
#include <string_view>

#include "platform/widgets/Atlas.h"
#include "platform/widgets/Widget.h"

namespace platform::widgets {

class Sprite : public Widget {
  public:
    enum class Type { Simple, Sliced };

    const std::string& AtlasName() const { return atlas_; }
    // Names the atlas; it is loaded when first needed.
    void SetAtlasName(std::string atlas);
    // The atlas (loaded by name on first use); null when it cannot be found.
    std::shared_ptr<UIAtlas> Atlas() const;
    void SetAtlas(std::shared_ptr<UIAtlas> atlas);

    const std::string& SpriteName() const { return sprite_; }
    void SetSpriteName(std::string sprite) { sprite_ = std::move(sprite); }
    // True when the atlas has a sprite of that name.
    bool HasSprite(std::string_view name) const;
    // The atlas's entry for the current name, or null.
    const AtlasSprite* Current() const;

    Type GetType() const { return type_; }
    void SetType(Type type) { type_ = type; }

    // Sizes the widget to the sprite's pixels times the atlas's pixel size;
    // nothing without a sprite.
    void MakePixelPerfect();

    // Widget properties and "atlas", "sprite", "spriteType" ("Simple",
    // "Sliced").
    void ReadProperties(const nlohmann::json& properties) override;

    std::shared_ptr<engine::Component> CloneComponent() const override { return CloneWith(*this); }
    void CopyFrom(const Sprite& other);

  protected:
    bool MakeShape(render::Shape& shape) override;

  private:
    std::string atlas_;
    std::string sprite_;
    Type type_ = Type::Simple;
    mutable std::shared_ptr<UIAtlas> loaded_;
    mutable bool triedLoad_ = false;
};

}  // namespace platform::widgets
