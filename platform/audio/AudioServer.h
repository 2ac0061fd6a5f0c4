#pragma once
// The audio back-end: every audio source registers here, and every play and stop
// is written to a record that tests and the play driver read. Time is the
// engine's game time; no sound device is opened.
#include <cstddef>
#include <string>
#include <vector>

namespace platform::audio {

class AudioSource;

enum class AudioEventKind { Play, OneShot, Stop };

struct AudioEvent {
    AudioEventKind kind = AudioEventKind::Play;
    std::string source;  // the source's object name
    std::string clip;    // empty for a stop
    double time = 0;     // game time of the event
    double length = 0;   // the clip's length
    float volume = 1;    // the source volume (times the one-shot scale)
    bool loop = false;
};

class AudioServer {
  public:
    static AudioServer& Instance();

    // Everything played and stopped, in order.
    const std::vector<AudioEvent>& Record() const { return record_; }
    // Names of the clips sounding now (main clips and one-shots), by source.
    std::vector<std::string> Sounding() const;
    const std::vector<AudioSource*>& Sources() const { return sources_; }
    void ClearRecord() { record_.clear(); }
    // Forgets the record (sources stay registered while they live).
    void Reset() { record_.clear(); }

    // Called by the sources.
    void Register(AudioSource* source);
    void Unregister(AudioSource* source);
    void Write(AudioEvent event);

  private:
    AudioServer() = default;
    std::vector<AudioSource*> sources_;
    std::vector<AudioEvent> record_;
};

}  // namespace platform::audio
