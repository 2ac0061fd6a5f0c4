#include "platform/engine/JsonParse.h"

#include "platform/base/Errors.h"

namespace platform::engine {

nlohmann::json ParseJson(std::string_view text, const std::string& what) {
    using json = nlohmann::json;
    const json::parser_callback_t bound = [&what](int depth, json::parse_event_t event, json&) {
        if ((event == json::parse_event_t::object_start ||
             event == json::parse_event_t::array_start) &&
            depth >= kMaxJsonDepth)
            throw FormatException(what + " is nested more than " + std::to_string(kMaxJsonDepth) +
                                  " levels deep");
        return true;
    };
    return json::parse(text.begin(), text.end(), bound);
}

}  // namespace platform::engine
