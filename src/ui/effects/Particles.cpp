/*
 * Builds particle effects from layouts and drives them from touches, a moving target or a start-up
 * burst. Build instantiates a layout and gives null when it is missing, so the later steps test
 * each pointer and simply show nothing. Particle and TapEffect poll the first touch every frame,
 * turn its screen position into a world position through a camera and move their effects there.
 * BuilMoveParticle and GrassRemoveParticle each keep one shared instance in a function-local
 * static Ref, made on first use and built again once the old object is gone.
 */
#include "ui/effects/Particles.h"

#include <algorithm>
#include <cmath>

#include "platform/base/Log.h"
#include "platform/engine/Camera.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Input.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Template.h"
#include "platform/engine/Transform.h"
#include "platform/render/Renderer.h"
#include "platform/widgets/JsonRead.h"

using platform::engine::Engine;
using platform::engine::Ref;
using platform::engine::SceneObject;
using platform::engine::TouchPhase;
using platform::engine::Vector3;
using platform::render::ParticleSystem;

namespace {

// The effects' layouts live beside the screens' (under "layouts/ui/"); a
// missing one is logged and builds nothing.
SceneObject* Build(const std::string& layout, SceneObject* parent) {
    // The caller passes the path below the common folder: "Particle/ClickParticle" is looked up as
    // "layouts/ui/Particle/ClickParticle".
    const std::string file = "layouts/ui/" + layout;
    if (!platform::engine::Templates::Exists(file)) {
        platform::engine::Log::Warning("layout not found: " + layout);
        return nullptr;
    }
    return platform::engine::Templates::Load(file)->Instantiate(parent);
}

// Gives null for an unset or destroyed object as well as for one without a particle system, so
// callers need a single test.
ParticleSystem* SystemOf(const Ref<SceneObject>& o) {
    SceneObject* p = o.Get();
    return p ? p->GetComponent<ParticleSystem>() : nullptr;
}

}  // namespace

// ---- touch feedback -----------------------------------------------------------

void Particle::Initialize() {
    if (SceneObject* o = Build("Prefabs/Particle/TapEffectCamera", nullptr))
        Engine::KeepAcrossSceneLoads(o);
}

// Both paths are used once, by OnStart, so properties read after the start no longer change the
// effects.
void Particle::ReadProperties(const nlohmann::json& p) {
    platform::widgets::json::Read(p, "clickParticle", CLICK_PARTICLE);
    platform::widgets::json::Read(p, "dragParticle", DRAG_PARTICLE);
}

// Prefers a camera on or below this object and falls back to the main camera. The result can still
// be null, which OnUpdate handles by using raw screen coordinates.
platform::engine::Camera* Particle::camera() const {
    if (auto* c = Object().GetComponentInChildren<platform::engine::Camera>(true)) return c;
    return platform::engine::Camera::Main();
}

ParticleSystem* Particle::ClickSystem() const {
    return SystemOf(m_ClickParticle);
}

ParticleSystem* Particle::DragSystem() const {
    return SystemOf(m_DragParticle);
}

void Particle::OnStart() {
    m_ClickParticle = Build(CLICK_PARTICLE, &Object());
    m_DragParticle = Build(DRAG_PARTICLE, &Object());
    // Both effects are halted right after being built, so that nothing plays before the first
    // touch begins.
    if (auto* c = ClickSystem()) c->Stop(true);
    if (auto* d = DragSystem()) d->Stop(true);
    Engine::KeepAcrossSceneLoads(&Object());
}

void Particle::OnUpdate() {
    const auto& touches = platform::engine::Input::Touches();
    if (touches.empty()) return;
    const auto& touch = touches.front();  // only the first finger counts
    auto* cam = camera();
    // Evaluated only in the phases that need a position.
    auto world = [&] {
        const Vector3 screen{touch.position.x, touch.position.y, 0};
        return cam ? cam->ScreenToWorldPoint(screen) : screen;
    };
    auto place = [](const Ref<SceneObject>& o, Vector3 at) {
        if (SceneObject* p = o.Get()) p->GetTransform().SetPosition(at);
    };
    switch (touch.phase) {
        case TouchPhase::Began: {
            // Both effects are moved before they play, so that their first particles appear under
            // the finger and not at the previous touch.
            const Vector3 at = world();
            place(m_ClickParticle, at);
            place(m_DragParticle, at);
            if (auto* c = ClickSystem()) c->Play();
            if (auto* d = DragSystem()) d->Play();
            break;
        }
        case TouchPhase::Moved:
            // Only the drag effect follows the finger; the click effect stays where the touch
            // began.
            place(m_DragParticle, world());
            break;
        case TouchPhase::Ended:
            if (auto* c = ClickSystem()) c->Stop();
            if (auto* d = DragSystem()) d->Stop();
            break;
        default:
            break;
    }
}

void TapEffect::OnStart() {
    // Without an effect set, the first particle system below is the effect.
    if (!tapEffect)
        if (auto* s = Object().GetComponentInChildren<ParticleSystem>(true))
            tapEffect = &s->Object();
    Engine::KeepAcrossSceneLoads(&Object());
}

// Acts only in the Began phase, so a held or dragged finger adds no further sparkles. The effect
// is resolved again on each tap because it may have been destroyed since the start.
void TapEffect::OnUpdate() {
    const auto& touches = platform::engine::Input::Touches();
    if (touches.empty() || touches.front().phase != TouchPhase::Began) return;
    SceneObject* effect = tapEffect.Get();
    auto* system = effect ? effect->GetComponent<ParticleSystem>() : nullptr;
    if (!system) return;
    auto* cam = Object().GetComponentInChildren<platform::engine::Camera>(true);
    if (!cam) cam = platform::engine::Camera::Main();
    // The camera looks along +z: the sparkle sits 10 units in front of it.
    const Vector3 screen{touches.front().position.x, touches.front().position.y, 10};
    effect->GetTransform().SetPosition(cam ? cam->ScreenToWorldPoint(screen) : screen);
    system->Emit(1);
}

// ---- moving a building --------------------------------------------------------

namespace {
Ref<BuilMoveParticle>& MoveInstance() {
    static Ref<BuilMoveParticle> instance;
    return instance;
}
Ref<SceneObject>& GrassInstance() {
    static Ref<SceneObject> instance;
    return instance;
}
}  // namespace

// Returns the living instance or builds one, adding the component when the layout's root lacks it.
// A destroyed instance reads as null through the Ref, so the next call makes a new one. Callers
// must expect null when the layout is missing.
BuilMoveParticle* BuilMoveParticle::Instance() {
    if (BuilMoveParticle* live = MoveInstance().Get()) return live;
    SceneObject* o = Build("Particle/BuilMoveParticle", nullptr);
    if (!o) return nullptr;
    auto* c = o->GetComponent<BuilMoveParticle>();
    if (!c) c = o->AddComponent<BuilMoveParticle>();
    MoveInstance() = c;
    return c;
}

ParticleSystem* BuilMoveParticle::System() const {
    return GetComponent<ParticleSystem>();
}

// Only stores the target and starts the particles; the position is taken from the target in
// OnUpdate, every frame until Stop clears it.
void BuilMoveParticle::Play(SceneObject* target) {
    targetObject_ = target;
    if (auto* s = System()) s->Play();
}

void BuilMoveParticle::Stop() {
    if (auto* s = System()) s->Stop();
    targetObject_ = nullptr;
}

// Switches the object being followed without starting or stopping the particles.
void BuilMoveParticle::TargetGameobject(SceneObject* target) {
    targetObject_ = target;
}

void BuilMoveParticle::OnUpdate() {
    // A destroyed target leaves the sparkle where it was.
    if (SceneObject* t = targetObject_.Get())
        GetTransform().SetPosition(t->GetTransform().Position());
}

// The object is remembered even if it carries no particle system; calls then return null without
// building another one while it lives.
ParticleSystem* GrassRemoveParticle::Particle() {
    if (SceneObject* live = GrassInstance().Get()) return live->GetComponent<ParticleSystem>();
    SceneObject* o = Build("Particle/GrassRemoveParticle", nullptr);
    if (!o) return nullptr;
    GrassInstance() = o;
    return o->GetComponent<ParticleSystem>();
}

// ---- an effect in full flow ------------------------------------------------------

void ParticlePlayBackTime::OnStart() {
    auto* s = GetComponent<ParticleSystem>();
    if (!s) return;
    // What 20 s of emission leaves alive: the particles of one lifetime (or
    // of the 20 s when they live longer), at most the system's limit.
    const float window = std::min(20.0f, s->StartLifetime());
    // With a rate of 10 per second, a lifetime of 3 s and a limit of 1000, 10 x 3 = 30 particles
    // are emitted at once. A lifetime of 60 s is cut to the 20 s window and gives 200, which a
    // limit of 100 lowers to 100.
    const auto count = static_cast<std::int32_t>(std::min<float>(
        static_cast<float>(s->MaxParticles()), std::floor(s->EmissionRate() * window)));
    s->Play();
    if (count > 0) s->Emit(count);
}

// GrassRemoveParticle is absent because it is a plain class with a static accessor and not a
// component.
void RegisterParticles() {
    using platform::engine::ComponentRegistry;
    ComponentRegistry::Register<ParticleSystem>("ParticleSystem");
    ComponentRegistry::Register<Particle>("Particle");
    ComponentRegistry::Register<TapEffect>("TapEffect");
    ComponentRegistry::Register<BuilMoveParticle>("BuilMoveParticle");
    ComponentRegistry::Register<ParticlePlayBackTime>("ParticlePlayBackTime");
}
