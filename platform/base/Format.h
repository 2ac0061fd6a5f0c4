#pragma once
// Composite formatting: "{index[,alignment][:format]}" with "{{" and "}}" as
// literal braces; spaces may follow the index and surround the alignment
// ("{0, 4}"). The alignment pads with spaces to that many characters (right
// aligned, left aligned when negative). Formats for numbers: D<n> (zero-padded
// integer), X<n> / x<n> (hexadecimal, zero-padded), N<n> (thousands
// separators, n decimals, default 2), F<n> (fixed, default 2), G<n> (general),
// and custom patterns of '0', '#', ',' and '.' such as "0.0", "00" or "#,0",
// with other text around them kept ("0.0M"). Without a format an integer is
// its digits and a float or double its general form (at most 7 or 15
// significant digits: "0.3333333", "1E+20"). Numbers always use '.' as the
// decimal point, whatever the device's locale.
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

namespace platform {

class FormatArg {
  public:
    using Value = std::variant<std::int64_t, std::uint64_t, double, float, std::string, bool>;

    template <class T>
    requires(std::is_integral_v<T> && !std::is_same_v<T, bool> && std::is_signed_v<T>)
        FormatArg(T v)
        : v_(static_cast<std::int64_t>(v)) {}
    template <class T>
    requires(std::is_integral_v<T> && !std::is_same_v<T, bool> && std::is_unsigned_v<T>)
        FormatArg(T v)
        : v_(static_cast<std::uint64_t>(v)) {}
    template <class T>
    requires std::is_enum_v<T> FormatArg(T v)
        : FormatArg(static_cast<std::underlying_type_t<T>>(v)) {}
    FormatArg(bool v) : v_(v) {}
    FormatArg(double v) : v_(v) {}
    FormatArg(float v) : v_(v) {}
    FormatArg(std::string v) : v_(std::move(v)) {}
    FormatArg(std::string_view v) : v_(std::string(v)) {}
    FormatArg(const char* v) : v_(std::string(v ? v : "")) {}

    const Value& value() const { return v_; }
    // The argument formatted with one format specifier (the part after ':').
    std::string Render(std::string_view spec) const;

  private:
    Value v_;
};

// Throws FormatException on a malformed format or an index without argument.
std::string FormatList(std::string_view format, const std::vector<FormatArg>& args);

template <class... Args>
std::string Format(std::string_view format, const Args&... args) {
    return FormatList(format, std::vector<FormatArg>{FormatArg(args)...});
}

// The general form of a number: at most 15 (double) or 7 (float) significant
// digits, scientific notation from 1E+15 (1E+07) up and below 1E-05 ("1.5",
// "0.3333333", "1E+20", "1E-05").
std::string GeneralNumber(double v);
std::string GeneralNumber(float v);

}  // namespace platform
