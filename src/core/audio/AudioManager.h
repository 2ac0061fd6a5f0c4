#pragma once
// All sound of the game through three sources on one process-wide component:
// looping music (bgm), one-shot effects (se) and voices (voice). Their volumes
// follow the own record's three volume settings and change at once when the
// record publishes the Audio topic.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/Singleton.h"
#include "platform/rx/Disposable.h"
#include "platform/rx/Observable.h"

namespace Tarvel {

// A sound clip: its asset name and length in seconds.
struct AudioClip {
    std::string name;
    double length = 1.0;
};

// A sound source: what it plays, how loud, and whether it loops. Playing is
// simulated on game time: a clip that does not loop stops after its length.
class AudioSource {
  public:
    std::shared_ptr<AudioClip> clip;
    bool loop = false;
    float volume = 1.0f;
    float spatialBlend = 0.0f;
    bool playOnAwake = true;

    void Play();
    void Stop();
    void PlayOneShot(const std::shared_ptr<AudioClip>& c);
    bool isPlaying() const;
    // Every one-shot clip name played on this source, in order (tests, logs).
    const std::vector<std::string>& OneShots() const { return oneShots_; }

  private:
    bool playing_ = false;
    double startedAt_ = 0;
    std::vector<std::string> oneShots_;
};

class AudioManager : public Singleton<AudioManager> {
  public:
    static constexpr const char* TypeName = "Tarvel.AudioManager";
    using ClipLoader = std::function<std::shared_ptr<AudioClip>(const std::string& name)>;

    AudioManager() = default;

    void SE(const std::string& name);
    void SE(const std::shared_ptr<AudioClip>& clip);
    void BGM(const std::string& name);
    void bgmStop();
    void bgmPlay();
    platform::rx::Observable<bool> PlayVoice(const std::string& name);
    platform::rx::Observable<bool> PlayVoice(const std::shared_ptr<AudioClip>& clip);
    platform::rx::Observable<bool> PlayVoice(const std::shared_ptr<AudioClip>& clip, float volume);
    void stopVoice();
    void stopSe();
    void SetActive(bool active);

    AudioSource& SeAudioSource() { return se; }
    AudioSource& BgmSource() { return bgm; }
    AudioSource& voice() { return voice_; }

    // How clips are found by name (an Audio asset, not cached); null when none.
    // Replaceable for tests; an empty loader restores the asset lookup.
    static ClipLoader SetClipLoader(ClipLoader loader);
    static std::shared_ptr<AudioClip> LoadClip(const std::string& name);

  protected:
    void OnCreate() override;
    void OnStart() override;

  private:
    void ReadVolumes();

    AudioSource bgm;
    AudioSource se;
    AudioSource voice_;
};

}  // namespace Tarvel
