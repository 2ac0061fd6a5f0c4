#pragma once
// Reader of a texture atlas's JSON description: the image, its size and each
// packed picture's name, untrimmed size, place and trim offset. A read that
// fails part-way keeps the fields read so far.
#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "platform/codec/MsgPack.h"

class TextureLayout {
  public:
    std::string filename;
    std::int32_t srcWidth = 0, srcHeight = 0, x = 0, y = 0, trimX = 0, trimY = 0;

    static TextureLayout loadJson(const platform::codec::Bytes& bytes);
    static TextureLayout loadJson(std::string_view text);
    static TextureLayout loadJson(const std::vector<char>& chars);
    static TextureLayout loadJson(const nlohmann::json& value);
    std::string ToString() const;
};

class TextureAtlasLayout {
  public:
    std::string image;
    std::int32_t width = 0, height = 0;
    std::vector<TextureLayout> frames;

    static TextureAtlasLayout loadJson(const platform::codec::Bytes& bytes);
    static TextureAtlasLayout loadJson(std::string_view text);
    static TextureAtlasLayout loadJson(const std::vector<char>& chars);
    static TextureAtlasLayout loadJson(const nlohmann::json& value);
    const std::vector<TextureLayout>& getFrames() const { return frames; }
    std::string ToString() const;
    std::string ToStringVerbose() const;
};
