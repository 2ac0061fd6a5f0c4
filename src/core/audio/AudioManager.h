#pragma once
// All sound of the game through three audio sources on one process-wide
// object: looping music (bgm), one-shot effects (se) and voices (voice). Their
// volumes follow the own record's three volume settings and change at once when
// the record publishes the Audio topic. Clips come from the assets (category
// Audio, not cached).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "foundation/Singleton.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/rx/Observable.h"

namespace Tarvel {

class AudioManager : public Singleton<AudioManager> {
  public:
    static constexpr const char* TypeName = "Tarvel.AudioManager";
    using Clip = std::shared_ptr<platform::audio::AudioClip>;
    using ClipLoader = std::function<Clip(const std::string& name)>;

    AudioManager() = default;

    void SE(const std::string& name);
    void SE(const Clip& clip);
    void BGM(const std::string& name);
    void bgmStop();
    void bgmPlay();
    platform::rx::Observable<bool> PlayVoice(const std::string& name);
    platform::rx::Observable<bool> PlayVoice(const Clip& clip);
    platform::rx::Observable<bool> PlayVoice(const Clip& clip, float volume);
    void stopVoice();
    void stopSe();
    void SetActive(bool active);

    platform::audio::AudioSource& SeAudioSource() { return *se; }
    platform::audio::AudioSource& BgmSource() { return *bgm; }
    platform::audio::AudioSource& voice() { return *voice_; }

    // How clips are found by name: AssetManager::Load (category Audio) unless
    // replaced (tests); an empty loader restores it. Null when none.
    static ClipLoader SetClipLoader(ClipLoader loader);
    static Clip LoadClip(const std::string& name);

  protected:
    void OnCreate() override;
    void OnStart() override;

  private:
    void ReadVolumes();

    platform::audio::AudioSource* bgm = nullptr;
    platform::audio::AudioSource* se = nullptr;
    platform::audio::AudioSource* voice_ = nullptr;
};

}  // namespace Tarvel
