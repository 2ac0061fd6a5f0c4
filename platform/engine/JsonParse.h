#pragma once
// JSON from files and peers, parsed with a bound on nesting: arrays and objects
// nested deeper than kMaxJsonDepth are refused while parsing, before the
// document is built, so that a crafted file cannot exhaust the stack of the
// code that walks or destroys it.
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace platform::engine {

inline constexpr int kMaxJsonDepth = 256;

// The document of text. Nesting beyond kMaxJsonDepth is a FormatException
// naming `what`; malformed JSON is the parser's exception (json::exception).
nlohmann::json ParseJson(std::string_view text, const std::string& what);

}  // namespace platform::engine
