#pragma once
// Short generated clips: WAV (16-bit PCM, mono, 22050 Hz) of a few tones with
// an envelope. Effects are one or two blips, music a short looping tune, voices
// a murmur of syllable-like tones.
#include <cstdint>
#include <string>
#include <vector>

namespace Tarvel::Content {

enum class ClipKind { Effect, Music, Voice };

struct Clip {
    std::vector<std::uint8_t> wav;
    double seconds = 0;
};

// The clip of a name; the same name always gives the same bytes.
Clip MakeClip(const std::string& name, ClipKind kind);

}  // namespace Tarvel::Content
