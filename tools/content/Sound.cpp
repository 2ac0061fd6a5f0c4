/*
 * Turns a name into a short mono WAV held in memory. The name is hashed once and slices of that
 * hash choose the pitches, and for effects and voices the number of notes, so no clock or random
 * source is involved. MakeClip lists the tones for the kind, adds them into one buffer of doubles,
 * then writes the header and the rounded samples.
 */
#include "tools/content/Sound.h"

#include <cmath>

namespace Tarvel::Content {

namespace {

constexpr int kRate = 22050;

void Put16(std::vector<std::uint8_t>& out, std::uint16_t v) {
    out.push_back(static_cast<std::uint8_t>(v & 0xff));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    Put16(out, static_cast<std::uint16_t>(v & 0xffff));
    Put16(out, static_cast<std::uint16_t>(v >> 16));
}

std::uint32_t Hash(const std::string& s) {
    std::uint32_t h = 2166136261u;
    for (unsigned char c : s) h = (h ^ c) * 16777619u;
    return h;
}

// A note of the pentatonic scale above A3.
double Note(int step) {
    // The step must not be negative, since it indexes the scale. Step 7 takes kScale[2] = 4 plus
    // one octave: 16 semitones, about 554 Hz.
    static constexpr int kScale[5] = {0, 2, 4, 7, 9};
    const int semitones = kScale[step % 5] + 12 * (step / 5);
    return 220.0 * std::pow(2.0, semitones / 12.0);
}

}  // namespace

Clip MakeClip(const std::string& name, ClipKind kind) {
    const std::uint32_t h = Hash(name);
    struct Tone {
        double freq, start, length;
    };
    std::vector<Tone> tones;
    double total = 0;
    switch (kind) {
        case ClipKind::Effect: {
            const int notes = 1 + static_cast<int>(h % 3);
            // With h % 3 = 1 and (h >> 4) % 5 = 2 there are two notes of 0.11 s, and the clip
            // lasts 0.27 s with its silent tail.
            const double len = 0.07 + (h >> 4) % 5 * 0.02;
            for (int i = 0; i < notes; ++i)
                tones.push_back({Note(5 + static_cast<int>((h >> (8 + 3 * i)) % 8)), i * len, len});
            total = notes * len + 0.05;
            break;
        }
        case ClipKind::Music: {
            const double beat = 0.25;
            for (int i = 0; i < 16; ++i)
                tones.push_back(
                    {Note(static_cast<int>((h >> (i % 24)) % 10)), i * beat, beat * 0.9});
            // Exactly 16 beats, 4 s, with no added tail, so a repeat stays on the beat.
            total = 16 * beat;
            break;
        }
        case ClipKind::Voice: {
            const int syllables = 3 + static_cast<int>(h % 4);
            for (int i = 0; i < syllables; ++i)
                tones.push_back(
                    {Note(3 + static_cast<int>((h >> (2 * i)) % 4)) * 0.75, i * 0.14, 0.12});
            total = syllables * 0.14 + 0.05;
            break;
        }
    }
    const auto samples = static_cast<std::uint32_t>(total * kRate);
    std::vector<double> mix(samples, 0.0);
    for (const Tone& t : tones) {
        const auto from = static_cast<std::uint32_t>(t.start * kRate);
        const auto n = static_cast<std::uint32_t>(t.length * kRate);
        // The second bound keeps a tone from writing past the buffer, whose length was rounded
        // down.
        for (std::uint32_t i = 0; i < n && from + i < samples; ++i) {
            const double s = static_cast<double>(i) / kRate;
            // Quick attack, exponential decay: a plucked sound.
            const double env = std::min(1.0, s * 200.0) * std::exp(-4.0 * s / t.length);
            mix[from + i] += 0.35 * env * std::sin(2 * M_PI * t.freq * s);
        }
    }
    Clip clip;
    clip.seconds = static_cast<double>(samples) / kRate;
    auto& w = clip.wav;
    const std::uint32_t dataBytes = samples * 2;
    w.insert(w.end(), {'R', 'I', 'F', 'F'});
    // The RIFF size leaves out its own first 8 bytes: 44 header bytes minus 8 is 36.
    Put32(w, 36 + dataBytes);
    w.insert(w.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    Put32(w, 16);
    Put16(w, 1);  // PCM
    Put16(w, 1);  // mono
    Put32(w, kRate);
    Put32(w, kRate * 2);
    Put16(w, 2);
    Put16(w, 16);
    w.insert(w.end(), {'d', 'a', 't', 'a'});
    Put32(w, dataBytes);
    for (double v : mix) {
        const double c = std::max(-1.0, std::min(1.0, v));
        Put16(w, static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(c * 32767))));
    }
    return clip;
}

}  // namespace Tarvel::Content
