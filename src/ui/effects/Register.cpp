// Registration of the effect components: timing helpers, ambient motion,
// curves, particles and the tutorial hand. Kept apart from Easing so the
// effects that build on Easing need not be known to it.
#include "platform/engine/Template.h"
#include "ui/effects/Ambient.h"
#include "ui/effects/CurveAnimations.h"
#include "ui/effects/Easing.h"
#include "ui/effects/ItemParticles.h"
#include "ui/effects/Particles.h"
#include "ui/effects/SpecialAnimations.h"
#include "ui/effects/TutoriAnimation.h"

void RegisterEffects() {
    using platform::engine::ComponentRegistry;
    ComponentRegistry::Register<ExtensionCallBack>("ExtensionCallBack");
    ComponentRegistry::Register<Destroy>("Destroy");
    ComponentRegistry::Register<SelfDestruct>("SelfDestruct");
    ComponentRegistry::Register<TutoriAnimation>("TutoriAnimation");
    RegisterAmbientMotion();
    RegisterCurveAnimations();
    RegisterItemParticles();
    RegisterParticles();
    RegisterSpecialAnimations();
}
