/*
 * Simulates playback from the engine's clock: a source stores when its main clip started and when
 * each one-shot ends, and works out what is sounding whenever it is asked. Nothing fires when a
 * clip runs out, so playing_ can stay set afterwards and MainSounding gives the real answer. Plays
 * and stops are written as events to AudioServer, where the source is registered from OnCreate
 * until OnDestroy or its destructor.
 */
#include "platform/audio/AudioSource.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "platform/audio/AudioServer.h"
#include "platform/base/Log.h"
#include "platform/engine/Engine.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Template.h"

namespace platform::audio {

namespace {
// One loader shared by all sources, created on first use and empty until SetClipLoader is called.
AudioSource::ClipLoader& Loader() {
    static AudioSource::ClipLoader loader;
    return loader;
}
float Clamp01(float v) {
    return v < 0.0f ? 0.0f : v > 1.0f ? 1.0f : v;
}
}  // namespace

void AudioSource::SetClipLoader(ClipLoader loader) {
    Loader() = std::move(loader);
}

AudioSource::~AudioSource() {
    // OnDestroy clears the flag, so this acts only for a source that was created but never got
    // that call.
    if (registered_) AudioServer::Instance().Unregister(this);
}

std::string AudioSource::SourceName() const {
    return Object().Name();
}

void AudioSource::SetClip(std::shared_ptr<AudioClip> clip) {
    // Setting the same clip again leaves its playback untouched.
    if (clip == clip_) return;
    if (playing_) {
        playing_ = false;
        AudioServer::Instance().Write(
            {AudioEventKind::Stop, SourceName(), {}, engine::Engine::Time(), 0, volume_, loop_});
    }
    // The new clip stays silent until Play is called; one-shots already sounding carry on.
    clip_ = std::move(clip);
}

void AudioSource::SetLoop(bool loop) {
    // A looping clip turned into a one-time clip ends at the end of its current pass.
    if (playing_ && loop_ && !loop && clip_ && clip_->Length() > 0) {
        const double now = engine::Engine::Time();
        // Moves the start to that of the current pass. A 2 s clip started at 10 and unlooped at 15
        // has done 2 passes, so its start becomes 14 and it ends at 16; with the old start it
        // would count as finished at once.
        const double passes = std::floor((now - startedAt_) / clip_->Length());
        startedAt_ += passes * clip_->Length();
    }
    loop_ = loop;
}

void AudioSource::SetVolume(float volume) {
    volume_ = Clamp01(volume);
}
void AudioSource::SetSpatialBlend(float blend) {
    spatialBlend_ = Clamp01(blend);
}

void AudioSource::Play() {
    if (!clip_ || !IsActiveAndEnabled()) return;
    playing_ = true;
    // Playing again while already playing restarts the clip from its beginning.
    startedAt_ = engine::Engine::Time();
    AudioServer::Instance().Write({AudioEventKind::Play, SourceName(), clip_->Name(), startedAt_,
                                   clip_->Length(), volume_, loop_});
}

void AudioSource::Stop() {
    const double now = engine::Engine::Time();
    // Taken before the state is cleared, as it would be false afterwards; a source with nothing to
    // stop writes no event.
    const bool sounding = MainSounding(now) || !oneShots_.empty();
    playing_ = false;
    oneShots_.clear();
    if (sounding) {
        AudioServer::Instance().Write(
            {AudioEventKind::Stop, SourceName(), {}, now, 0, volume_, loop_});
    }
}

void AudioSource::PlayOneShot(const std::shared_ptr<AudioClip>& clip, float volumeScale) {
    if (!clip || !IsActiveAndEnabled()) return;
    const double now = engine::Engine::Time();
    // Drops finished one-shots here too, so the list does not grow if nobody queries the source.
    Prune(now);
    // The end is fixed now; one-shots overlap the main clip and each other, and SetLoop does not
    // affect them.
    oneShots_.push_back({clip, now + clip->Length()});
    AudioServer::Instance().Write({AudioEventKind::OneShot, SourceName(), clip->Name(), now,
                                   clip->Length(), volume_ * Clamp01(volumeScale), false});
}

bool AudioSource::MainSounding(double now) const {
    if (!playing_ || !clip_) return false;
    // A looping clip sounds until stopped, except one of zero length. That exception also keeps
    // Time from taking a remainder by zero.
    if (loop_) return clip_->Length() > 0;
    // The end is exclusive: a 2 s clip started at 10 is silent at 12.
    return now < startedAt_ + clip_->Length();
}

// Called from const queries, so asking about a source may shrink its one-shot list; what was
// sounding at that time is unaffected.
void AudioSource::Prune(double now) const {
    oneShots_.erase(std::remove_if(oneShots_.begin(), oneShots_.end(),
                                   [now](const OneShot& s) { return now >= s.endsAt; }),
                    oneShots_.end());
}

bool AudioSource::IsPlaying() const {
    if (!IsActiveAndEnabled()) return false;
    const double now = engine::Engine::Time();
    Prune(now);
    return MainSounding(now) || !oneShots_.empty();
}

double AudioSource::Time() const {
    const double now = engine::Engine::Time();
    if (!MainSounding(now)) return 0;
    const double t = now - startedAt_;
    // A looping 2 s clip started at 10 reports 1 at time 15. One-shots have no part in this
    // position.
    return loop_ ? std::fmod(t, clip_->Length()) : t;
}

std::vector<std::string> AudioSource::Sounding() const {
    std::vector<std::string> out;
    if (!IsActiveAndEnabled()) return out;
    const double now = engine::Engine::Time();
    Prune(now);
    // The main clip comes first, then the one-shots in the order they were started.
    if (MainSounding(now)) out.push_back(clip_->Name());
    for (const auto& s : oneShots_) out.push_back(s.clip->Name());
    return out;
}

// Absent keys keep the current values, so a partial object changes only what it names. A key
// holding the wrong type makes nlohmann's value throw, except "clip", which is ignored unless it
// is a string.
void AudioSource::ReadProperties(const nlohmann::json& p) {
    loop_ = p.value("loop", loop_);
    volume_ = Clamp01(p.value("volume", volume_));
    playOnAwake_ = p.value("playOnAwake", playOnAwake_);
    spatialBlend_ = Clamp01(p.value("spatialBlend", spatialBlend_));
    mute_ = p.value("mute", mute_);
    if (p.contains("clip") && p["clip"].is_string()) {
        const std::string name = p["clip"].get<std::string>();
        // With no loader set, the name counts as not found: a warning is logged and the current
        // clip stays.
        std::shared_ptr<AudioClip> found = Loader() ? Loader()(name) : nullptr;
        if (found) {
            clip_ = std::move(found);
        } else {
            engine::Log::Warning("AudioSource: no audio clip " + name);
        }
    }
}

void AudioSource::OnCreate() {
    AudioServer::Instance().Register(this);
    registered_ = true;
}

void AudioSource::OnEnable() {
    // Runs at every enable, not just the first, so re-enabling the source starts the clip again
    // from the beginning.
    if (playOnAwake_ && clip_) Play();
}

void AudioSource::OnDisable() {
    // Still counts as active here; stop what sounds before the flag drops.
    Stop();
}

void AudioSource::OnDestroy() {
    AudioServer::Instance().Unregister(this);
    // Keeps the destructor from unregistering a second time.
    registered_ = false;
}

void RegisterComponents() {
    engine::ComponentRegistry::Register<AudioSource>("AudioSource");
}

}  // namespace platform::audio
