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

// True when no more than maxDepth arrays and objects of the text are open at
// once. One pass over the text, strings skipped; it does not check the rest of
// the syntax (the parser does). Checked before parsing, so the parser needs no
// per-value callback (which costs time quadratic in a list's length).
bool JsonNestsWithin(std::string_view text, int maxDepth);

}  // namespace platform::engine
