#pragma once
// A product that hops from its producer to a target with move and landing
// particles, and a flip-book of textures on a UI texture.
#include <functional>
#include <memory>
#include <vector>

#include "map/objects/UniqueIncubator.h"
#include "platform/base/Math.h"
#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Routine.h"
#include "platform/widgets/Curve.h"

namespace platform::engine {
class Texture;
}
namespace platform::render {
class ParticleSystem;
}
namespace platform::widgets {
class TextureWidget;
}

// Also the one-per-farm producers' product-hop effect (found on their
// templates through MapObjects::HopEffect).
class SpecialAnimation : public platform::engine::Component, public MapObjects::HopEffect {
  public:
    platform::engine::Vector3 defaultPosition;
    float time = 1;
    float Delaytime = 0;
    platform::engine::Ref<platform::engine::SceneObject> target;
    platform::widgets::Curve xCurve = platform::widgets::Curve::Linear();
    platform::widgets::Curve yCurve;

    // After Delaytime, hops over `time` seconds from the resting position to
    // the target (x by xCurve, y straight plus twice yCurve), then lands and
    // runs the callback (when given).
    void Play(std::function<void()> callback = nullptr) override;
    void ReadProperties(const nlohmann::json& properties) override;

  protected:
    void OnStart() override;

  private:
    platform::render::ParticleSystem* moveParticle_ = nullptr;
    platform::render::ParticleSystem* landingParticle_ = nullptr;
    platform::engine::Ref<platform::engine::SceneObject> moveObject_, landingObject_;
};

class GifAnimation : public platform::engine::Component {
  public:
    std::vector<std::shared_ptr<platform::engine::Texture>> textures;
    float time = 1;
    std::function<void()> callback;
    platform::widgets::Curve curve = platform::widgets::Curve::Linear();

    // Shows the first frame, then orders the frames by their names read as
    // numbers ("10" after "9"); a frame whose name is not a number goes last.
    void setDefTexture();
    // The flip-book: the frame curve(elapsed / time) x count (kept inside the
    // frames) each frame until `time` has passed, then the callback.
    platform::engine::Routine StartAnimation();
    // The frame shown at an elapsed time (0 without frames).
    std::size_t FrameAt(float elapsed) const;
    void ReadProperties(const nlohmann::json& properties) override;

  protected:
    void OnStart() override;

  private:
    void Show(std::size_t index);
    platform::engine::Ref<platform::engine::SceneObject> mainTex_;
};

void RegisterSpecialAnimations();
