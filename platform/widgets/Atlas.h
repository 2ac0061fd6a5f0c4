#pragma once
// The UI atlas: one texture and the named sprites cut from it. The layout is
// JSON of our own:
//
//   {"texture": "Textures/ui/common",      the texture entry (same source)
//    "pixelSize": 1,                        UI units per texture pixel
//    "sprites": [{"name": "btn_ok", "x": 0, "y": 0, "width": 64, "height": 32,
//                 "border": [8, 8, 8, 8]}]}  left, bottom, right, top
//
// A sprite's x and y are its top-left corner counted from the texture's left
// and top edges. Borders (texture pixels) mark the parts that keep their size
// when the sprite is drawn nine-sliced.
//
// Atlases by name: Find asks the resolver, by default the built-in resources
// (an "atlas" entry of that name); the asset layer installs one that looks in
// the downloaded bundles first.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/engine/Texture.h"
#include "platform/render/Draw.h"

namespace platform::widgets {

struct AtlasSprite {
    std::string name;
    std::int32_t x = 0, y = 0;  // top-left corner, from the top edge
    std::int32_t width = 0, height = 0;
    render::Border border;

    bool HasBorder() const {
        return border.left > 0 || border.bottom > 0 || border.right > 0 || border.top > 0;
    }
    bool operator==(const AtlasSprite&) const = default;
};

class UIAtlas {
  public:
    // A texture loader for the layout's "texture" name.
    using TextureLoader = std::function<std::shared_ptr<engine::Texture>(const std::string&)>;

    // Reads a layout. Bad JSON, a value of the wrong kind, a repeated sprite
    // name, a sprite outside the texture or a missing texture is a
    // FormatException. Without a loader the texture is left empty (null).
    static std::shared_ptr<UIAtlas> FromJson(std::string_view text, const TextureLoader& loader);
    // An atlas made in code.
    UIAtlas(std::string name, std::shared_ptr<engine::Texture> texture, float pixelSize = 1);

    const std::string& Name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }
    const std::shared_ptr<engine::Texture>& Texture() const { return texture_; }
    float PixelSize() const { return pixelSize_; }

    // Adds or replaces a sprite.
    void Add(AtlasSprite sprite);
    const AtlasSprite* Find(std::string_view name) const;
    bool Has(std::string_view name) const { return Find(name) != nullptr; }
    const std::vector<AtlasSprite>& Sprites() const { return sprites_; }

    // Atlas by name through the resolver; null when it has none (a refused
    // name is null too, logged).
    using Resolver = std::function<std::shared_ptr<UIAtlas>(const std::string& name)>;
    static std::shared_ptr<UIAtlas> Load(const std::string& name);
    // An empty resolver restores the built-in resources.
    static void SetResolver(Resolver resolver);
    // Registers the "atlas" entry decoder with the engine's asset types.
    static void RegisterAssetType();

  private:
    std::string name_;
    std::shared_ptr<engine::Texture> texture_;
    float pixelSize_ = 1;
    std::vector<AtlasSprite> sprites_;
    std::unordered_map<std::string, std::size_t> index_;
};

}  // namespace platform::widgets
