/*
 * Looks up named shader parameters in layers: the property block first, then the material, then a
 * default. The Find methods report an unset colour or float as empty, while the Get methods fill
 * in the default. FoldPage stands apart and only reshapes a quad.
 */
#include "platform/render/Material.h"

#include <algorithm>
#include <cmath>

namespace platform::render {

void FoldPage(QuadShape& q, float flip) {
    // A NaN or infinite flip counts as 1, a flat page, since clamp would let NaN through into the
    // rectangle.
    const float f = std::clamp(std::isfinite(flip) ? flip : 1.0f, -1.0f, 1.0f);
    const float w = q.rect.width * std::fabs(f);
    // Keeps the centre fixed: x 0 and width 10 at flip -0.5 become x 2.5 and width 5.
    q.rect = {q.rect.x + (q.rect.width - w) / 2, q.rect.y, w, q.rect.height};
    // Toggled, not set, so a picture already mirrored turns back.
    if (f < 0) q.flipX = !q.flipX;
}

bool Shaders::IsTwoColor(const std::string& shader) {
    return shader == kSkeletonTintBlack;
}

std::optional<engine::Color> MaterialProperties::FindColor(const std::string& name) const {
    auto it = colors_.find(name);
    if (it == colors_.end()) return std::nullopt;
    return it->second;
}

std::optional<float> MaterialProperties::FindFloat(const std::string& name) const {
    auto it = floats_.find(name);
    if (it == floats_.end()) return std::nullopt;
    return it->second;
}

TextureHandle MaterialProperties::FindTexture(const std::string& name) const {
    auto it = textures_.find(name);
    return it == textures_.end() ? nullptr : it->second;
}

bool MaterialProperties::HasProperty(const std::string& name) const {
    // A texture stored as null still counts here, though FindTexture returns null for it.
    return colors_.count(name) || floats_.count(name) || textures_.count(name);
}

void MaterialProperties::Clear() {
    colors_.clear();
    floats_.clear();
    textures_.clear();
}

namespace {
// Shared by both classes below, so a colour reads the same with an empty material as with none.
engine::Color DefaultColor(const std::string& name) {
    return name == "_Black" ? engine::Color::Black() : engine::Color::White();
}
}  // namespace

engine::Color Material::GetColor(const std::string& name) const {
    return FindColor(name).value_or(DefaultColor(name));
}

float Material::GetFloat(const std::string& name) const {
    return FindFloat(name).value_or(0.0f);
}

std::string ResolvedMaterial::Shader() const {
    // The block has no say in the shader.
    return material_ ? material_->Shader() : std::string(Shaders::kSprite);
}

engine::Color ResolvedMaterial::GetColor(const std::string& name) const {
    if (block_)
        if (auto c = block_->FindColor(name)) return *c;
    // The material supplies its own default, so the line below is reached only without one.
    if (material_) return material_->GetColor(name);
    return DefaultColor(name);
}

std::optional<engine::Color> ResolvedMaterial::FindColor(const std::string& name) const {
    if (block_)
        if (auto c = block_->FindColor(name)) return c;
    return material_ ? material_->FindColor(name) : std::nullopt;
}

float ResolvedMaterial::GetFloat(const std::string& name) const {
    // Tests presence, not value: a 0 stored in the block still overrides the material.
    if (block_)
        if (auto f = block_->FindFloat(name)) return *f;
    return material_ ? material_->GetFloat(name) : 0.0f;
}

std::optional<float> ResolvedMaterial::FindFloat(const std::string& name) const {
    if (block_)
        if (auto f = block_->FindFloat(name)) return f;
    return material_ ? material_->FindFloat(name) : std::nullopt;
}

TextureHandle ResolvedMaterial::GetTexture(const std::string& name) const {
    // Here a null entry in the block doesn't hide the material's texture.
    if (block_)
        if (auto t = block_->FindTexture(name)) return t;
    return material_ ? material_->GetTexture(name) : nullptr;
}

}  // namespace platform::render
