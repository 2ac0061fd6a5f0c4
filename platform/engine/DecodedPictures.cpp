#include "platform/engine/DecodedPictures.h"

#include <lz4.h>

#include <algorithm>
#include <cstring>

namespace platform::engine {

namespace {

// FNV-1a over eight bytes at a time, then the tail; two seeds make two
// independent hashes of 64 bits.
std::uint64_t Hash(std::span<const std::uint8_t> b, std::uint64_t seed) {
    std::uint64_t h = seed;
    std::size_t i = 0;
    for (; i + 8 <= b.size(); i += 8) {
        std::uint64_t w;
        std::memcpy(&w, b.data() + i, 8);
        h = (h ^ w) * 0x100000001b3ULL;
        h ^= h >> 29;
    }
    for (; i < b.size(); ++i) h = (h ^ b[i]) * 0x100000001b3ULL;
    return h;
}

std::size_t PixelBytes(std::int32_t width, std::int32_t height) {
    return static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
}

// The LZ4 block of the pixels, sized to fit; null when LZ4 cannot take them.
std::shared_ptr<const std::vector<std::uint8_t>> Pack(const std::vector<std::uint8_t>& pixels) {
    if (pixels.size() > static_cast<std::size_t>(LZ4_MAX_INPUT_SIZE)) return nullptr;
    const int plain = static_cast<int>(pixels.size());
    std::vector<std::uint8_t> out(static_cast<std::size_t>(LZ4_compressBound(plain)));
    const int n = LZ4_compress_default(reinterpret_cast<const char*>(pixels.data()),
                                       reinterpret_cast<char*>(out.data()), plain,
                                       static_cast<int>(out.size()));
    if (n <= 0) return nullptr;
    return std::make_shared<const std::vector<std::uint8_t>>(out.begin(), out.begin() + n);
}

// The pixels of a packed picture; null when the block does not unpack to
// exactly that size.
Texture::SharedPixels Unpack(const std::vector<std::uint8_t>& packed, std::size_t size) {
    std::vector<std::uint8_t> pixels(size);
    const int n = LZ4_decompress_safe(reinterpret_cast<const char*>(packed.data()),
                                      reinterpret_cast<char*>(pixels.data()),
                                      static_cast<int>(packed.size()), static_cast<int>(size));
    if (n < 0 || static_cast<std::size_t>(n) != size) return nullptr;
    return std::make_shared<const std::vector<std::uint8_t>>(std::move(pixels));
}

}  // namespace

struct DecodedPictures::Slot {
    Slot(std::shared_ptr<const std::vector<std::uint8_t>> p, std::size_t n)
        : packed(std::move(p)), size(n) {}
    // The pixels another texture of the picture reads now, or unpacked anew.
    Texture::SharedPixels Pixels() {
        std::lock_guard lock(mu);
        if (auto pixels = live.lock()) return pixels;
        auto pixels = Unpack(*packed, size);
        live = pixels;
        return pixels;
    }
    const std::shared_ptr<const std::vector<std::uint8_t>> packed;
    const std::size_t size;
    std::mutex mu;
    std::weak_ptr<const std::vector<std::uint8_t>> live;
};

DecodedPictures::Key DecodedPictures::KeyOf(std::span<const std::uint8_t> png) {
    return {Hash(png, 0xcbf29ce484222325ULL), Hash(png, 0x84222325cbf29ce4ULL), png.size()};
}

std::shared_ptr<Texture> DecodedPictures::FromSlot(std::int32_t width, std::int32_t height,
                                                   std::shared_ptr<Slot> slot) {
    return Texture::FromSource(width, height, [slot = std::move(slot)] { return slot->Pixels(); });
}

std::shared_ptr<Texture> DecodedPictures::Get(std::span<const std::uint8_t> png) {
    const Key key = KeyOf(png);
    {
        std::lock_guard lock(mu_);
        const auto it = std::find_if(entries_.begin(), entries_.end(),
                                     [&](const Entry& e) { return e.key == key; });
        if (it != entries_.end()) {
            entries_.splice(entries_.begin(), entries_, it);
            if (auto slot = it->slot.lock()) {
                ++counts_.shared;
                return FromSlot(it->width, it->height, std::move(slot));
            }
            if (it->packed) {
                ++counts_.unpacked;
                auto slot = std::make_shared<Slot>(it->packed, PixelBytes(it->width, it->height));
                it->slot = slot;
                return FromSlot(it->width, it->height, std::move(slot));
            }
        }
    }
    auto decoded = Texture::FromPNG(png);
    auto packed = Pack(decoded->Data());
    if (!packed) {
        // Kept whole: LZ4 cannot take pictures this large.
        std::lock_guard lock(mu_);
        ++counts_.decoded;
        return decoded;
    }
    const std::int32_t width = decoded->Width(), height = decoded->Height();
    decoded.reset();  // the texture unpacks them when they are first read
    return FromSlot(width, height, Keep(key, width, height, std::move(packed)));
}

std::shared_ptr<DecodedPictures::Slot> DecodedPictures::Keep(
    const Key& key, std::int32_t width, std::int32_t height,
    std::shared_ptr<const std::vector<std::uint8_t>> packed) {
    std::lock_guard lock(mu_);
    ++counts_.decoded;
    auto it = std::find_if(entries_.begin(), entries_.end(),
                           [&](const Entry& e) { return e.key == key; });
    if (it == entries_.end()) {
        entries_.push_front({key, width, height, nullptr, {}});
        it = entries_.begin();
    } else {
        entries_.splice(entries_.begin(), entries_, it);
    }
    // Decoded on two threads at once: the textures share the first slot.
    auto slot = it->slot.lock();
    if (!slot) {
        slot = std::make_shared<Slot>(packed, PixelBytes(width, height));
        it->slot = slot;
    }
    if (!it->packed && packed->size() <= maxPackedBytes_) {
        packedBytes_ += packed->size();
        it->packed = std::move(packed);
    }
    Trim();
    return slot;
}

void DecodedPictures::Trim() {
    for (auto it = entries_.end(); it != entries_.begin();) {
        --it;
        if (packedBytes_ > maxPackedBytes_ && it->packed) {
            packedBytes_ -= it->packed->size();
            it->packed.reset();
        }
        if (!it->packed && it->slot.expired()) it = entries_.erase(it);
    }
}

DecodedPictures::Counts DecodedPictures::Stats() const {
    std::lock_guard lock(mu_);
    Counts c = counts_;
    c.packedBytes = packedBytes_;
    c.pictures = static_cast<std::size_t>(
        std::count_if(entries_.begin(), entries_.end(),
                      [](const Entry& e) { return e.packed || !e.slot.expired(); }));
    return c;
}

void DecodedPictures::Clear() {
    std::lock_guard lock(mu_);
    entries_.clear();
    packedBytes_ = 0;
}

DecodedPictures& DecodedPictures::Shared() {
    static DecodedPictures pictures(kSharedMaxPackedBytes);
    return pictures;
}

}  // namespace platform::engine
