#pragma once
// An audio clip: a name and the facts of its sound (length, sample rate,
// channels). No samples are kept: nothing here plays to a device; the length is
// what drives a source's playing state.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace platform::audio {

class AudioClip {
  public:
    // A clip of a given length (seconds, >= 0).
    static std::shared_ptr<AudioClip> Make(std::string name, double lengthSeconds,
                                           int frequency = 44100, int channels = 1);
    // Reads a sound file held in memory: anything libsndfile reads (WAV, FLAC,
    // Ogg Vorbis...), or clip metadata as JSON: {"length": seconds} with optional
    // "frequency" and "channels". Bad data throws FormatException.
    static std::shared_ptr<AudioClip> FromBytes(std::string name,
                                                const std::vector<std::uint8_t>& bytes);
    // The same from a file; the clip is named after the file's stem. A missing
    // file throws IOException.
    static std::shared_ptr<AudioClip> FromFile(const std::filesystem::path& path);

    const std::string& Name() const { return name_; }
    double Length() const { return length_; }
    int Frequency() const { return frequency_; }
    int Channels() const { return channels_; }
    std::int64_t Samples() const { return samples_; }

  private:
    AudioClip() = default;
    std::string name_;
    double length_ = 0;
    int frequency_ = 44100;
    int channels_ = 1;
    std::int64_t samples_ = 0;
};

// Writes a silent 16-bit PCM WAV of the given length (tests and sample content).
std::vector<std::uint8_t> MakeSilentWav(double lengthSeconds, int frequency = 8000,
                                        int channels = 1);

}  // namespace platform::audio
