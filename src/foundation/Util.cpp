#include "foundation/Util.h"

#include <atomic>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "foundation/Exceptions.h"
#include "platform/base/Errors.h"
#include "platform/base/Format.h"
#include "platform/engine/Application.h"

namespace Tarvel::Util {

namespace {

std::atomic<Registration>& InstalledRegistration() {
    static std::atomic<Registration> r{nullptr};
    return r;
}

// The folder named in BadDataException's texts is the engine's temporary cache
// folder; a failure to provide it falls back to the system's temporary folder,
// so the error texts can always be built.
std::string CacheFolderForErrors() {
    try {
        return platform::engine::Application::TemporaryCacheFolder();
    } catch (...) {
        std::error_code ec;
        auto p = std::filesystem::temp_directory_path(ec);
        if (ec) return "/tmp";
        auto s = p.string();
        while (s.size() > 1 && s.back() == '/') s.pop_back();
        return s;
    }
}

const bool kCacheFolderWired = [] {
    BadDataException::SetCacheFolderProvider(&CacheFolderForErrors);
    return true;
}();

// Length of the UTF-8 sequence starting at text[i], or 0 when the bytes there
// do not form a valid character.
std::size_t SequenceLength(std::string_view text, std::size_t i) {
    const auto b0 = static_cast<unsigned char>(text[i]);
    if (b0 < 0x80) return 1;
    std::size_t n;
    char32_t cp;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        n = 2;
        cp = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        n = 3;
        cp = b0 & 0x0F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        n = 4;
        cp = b0 & 0x07;
    } else {
        return 0;
    }
    if (i + n > text.size()) return 0;
    for (std::size_t k = 1; k < n; ++k) {
        const auto b = static_cast<unsigned char>(text[i + k]);
        if ((b & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (b & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not characters.
    if ((n == 3 && cp < 0x800) || (n == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
        (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return n;
}

}  // namespace

void MessagePackResolvers() {
    const Registration registration = InstalledRegistration().load();
    if (!registration)
        throw platform::NotSupportedException("No formatter chain is installed for the serialiser");
    try {
        registration();
    } catch (const platform::InvalidOperationException&) {
        // The serialiser has served a lookup already: the chain in place stays.
    }
}

Registration SetMessagePackRegistration(Registration registration) {
    return InstalledRegistration().exchange(registration);
}

void WireCacheFolder() {
    (void)kCacheFolderWired;
    BadDataException::SetCacheFolderProvider(&CacheFolderForErrors);
}

std::string PersistentDataPath() {
    const std::string folder = platform::engine::Application::PrivateFilesFolder();
    std::error_code ec;
    auto canonical = std::filesystem::canonical(folder, ec);
    if (ec)
        throw platform::IOException("The private files folder '" + folder +
                                    "' cannot be resolved: " + ec.message());
    return canonical.string();
}

std::string GeneralFloat(float value) {
    return platform::GeneralNumber(value);
}

std::string VectorToString(platform::engine::Vector3 v) {
    return platform::Format("{0}x{1}x{2}", GeneralFloat(v.x), GeneralFloat(v.y), GeneralFloat(v.z));
}

String Strimwidth(const String& text, std::int32_t length) {
    if (text.IsNullOrEmpty()) return text;
    const std::string_view s = text.view();
    const std::int64_t limit = 2 * static_cast<std::int64_t>(length);
    std::int64_t width = 0;
    std::size_t end = 0;
    while (end < s.size()) {
        std::size_t n = SequenceLength(s, end);
        // A byte that does not start a valid character counts as one wide
        // character of its own.
        if (n == 0) n = 1;
        width += (n == 1 && static_cast<unsigned char>(s[end]) < 0x80) ? 1 : 2;
        if (width > limit) break;
        end += n;
    }
    return String(std::string(s.substr(0, end)));
}

}  // namespace Tarvel::Util
