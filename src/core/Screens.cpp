/*
 * Keeps one process-wide provider of the current screen behind a mutex; SetCurrentProvider swaps
 * it and Current calls it.
 */
#include "core/Screens.h"

#include <mutex>
#include <utility>

namespace Tarvel {

namespace {
std::mutex& Mu() {
    static std::mutex m;
    return m;
}
Screens::Provider& Installed() {
    static Screens::Provider p;
    return p;
}
}  // namespace

Screens::Provider Screens::SetCurrentProvider(Provider provider) {
    std::lock_guard lock(Mu());
    return std::exchange(Installed(), std::move(provider));
}

std::shared_ptr<IScreen> Screens::Current() {
    Provider p;
    {
        // Only the copy is made under the lock, so a provider may itself use Screens without
        // deadlocking.
        std::lock_guard lock(Mu());
        p = Installed();
    }
    return p ? p() : nullptr;
}

}  // namespace Tarvel
