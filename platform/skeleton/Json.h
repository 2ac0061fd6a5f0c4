#pragma once
// JSON reading shared by the skeleton files: parsing with a bound on nesting
// (the files may come from downloaded bundles) and typed member access that
// reports what is wrong as a FormatException.
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "platform/base/Math.h"

namespace platform::skeleton::jsonio {

using nlohmann::json;

// Parses text; invalid JSON or nesting deeper than maxDepth is a
// FormatException that starts with `what`.
json ParseBounded(std::string_view text, const std::string& what, int maxDepth);

// Optional members: the fallback when absent; a member of the wrong kind is a
// FormatException naming `where`.
float Number(const json& object, const char* key, float fallback, const std::string& where);
std::string Text(const json& object, const char* key, const std::string& fallback,
                 const std::string& where);
bool Flag(const json& object, const char* key, bool fallback, const std::string& where);
// [r, g, b, a] with channels 0..1 (a may be left out: 1).
engine::Color ColorOf(const json& object, const char* key, engine::Color fallback,
                      const std::string& where);

}  // namespace platform::skeleton::jsonio
