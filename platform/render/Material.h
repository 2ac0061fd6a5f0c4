#pragma once
// Materials: a shader name and named parameters (colours, floats, textures).
// Renderers share a material until one asks for its own copy; a property
// block set on a renderer overrides single parameters without touching the
// shared material. Parameters the drawing reads:
//   "_MainTex" texture   the picture (sprite renderers fall back to their sprite)
//   "_Color"   colour    multiply tint (default white)
//   "_Black"   colour    dark colour of the two-colour tint shader (default black)
//   "_GridEnabled" float ground shader: outline every cell when 1
//   "_Flip"    float     page shader: horizontal fold, 1 flat, -1 turned over
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/base/Math.h"
#include "platform/render/Draw.h"

namespace platform::render {

// Shader names of our drawing.
namespace Shaders {
inline constexpr const char* kSprite = "Sprites/Default";
inline constexpr const char* kSkeleton = "Skeleton/Default";
// Two-colour tint: "_Color" lights, "_Black" fills the dark parts.
inline constexpr const char* kSkeletonTintBlack = "Skeleton/Tint Black";
inline constexpr const char* kGround = "Map/Ground";
inline constexpr const char* kPage = "Book/Page";
inline constexpr const char* kUnlit = "Unlit/Texture";
// True for the shaders that apply the two-colour tint.
bool IsTwoColor(const std::string& shader);
}  // namespace Shaders

// The page shader's fold: "_Flip" f in -1..1 narrows the picture to |f| of its
// width about its centre and mirrors it when f < 0 (a page turning over).
void FoldPage(QuadShape& quad, float flip);

// Named parameters; the common part of materials and property blocks.
class MaterialProperties {
  public:
    void SetColor(const std::string& name, engine::Color c) { colors_[name] = c; }
    void SetFloat(const std::string& name, float v) { floats_[name] = v; }
    void SetTexture(const std::string& name, TextureHandle t) { textures_[name] = std::move(t); }

    std::optional<engine::Color> FindColor(const std::string& name) const;
    std::optional<float> FindFloat(const std::string& name) const;
    // Null when unset (or set to null).
    TextureHandle FindTexture(const std::string& name) const;

    bool HasProperty(const std::string& name) const;
    bool IsEmpty() const { return colors_.empty() && floats_.empty() && textures_.empty(); }
    void Clear();

  private:
    std::map<std::string, engine::Color> colors_;
    std::map<std::string, float> floats_;
    std::map<std::string, TextureHandle> textures_;
};

class Material : public MaterialProperties {
  public:
    explicit Material(std::string shader = Shaders::kSprite) : shader_(std::move(shader)) {}

    const std::string& Shader() const { return shader_; }
    void SetShader(std::string shader) { shader_ = std::move(shader); }
    const std::string& Name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }

    // Unset colours read as white ("_Color" and any other) except "_Black"
    // (black); unset floats as 0.
    engine::Color GetColor(const std::string& name) const;
    float GetFloat(const std::string& name) const;
    TextureHandle GetTexture(const std::string& name) const { return FindTexture(name); }

    TextureHandle MainTexture() const { return FindTexture("_MainTex"); }
    void SetMainTexture(TextureHandle t) { SetTexture("_MainTex", std::move(t)); }
    engine::Color Color() const { return GetColor("_Color"); }
    void SetColor(engine::Color c) { MaterialProperties::SetColor("_Color", c); }
    using MaterialProperties::SetColor;

  private:
    std::string shader_;
    std::string name_;
};

using MaterialPropertyBlock = MaterialProperties;

// A material's parameters as a renderer sees them: the block first, then the
// material.
class ResolvedMaterial {
  public:
    ResolvedMaterial(const Material* material, const MaterialPropertyBlock* block)
        : material_(material), block_(block) {}
    std::string Shader() const;
    engine::Color GetColor(const std::string& name) const;
    std::optional<engine::Color> FindColor(const std::string& name) const;
    float GetFloat(const std::string& name) const;
    std::optional<float> FindFloat(const std::string& name) const;
    TextureHandle GetTexture(const std::string& name) const;

  private:
    const Material* material_;
    const MaterialPropertyBlock* block_;
};

}  // namespace platform::render
