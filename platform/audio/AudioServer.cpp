#include "platform/audio/AudioServer.h"

#include <algorithm>

#include "platform/audio/AudioSource.h"

namespace platform::audio {

AudioServer& AudioServer::Instance() {
    // Never destroyed: sources held by objects that outlive main (kept
    // singletons) unregister from it while the process exits.
    static AudioServer* server = new AudioServer;
    return *server;
}

std::vector<std::string> AudioServer::Sounding() const {
    std::vector<std::string> out;
    for (const AudioSource* s : sources_) {
        auto names = s->Sounding();
        out.insert(out.end(), names.begin(), names.end());
    }
    return out;
}

void AudioServer::Register(AudioSource* source) {
    if (std::find(sources_.begin(), sources_.end(), source) == sources_.end()) {
        sources_.push_back(source);
    }
}

void AudioServer::Unregister(AudioSource* source) {
    sources_.erase(std::remove(sources_.begin(), sources_.end(), source), sources_.end());
}

void AudioServer::Write(AudioEvent event) {
    record_.push_back(std::move(event));
}

}  // namespace platform::audio
