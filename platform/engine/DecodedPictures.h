#pragma once
// The pixels of pictures decoded from PNG bytes, kept so that a picture loaded
// again (a return to the farm, a chapter played twice) is not inflated again.
//
// A picture is known by two hashes of its PNG bytes and their length, never by
// an address. Each load gets a texture of its own, which holds only its size
// and the picture's pixels packed with LZ4 (a small fraction of their bytes,
// unpacked many times faster than PNG inflates) until something first reads
// its pixels: a picture loaded but never drawn is never unpacked. Textures of
// one picture that read its pixels at the same time share one unpacked buffer
// (a texture copies it the first time it is written), and a texture can let
// its pixels go again while only a renderer's copy of them is read
// (Texture::ReleasePixels). The packed forms of pictures no texture holds are
// kept within a bound on their bytes, the least recently used going first.
// Unpacked pixels are byte for byte the decoded ones. Safe to call from any
// thread.
#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <span>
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
        std::uint64_t shared = 0;    // loads made while a texture of the picture lived
        std::uint64_t packedBytes = 0;
        std::size_t pictures = 0;  // pictures known (packed or in use)
    };
    Counts Stats() const;
    // Forgets every picture (textures keep their pixels).
    void Clear();

    // The one the asset sources decode their textures through.
    static DecodedPictures& Shared();
    static constexpr std::uint64_t kSharedMaxPackedBytes = 24u << 20;

  private:
    struct Key {
        std::uint64_t hash, check;
        std::size_t size;
        bool operator==(const Key&) const = default;
    };
    // What the textures of one picture hold: its packed pixels, and the
    // unpacked ones while any of them reads them.
    struct Slot;
    struct Entry {
        Key key;
        std::int32_t width, height;
        std::shared_ptr<const std::vector<std::uint8_t>> packed;  // null: not kept
        std::weak_ptr<Slot> slot;                                 // while a texture lives
    };

    static Key KeyOf(std::span<const std::uint8_t> png);
    static std::shared_ptr<Texture> FromSlot(std::int32_t width, std::int32_t height,
                                             std::shared_ptr<Slot> slot);
    // Keeps a freshly decoded picture's packed form, within the bound, and
    // returns the slot for its textures.
    std::shared_ptr<Slot> Keep(const Key& key, std::int32_t width, std::int32_t height,
                               std::shared_ptr<const std::vector<std::uint8_t>> packed);
    void Trim();

    const std::uint64_t maxPackedBytes_;
    mutable std::mutex mu_;
    std::list<Entry> entries_;  // most recently used first
    std::uint64_t packedBytes_ = 0;
    Counts counts_;
};

}  // namespace platform::engine
