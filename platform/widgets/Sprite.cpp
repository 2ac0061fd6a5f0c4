/*
 * Resolves a sprite name in an atlas and turns the entry into a quad or nine-slice shape. Lookups
 * go through Atlas(), which loads by name on demand and remembers the outcome in loaded_ and
 * triedLoad_, so drawing does not repeat a failed load.
 */
#include "platform/widgets/Sprite.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "platform/base/Errors.h"
#include "platform/widgets/JsonRead.h"

namespace platform::widgets {

void Sprite::SetAtlasName(std::string atlas) {
    // Naming the same atlas again changes nothing, except after a failed load, when it clears the
    // flag and allows another try.
    if (atlas == atlas_ && (loaded_ || !triedLoad_)) return;
    atlas_ = std::move(atlas);
    loaded_.reset();
    triedLoad_ = false;
}

std::shared_ptr<UIAtlas> Sprite::Atlas() const {
    if (!loaded_ && !triedLoad_ && !atlas_.empty()) {
        // Set before loading, so a load that throws or returns null is not tried again on the next
        // call.
        triedLoad_ = true;
        loaded_ = UIAtlas::Load(atlas_);
    }
    return loaded_;
}

void Sprite::SetAtlas(std::shared_ptr<UIAtlas> atlas) {
    loaded_ = std::move(atlas);
    triedLoad_ = true;
    // Taking over the atlas's own name lets a later SetAtlasName with that name keep this object.
    atlas_ = loaded_ ? loaded_->Name() : std::string();
}

bool Sprite::HasSprite(std::string_view name) const {
    const auto atlas = Atlas();
    return atlas && atlas->Has(name);
}

const AtlasSprite* Sprite::Current() const {
    const auto atlas = Atlas();
    return atlas ? atlas->Find(sprite_) : nullptr;
}

void Sprite::MakePixelPerfect() {
    const AtlasSprite* s = Current();
    if (!s) return;
    const float px = Atlas()->PixelSize();
    // A 65 pixel wide sprite at pixel size 0.5 gives 32.5, rounded to 33.
    SetSize(static_cast<std::int32_t>(std::lround(static_cast<float>(s->width) * px)),
            static_cast<std::int32_t>(std::lround(static_cast<float>(s->height) * px)));
}

bool Sprite::MakeShape(render::Shape& shape) {
    const auto atlas = Atlas();
    const AtlasSprite* s = atlas ? atlas->Find(sprite_) : nullptr;
    if (!s || !atlas->Texture()) return false;
    const engine::Rect source{static_cast<float>(s->x), static_cast<float>(s->y),
                              static_cast<float>(s->width), static_cast<float>(s->height)};
    // A sliced sprite without a border falls through to the plain quad.
    if (type_ == Type::Sliced && s->HasBorder()) {
        render::NineSliceShape n;
        n.texture = atlas->Texture();
        n.source = source;
        n.border = s->border;
        // The inverse of the atlas's scale: a pixel size of 0.5 means 2 pixels per unit.
        n.pixelsPerUnit = 1 / atlas->PixelSize();
        n.rect = LocalRect();
        shape = std::move(n);
        return true;
    }
    render::QuadShape q;
    q.texture = atlas->Texture();
    q.source = source;
    q.rect = LocalRect();
    shape = std::move(q);
    return true;
}

void Sprite::CopyFrom(const Sprite& o) {
    Widget::CopyFrom(o);
    atlas_ = o.atlas_;
    sprite_ = o.sprite_;
    type_ = o.type_;
    // The copy shares the loaded atlas, and the flag goes with it so that both agree on whether a
    // load was tried.
    loaded_ = o.loaded_;
    triedLoad_ = o.triedLoad_;
}

void Sprite::ReadProperties(const nlohmann::json& p) {
    Widget::ReadProperties(p);
    std::string atlas = atlas_;
    json::Read(p, "atlas", atlas);
    SetAtlasName(atlas);
    json::Read(p, "sprite", sprite_);
    std::string type;
    json::Read(p, "spriteType", type);
    if (type == "Simple")
        type_ = Type::Simple;
    else if (type == "Sliced")
        type_ = Type::Sliced;
    else if (!type.empty())
        throw FormatException("property 'spriteType' must be \"Simple\" or \"Sliced\"");
}

}  // namespace platform::widgets
