#pragma once
// Reading widget properties from a template's component object. Absent keys
// leave the value as it is; a key of the wrong kind is a FormatException naming
// the key.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/base/Math.h"
#include "platform/widgets/Curve.h"

namespace platform::widgets::json {

void Read(const nlohmann::json& p, const char* key, bool& out);
void Read(const nlohmann::json& p, const char* key, float& out);
void Read(const nlohmann::json& p, const char* key, std::int32_t& out);
void Read(const nlohmann::json& p, const char* key, std::string& out);
// [x, y] or [x, y, z]; a missing z keeps the current one.
void Read(const nlohmann::json& p, const char* key, engine::Vector3& out);
void Read(const nlohmann::json& p, const char* key, engine::Vector2& out);
// [r, g, b] or [r, g, b, a] (0 to 1), or "RRGGBB" / "RRGGBBAA" in hex.
void Read(const nlohmann::json& p, const char* key, engine::Color& out);
// A list of keys [time, value] or [time, value, inTangent, outTangent];
// present, it replaces the curve.
void Read(const nlohmann::json& p, const char* key, Curve& out);

}  // namespace platform::widgets::json
