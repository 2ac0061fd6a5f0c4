/*
 * Typed lookups into a JSON object, one overload per target type and without shared state. Each
 * overload finds its value through Find and leaves the target alone when that gives null, so the
 * caller sets the default beforehand. Wrong shapes and kinds go to Bad, which throws. Floats,
 * vectors, array colors and curve keys all take their components through Number, so they share one
 * rule for what counts as a number.
 */
#include "platform/widgets/JsonRead.h"

#include <cmath>

#include "platform/base/Errors.h"

namespace platform::widgets::json {

namespace {

// Does not return, so callers use it as a plain guard and the code after the check can rely on the
// condition.
[[noreturn]] void Bad(const char* key, const char* what) {
    throw FormatException(std::string("property '") + key + "' must be " + what);
}

// An explicit JSON null counts as absent, and so does any key when p is not an object. The pointer
// refers into p and is valid only while p is unchanged.
const nlohmann::json* Find(const nlohmann::json& p, const char* key) {
    if (!p.is_object()) return nullptr;
    auto it = p.find(key);
    return it == p.end() || it->is_null() ? nullptr : &*it;
}

// Finiteness is checked on the double, before the narrowing to float.
float Number(const nlohmann::json& v, const char* key) {
    if (!v.is_number()) Bad(key, "a number");
    const double d = v.get<double>();
    if (!std::isfinite(d)) Bad(key, "a finite number");
    return static_cast<float>(d);
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

void Read(const nlohmann::json& p, const char* key, bool& out) {
    if (const auto* v = Find(p, key)) {
        if (!v->is_boolean()) Bad(key, "true or false");
        out = v->get<bool>();
    }
}

void Read(const nlohmann::json& p, const char* key, float& out) {
    if (const auto* v = Find(p, key)) out = Number(*v, key);
}

// Only JSON integers pass: 2.0 is refused although its value is whole. The value is taken as 64
// bits first, so 3000000000 is reported instead of wrapping to a negative number.
void Read(const nlohmann::json& p, const char* key, std::int32_t& out) {
    if (const auto* v = Find(p, key)) {
        if (!v->is_number_integer()) Bad(key, "a whole number");
        const auto n = v->get<std::int64_t>();
        if (n < INT32_MIN || n > INT32_MAX) Bad(key, "a 32-bit number");
        out = static_cast<std::int32_t>(n);
    }
}

void Read(const nlohmann::json& p, const char* key, std::string& out) {
    if (const auto* v = Find(p, key)) {
        if (!v->is_string()) Bad(key, "a text");
        out = v->get<std::string>();
    }
}

void Read(const nlohmann::json& p, const char* key, engine::Vector3& out) {
    if (const auto* v = Find(p, key)) {
        if (!v->is_array() || v->size() < 2 || v->size() > 3) Bad(key, "[x, y] or [x, y, z]");
        out.x = Number((*v)[0], key);
        out.y = Number((*v)[1], key);
        if (v->size() == 3) out.z = Number((*v)[2], key);
    }
}

void Read(const nlohmann::json& p, const char* key, engine::Vector2& out) {
    if (const auto* v = Find(p, key)) {
        if (!v->is_array() || v->size() != 2) Bad(key, "[x, y]");
        out.x = Number((*v)[0], key);
        out.y = Number((*v)[1], key);
    }
}

void Read(const nlohmann::json& p, const char* key, engine::Color& out) {
    const auto* v = Find(p, key);
    if (!v) return;
    if (v->is_string()) {
        const std::string s = v->get<std::string>();
        if (s.size() != 6 && s.size() != 8) Bad(key, "\"RRGGBB\" or \"RRGGBBAA\"");
        // Alpha starts at 1 for the six-digit form. "FF8000" gives 255/255, 128/255 and 0/255, so
        // about (1, 0.502, 0, 1).
        float ch[4] = {0, 0, 0, 1};
        for (std::size_t i = 0; i < s.size() / 2; ++i) {
            const int hi = HexDigit(s[2 * i]), lo = HexDigit(s[2 * i + 1]);
            if (hi < 0 || lo < 0) Bad(key, "\"RRGGBB\" or \"RRGGBBAA\"");
            ch[i] = static_cast<float>(hi * 16 + lo) / 255.0f;
        }
        out = {ch[0], ch[1], ch[2], ch[3]};
        return;
    }
    if (!v->is_array() || v->size() < 3 || v->size() > 4) Bad(key, "[r, g, b] or [r, g, b, a]");
    out.r = Number((*v)[0], key);
    out.g = Number((*v)[1], key);
    out.b = Number((*v)[2], key);
    // A missing alpha becomes opaque; it does not keep the current one, unlike z in the Vector3
    // overload.
    out.a = v->size() == 4 ? Number((*v)[3], key) : 1.0f;
}

void Read(const nlohmann::json& p, const char* key, Curve& out) {
    const auto* v = Find(p, key);
    if (!v) return;
    if (!v->is_array()) Bad(key, "a list of keys");
    // Built aside and moved in at the end, so a bad key halfway through the list leaves the old
    // curve whole. An empty list gives a curve without keys.
    Curve curve;
    for (const auto& k : *v) {
        if (!k.is_array() || (k.size() != 2 && k.size() != 4))
            Bad(key, "keys of [time, value] or [time, value, inTangent, outTangent]");
        // Tangents come as a pair or not at all; a two-element key gets 0 for both.
        curve.AddKey({Number(k[0], key), Number(k[1], key), k.size() == 4 ? Number(k[2], key) : 0,
                      k.size() == 4 ? Number(k[3], key) : 0});
    }
    out = std::move(curve);
}

}  // namespace platform::widgets::json
