/*
 * Passes sound effects with the shared volume to one installable player.
 */
#include "platform/widgets/Sound.h"

#include <atomic>
#include <exception>

#include "platform/base/Log.h"

namespace platform::widgets {

namespace {
std::atomic<float> g_effectVolume{1.0f};

Sound::Player& CurrentPlayer() {
    // Built on first use, so a player can be installed even during static initialisation.
    static Sound::Player player;
    return player;
}
}  // namespace

float Sound::EffectVolume() {
    return g_effectVolume.load();
}

void Sound::SetEffectVolume(float volume) {
    g_effectVolume.store(volume);
}

void Sound::SetPlayer(Player player) {
    CurrentPlayer() = std::move(player);
}

void Sound::Play(const std::string& clip) {
    const float volume = EffectVolume();
    // The negated comparison also turns away a NaN volume.
    if (clip.empty() || !(volume > 0) || !CurrentPlayer()) return;
    // A failing player is logged here, so its exception does not reach the caller.
    try {
        CurrentPlayer()(clip, volume);
    } catch (const std::exception& e) {
        engine::Log::Error(std::string("sound effect failed: ") + e.what());
    }
}

}  // namespace platform::widgets
