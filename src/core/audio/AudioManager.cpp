/*
 * Plays music, effects and voices through three sources that OnCreate adds to the manager's own
 * object. Requests by name go through LoadClip, then to the source concerned. Volumes are copied
 * from the owner record at creation and again whenever the subscription made in OnStart reports
 * the Audio topic. PlayVoice also returns a stream that lets the caller follow whether the voice
 * source is playing.
 */
#include "core/audio/AudioManager.h"

#include <mutex>

#include "core/DataManager.h"
#include "core/assets/AssetManager.h"
#include "platform/base/Log.h"
#include "platform/engine/Engine.h"
#include "platform/engine/SceneObject.h"
#include "platform/rx/Time.h"

namespace Tarvel {

namespace {

std::mutex& LoaderMu() {
    static std::mutex m;
    return m;
}
AudioManager::ClipLoader& Loader() {
    static AudioManager::ClipLoader l;
    return l;
}

float VolumeOf(const ::Data::Audio& a) {
    return a.Volume;
}

}  // namespace

AudioManager::ClipLoader AudioManager::SetClipLoader(ClipLoader loader) {
    std::lock_guard lock(LoaderMu());
    // Hands back the previous loader, so a caller can put it back afterwards.
    return std::exchange(Loader(), std::move(loader));
}

AudioManager::Clip AudioManager::LoadClip(const std::string& name) {
    ClipLoader l;
    {
        // The loader is copied under the lock and called outside it, so a slow loader blocks
        // nobody and one that calls SetClipLoader does not deadlock.
        std::lock_guard lock(LoaderMu());
        l = Loader();
    }
    if (l) return l(name);
    return AssetManager::Load<platform::audio::AudioClip>(name, ::Data::AssetCategory::Audio);
}

// Once an engine reset has destroyed the manager (its memory stays for later
// reads), its sources are gone: every operation then does nothing.
void AudioManager::ReadVolumes() {
    if (IsDestroyed()) return;
    const auto& owner = DataManager::Instance().Owner;
    // Without an owner record the sources keep the volumes they have.
    if (!owner) return;
    bgm->SetVolume(VolumeOf(owner->Bgm()));
    se->SetVolume(VolumeOf(owner->Se()));
    voice_->SetVolume(VolumeOf(owner->Voice()));
}

void AudioManager::OnCreate() {
    // Plain two-dimensional sources on this object.
    auto add = [this](bool loop, bool playOnAwake) {
        auto* s = Object().AddComponent<platform::audio::AudioSource>();
        s->SetLoop(loop);
        s->SetPlayOnAwake(playOnAwake);
        s->SetSpatialBlend(0);
        return s;
    };
    bgm = add(true, true);
    se = add(false, true);
    voice_ = add(false, false);
    // Must follow the three assignments, since it writes through all three pointers.
    ReadVolumes();
}

void AudioManager::OnStart() {
    const auto& owner = DataManager::Instance().Owner;
    if (!owner || !owner->ObserveProperty()) return;
    platform::engine::AddTo(
        owner->ObserveProperty()->Subscribe([this](const ::Data::User::Target& t) {
            if (t == ::Data::User::Target::Audio) ReadVolumes();
        }),
        *this);
}

void AudioManager::SE(const std::string& name) {
    // An empty name means no sound and is dropped before loading, so it logs no missing asset.
    if (name.empty()) return;
    SE(LoadClip(name));
}

void AudioManager::SE(const Clip& clip) {
    if (IsDestroyed()) return;
    if (clip) se->PlayOneShot(clip);
}

void AudioManager::BGM(const std::string& name) {
    if (IsDestroyed()) return;
    if (name.empty()) {
        bgm->Stop();
        return;
    }
    // Asking for the track already set does not restart it. The clip's name is compared without
    // the folder that is added for loading: "home" is loaded as "bgm/home".
    if (bgm->Clip() && bgm->Clip()->Name() == name) return;
    auto clip = LoadClip(platform::Format("bgm/{0}", name));
    if (!clip) {
        // Silent, and the old track is let go: a later request of its name
        // loads and plays it again.
        bgm->Stop();
        bgm->SetClip(nullptr);
        return;
    }
    bgm->SetClip(clip);
    bgm->Play();
}

void AudioManager::bgmStop() {
    if (IsDestroyed()) return;
    bgm->Stop();
}

void AudioManager::bgmPlay() {
    if (IsDestroyed()) return;
    bgm->Play();
}

platform::rx::Observable<bool> AudioManager::PlayVoice(const std::string& name) {
    return PlayVoice(LoadClip(name));
}

platform::rx::Observable<bool> AudioManager::PlayVoice(const Clip& clip) {
    const auto& owner = DataManager::Instance().Owner;
    if (IsDestroyed()) return platform::rx::Just(false);
    // The record's voice volume is used when there is one, else the source's present volume is
    // kept.
    return PlayVoice(clip, owner ? VolumeOf(owner->Voice()) : voice_->Volume());
}

// Playback starts with this call, not with the subscription. A subscriber typically sees true,
// then false in the first frame after the voice stops; the stream does not complete at that point,
// so wait for the false. With a null clip nothing new starts, and the stream follows whatever the
// source is doing.
platform::rx::Observable<bool> AudioManager::PlayVoice(const Clip& clip, float volume) {
    if (IsDestroyed()) return platform::rx::Just(false);
    // The playing flag sampled once per frame: its value now, then each change.
    platform::audio::AudioSource* source = voice_;
    platform::engine::Ref<AudioManager> self(this);
    auto playing = platform::rx::Create<bool>([source,
                                               self](const platform::rx::Observer<bool>& o) {
        // Each subscription has its own last value, held by shared pointer because the per-frame
        // callback outlives this function.
        auto last = std::make_shared<bool>(source->IsPlaying());
        o.OnNext(*last);
        return platform::rx::EveryUpdate().Subscribe([o, source, self, last](const std::int64_t&) {
            // Tested before the source is read: once the manager is gone, the stream completes and
            // the source is left alone.
            if (!self) {
                o.OnCompleted();
                return;
            }
            const bool now = source->IsPlaying();
            if (now == *last) return;
            *last = now;
            o.OnNext(now);
        });
    });
    // This volume stays on the source after the clip ends, until ReadVolumes or another PlayVoice
    // replaces it.
    voice_->SetVolume(volume);
    if (clip) {
        voice_->SetClip(clip);
        voice_->Play();
    }
    return playing;
}

void AudioManager::stopVoice() {
    if (IsDestroyed()) return;
    voice_->Stop();
}

void AudioManager::stopSe() {
    if (IsDestroyed()) return;
    se->Stop();
}

void AudioManager::SetActive(bool active) {
    // Acts on the whole object, so music, effects and voices are switched together.
    Object().SetActive(active);
}

}  // namespace Tarvel
