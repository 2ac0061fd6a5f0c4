/*
 * Holds a picture as 8-bit RGBA, bottom row first, and converts it to and from PNG. The pixels may
 * sit in data_, which is written in place, or in shared_, a read-only buffer other holders can use
 * too; again_ can make a released buffer anew, and pending_ is a fill not yet run. Reads therefore
 * settle the pending fill first, and writes also call Own before touching data_. Whatever replaces
 * the whole picture drops the pending fill instead of running it.
 */
#include "platform/engine/Texture.h"

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/base/Errors.h"
#include "platform/base/Numeric.h"

namespace platform::engine {

namespace {

// Takes 64-bit values, and callers run it before multiplying the sides. At the limit a picture is
// 8192 * 8192 * 4 = 268435456 bytes.
void CheckSize(std::int64_t w, std::int64_t h) {
    if (w < 1 || h < 1 || w > Texture::kMaxSize || h > Texture::kMaxSize)
        throw ArgumentOutOfRangeException("width", "Texture size must be 1 to 8192 a side");
}

// Writes the highest byte first, as PNG wants: 258 becomes 0, 0, 1, 2.
void PutU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<std::uint8_t>(v >> s));
}

// Reserves a chunk's length and writes its type; returns where the type
// starts. The data is appended after it, then EndChunk closes the chunk.
std::size_t BeginChunk(std::vector<std::uint8_t>& out, const char (&type)[5]) {
    // The zero is a placeholder for the length, which EndChunk overwrites once the data is known.
    // Only four of the type's five characters are written, leaving out the terminating null.
    PutU32(out, 0);
    const std::size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    return start;
}

// Fills in the length of the chunk begun at `start` and appends its CRC.
void EndChunk(std::vector<std::uint8_t>& out, std::size_t start) {
    // The length counts the data alone, while the CRC covers type and data. For IHDR, 17 bytes
    // follow `start`: 13 is stored as the length and all 17 go into the CRC.
    const std::size_t length = out.size() - start - 4;
    for (int k = 0; k < 4; ++k)
        out[start - 4 + static_cast<std::size_t>(k)] =
            static_cast<std::uint8_t>(length >> (24 - 8 * k));
    const uLong crc = crc32(0L, out.data() + start, static_cast<uInt>(length + 4));
    PutU32(out, static_cast<std::uint32_t>(crc));
}

// One IDAT chunk deflated at level 1, rows filtered with "up" (the byte above
// subtracted), which suits flat screen pictures and costs one pass.
std::vector<std::uint8_t> EncodeFastPng(const std::vector<std::uint8_t>& rgba, std::int32_t width,
                                        std::int32_t height) {
    const auto w = static_cast<std::size_t>(width), h = static_cast<std::size_t>(height);
    bool opaque = true;
    // The scan stops at the first pixel that is not fully opaque. If there is none, alpha is
    // dropped and a row takes three bytes a pixel instead of four.
    for (std::size_t i = 3; i < rgba.size() && opaque; i += 4) opaque = rgba[i] == 255;
    const std::size_t channels = opaque ? 3 : 4;
    const std::size_t rowBytes = w * channels;

    z_stream z{};
    if (deflateInit2(&z, 1, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw InvalidOperationException("PNG encoding failed: zlib did not start");

    std::vector<std::uint8_t> out = {0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a};
    std::size_t chunk = BeginChunk(out, "IHDR");
    PutU32(out, static_cast<std::uint32_t>(width));
    PutU32(out, static_cast<std::uint32_t>(height));
    // Bit depth 8, then colour type 2 (RGB) or 6 (RGBA), which must agree with the channels packed
    // below; the zeros are the standard compression and filter methods and no interlacing.
    out.insert(out.end(), {8, static_cast<std::uint8_t>(opaque ? 2 : 6), 0, 0, 0});
    EndChunk(out, chunk);

    chunk = BeginChunk(out, "IDAT");
    const std::size_t dataStart = out.size();
    std::size_t written = 0;
    // `above` starts as zeros because PNG treats the row over the first one as zero, so the top
    // row is stored unchanged after its filter byte.
    std::vector<std::uint8_t> row(rowBytes + 1), above(rowBytes, 0), packed(rowBytes);
    int status = Z_OK;
    for (std::size_t y = 0; y < h && status == Z_OK; ++y) {
        // PNG rows run from the top; ours from the bottom.
        const std::uint8_t* in = rgba.data() + (h - 1 - y) * w * 4;
        if (opaque) {
            for (std::size_t x = 0; x < w; ++x) {
                packed[x * 3] = in[x * 4];
                packed[x * 3 + 1] = in[x * 4 + 1];
                packed[x * 3 + 2] = in[x * 4 + 2];
            }
        } else {
            std::memcpy(packed.data(), in, rowBytes);
        }
        row[0] = 2;  // up
        // The difference wraps at 256, and the decoder's addition wraps back: 10 under 20 is
        // stored as 246, and 246 + 20 = 266 gives 10 again.
        for (std::size_t i = 0; i < rowBytes; ++i)
            row[i + 1] = static_cast<std::uint8_t>(packed[i] - above[i]);
        // Makes this row the next one's reference without copying. The old contents left in
        // `packed` do not matter, since the next row overwrites all of it.
        above.swap(packed);
        z.next_in = row.data();
        z.avail_in = static_cast<uInt>(row.size());
        const int flush = y + 1 == h ? Z_FINISH : Z_NO_FLUSH;
        // Repeats until the row is consumed, as its buffer is reused for the next one. On the last
        // row it goes on until deflate reports the end of the stream, since output may remain
        // after the input is used up.
        do {
            // Keeps at least 65536 bytes free for each call and doubles the space once more than
            // that is written: 200000 written bytes get room for 400000. The output pointer is set
            // again below because the resize can move the buffer.
            if (out.size() - dataStart - written < 65536)
                out.resize(dataStart + written + std::max<std::size_t>(65536, written));
            const std::size_t room = out.size() - dataStart - written;
            z.next_out = out.data() + dataStart + written;
            z.avail_out = static_cast<uInt>(room);
            status = deflate(&z, flush);
            written += room - z.avail_out;
        } while (status == Z_OK && (z.avail_in != 0 || flush == Z_FINISH));
    }
    // Called before the status is judged, so zlib's memory is released on failure too.
    deflateEnd(&z);
    if (status != Z_STREAM_END) throw InvalidOperationException("PNG encoding failed: deflate");
    // Cuts off the unused room first, because EndChunk takes the chunk's length from the size of
    // `out`.
    out.resize(dataStart + written);
    EndChunk(out, chunk);
    chunk = BeginChunk(out, "IEND");
    EndChunk(out, chunk);
    return out;
}

}  // namespace

Texture::Texture(std::int32_t width, std::int32_t height) : width_(width), height_(height) {
    CheckSize(width, height);
    data_.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4, 0);
}

// Settling inside the initializer of data_ runs the other texture's pending fill before its bytes
// are copied, so the copy needs no pending fill of its own. A shared buffer is not duplicated;
// both textures point to it.
Texture::Texture(const Texture& other)
    : width_(other.width_),
      height_(other.height_),
      name_(other.name_),
      data_((other.Settle(), other.data_)),
      shared_(other.shared_),
      again_(other.again_),
      uploads_(other.uploads_) {}

Texture& Texture::operator=(const Texture& other) {
    if (this != &other) {
        other.Settle();
        width_ = other.width_;
        height_ = other.height_;
        name_ = other.name_;
        data_ = other.data_;
        shared_ = other.shared_;
        again_ = other.again_;
        // A fill still waiting on this texture belonged to the old picture and would overwrite the
        // copied pixels.
        pending_ = nullptr;
        uploads_ = other.uploads_;
    }
    return *this;
}

// Only stores the fill; TakePending runs it later. A second call before then replaces the first
// fill, which is not run.
void Texture::SetPendingPixels(PixelFill fill) {
    pending_ = std::move(fill);
    ++uploads_;
}

void Texture::TakePending() const {
    // Cleared before the call, so that a fill reading the texture sees no loop.
    PixelFill fill = std::move(pending_);
    // Set outright because a move alone need not leave the source empty.
    pending_ = nullptr;
    // The fill writes into data_, so the pixels must be there and not in a shared buffer.
    Own();
    fill(data_);
}

// A texture of that size holding no pixels yet.
std::shared_ptr<Texture> Texture::Sized(std::int32_t width, std::int32_t height) {
    CheckSize(width, height);
    // The constructor allocates zeroed pixels for its size, so the object starts as 1x1 and gets
    // its real size afterwards. Until the caller sets shared_ or again_, the size has no pixels
    // behind it.
    auto t = std::make_shared<Texture>(1, 1);
    t->width_ = width;
    t->height_ = height;
    t->data_.clear();
    t->data_.shrink_to_fit();
    return t;
}

// Keeps the given buffer without copying it, after checking that it has exactly four bytes a
// pixel. `again` may be empty; ReleasePixels then does nothing for this texture.
std::shared_ptr<Texture> Texture::FromShared(std::int32_t width, std::int32_t height,
                                             SharedPixels rgba, PixelSource again) {
    CheckSize(width, height);
    if (!rgba ||
        rgba->size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4)
        throw ArgumentException("Pixel buffer does not match the texture size", "rgba");
    auto t = Sized(width, height);
    t->shared_ = std::move(rgba);
    t->again_ = std::move(again);
    return t;
}

// The source is stored, not called, so making the texture costs no pixel memory. The size of what
// it returns is checked later, in Restore.
std::shared_ptr<Texture> Texture::FromSource(std::int32_t width, std::int32_t height,
                                             PixelSource source) {
    if (!source) throw ArgumentException("A texture of a source needs a source", "source");
    auto t = Sized(width, height);
    t->again_ = std::move(source);
    return t;
}

// Runs a pending fill and restores released pixels first, so the buffer is complete when handed
// out. Pixels in data_ are moved into it, not copied, and later calls return the same buffer until
// it is replaced or dropped.
Texture::SharedPixels Texture::SharePixels() {
    Settle();
    if (PixelsReleased()) Restore();
    if (!shared_) {
        shared_ = std::make_shared<const std::vector<std::uint8_t>>(std::move(data_));
        data_ = {};
    }
    return shared_;
}

// Gives up the buffer only if a source can make it again and no fill is waiting. The result is the
// size of the buffer let go, or 0; another holder still keeps that memory alive.
std::size_t Texture::ReleasePixels() {
    if (!shared_ || !again_ || pending_) return 0;
    const std::size_t bytes = shared_->size();
    shared_.reset();
    return bytes;
}

// Checks the new buffer before storing it, so a source that returns null or the wrong size leaves
// the texture unchanged. A 2x2 texture needs exactly 16 bytes.
void Texture::Restore() const {
    auto pixels = again_();
    if (!pixels ||
        pixels->size() != static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_) * 4)
        throw InvalidOperationException("The pixels of texture '" + name_ +
                                        "' cannot be made again");
    shared_ = std::move(pixels);
}

// Gives the index of a pixel's red byte, with row 0 at the bottom. In a texture 4 wide, (1, 2) is
// at (2 * 4 + 1) * 4 = 36.
std::size_t Texture::Offset(std::int32_t x, std::int32_t y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_)
        throw ArgumentOutOfRangeException(
            "x", "Pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") is outside the " +
                     std::to_string(width_) + "x" + std::to_string(height_) + " texture");
    return (static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
            static_cast<std::size_t>(x)) *
           4;
}

// Clamps to 0 to 1, then rounds halves to the even number: 0.5 gives 127.5 and so 128. The negated
// test is what catches NaN, for which every comparison is false.
std::uint8_t Texture::ToByte(float channel) {
    if (!(channel > 0)) return 0;  // NaN too
    if (channel >= 1) return 255;
    return CheckedRoundEven<std::uint8_t>(static_cast<double>(channel) * 255.0);
}

Color Texture::GetPixel(std::int32_t x, std::int32_t y) const {
    const Color32 c = GetPixel32(x, y);
    return {ToFloat(c.r), ToFloat(c.g), ToFloat(c.b), ToFloat(c.a)};
}

void Texture::SetPixel(std::int32_t x, std::int32_t y, Color c) {
    SetPixel32(x, y, {ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(c.a)});
}

Color32 Texture::GetPixel32(std::int32_t x, std::int32_t y) const {
    // Checked first, so a position outside the texture throws before a pending fill is run.
    const std::size_t o = Offset(x, y);
    Settle();
    const auto& d = Pixels();
    return {d[o], d[o + 1], d[o + 2], d[o + 3]};
}

void Texture::SetPixel32(std::int32_t x, std::int32_t y, Color32 c) {
    const std::size_t o = Offset(x, y);
    // A pending fill has to run before the write; run later, it could overwrite this pixel. Own
    // comes next because data_ is empty after SharePixels has moved the pixels out.
    Settle();
    Own();
    data_[o] = c.r;
    data_[o + 1] = c.g;
    data_[o + 2] = c.b;
    data_[o + 3] = c.a;
}

std::vector<Color32> Texture::GetPixels32() const {
    Settle();
    const auto& d = Pixels();
    std::vector<Color32> out(d.size() / 4);
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = {d[i * 4], d[i * 4 + 1], d[i * 4 + 2], d[i * 4 + 3]};
    return out;
}

void Texture::SetPixels32(const std::vector<Color32>& pixels) {
    // Comes before the pending fill is dropped, so a wrong count leaves the texture as it was.
    if (pixels.size() != static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_))
        throw ArgumentException("Pixel count does not match the texture size", "pixels");
    pending_ = nullptr;  // every pixel is replaced
    Own();
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        data_[i * 4] = pixels[i].r;
        data_[i * 4 + 1] = pixels[i].g;
        data_[i * 4 + 2] = pixels[i].b;
        data_[i * 4 + 3] = pixels[i].a;
    }
}

void Texture::Fill(Color32 c) {
    // The waiting fill is dropped unrun, as its result would be painted over here.
    pending_ = nullptr;
    Own();
    for (std::size_t i = 0; i < data_.size(); i += 4) {
        data_[i] = c.r;
        data_[i + 1] = c.g;
        data_[i + 2] = c.b;
        data_[i + 3] = c.a;
    }
}

// PNG rows run from the top; ours from the bottom. A negative row stride makes
// libpng walk our buffer from its last row.
std::vector<std::uint8_t> Texture::EncodeToPNG(PngEncoding encoding) const {
    Settle();
    if (encoding == PngEncoding::Fast) return EncodeFastPng(Pixels(), width_, height_);
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width_);
    image.height = static_cast<png_uint_32>(height_);
    image.format = PNG_FORMAT_RGBA;
    const png_int_32 stride = -static_cast<png_int_32>(width_ * 4);
    png_alloc_size_t size = 0;
    // With no buffer given, libpng only works out the size needed. The second call writes into a
    // buffer of that size, and the resize afterwards trims it to what was written.
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, Pixels().data(), stride, nullptr))
        throw InvalidOperationException(std::string("PNG encoding failed: ") + image.message);
    std::vector<std::uint8_t> out(size);
    if (!png_image_write_to_memory(&image, out.data(), &size, 0, Pixels().data(), stride, nullptr))
        throw InvalidOperationException(std::string("PNG encoding failed: ") + image.message);
    out.resize(size);
    return out;
}

// Replaces size and pixels with those of the PNG. The members are assigned only after decoding has
// succeeded, so a refused or broken picture leaves the texture unchanged.
void Texture::LoadPNG(std::span<const std::uint8_t> png, std::int32_t maxSide) {
    if (png.empty()) throw FormatException("PNG data is empty");
    // The caller can lower the limit but not raise it above kMaxSize; zero or less becomes 1.
    maxSide = std::clamp(maxSide, 1, kMaxSize);
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, png.data(), png.size()))
        throw FormatException(std::string("Not a readable PNG: ") + image.message);
    const auto cap = static_cast<png_uint_32>(maxSide);
    // At this point libpng has read the header but no pixels, so a huge claimed size costs no
    // memory. From here on, each failure frees the image state before throwing.
    if (image.width < 1 || image.height < 1 || image.width > cap || image.height > cap) {
        png_image_free(&image);
        throw FormatException("PNG size " + std::to_string(image.width) + "x" +
                              std::to_string(image.height) + " is outside 1 to " +
                              std::to_string(maxSide) + " a side");
    }
    // Deflate packs at most 1032 bytes into one, and every row holds at least
    // one filter byte and one bit a pixel: data far shorter than that for the
    // size the header claims is refused before the pixels are allocated.
    const std::uint64_t leastRaw =
        static_cast<std::uint64_t>(image.height) * (1 + (image.width + 7) / 8);
    // For 8192x8192 the least raw size is 8192 * (1 + 1024) = 8396800 bytes, so a PNG shorter than
    // 8137 bytes is refused.
    if (static_cast<std::uint64_t>(png.size()) * 1032 < leastRaw) {
        const std::string size = std::to_string(image.width) + "x" + std::to_string(image.height);
        png_image_free(&image);
        throw FormatException("PNG data of " + std::to_string(png.size()) +
                              " bytes is too short for its size " + size);
    }
    image.format = PNG_FORMAT_RGBA;
    const auto w = static_cast<std::int32_t>(image.width);
    const auto h = static_cast<std::int32_t>(image.height);
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
    if (!png_image_finish_read(&image, nullptr, pixels.data(), -static_cast<png_int_32>(w * 4),
                               nullptr)) {
        // Copied before the image state is freed, so the text outlives it.
        const std::string message = image.message;
        png_image_free(&image);
        throw FormatException("PNG decoding failed: " + message);
    }
    width_ = w;
    height_ = h;
    data_ = std::move(pixels);
    shared_.reset();
    // The old source would bring back the previous picture, perhaps of another size, so it goes
    // together with the shared buffer and the pending fill.
    again_ = nullptr;
    pending_ = nullptr;
}

std::shared_ptr<Texture> Texture::FromPNG(std::span<const std::uint8_t> png, std::int32_t maxSide) {
    // 1x1 is the smallest size the constructor accepts; LoadPNG sets the real one or throws, and
    // then no texture is returned.
    auto t = std::make_shared<Texture>(1, 1);
    t->LoadPNG(png, maxSide);
    return t;
}

}  // namespace platform::engine
