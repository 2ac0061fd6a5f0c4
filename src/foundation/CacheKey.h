#pragma once
// The key that names every cached file: lower-case hex HMAC-SHA1 of a text's
// UTF-8 bytes under the configured hash key (40 characters). The asset manager
// names its files with it, and the record's layer and its tests find the same
// files with it without the asset manager.
#include <string>
#include <string_view>

namespace Tarvel {

// Configuration key of the hash key (26 printable ASCII characters; it must
// equal the server's). The value is a secret of the build: never logged.
inline constexpr const char* kHashKeyKey = "hashKey";

std::string CacheKey(std::string_view text);

// Logical names reach the built-in folder as relative paths: codes from game
// tables and other players' records take part in them, so only plain relative
// names of letters, digits, '_', '-' and '.' per segment (no "." or "..") are
// looked up there.
bool IsPlainRelativeName(std::string_view s);

}  // namespace Tarvel
