#pragma once
// Composite formatting: "{index[,alignment][:format]}" with "{{" and "}}" as
// literal braces. Supported formats for numbers: D<n> (zero-padded integer),
// N<n> (thousands separators, n decimals, default 2), F<n> (fixed, default 2),
// and custom patterns of '0', '#', ',' and '.' such as "0.0", "00" or "#,0".
// Numbers always use '.' as the decimal point, whatever the device's locale.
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
    FormatArg(T v) : v_(static_cast<std::int64_t>(v)) {}
    template <class T>
        requires(std::is_integral_v<T> && !std::is_same_v<T, bool> && std::is_unsigned_v<T>)
    FormatArg(T v) : v_(static_cast<std::uint64_t>(v)) {}
    template <class T>
        requires std::is_enum_v<T>
    FormatArg(T v) : FormatArg(static_cast<std::underlying_type_t<T>>(v)) {}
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

// Shortest text that reads back to the same value ("0.5", "1", "1E+20" style is
// not used: plain decimal notation with '.' is).
std::string NumberText(double v);
std::string NumberText(float v);

}  // namespace platform
