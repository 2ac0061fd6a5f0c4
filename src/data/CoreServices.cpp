/*
 * Holds the process-wide slot behind the static functions of CoreServices.
 */
#include "data/CoreServices.h"

#include "foundation/Service.h"

namespace Tarvel {

namespace {

// The slot is built on the first call, so installing services from another file's static
// initialiser still finds it constructed.
ServiceSlot<CoreServices>& Slot() {
    static ServiceSlot<CoreServices> slot("application core services");
    return slot;
}

}  // namespace

std::shared_ptr<const CoreServices> CoreServices::Get() {
    return Slot().Get();
}

void CoreServices::EffectVolumeChanged(float volume) {
    if (const auto services = Slot().TryGet()) services->ApplyEffectVolume(volume);
}

std::shared_ptr<const CoreServices> CoreServices::Install(
    std::shared_ptr<const CoreServices> services) {
    return Slot().Install(std::move(services));
}

}  // namespace Tarvel
