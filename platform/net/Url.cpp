/*
 * Cuts an address into scheme, host and port through string views, copying only the lower-cased
 * scheme and host. The text is narrowed step by step, and the first check that fails ends the
 * parse with nothing, so a result has passed them all.
 */
#include "platform/net/Url.h"

#include <charconv>

namespace platform::net {

namespace {
// Changes ASCII letters only, so the result does not depend on the locale.
std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}
}  // namespace

std::optional<UrlOrigin> ParseOrigin(std::string_view url) {
    for (const char c : url) {
        const auto u = static_cast<unsigned char>(c);
        if (u <= 0x20 || u == 0x7f || c == '\\') return std::nullopt;
    }
    const auto sep = url.find("://");
    if (sep == std::string_view::npos) return std::nullopt;
    UrlOrigin o;
    o.scheme = Lower(url.substr(0, sep));
    if (o.scheme == "https") {
        o.port = 443;
    } else if (o.scheme == "http") {
        o.port = 80;
    } else {
        return std::nullopt;
    }
    std::string_view rest = url.substr(sep + 3);
    const std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
    if (authority.find('@') != std::string_view::npos) return std::nullopt;
    std::string_view host = authority, port;
    // An IPv6 literal has colons of its own, so the port is looked for after the bracket:
    // "[::1]:8080" gives host "::1" and port "8080".
    if (!authority.empty() && authority.front() == '[') {
        const auto close = authority.find(']');
        if (close == std::string_view::npos) return std::nullopt;
        host = authority.substr(1, close - 1);
        const std::string_view after = authority.substr(close + 1);
        if (!after.empty()) {
            if (after.front() != ':') return std::nullopt;
            port = after.substr(1);
        }
    } else if (const auto colon = authority.rfind(':'); colon != std::string_view::npos) {
        host = authority.substr(0, colon);
        port = authority.substr(colon + 1);
    }
    if (host.empty()) return std::nullopt;
    if (!port.empty()) {
        unsigned value = 0;
        const auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), value);
        // Comparing end with the end of the text turns away trailing characters, as in "80x".
        if (ec != std::errc() || end != port.data() + port.size() || value == 0 || value > 65535) {
            return std::nullopt;
        }
        o.port = static_cast<std::uint16_t>(value);
    }
    o.host = Lower(host);
    return o;
}

}  // namespace platform::net
