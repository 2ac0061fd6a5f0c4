/*
 * Measures bracket depth in a flat scan before nlohmann::json sees the text, so text nested too
 * deeply never reaches the parser.
 */
#include "platform/engine/JsonParse.h"

#include "platform/base/Errors.h"

namespace platform::engine {

bool JsonNestsWithin(std::string_view text, int maxDepth) {
    int open = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        switch (text[i]) {
            case '"':
                // Past the string: its closing quote is the first one without
                // a backslash escaping it.
                for (++i; i < text.size() && text[i] != '"'; ++i)
                    if (text[i] == '\\') ++i;
                break;
            case '[':
            case '{':
                // With maxDepth 2, [[1],[2]] peaks at 2 and passes, while [[[ fails at its third
                // bracket.
                if (++open > maxDepth) return false;
                break;
            case ']':
            case '}':
                // A stray closing bracket must not push the count below zero, or later openings
                // would be undercounted.
                if (open > 0) --open;
                break;
            default:
                break;
        }
    }
    return true;
}

nlohmann::json ParseJson(std::string_view text, const std::string& what) {
    if (!JsonNestsWithin(text, kMaxJsonDepth))
        throw FormatException(what + " is nested more than " + std::to_string(kMaxJsonDepth) +
                              " levels deep");
    return nlohmann::json::parse(text.begin(), text.end());
}

}  // namespace platform::engine
