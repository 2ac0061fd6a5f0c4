/*
 * Turns bytes into the facts of a clip and turns a length into WAV bytes. FromFile reads the whole
 * file and hands it to FromBytes, which looks at the first non-space byte to choose between JSON
 * metadata and libsndfile. Both branches end in Make, which checks the ranges and fills the
 * fields. For sound data, libsndfile pulls the bytes through the Mem callbacks, which share one
 * MemoryFile as their cursor, and only its header facts are kept. MakeSilentWav stands apart and
 * lays out a WAV by hand.
 */
#include "platform/audio/AudioClip.h"

#include <sndfile.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>

#include "platform/base/Errors.h"

namespace platform::audio {

namespace {

// libsndfile's virtual I/O over a byte buffer.
struct MemoryFile {
    // Borrowed from the caller of FromBytes, so it must outlive the libsndfile handle; FromBytes
    // closes that handle before it returns.
    const std::vector<std::uint8_t>* bytes;
    // Stays within 0 and the buffer's size: MemSeek clamps it and MemRead advances only by what
    // was there.
    sf_count_t at = 0;
};

sf_count_t MemLength(void* user) {
    return static_cast<sf_count_t>(static_cast<MemoryFile*>(user)->bytes->size());
}
// Clamps instead of failing. With 100 bytes and the cursor at 40, moving by -60 lands on 0, and 10
// past the end lands on 100. MemRead relies on this to keep its remaining count from going
// negative.
sf_count_t MemSeek(sf_count_t offset, int whence, void* user) {
    auto* f = static_cast<MemoryFile*>(user);
    const auto size = static_cast<sf_count_t>(f->bytes->size());
    sf_count_t to = whence == SEEK_SET   ? offset
                    : whence == SEEK_CUR ? f->at + offset
                                         : size + offset;
    if (to < 0) to = 0;
    if (to > size) to = size;
    f->at = to;
    return to;
}
// Reads short at the end: with 100 bytes and the cursor at 90, a request for 20 copies 10, and the
// next one returns 0.
sf_count_t MemRead(void* out, sf_count_t count, void* user) {
    auto* f = static_cast<MemoryFile*>(user);
    const auto size = static_cast<sf_count_t>(f->bytes->size());
    if (count < 0) return 0;
    const sf_count_t n = std::min(count, size - f->at);
    if (n > 0) std::memcpy(out, f->bytes->data() + f->at, static_cast<std::size_t>(n));
    f->at += n;
    return n;
}
// Fills the write slot of the callback table; the handle is opened for reading only.
sf_count_t MemWrite(const void*, sf_count_t, void*) {
    return 0;
}
sf_count_t MemTell(void* user) {
    return static_cast<MemoryFile*>(user)->at;
}

// A count of the metadata ("frequency", "channels"): a whole number from 1 to
// INT32_MAX, or the fallback when absent.
int CountOf(const nlohmann::json& meta, const char* key, int fallback, const std::string& name) {
    const auto it = meta.find(key);
    if (it == meta.end()) return fallback;
    // A float with no fraction counts as whole, so 44100.0 is accepted and 44100.5 is refused.
    const bool whole =
        it->is_number_integer() || (it->is_number_float() && std::isfinite(it->get<double>()) &&
                                    it->get<double>() == std::floor(it->get<double>()));
    if (whole) {
        // Must come before the signed test: nlohmann's is_number_integer is also true for unsigned
        // values, and a huge one read as int64 could turn negative.
        if (it->is_number_unsigned()) {
            const auto u = it->get<std::uint64_t>();
            if (u >= 1 && u <= static_cast<std::uint64_t>(INT32_MAX)) return static_cast<int>(u);
        } else if (it->is_number_integer()) {
            const auto i = it->get<std::int64_t>();
            if (i >= 1 && i <= INT32_MAX) return static_cast<int>(i);
        } else {
            const double d = it->get<double>();
            // The range is tested before the cast, because converting a double that does not fit
            // an int is undefined.
            if (d >= 1 && d <= INT32_MAX) return static_cast<int>(d);
        }
    }
    throw FormatException("audio clip " + name + ": \"" + key +
                          "\" must be a whole number from 1 to " + std::to_string(INT32_MAX));
}

}  // namespace

std::shared_ptr<AudioClip> AudioClip::Make(std::string name, double lengthSeconds, int frequency,
                                           int channels) {
    // Written as a negated comparison so that NaN, which fails every comparison, is refused as
    // well.
    if (!(lengthSeconds >= 0) || !std::isfinite(lengthSeconds)) {
        throw ArgumentOutOfRangeException("lengthSeconds");
    }
    if (frequency <= 0) throw ArgumentOutOfRangeException("frequency");
    if (channels <= 0) throw ArgumentOutOfRangeException("channels");
    // The sample count must fit its 64 bits.
    if (lengthSeconds * frequency >= 9.0e18) throw ArgumentOutOfRangeException("lengthSeconds");
    // The constructor is private, so std::make_shared could not call it.
    std::shared_ptr<AudioClip> clip(new AudioClip);
    clip->name_ = std::move(name);
    clip->length_ = lengthSeconds;
    clip->frequency_ = frequency;
    clip->channels_ = channels;
    clip->samples_ = static_cast<std::int64_t>(std::llround(lengthSeconds * frequency));
    return clip;
}

std::shared_ptr<AudioClip> AudioClip::FromBytes(std::string name,
                                                const std::vector<std::uint8_t>& bytes) {
    std::size_t first = 0;
    while (first < bytes.size() && std::isspace(bytes[first])) ++first;
    // The choice is final: text that starts with '{' but does not parse throws here and is never
    // tried as sound.
    if (first < bytes.size() && bytes[first] == '{') {
        const auto meta = nlohmann::json::parse(bytes.begin(), bytes.end(), nullptr, false);
        // The order matters: indexing a const JSON object needs the key to exist, so contains is
        // asked first.
        if (meta.is_discarded() || !meta.is_object() || !meta.contains("length") ||
            !meta["length"].is_number()) {
            throw FormatException("audio clip " + name + ": metadata needs a numeric \"length\"");
        }
        // Both counts are read before Make takes the name, since their error messages use it.
        const int frequency = CountOf(meta, "frequency", 44100, name);
        const int channels = CountOf(meta, "channels", 1, name);
        try {
            // {"length": 2.5} alone gives 44100 Hz, one channel and 110250 samples.
            return Make(std::move(name), meta["length"].get<double>(), frequency, channels);
        } catch (const ArgumentException& e) {
            // Make's range errors become FormatException, the one type promised for bad data. The
            // name may already have been moved away, so the message leaves it out.
            throw FormatException(std::string("audio clip metadata: ") + e.what());
        } catch (const nlohmann::json::exception& e) {
            throw FormatException(std::string("audio clip metadata: ") + e.what());
        }
    }

    MemoryFile file{&bytes};
    SF_VIRTUAL_IO io{MemLength, MemSeek, MemRead, MemWrite, MemTell};
    // libsndfile expects the format field to be zero when opening for reading, hence the zeroed
    // struct.
    SF_INFO info{};
    SNDFILE* sf = sf_open_virtual(&io, SFM_READ, &info, &file);
    if (!sf) {
        // With no handle to ask, a null argument fetches the error of the failed open.
        throw FormatException("audio clip " + name + ": " + sf_strerror(nullptr));
    }
    sf_close(sf);
    // Also guards the division by the sample rate below.
    if (info.samplerate <= 0 || info.channels <= 0 || info.frames < 0) {
        throw FormatException("audio clip " + name + ": bad sound facts");
    }
    auto clip = Make(std::move(name), static_cast<double>(info.frames) / info.samplerate,
                     info.samplerate, info.channels);
    // The exact frame count replaces the one Make rounded from a length in seconds.
    clip->samples_ = info.frames;
    return clip;
}

std::shared_ptr<AudioClip> AudioClip::FromFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw IOException("cannot open audio clip " + path.string());
    // The extra parentheses keep this from being parsed as a function declaration.
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                          std::istreambuf_iterator<char>());
    return FromBytes(path.stem().string(), bytes);
}

std::vector<std::uint8_t> MakeSilentWav(double lengthSeconds, int frequency, int channels) {
    const auto frames = static_cast<std::uint32_t>(std::llround(lengthSeconds * frequency));
    // Two bytes per sample: one second at 8000 Hz mono is 8000 frames and 16000 data bytes, after
    // a 44-byte header.
    const std::uint32_t dataSize = frames * static_cast<std::uint32_t>(channels) * 2;
    std::vector<std::uint8_t> out;
    out.reserve(44 + dataSize);
    // Chunk tags are exactly four characters, which is why "fmt " carries a trailing space.
    auto put = [&](const char* s) {
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(s[i]));
    };
    // WAV numbers are little-endian: 16000 (0x3E80) goes out as 80 3E 00 00.
    auto u32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    };
    auto u16 = [&](std::uint16_t v) {
        out.push_back(static_cast<std::uint8_t>(v));
        out.push_back(static_cast<std::uint8_t>(v >> 8));
    };
    put("RIFF");
    // The RIFF size leaves out its own tag and size field, so 44 header bytes count as 36.
    u32(36 + dataSize);
    put("WAVE");
    put("fmt ");
    u32(16);
    u16(1);  // PCM
    u16(static_cast<std::uint16_t>(channels));
    u32(static_cast<std::uint32_t>(frequency));
    // Bytes per second, then bytes per frame: 16000 and 2 for 8000 Hz mono.
    u32(static_cast<std::uint32_t>(frequency * channels * 2));
    u16(static_cast<std::uint16_t>(channels * 2));
    u16(16);
    put("data");
    u32(dataSize);
    // Zero is silence in signed 16-bit PCM.
    out.resize(out.size() + dataSize, 0);
    return out;
}

}  // namespace platform::audio
