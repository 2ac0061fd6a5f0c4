// Compiles a pattern once into PCRE2 code and runs searches over it, copying the results out of
// PCRE2's buffers. The constructor compiles and reads the group names; Match does one search and
// builds a RegexMatch that owns its strings and names, so it can outlive both the text and the
// Regex. Matches calls Match repeatedly, moving the start byte forward. The code unit width must
// be set before pcre2.h is included, and with 8 the offsets count bytes.
#define PCRE2_CODE_UNIT_WIDTH 8
#include "platform/regex/Regex.h"

#include <pcre2.h>

#include "platform/base/Errors.h"

namespace platform::regex {

namespace {

std::string ErrorText(int code) {
    PCRE2_UCHAR buffer[256];
    const int n = pcre2_get_error_message(code, buffer, sizeof buffer);
    return n < 0 ? "unknown error" : std::string(reinterpret_cast<const char*>(buffer));
}

// One shared object, so that both Group overloads can return a reference even when there is
// nothing to refer to.
const RegexGroup& FailedGroup() {
    static const RegexGroup failed;
    return failed;
}

struct MatchDataFree {
    void operator()(pcre2_match_data* m) const { pcre2_match_data_free(m); }
};

}  // namespace

// A failed match has no groups, so even Group(0), and with it Value(), ends in the failed group.
const RegexGroup& RegexMatch::Group(std::size_t number) const {
    return number < groups_.size() ? groups_[number] : FailedGroup();
}

const RegexGroup& RegexMatch::Group(std::string_view name) const {
    for (const auto& [n, number] : names_) {
        if (n == name) return Group(number);
    }
    return FailedGroup();
}

struct Regex::Impl {
    std::string pattern;
    pcre2_code* code = nullptr;
    std::vector<std::pair<std::string, std::size_t>> names;
    // code is still null when the constructor throws for a bad pattern, since impl_ already exists
    // by then.
    ~Impl() {
        if (code) pcre2_code_free(code);
    }
};

Regex::Regex(std::string_view pattern, RegexOptions options) : impl_(std::make_unique<Impl>()) {
    impl_->pattern = std::string(pattern);
    // PCRE2_UTF also has PCRE2 check pattern and text for valid UTF-8, which is where Match gets
    // its UTF-8 errors.
    std::uint32_t flags = PCRE2_UTF | PCRE2_UCP;
    if (HasOption(options, RegexOptions::IgnoreCase)) flags |= PCRE2_CASELESS;
    if (HasOption(options, RegexOptions::Multiline)) flags |= PCRE2_MULTILINE;
    if (HasOption(options, RegexOptions::Singleline)) flags |= PCRE2_DOTALL;
    int error = 0;
    PCRE2_SIZE offset = 0;
    impl_->code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(impl_->pattern.data()),
                                impl_->pattern.size(), flags, &error, &offset, nullptr);
    if (!impl_->code) {
        throw ArgumentException(
            "bad regular expression at offset " + std::to_string(offset) + ": " + ErrorText(error),
            "pattern");
    }
    // The JIT is an optimisation only: the interpreter runs when it is unavailable.
    pcre2_jit_compile(impl_->code, PCRE2_JIT_COMPLETE);

    std::uint32_t count = 0, entrySize = 0;
    PCRE2_SPTR table = nullptr;
    pcre2_pattern_info(impl_->code, PCRE2_INFO_NAMECOUNT, &count);
    pcre2_pattern_info(impl_->code, PCRE2_INFO_NAMEENTRYSIZE, &entrySize);
    pcre2_pattern_info(impl_->code, PCRE2_INFO_NAMETABLE, &table);
    for (std::uint32_t i = 0; i < count; ++i) {
        PCRE2_SPTR entry = table + static_cast<std::size_t>(i) * entrySize;
        // An entry is a two-byte group number, high byte first, then the zero-terminated name:
        // bytes 1, 2 give 258.
        const std::size_t number = (static_cast<std::size_t>(entry[0]) << 8) | entry[1];
        impl_->names.emplace_back(reinterpret_cast<const char*>(entry + 2), number);
    }
}

// Defined here because destroying the unique_ptr needs the complete Impl.
Regex::~Regex() = default;
Regex::Regex(Regex&&) noexcept = default;
Regex& Regex::operator=(Regex&&) noexcept = default;

const std::string& Regex::Pattern() const {
    return impl_->pattern;
}

const std::vector<std::pair<std::string, std::size_t>>& Regex::GroupNames() const {
    return impl_->names;
}

RegexMatch Regex::Match(std::string_view text, std::size_t start) const {
    RegexMatch result;
    if (start > text.size()) return result;
    // Each call has its own match data, so concurrent searches share only the compiled code.
    std::unique_ptr<pcre2_match_data, MatchDataFree> data(
        pcre2_match_data_create_from_pattern(impl_->code, nullptr));
    if (!data) throw InvalidOperationException("regex: out of memory");
    // The start goes in as an offset, not by cutting the text, so lookbehinds and ^ still see what
    // comes before it.
    const int rc = pcre2_match(impl_->code, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(),
                               start, 0, data.get(), nullptr);
    if (rc == PCRE2_ERROR_NOMATCH) return result;
    if (rc < 0) {
        // The codes are negative and run downwards from ERR1 to ERR21, hence the reversed
        // comparison.
        if (rc <= PCRE2_ERROR_UTF8_ERR1 && rc >= PCRE2_ERROR_UTF8_ERR21) {
            throw FormatException("regex: text is not valid UTF-8: " + ErrorText(rc));
        }
        throw InvalidOperationException("regex: " + ErrorText(rc));
    }
    std::uint32_t captures = 0;
    pcre2_pattern_info(impl_->code, PCRE2_INFO_CAPTURECOUNT, &captures);
    const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(data.get());
    result.groups_.resize(captures + 1);
    for (std::size_t i = 0; i <= captures; ++i) {
        const PCRE2_SIZE b = ovector[2 * i], e = ovector[2 * i + 1];
        // rc is one more than the highest group that took part. For (a)|(b), text "a" gives rc 2,
        // so group 2 is skipped; text "b" gives rc 3 with group 1 unset.
        if (i >= static_cast<std::size_t>(rc) || b == PCRE2_UNSET) continue;
        auto& g = result.groups_[i];
        g.Success = true;
        g.Index = b;
        g.Length = e - b;
        g.Value = std::string(text.substr(b, e - b));
    }
    result.names_ = impl_->names;
    return result;
}

std::vector<RegexMatch> Regex::Matches(std::string_view text) const {
    std::vector<RegexMatch> out;
    std::size_t at = 0;
    // at may equal the size, so an empty match at the end counts: a* on "baa" matches at 0
    // (empty), 1 ("aa") and 3 (empty), then at becomes 4 and the loop ends.
    while (at <= text.size()) {
        RegexMatch m = Match(text, at);
        if (!m.Success()) break;
        const auto& whole = m.Value();
        std::size_t next = whole.Index + whole.Length;
        if (whole.Length == 0) {
            // Step over one whole character after an empty match.
            next = whole.Index + 1;
            while (next < text.size() && (static_cast<unsigned char>(text[next]) & 0xC0) == 0x80) {
                ++next;
            }
        }
        out.push_back(std::move(m));
        at = next;
    }
    return out;
}

}  // namespace platform::regex
