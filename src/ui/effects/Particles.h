#pragma once
// Particle effects not tied to one screen: the touch feedback that follows the
// first finger, the tap sparkle, the sparkle following a building while it is
// moved, the shared effect of cleared land and an effect shown in full flow.
#include <string>

#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"

namespace platform::engine {
class Camera;
}
namespace platform::render {
class ParticleSystem;
}

// The click and drag effects of the first touch.
class Particle : public platform::engine::Component {
  public:
    // Layout paths of the two effect templates.
    std::string CLICK_PARTICLE = "Particle/ClickParticle";
    std::string DRAG_PARTICLE = "Particle/DragParticle";
    platform::engine::Ref<platform::engine::SceneObject> m_ClickParticle, m_DragParticle;

    // Run once when the application starts: builds "Prefabs/Particle/
    // TapEffectCamera", which carries this component and its camera.
    static void Initialize();
    void ReadProperties(const nlohmann::json& properties) override;
    platform::render::ParticleSystem* ClickSystem() const;
    platform::render::ParticleSystem* DragSystem() const;

  protected:
    void OnStart() override;
    void OnUpdate() override;

  private:
    platform::engine::Camera* camera() const;
};

// One particle where the primary pointer goes down.
class TapEffect : public platform::engine::Component {
  public:
    static void Initialize() {}
    platform::engine::Ref<platform::engine::SceneObject> tapEffect;

  protected:
    void OnStart() override;
    void OnUpdate() override;
};

// The sparkle following a building while it is moved; one per scene.
class BuilMoveParticle : public platform::engine::Component {
  public:
    static BuilMoveParticle* Instance();
    void Play(platform::engine::SceneObject* target);
    void Stop();
    void TargetGameobject(platform::engine::SceneObject* target);
    platform::render::ParticleSystem* System() const;

  protected:
    void OnUpdate() override;

  private:
    platform::engine::Ref<platform::engine::SceneObject> targetObject_;
};

// The effect of a cleared patch of locked land; one per scene.
class GrassRemoveParticle {
  public:
    static platform::render::ParticleSystem* Particle();
};

// Shows its particle system as if it had run for 20 s already.
class ParticlePlayBackTime : public platform::engine::Component {
  protected:
    void OnStart() override;
};

void RegisterParticles();
