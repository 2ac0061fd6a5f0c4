#include "platform/engine/Texture.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/base/Errors.h"
#include "platform/base/Numeric.h"

namespace platform::engine {

namespace {

void CheckSize(std::int64_t w, std::int64_t h) {
    if (w < 1 || h < 1 || w > Texture::kMaxSize || h > Texture::kMaxSize)
        throw ArgumentOutOfRangeException("width", "Texture size must be 1 to 8192 a side");
}

}  // namespace

Texture::Texture(std::int32_t width, std::int32_t height) : width_(width), height_(height) {
    CheckSize(width, height);
    data_.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4, 0);
}

std::size_t Texture::Offset(std::int32_t x, std::int32_t y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_)
        throw ArgumentOutOfRangeException(
            "x", "Pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") is outside the " +
                     std::to_string(width_) + "x" + std::to_string(height_) + " texture");
    return (static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
            static_cast<std::size_t>(x)) *
           4;
}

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
    const std::size_t o = Offset(x, y);
    return {data_[o], data_[o + 1], data_[o + 2], data_[o + 3]};
}

void Texture::SetPixel32(std::int32_t x, std::int32_t y, Color32 c) {
    const std::size_t o = Offset(x, y);
    data_[o] = c.r;
    data_[o + 1] = c.g;
    data_[o + 2] = c.b;
    data_[o + 3] = c.a;
}

std::vector<Color32> Texture::GetPixels32() const {
    std::vector<Color32> out(data_.size() / 4);
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = {data_[i * 4], data_[i * 4 + 1], data_[i * 4 + 2], data_[i * 4 + 3]};
    return out;
}

void Texture::SetPixels32(const std::vector<Color32>& pixels) {
    if (pixels.size() * 4 != data_.size())
        throw ArgumentException("Pixel count does not match the texture size", "pixels");
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        data_[i * 4] = pixels[i].r;
        data_[i * 4 + 1] = pixels[i].g;
        data_[i * 4 + 2] = pixels[i].b;
        data_[i * 4 + 3] = pixels[i].a;
    }
}

void Texture::Fill(Color32 c) {
    for (std::size_t i = 0; i < data_.size(); i += 4) {
        data_[i] = c.r;
        data_[i + 1] = c.g;
        data_[i + 2] = c.b;
        data_[i + 3] = c.a;
    }
}

// PNG rows run from the top; ours from the bottom. A negative row stride makes
// libpng walk our buffer from its last row.
std::vector<std::uint8_t> Texture::EncodeToPNG() const {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width_);
    image.height = static_cast<png_uint_32>(height_);
    image.format = PNG_FORMAT_RGBA;
    const png_int_32 stride = -static_cast<png_int_32>(width_ * 4);
    png_alloc_size_t size = 0;
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, data_.data(), stride, nullptr))
        throw InvalidOperationException(std::string("PNG encoding failed: ") + image.message);
    std::vector<std::uint8_t> out(size);
    if (!png_image_write_to_memory(&image, out.data(), &size, 0, data_.data(), stride, nullptr))
        throw InvalidOperationException(std::string("PNG encoding failed: ") + image.message);
    out.resize(size);
    return out;
}

void Texture::LoadPNG(std::span<const std::uint8_t> png, std::int32_t maxSide) {
    if (png.empty()) throw FormatException("PNG data is empty");
    maxSide = std::clamp(maxSide, 1, kMaxSize);
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, png.data(), png.size()))
        throw FormatException(std::string("Not a readable PNG: ") + image.message);
    const auto cap = static_cast<png_uint_32>(maxSide);
    if (image.width < 1 || image.height < 1 || image.width > cap || image.height > cap) {
        png_image_free(&image);
        throw FormatException("PNG size " + std::to_string(image.width) + "x" +
                              std::to_string(image.height) + " is outside 1 to " +
                              std::to_string(maxSide) + " a side");
    }
    image.format = PNG_FORMAT_RGBA;
    const auto w = static_cast<std::int32_t>(image.width);
    const auto h = static_cast<std::int32_t>(image.height);
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
    if (!png_image_finish_read(&image, nullptr, pixels.data(), -static_cast<png_int_32>(w * 4),
                               nullptr)) {
        const std::string message = image.message;
        png_image_free(&image);
        throw FormatException("PNG decoding failed: " + message);
    }
    width_ = w;
    height_ = h;
    data_ = std::move(pixels);
}

std::shared_ptr<Texture> Texture::FromPNG(std::span<const std::uint8_t> png, std::int32_t maxSide) {
    auto t = std::make_shared<Texture>(1, 1);
    t->LoadPNG(png, maxSide);
    return t;
}

}  // namespace platform::engine
