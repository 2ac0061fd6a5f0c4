/*
 * Parses JSON text under a nesting limit and reads optional members from the resulting objects.
 * The readers share one pattern: an absent key gives the caller's fallback, while a present value
 * of the wrong kind, null included, throws a FormatException.
 */
#include "platform/skeleton/Json.h"

#include <cmath>

#include "platform/base/Errors.h"
#include "platform/engine/JsonParse.h"

namespace platform::skeleton::jsonio {

json ParseBounded(std::string_view text, const std::string& what, int maxDepth) {
    // The depth is checked on the raw text before the parser builds a tree from it.
    if (!engine::JsonNestsWithin(text, maxDepth))
        throw FormatException(what + ": nested too deeply");
    try {
        return json::parse(text.begin(), text.end());
    } catch (const json::exception& e) {
        throw FormatException(what + ": not valid JSON: " + e.what());
    }
}

float Number(const json& object, const char* key, float fallback, const std::string& where) {
    const auto it = object.find(key);
    if (it == object.end()) return fallback;
    if (!it->is_number()) throw FormatException(where + ": \"" + key + "\" is not a number");
    // Narrowing to float can overflow: 1e39 is a valid JSON number but becomes infinity here,
    // which the next check refuses.
    const float v = it->get<float>();
    if (!std::isfinite(v)) throw FormatException(where + ": \"" + key + "\" is out of range");
    return v;
}

std::string Text(const json& object, const char* key, const std::string& fallback,
                 const std::string& where) {
    const auto it = object.find(key);
    if (it == object.end()) return fallback;
    if (!it->is_string()) throw FormatException(where + ": \"" + key + "\" is not a text");
    return it->get<std::string>();
}

bool Flag(const json& object, const char* key, bool fallback, const std::string& where) {
    const auto it = object.find(key);
    if (it == object.end()) return fallback;
    if (!it->is_boolean()) throw FormatException(where + ": \"" + key + "\" is not a boolean");
    return it->get<bool>();
}

engine::Color ColorOf(const json& object, const char* key, engine::Color fallback,
                      const std::string& where) {
    const auto it = object.find(key);
    if (it == object.end()) return fallback;
    const json& v = *it;
    // The upper limit also keeps the loop below inside the four elements of c.
    if (!v.is_array() || v.size() < 3 || v.size() > 4)
        throw FormatException(where + ": \"" + key + "\" is not [r, g, b, a]");
    // Alpha starts at 1, so [0.5, 0, 0] yields 0.5, 0, 0, 1.
    float c[4] = {0, 0, 0, 1};
    for (std::size_t i = 0; i < v.size(); ++i) {
        if (!v[i].is_number())
            throw FormatException(where + ": \"" + key + "\" is not [r, g, b, a]");
        c[i] = v[i].get<float>();
    }
    return {c[0], c[1], c[2], c[3]};
}

}  // namespace platform::skeleton::jsonio
