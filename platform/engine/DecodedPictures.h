#pragma once
// The pixels of pictures decoded from PNG bytes, kept so that a picture loaded
// again (a return to the farm, a chapter played twice) is not inflated again.
//
// A picture is known by two hashes of its PNG bytes and their length, never by
// an address. Each load gets a texture of its own; while any texture still
// reads a picture's pixels, a later load shares them (a texture copies them
// the first time it is written). Once the last one lets them go, the picture
// stays packed with LZ4, a small fraction of its pixel bytes that unpacks many
// times faster than PNG inflates; the least recently used packed pictures go
// first beyond the bound on their packed bytes. Unpacked pixels are byte for
// byte the decoded ones. A texture it makes keeps the packed form too, so that
// it can let its pixels go while only a renderer's copy of them is read
// (Texture::ReleasePixels). Safe to call from any thread.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <list>
#include <memory>
#include <mutex>
#include <span>
#include <utility>
#include <vector>

#include "platform/engine/Texture.h"

namespace platform::engine {

class DecodedPictures {
  public:
    explicit DecodedPictures(std::uint64_t maxPackedBytes) : maxPackedBytes_(maxPackedBytes) {}
    DecodedPictures(const DecodedPictures&) = delete;
    DecodedPictures& operator=(const DecodedPictures&) = delete;

    // A new texture of the picture; bad PNG data is a FormatException (as
    // Texture::FromPNG says).
    std::shared_ptr<Texture> Get(std::span<const std::uint8_t> png);

    struct Counts {
        std::uint64_t decoded = 0;   // PNG decodes
        std::uint64_t unpacked = 0;  // loads made from the packed pixels
        std::uint64_t shared = 0;    // loads that shared pixels still in use
        std::uint64_t packedBytes = 0;
        std::size_t pictures = 0;  // pictures known (packed or in use)
    };
    Counts Stats() const;
    // Forgets every picture (textures keep their pixels).
    void Clear();

    // A picture as Get knows it (two hashes of its PNG bytes and their length).
    struct Key {
        std::uint64_t hash, check;
        std::size_t size;
        bool operator==(const Key&) const = default;
    };

    // Warming: while recording, the keys of the pictures Get is asked for are
    // noted in order. Warm has threads of its own unpack, in that order, the
    // packed pictures of those keys that no texture reads now, no more than
    // kWarmAheadBytes of pixels ahead of the Gets that take them; a Get of one
    // waits for its pixels (the same bytes it would unpack itself) instead of
    // unpacking. Warmed pixels nobody took are dropped by DropWarm; together
    // with the packed ones they stay within the bound.
    void StartRecording();
    std::vector<Key> StopRecording();
    void Warm(const std::vector<Key>& keys);
    void DropWarm();
    // Warmed pixels not yet taken, in bytes.
    std::uint64_t WarmBytes() const;

    // The one the asset sources decode their textures through.
    static DecodedPictures& Shared();
    static constexpr std::uint64_t kSharedMaxPackedBytes = 24u << 20;
    // Keys noted in one recording at most.
    static constexpr std::size_t kMaxRecorded = 512;
    // Pixels warmed and not yet taken at most (one picture may be larger).
    static constexpr std::uint64_t kWarmAheadBytes = 8u << 20;

  private:
    struct Entry {
        Key key;
        std::int32_t width, height;
        std::weak_ptr<const std::vector<std::uint8_t>> live;
        std::shared_ptr<const std::vector<std::uint8_t>> packed;  // null: not kept
    };

    static Key KeyOf(std::span<const std::uint8_t> png);
    // Packs freshly decoded pixels and keeps them, within the bound; returns
    // the packed form (null when LZ4 cannot take them).
    std::shared_ptr<const std::vector<std::uint8_t>> Keep(const Key& key, std::int32_t width,
                                                          std::int32_t height,
                                                          const Texture::SharedPixels& pixels);
    void Trim();

    // Pixels being unpacked for a Get to come.
    struct WarmSlot;
    // The slot of a key, taken out of the slots; null when it has none. Called
    // with mu_ held, as is TopUp, which warms the next pending pictures.
    std::shared_ptr<WarmSlot> TakeSlot(const Key& key);
    void TopUp();

    const std::uint64_t maxPackedBytes_;
    mutable std::mutex mu_;
    std::list<Entry> entries_;  // most recently used first
    std::uint64_t packedBytes_ = 0;
    Counts counts_;
    bool recording_ = false;
    std::vector<Key> recorded_;
    std::deque<Key> pending_;  // to be warmed, in order
    std::vector<std::pair<Key, std::shared_ptr<WarmSlot>>> warm_;
    std::uint64_t warmBytes_ = 0;
};

}  // namespace platform::engine
