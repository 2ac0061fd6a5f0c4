#pragma once
// Regular expressions on PCRE2, over UTF-8 text. Character classes follow Unicode
// (\d is any decimal digit, \s any white space, \w any letter or digit), and "."
// matches every character but a line feed unless Singleline is set. Named groups
// are written (?<name>...). A compiled expression is immutable and may be shared
// between threads.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::regex {

enum class RegexOptions : std::uint32_t {
    None = 0,
    IgnoreCase = 1,  // letters match either case
    Multiline = 2,   // ^ and $ match at every line
    Singleline = 4,  // "." matches line feeds too
};
constexpr RegexOptions operator|(RegexOptions a, RegexOptions b) {
    return static_cast<RegexOptions>(static_cast<std::uint32_t>(a) | static_cast<std::uint32_t>(b));
}
constexpr bool HasOption(RegexOptions set, RegexOptions o) {
    return (static_cast<std::uint32_t>(set) & static_cast<std::uint32_t>(o)) != 0;
}

// One group of a match. A group that took no part in the match has Success false,
// an empty Value and Index npos.
struct RegexGroup {
    bool Success = false;
    std::string Value;
    std::size_t Index = std::string::npos;  // byte offset in the searched text
    std::size_t Length = 0;                 // in bytes
};

class Regex;

// The result of a search. A failed match has Success false and no groups.
class RegexMatch {
  public:
    bool Success() const { return !groups_.empty(); }
    // The whole match (group 0).
    const RegexGroup& Value() const { return Group(0); }
    // Group by number; a number beyond the expression's groups gives a failed group.
    const RegexGroup& Group(std::size_t number) const;
    // Group by name; an unknown name gives a failed group.
    const RegexGroup& Group(std::string_view name) const;
    std::size_t GroupCount() const { return groups_.size(); }

  private:
    friend class Regex;
    std::vector<RegexGroup> groups_;
    std::vector<std::pair<std::string, std::size_t>> names_;
};

class Regex {
  public:
    // Throws ArgumentException naming the offset for a bad pattern.
    explicit Regex(std::string_view pattern, RegexOptions options = RegexOptions::None);
    ~Regex();
    Regex(Regex&&) noexcept;
    Regex& operator=(Regex&&) noexcept;

    // The first match at or after byte `start`, searched anywhere in the text.
    // Text that is not valid UTF-8 throws FormatException.
    RegexMatch Match(std::string_view text, std::size_t start = 0) const;
    bool IsMatch(std::string_view text) const { return Match(text).Success(); }
    // Every non-overlapping match, left to right.
    std::vector<RegexMatch> Matches(std::string_view text) const;

    const std::string& Pattern() const;
    // Group names and numbers, by number.
    const std::vector<std::pair<std::string, std::size_t>>& GroupNames() const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace platform::regex
