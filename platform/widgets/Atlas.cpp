/*
 * Builds sprite atlases from JSON layouts and hands them out by name. Load asks the installed
 * resolver or, without one, the engine's resources, whose decoder is set up by RegisterAssetType
 * and runs FromJson with a texture loader. FromJson checks each sprite and stores it through Add,
 * which keeps a name index beside the sprite vector for Find. A bad layout throws FormatException;
 * Load turns exceptions into a log line and null.
 */
#include "platform/widgets/Atlas.h"

#include <exception>
#include <nlohmann/json.hpp>

#include "platform/base/Errors.h"
#include "platform/base/Log.h"
#include "platform/engine/Resources.h"

namespace platform::widgets {

namespace {

[[noreturn]] void Bad(const std::string& what) {
    throw FormatException("atlas layout: " + what);
}

// A missing key gives the fallback. A value such as 64.0 is refused, because the JSON library
// parses it as a floating-point number.
std::int32_t Int(const nlohmann::json& o, const char* key, std::int32_t fallback) {
    auto it = o.find(key);
    if (it == o.end()) return fallback;
    if (!it->is_number_integer()) Bad(std::string("'") + key + "' must be a whole number");
    const auto v = it->get<std::int64_t>();
    // Tested on the 64-bit value, since the cast below could otherwise wrap a huge number into
    // range.
    if (v < 0 || v > engine::Texture::kMaxSize) Bad(std::string("'") + key + "' is out of range");
    return static_cast<std::int32_t>(v);
}

// One resolver shared by the whole process, returned by reference so that SetResolver can replace
// it in place. As a local static it is constructed on first use, even during static
// initialisation.
UIAtlas::Resolver& CurrentResolver() {
    static UIAtlas::Resolver resolver;
    return resolver;
}

}  // namespace

UIAtlas::UIAtlas(std::string name, std::shared_ptr<engine::Texture> texture, float pixelSize)
    : name_(std::move(name)), texture_(std::move(texture)), pixelSize_(pixelSize) {}

std::shared_ptr<UIAtlas> UIAtlas::FromJson(std::string_view text, const TextureLoader& loader) {
    nlohmann::json j;
    try {
        j = nlohmann::json::parse(text);
    } catch (const nlohmann::json::exception& e) {
        Bad(std::string("not JSON: ") + e.what());
    }
    if (!j.is_object()) Bad("the layout must be an object");
    std::string textureName;
    if (auto it = j.find("texture"); it != j.end()) {
        if (!it->is_string()) Bad("'texture' must be a text");
        textureName = it->get<std::string>();
    }
    float pixelSize = 1;
    if (auto it = j.find("pixelSize"); it != j.end()) {
        if (!it->is_number() || !(it->get<double>() > 0)) Bad("'pixelSize' must be above 0");
        pixelSize = it->get<float>();
    }
    std::shared_ptr<engine::Texture> texture;
    if (loader) {
        texture = loader(textureName);
        if (!texture) Bad("texture \"" + textureName + "\" not found");
    }
    auto atlas = std::make_shared<UIAtlas>("", texture, pixelSize);
    auto sprites = j.find("sprites");
    if (sprites == j.end()) return atlas;
    if (!sprites->is_array()) Bad("'sprites' must be a list");
    for (const auto& s : *sprites) {
        // contains must come before the lookup: on a const object the library's operator[]
        // requires the key to exist.
        if (!s.is_object() || !s.contains("name") || !s["name"].is_string())
            Bad("every sprite needs a name");
        AtlasSprite sprite;
        sprite.name = s["name"].get<std::string>();
        sprite.x = Int(s, "x", 0);
        sprite.y = Int(s, "y", 0);
        sprite.width = Int(s, "width", 0);
        sprite.height = Int(s, "height", 0);
        if (auto b = s.find("border"); b != s.end()) {
            if (!b->is_array() || b->size() != 4)
                Bad("'border' must be [left, bottom, right, top]");
            float v[4];
            for (int i = 0; i < 4; ++i) {
                if (!(*b)[i].is_number() || (*b)[i].get<double>() < 0)
                    Bad("border widths must be numbers of 0 or more");
                v[i] = (*b)[i].get<float>();
            }
            sprite.border = {v[0], v[1], v[2], v[3]};
        }
        // Touching the edge is allowed: in a texture 256 wide, x 192 with width 64 passes and
        // width 65 fails. Without a texture the check is skipped.
        if (texture && (sprite.x + sprite.width > texture->Width() ||
                        sprite.y + sprite.height > texture->Height()))
            Bad("sprite \"" + sprite.name + "\" lies outside the texture");
        // Add would silently replace the earlier sprite, so repeats are caught here.
        if (atlas->Has(sprite.name)) Bad("sprite \"" + sprite.name + "\" is listed twice");
        atlas->Add(std::move(sprite));
    }
    return atlas;
}

// A replaced sprite keeps its place in the vector. Appending may reallocate, so pointers from Find
// must not be kept across an Add.
void UIAtlas::Add(AtlasSprite sprite) {
    if (auto it = index_.find(sprite.name); it != index_.end()) {
        sprites_[it->second] = std::move(sprite);
        return;
    }
    // The index entry is made first, while the name has not been moved away and the vector's size
    // is still the new sprite's position.
    index_.emplace(sprite.name, sprites_.size());
    sprites_.push_back(std::move(sprite));
}

const AtlasSprite* UIAtlas::Find(std::string_view name) const {
    auto it = index_.find(std::string(name));
    return it == index_.end() ? nullptr : &sprites_[it->second];
}

// An installed resolver gets the name before the validity test, which guards only the built-in
// path. Empty and invalid names give null without a log line here.
std::shared_ptr<UIAtlas> UIAtlas::Load(const std::string& name) {
    if (name.empty()) return nullptr;
    try {
        if (auto& r = CurrentResolver()) return r(name);
        if (!engine::AssetNames::IsValid(name)) return nullptr;
        if (!engine::AssetTypes::IsRegistered<UIAtlas>()) RegisterAssetType();
        return engine::Resources::Load<UIAtlas>(name);
    } catch (const std::exception& e) {
        engine::Log::Error("atlas \"" + name + "\" not loaded: " + e.what());
        return nullptr;
    }
}

void UIAtlas::SetResolver(Resolver resolver) {
    CurrentResolver() = std::move(resolver);
}

void UIAtlas::RegisterAssetType() {
    engine::AssetTypes::Register<UIAtlas>({"atlas"}, [](const engine::AssetData& a) {
        const std::string_view text(reinterpret_cast<const char*>(a.bytes.data()), a.bytes.size());
        // The texture is loaded from the source the layout came from.
        auto atlas = FromJson(text, [&](const std::string& texture) {
            return a.source.Load<engine::Texture>(texture);
        });
        atlas->SetName(a.name);
        return atlas;
    });
}

}  // namespace platform::widgets
