/*
 * Turns a text into a fixed-length hex name by keyed hashing, and separately checks that a name is
 * a plain relative path. The hash key is read from Config at each call, so loading settings with
 * another key changes the names made afterwards.
 */
#include "foundation/CacheKey.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include "foundation/Config.h"
#include "platform/base/Errors.h"

namespace Tarvel {

namespace {

// The development key; the same value ships in resources/config/default.json.
constexpr std::string_view kDefaultHashKey = "TarvelDevelopmentHashKey01";

}  // namespace

std::string CacheKey(std::string_view text) {
    const std::string key = Config::Instance().GetString(kHashKeyKey, kDefaultHashKey);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    const unsigned char* data = reinterpret_cast<const unsigned char*>(text.data());
    if (!HMAC(EVP_sha1(), key.data(), static_cast<int>(key.size()), data, text.size(), digest,
              &length))
        throw platform::InvalidOperationException("HMAC-SHA1 failed");
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(std::size_t{length} * 2);
    // Each byte gives two digits, high half first: 0xA7 becomes "a7".
    for (unsigned int i = 0; i < length; ++i) {
        out.push_back(kHex[digest[i] >> 4]);
        out.push_back(kHex[digest[i] & 0x0f]);
    }
    return out;
}

bool IsPlainRelativeName(std::string_view s) {
    if (s.empty()) return false;
    std::size_t start = 0;
    // The test includes equality so that a trailing slash gets one more pass: for "a/" start
    // becomes 2, the size, and the empty segment is refused.
    while (start <= s.size()) {
        const std::size_t slash = s.find('/', start);
        const std::size_t end = slash == std::string_view::npos ? s.size() : slash;
        const std::string_view segment = s.substr(start, end - start);
        // An empty segment also means a leading or doubled slash.
        if (segment.empty() || segment == "." || segment == "..") return false;
        for (const char c : segment) {
            const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                            (c >= '0' && c <= '9') || c == '_' || c == '-' || c == '.';
            if (!ok) return false;
        }
        if (slash == std::string_view::npos) break;
        start = slash + 1;
    }
    return true;
}

}  // namespace Tarvel
