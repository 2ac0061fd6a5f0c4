#include "platform/widgets/Sound.h"

#include <atomic>

namespace platform::widgets {

namespace {
std::atomic<float> g_effectVolume{1.0f};
}  // namespace

float Sound::EffectVolume() {
    return g_effectVolume.load();
}

void Sound::SetEffectVolume(float volume) {
    g_effectVolume.store(volume);
}

}  // namespace platform::widgets
