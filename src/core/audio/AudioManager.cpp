#include "core/audio/AudioManager.h"

#include <filesystem>
#include <mutex>

#include "core/DataManager.h"
#include "core/assets/AssetManager.h"
#include "foundation/Config.h"
#include "platform/engine/Application.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/SceneObject.h"
#include "platform/rx/Time.h"

namespace Tarvel {

void AudioSource::Play() {
    if (!clip) return;
    playing_ = true;
    startedAt_ = platform::engine::Engine::Time();
}

void AudioSource::Stop() {
    playing_ = false;
}

void AudioSource::PlayOneShot(const std::shared_ptr<AudioClip>& c) {
    if (c) oneShots_.push_back(c->name);
}

bool AudioSource::isPlaying() const {
    if (!playing_ || !clip) return false;
    return loop || platform::engine::Engine::Time() - startedAt_ < clip->length;
}

namespace {

std::mutex& LoaderMu() {
    static std::mutex m;
    return m;
}
AudioManager::ClipLoader& Loader() {
    static AudioManager::ClipLoader l;
    return l;
}

// The asset lookup: the downloaded clip "{name}.mp3" in the cache, else the
// built-in "audio/{name}" resource.
std::shared_ptr<AudioClip> FindClip(const std::string& name) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path cached = fs::path(platform::engine::Application::TemporaryCacheFolder()) /
                            AssetManager::SignText(name + ".mp3");
    if (fs::is_regular_file(cached, ec)) return std::make_shared<AudioClip>(AudioClip{name, 1.0});
    if (name.find("..") == std::string::npos) {
        for (const char* ext : {".wav", ".mp3", ".ogg"}) {
            if (fs::is_regular_file(Config::ResourcesRoot() / "audio" / (name + ext), ec))
                return std::make_shared<AudioClip>(AudioClip{name, 1.0});
        }
    }
    platform::engine::Log::Error("該当asset なし:" + name + "@" + cached.string());
    return nullptr;
}

float VolumeOf(const ::Data::Audio& a) {
    return a.Volume;
}

}  // namespace

AudioManager::ClipLoader AudioManager::SetClipLoader(ClipLoader loader) {
    std::lock_guard lock(LoaderMu());
    return std::exchange(Loader(), std::move(loader));
}

std::shared_ptr<AudioClip> AudioManager::LoadClip(const std::string& name) {
    ClipLoader l;
    {
        std::lock_guard lock(LoaderMu());
        l = Loader();
    }
    return l ? l(name) : FindClip(name);
}

void AudioManager::ReadVolumes() {
    const auto& owner = DataManager::Instance().Owner;
    if (!owner) return;
    bgm.volume = VolumeOf(owner->Bgm());
    se.volume = VolumeOf(owner->Se());
    voice_.volume = VolumeOf(owner->Voice());
}

void AudioManager::OnCreate() {
    bgm.loop = true;
    se.loop = false;
    voice_.loop = false;
    voice_.playOnAwake = false;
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
    if (name.empty()) return;
    SE(LoadClip(name));
}

void AudioManager::SE(const std::shared_ptr<AudioClip>& clip) {
    if (clip) se.PlayOneShot(clip);
}

void AudioManager::BGM(const std::string& name) {
    if (name.empty()) {
        bgm.Stop();
        return;
    }
    if (bgm.clip && bgm.clip->name == "bgm/" + name) return;
    auto clip = LoadClip("bgm/" + name);
    if (!clip) {
        bgm.Stop();
        return;
    }
    bgm.clip = clip;
    bgm.Play();
}

void AudioManager::bgmStop() {
    bgm.Stop();
}

void AudioManager::bgmPlay() {
    bgm.Play();
}

platform::rx::Observable<bool> AudioManager::PlayVoice(const std::string& name) {
    return PlayVoice(LoadClip(name));
}

platform::rx::Observable<bool> AudioManager::PlayVoice(const std::shared_ptr<AudioClip>& clip) {
    const auto& owner = DataManager::Instance().Owner;
    return PlayVoice(clip, owner ? VolumeOf(owner->Voice()) : voice_.volume);
}

platform::rx::Observable<bool> AudioManager::PlayVoice(const std::shared_ptr<AudioClip>& clip,
                                                       float volume) {
    // The playing flag sampled once per frame: its value now, then each change.
    AudioSource* source = &voice_;
    platform::engine::Ref<AudioManager> self(this);
    auto playing = platform::rx::Create<bool>([source,
                                               self](const platform::rx::Observer<bool>& o) {
        auto last = std::make_shared<bool>(source->isPlaying());
        o.OnNext(*last);
        return platform::rx::EveryUpdate().Subscribe([o, source, self, last](const std::int64_t&) {
            if (!self) {
                o.OnCompleted();
                return;
            }
            const bool now = source->isPlaying();
            if (now == *last) return;
            *last = now;
            o.OnNext(now);
        });
    });
    voice_.volume = volume;
    if (clip) {
        voice_.clip = clip;
        voice_.Play();
    }
    return playing;
}

void AudioManager::stopVoice() {
    voice_.Stop();
}

void AudioManager::stopSe() {
    se.Stop();
}

void AudioManager::SetActive(bool active) {
    Object().SetActive(active);
}

}  // namespace Tarvel
