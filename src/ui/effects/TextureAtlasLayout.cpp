/*
 * Turns the JSON description of a texture atlas into plain structs. The byte and char overloads
 * view their buffer as text, the text overloads parse it, and the JSON overloads pick out the
 * fields. Exceptions are caught and logged at the level where they occur, so callers get a partly
 * filled or empty result instead of an exception.
 */
#include "ui/effects/TextureAtlasLayout.h"

#include <iostream>
#include <nlohmann/json.hpp>

#include "platform/base/Format.h"
#include "platform/base/Log.h"

using nlohmann::json;

namespace {

// The document is written to the log only when the caller passes it; the message is logged either
// way.
void ParseError(const json* document, const std::exception& e) {
    if (document) platform::engine::Log::Error(document->dump());
    platform::engine::Log::Error(e.what());
    std::cout << "JSON Parse Error!" << std::endl;
}

// Throws on malformed text; the text overloads of loadJson catch it.
json Parse(std::string_view text) {
    return json::parse(text.begin(), text.end());
}

std::int32_t Int(const json& j, const char* a, const char* b) {
    return j.at(a).at(b).get<std::int32_t>();
}

}  // namespace

// Fields are read in this order and the first failure ends the reading: an entry without "frame"
// keeps its filename and source size, while x, y and both trim values stay 0.
TextureLayout TextureLayout::loadJson(const json& v) {
    TextureLayout t;
    try {
        t.filename = v.at("filename").get<std::string>();
        t.srcWidth = Int(v, "sourceSize", "w");
        t.srcHeight = Int(v, "sourceSize", "h");
        t.x = Int(v, "frame", "x");
        t.y = Int(v, "frame", "y");
        t.trimX = Int(v, "spriteSourceSize", "x");
        t.trimY = Int(v, "spriteSourceSize", "y");
    } catch (const std::exception& e) {
        ParseError(nullptr, e);
    }
    return t;
}

TextureLayout TextureLayout::loadJson(std::string_view text) {
    try {
        // The JSON overload handles its own errors, so the catch below deals with text that does
        // not parse and returns an empty layout.
        return loadJson(Parse(text));
    } catch (const std::exception& e) {
        ParseError(nullptr, e);
        return {};
    }
}
TextureLayout TextureLayout::loadJson(const platform::codec::Bytes& bytes) {
    // The view does not copy the bytes, so the buffer has to last until the call returns.
    return loadJson(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}
TextureLayout TextureLayout::loadJson(const std::vector<char>& chars) {
    return loadJson(std::string_view(chars.data(), chars.size()));
}

std::string TextureLayout::ToString() const {
    return platform::Format(
        "TextureLayout filename:{0} srcSize({1},{2}) frame({3},{4}) trim({5},{6}", filename,
        srcWidth, srcHeight, x, y, trimX, trimY);
}

TextureAtlasLayout TextureAtlasLayout::loadJson(const json& v) {
    TextureAtlasLayout a;
    try {
        a.image = v.at("meta").at("image").get<std::string>();
        a.width = v.at("meta").at("size").at("w").get<std::int32_t>();
        a.height = v.at("meta").at("size").at("h").get<std::int32_t>();
        // A faulty entry is caught inside TextureLayout::loadJson, so it is still added, partly
        // filled, and the frames after it are read as well.
        for (const auto& f : v.at("frames")) a.frames.push_back(TextureLayout::loadJson(f));
    } catch (const std::exception& e) {
        // Unlike a failed frame, a failure here logs the whole document.
        ParseError(&v, e);
    }
    return a;
}

TextureAtlasLayout TextureAtlasLayout::loadJson(std::string_view text) {
    try {
        return loadJson(Parse(text));
    } catch (const std::exception& e) {
        ParseError(nullptr, e);
        return {};
    }
}
TextureAtlasLayout TextureAtlasLayout::loadJson(const platform::codec::Bytes& bytes) {
    return loadJson(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}
TextureAtlasLayout TextureAtlasLayout::loadJson(const std::vector<char>& chars) {
    return loadJson(std::string_view(chars.data(), chars.size()));
}

std::string TextureAtlasLayout::ToString() const {
    return platform::Format("TextureAtlasLayout image:{0} size({1},{2}) frames({3})", image, width,
                            height, static_cast<std::int64_t>(frames.size()));
}

// The summary comes first, then each frame on a line of its own.
std::string TextureAtlasLayout::ToStringVerbose() const {
    std::string s = ToString();
    for (const auto& f : frames) s += "\n" + f.ToString();
    return s;
}
