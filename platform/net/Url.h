#pragma once
// The origin part of an absolute http(s) address: scheme, host and port.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform::net {

struct UrlOrigin {
    std::string scheme;      // "https" or "http", lower case
    std::string host;        // lower case; IPv6 literals without brackets
    std::uint16_t port = 0;  // the scheme's default when none is written

    bool operator==(const UrlOrigin&) const = default;
};

// Reads the origin of `url`. Nothing for anything but a plain absolute http or
// https address: no user part ("user@host"), no back-slashes, white space or
// control characters, a port within range.
std::optional<UrlOrigin> ParseOrigin(std::string_view url);

}  // namespace platform::net
