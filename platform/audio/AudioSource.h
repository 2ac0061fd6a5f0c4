#pragma once
// An audio source component: one main clip (optionally looping) and any number of
// one-shot clips laid over it. Whether it is playing follows the engine's game
// time and the clips' lengths. Disabling the source or its object stops it.
//
// Template properties: "clip" (a clip name, resolved through the clip loader),
// "loop", "volume", "playOnAwake", "spatialBlend", "mute".
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/AudioClip.h"
#include "platform/engine/Component.h"

namespace platform::audio {

class AudioSource : public engine::Component {
  public:
    using ClipLoader = std::function<std::shared_ptr<AudioClip>(const std::string& name)>;
    // Resolves clip names of templates (installed by the resource layer).
    static void SetClipLoader(ClipLoader loader);

    ~AudioSource() override;

    const std::shared_ptr<AudioClip>& Clip() const { return clip_; }
    // Replacing the clip stops the old one.
    void SetClip(std::shared_ptr<AudioClip> clip);
    bool Loop() const { return loop_; }
    void SetLoop(bool loop);
    float Volume() const { return volume_; }
    void SetVolume(float volume);  // clamped to 0..1
    bool PlayOnAwake() const { return playOnAwake_; }
    void SetPlayOnAwake(bool on) { playOnAwake_ = on; }
    float SpatialBlend() const { return spatialBlend_; }
    void SetSpatialBlend(float blend);  // clamped to 0..1; kept, nothing is spatialised
    bool Mute() const { return mute_; }
    void SetMute(bool mute) { mute_ = mute; }

    // Plays the main clip from its start (a running one restarts). Nothing happens
    // without a clip or while the source is not active and enabled.
    void Play();
    // Stops the main clip and every one-shot.
    void Stop();
    // Plays the clip once over whatever sounds, at Volume() times `volumeScale`.
    void PlayOneShot(const std::shared_ptr<AudioClip>& clip, float volumeScale = 1.0f);

    // The main clip or a one-shot is sounding at the current game time.
    bool IsPlaying() const;
    // Seconds into the main clip (0 when stopped).
    double Time() const;
    // Clip names sounding now: the main clip first, then one-shots oldest first.
    std::vector<std::string> Sounding() const;

    void ReadProperties(const nlohmann::json& properties) override;

  protected:
    void OnCreate() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

  private:
    struct OneShot {
        std::shared_ptr<AudioClip> clip;
        double endsAt;
    };
    bool MainSounding(double now) const;
    void Prune(double now) const;
    std::string SourceName() const;

    std::shared_ptr<AudioClip> clip_;
    bool loop_ = false;
    float volume_ = 1.0f;
    bool playOnAwake_ = true;
    float spatialBlend_ = 0.0f;
    bool mute_ = false;
    bool registered_ = false;

    bool playing_ = false;
    double startedAt_ = 0;
    mutable std::vector<OneShot> oneShots_;
};

// Registers "AudioSource" for templates.
void RegisterComponents();

}  // namespace platform::audio
