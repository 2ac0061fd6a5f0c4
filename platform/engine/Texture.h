#pragma once
// CPU textures: RGBA, 8 bits a channel, pixel (x, y) counted from the left and
// from the bottom. Colours can be read and written as floats (0..1, rounded to
// the nearest byte, halves to even) or as bytes. Apply() stands for the upload
// to the graphics device and only counts the uploads. PNG encoding and decoding
// go through libpng.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/base/Math.h"

namespace platform::engine {

class Texture {
  public:
    // Sizes from 1 to kMaxSize; all pixels transparent black.
    Texture(std::int32_t width, std::int32_t height);
    // A copy holds the pixels as they read now.
    Texture(const Texture& other);
    Texture& operator=(const Texture& other);
    Texture(Texture&&) = default;
    Texture& operator=(Texture&&) = default;
    ~Texture() = default;

    std::int32_t Width() const { return width_; }
    std::int32_t Height() const { return height_; }
    const std::string& Name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }

    // A pixel outside the texture is an ArgumentOutOfRangeException.
    Color GetPixel(std::int32_t x, std::int32_t y) const;
    void SetPixel(std::int32_t x, std::int32_t y, Color c);
    Color32 GetPixel32(std::int32_t x, std::int32_t y) const;
    void SetPixel32(std::int32_t x, std::int32_t y, Color32 c);
    // Every pixel, rows from the bottom.
    std::vector<Color32> GetPixels32() const;
    void SetPixels32(const std::vector<Color32>& pixels);
    void Fill(Color32 c);

    // RGBA bytes, rows from the bottom.
    const std::vector<std::uint8_t>& Data() const {
        Settle();
        return Pixels();
    }
    // The same bytes for writing in place (the size stays); call Apply() to
    // have the change drawn.
    std::span<std::uint8_t> MutableData() {
        Settle();
        Own();
        return data_;
    }

    // Pixels that several textures read (decoded once): a texture of them
    // copies them the first time it is written.
    using SharedPixels = std::shared_ptr<const std::vector<std::uint8_t>>;
    // Makes the same pixels again, byte for byte (a picture's packed copy).
    using PixelSource = std::function<SharedPixels()>;
    // A texture of width x height RGBA pixels (rows from the bottom); a
    // buffer of another size is an ArgumentException. With a source, the
    // texture may let its pixels go until they are read (ReleasePixels).
    static std::shared_ptr<Texture> FromShared(std::int32_t width, std::int32_t height,
                                               SharedPixels rgba, PixelSource again = {});
    // A texture of width x height whose pixels `source` makes the first time
    // they are read or written (a picture kept packed): until then it holds
    // only its size. Pixels of another size are an InvalidOperationException
    // at that read.
    static std::shared_ptr<Texture> FromSource(std::int32_t width, std::int32_t height,
                                               PixelSource source);
    // This texture's pixels as a shared buffer (they stay its pixels).
    SharedPixels SharePixels();

    // For a reader that keeps the pixels in a form of its own (the renderer):
    // lets this texture's pixels go while its source can make them again
    // exactly, that is while it has one and nothing wrote them; the next read
    // or write makes them again. Returns the bytes let go, 0 when they stay.
    std::size_t ReleasePixels();
    bool PixelsReleased() const { return !shared_ && again_; }

    // A renderer that draws into this texture (a render target) keeps what it
    // drew in its own form and hands the pixels over only when they are read:
    // `fill` writes them (RGBA, rows from the bottom) the first time anything
    // reads or writes the pixels. Counts as an upload. Main thread only, as
    // drawing is.
    using PixelFill = std::function<void(std::span<std::uint8_t> rgba)>;
    void SetPendingPixels(PixelFill fill);
    bool HasPendingPixels() const { return static_cast<bool>(pending_); }

    void Apply() { ++uploads_; }
    std::int64_t UploadCount() const { return uploads_; }

    // Small: zlib's default level with libpng's adaptive row filters, for
    // pictures that are kept or sent. Fast: level 1 with the "up" filter, and
    // RGB without alpha when every pixel is opaque, about five times quicker
    // at a similar size on screen pictures (screenshots).
    enum class PngEncoding : std::uint8_t { Small, Fast };
    std::vector<std::uint8_t> EncodeToPNG(PngEncoding encoding = PngEncoding::Small) const;
    // Replaces size and pixels with the decoded image; bad data, or an image
    // wider or taller than `maxSide` (at most kMaxSize), is a FormatException
    // and leaves the texture as it was. The size is checked from the header,
    // before any pixel memory is taken.
    void LoadPNG(std::span<const std::uint8_t> png, std::int32_t maxSide = kMaxSize);
    static std::shared_ptr<Texture> FromPNG(std::span<const std::uint8_t> png,
                                            std::int32_t maxSide = kMaxSize);

    static std::uint8_t ToByte(float channel);
    static float ToFloat(std::uint8_t channel) { return static_cast<float>(channel) / 255.0f; }

    static constexpr std::int32_t kMaxSize = 8192;
    // The cap for pictures downloaded from outside (banners, avatar pictures).
    static constexpr std::int32_t kNetworkImageMaxSize = 2048;

  private:
    static std::shared_ptr<Texture> Sized(std::int32_t width, std::int32_t height);
    std::size_t Offset(std::int32_t x, std::int32_t y) const;
    // Takes in the pixels a renderer still holds (see SetPendingPixels).
    void Settle() const {
        if (pending_) TakePending();
    }
    void TakePending() const;
    const std::vector<std::uint8_t>& Pixels() const {
        if (PixelsReleased()) Restore();
        return shared_ ? *shared_ : data_;
    }
    void Restore() const;
    // Copies shared pixels into this texture's own before a write; written
    // pixels have no source any more.
    void Own() const {
        if (PixelsReleased()) Restore();
        if (shared_) {
            data_ = *shared_;
            shared_.reset();
        }
        again_ = nullptr;
    }

    std::int32_t width_;
    std::int32_t height_;
    std::string name_;
    mutable std::vector<std::uint8_t> data_;
    mutable SharedPixels shared_;  // when set, the pixels (data_ is empty)
    mutable PixelSource again_;    // when set, makes shared_ again
    mutable PixelFill pending_;
    std::int64_t uploads_ = 0;
};

}  // namespace platform::engine
