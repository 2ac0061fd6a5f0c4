#pragma once
// The toolkit's global sound-effect volume (0..1), read by every widget that
// plays a click or toggle sound, and the player those sounds go to (installed
// by the audio side; without one they are only recorded as not played).
#include <functional>
#include <string>

namespace platform::widgets {

struct Sound {
    static float EffectVolume();
    static void SetEffectVolume(float volume);

    using Player = std::function<void(const std::string& clip, float volume)>;
    static void SetPlayer(Player player);
    // Plays the clip once at the effect volume; an empty name or a volume of 0
    // plays nothing.
    static void Play(const std::string& clip);
};

}  // namespace platform::widgets
