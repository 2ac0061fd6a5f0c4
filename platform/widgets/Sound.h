#pragma once
// The toolkit's global sound-effect volume (0..1), read by every widget that
// plays a click or toggle sound.
namespace platform::widgets {

struct Sound {
    static float EffectVolume();
    static void SetEffectVolume(float volume);
};

}  // namespace platform::widgets
