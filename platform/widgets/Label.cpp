#include "platform/widgets/Label.h"

#include <array>
#include <nlohmann/json.hpp>

#include "platform/widgets/JsonRead.h"

namespace platform::widgets {

namespace {

bool IsHex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool AllHex(std::string_view s) {
    for (char c : s)
        if (!IsHex(c)) return false;
    return true;
}

constexpr std::array<std::string_view, 15> kStyleTags = {
    "-", "b", "/b", "i", "/i", "u", "/u", "s", "/s", "sub", "/sub", "sup", "/sup", "c", "/c"};

}  // namespace

std::size_t Label::MarkupTagLength(std::string_view text) {
    if (text.size() < 3 || text[0] != '[') return 0;
    const auto close = text.find(']', 1);
    if (close == std::string_view::npos) return 0;
    const std::string_view inner = text.substr(1, close - 1);
    const std::size_t length = close + 1;
    if ((inner.size() == 6 || inner.size() == 8) && AllHex(inner)) return length;
    for (auto tag : kStyleTags)
        if (inner == tag) return length;
    if (inner == "/url" || (inner.size() > 4 && inner.substr(0, 4) == "url=")) return length;
    return 0;
}

std::string Label::StripMarkup(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        if (text[i] == '[') {
            if (const std::size_t n = MarkupTagLength(text.substr(i)); n > 0) {
                i += n;
                continue;
            }
        }
        out += text[i++];
    }
    return out;
}

void Label::ReadProperties(const nlohmann::json& p) {
    Widget::ReadProperties(p);
    json::Read(p, "text", text_);
    json::Read(p, "markup", markup_);
}

}  // namespace platform::widgets
