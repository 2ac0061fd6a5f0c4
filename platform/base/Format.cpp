/*
 * Turns numbers, strings and bools into text, either one value with one specifier or a whole
 * format string with numbered items. FormatList scans the string, splits an item into index,
 * alignment and specifier, has FormatArg::Render make the text, and pads the result. Render picks
 * a form by the specifier's first character and builds it from helpers that mostly work on the
 * magnitude, so a minus sign is usually added once the digits are known. No state is kept between
 * calls, and a number's specifier that fits no form ends in a FormatException.
 */
#include "platform/base/Format.h"

#include <cctype>
#include <charconv>
#include <cmath>

#include "platform/base/Errors.h"

namespace platform {
namespace {

// A comma goes before digit i when the digits left, n - i, are a multiple of three: "1234567" has
// n = 7, so commas land at i = 1 and i = 4, giving "1,234,567". The input must be bare digits; a
// sign would be counted as one and "-123" would become "-,123".
std::string GroupThousands(const std::string& digits) {
    std::string out;
    const int n = static_cast<int>(digits.size());
    for (int i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

// Fixed notation of |v| rounded half away from zero to `decimals` places,
// always with '.' (std::to_chars ignores the process locale; printf does not).
std::string FixedAbs(long double v, int decimals) {
    // Rounding happens here because to_chars breaks exact ties to even: 2.5 at 0 decimals must
    // become 3, where to_chars alone would print 2.
    const long double scale = std::pow(10.0L, decimals);
    const long double r = std::round(std::fabs(v) * scale) / scale;
    std::string buf(128, '\0');
    for (;;) {
        const auto res = std::to_chars(buf.data(), buf.data() + buf.size(), r,
                                       std::chars_format::fixed, decimals);
        if (res.ec == std::errc{}) {
            buf.resize(static_cast<std::size_t>(res.ptr - buf.data()));
            return buf;
        }
        // The buffer was too small, so it grows and the conversion runs again. The largest double
        // has 309 digits before the point, too many for 128 bytes but not for 512, even with 99
        // decimals.
        buf.resize(buf.size() * 4);
    }
}

// Unsigned values, negative zero and NaN count as not negative.
bool IsNegative(const FormatArg::Value& v) {
    if (auto p = std::get_if<std::int64_t>(&v)) return *p < 0;
    if (auto p = std::get_if<double>(&v)) return *p < 0;
    if (auto p = std::get_if<float>(&v)) return *p < 0;
    return false;
}

// Strings and bools fall through to 0; Render returns before it could ask for them.
long double AsLongDouble(const FormatArg::Value& v) {
    if (auto p = std::get_if<std::int64_t>(&v)) return static_cast<long double>(*p);
    if (auto p = std::get_if<std::uint64_t>(&v)) return static_cast<long double>(*p);
    if (auto p = std::get_if<double>(&v)) return *p;
    if (auto p = std::get_if<float>(&v)) return *p;
    return 0;
}

bool IsInteger(const FormatArg::Value& v) {
    return std::holds_alternative<std::int64_t>(v) || std::holds_alternative<std::uint64_t>(v);
}

// The value must hold one of the two integer types, or the final std::get throws. The detour
// through *p + 1 takes -5 to 4 and then 5, and INT64_MIN to 9223372036854775808, which only the
// unsigned type can hold.
std::string IntegerAbsDigits(const FormatArg::Value& v) {
    if (auto p = std::get_if<std::int64_t>(&v)) {
        // Magnitude without overflow for INT64_MIN.
        const std::uint64_t m =
            *p < 0 ? static_cast<std::uint64_t>(-(*p + 1)) + 1 : static_cast<std::uint64_t>(*p);
        return std::to_string(m);
    }
    return std::to_string(std::get<std::uint64_t>(v));
}

// Reads a plain decimal number from 0 to 99, or returns def when there is none. FormatList also
// reads widths and argument indexes with it, so they share that limit.
int ParsePrecision(std::string_view s, int def) {
    if (s.empty()) return def;
    int p = 0;
    for (char c : s) {
        if (c < '0' || c > '9') throw FormatException("Format specifier was invalid.");
        p = p * 10 + (c - '0');
        // Checked after each digit, so p never exceeds 999 and a long run of digits cannot
        // overflow.
        if (p > 99) throw FormatException("Format specifier was invalid.");
    }
    return p;
}

// Custom numeric pattern: '0' forces a digit, '#' an optional digit, '.' the
// decimal point, ',' between digit placeholders turns on grouping.
std::string CustomPattern(const FormatArg::Value& v, std::string_view pat) {
    const auto dot = pat.find('.');
    const std::string_view intPart = pat.substr(0, dot);
    const std::string_view fracPart = dot == std::string_view::npos ? "" : pat.substr(dot + 1);
    int minInt = 0;
    bool group = false;
    for (char c : intPart) {
        if (c == '0') ++minInt;
        if (c == ',') group = true;
    }
    // maxFrac sets where rounding happens, minFrac how many decimals stay even when zero. "0.0#"
    // gives 2 and 1, so 1.5 becomes "1.50" and is trimmed to "1.5".
    int minFrac = 0, maxFrac = 0;
    for (char c : fracPart) {
        if (c == '0') ++minFrac, ++maxFrac;
        if (c == '#') ++maxFrac;
    }
    std::string fixed = FixedAbs(AsLongDouble(v), maxFrac);
    std::string ip = fixed, fp;
    if (auto d = fixed.find('.'); d != std::string::npos) {
        ip = fixed.substr(0, d);
        fp = fixed.substr(d + 1);
    }
    while (static_cast<int>(fp.size()) > minFrac && !fp.empty() && fp.back() == '0') fp.pop_back();
    // Leading zeros beyond the pattern's forced digits are dropped.
    while (ip.size() > 1 && ip[0] == '0' && static_cast<int>(ip.size()) > minInt) ip.erase(0, 1);
    // With no forced integer digit a lone zero is dropped: 0.5 with "#.##" gives ".5".
    if (ip == "0" && minInt == 0) ip.clear();
    while (static_cast<int>(ip.size()) < minInt) ip.insert(ip.begin(), '0');
    // Grouping follows the padding so that forced zeros are grouped too: 12 with "0,000" becomes
    // "0012", then "0,012".
    if (group) ip = GroupThousands(ip);
    std::string out = ip;
    if (!fp.empty()) out += "." + fp;
    // Zero with "#" has lost all its digits by now and still has to print something.
    if (out.empty()) out = "0";
    // A value that rounds to zero loses its sign: -0.04 with "0.0" prints "0.0".
    const bool allZero = out.find_first_not_of("0.,") == std::string::npos;
    if (IsNegative(v) && !allZero) out.insert(out.begin(), '-');
    return out;
}

// The general ("G") form with at most `digits` significant digits: fixed
// notation while the exponent is from -5 up to digits - 1, otherwise
// scientific as "1.5E+20" / "1E-05"; no trailing zeros.
std::string General(double v, int digits) {
    // These are spelled out first because to_chars would write "nan" and "inf".
    if (std::isnan(v)) return "NaN";
    if (std::isinf(v)) return v > 0 ? "Infinity" : "-Infinity";
    if (v == 0) return "0";  // negative zero too
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, digits);
    std::string s(buf, r.ptr);
    for (char& c : s)
        if (c == 'e') c = 'E';
    return s;
}

// Digits of an integer in base 16, at least `width` of them; a negative value
// is written as its 64-bit two's complement.
std::string Hex(const FormatArg::Value& v, int width, bool upper) {
    std::uint64_t bits = 0;
    if (auto p = std::get_if<std::int64_t>(&v)) bits = static_cast<std::uint64_t>(*p);
    if (auto p = std::get_if<std::uint64_t>(&v)) bits = *p;
    const char* alphabet = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    std::string out;
    // The body runs once even for zero, which yields "0" instead of an empty string.
    do {
        out.insert(out.begin(), alphabet[bits & 0xF]);
        bits >>= 4;
    } while (bits != 0);
    while (static_cast<int>(out.size()) < width) out.insert(out.begin(), '0');
    return out;
}

// Characters (code points) of a UTF-8 text; a byte that starts no character
// counts as one.
std::size_t CharacterCount(std::string_view s) {
    std::size_t n = 0;
    // UTF-8 continuation bytes have the form 10xxxxxx and are skipped, so the three bytes of "個"
    // count once.
    for (const char c : s)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
    return n;
}

// Moves the caller's view and leaves the text alone; tabs are not skipped.
void SkipSpaces(std::string_view& s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
}

}  // namespace

std::string GeneralNumber(double v) {
    return General(v, 15);
}

// Seven digits hide the noise that widening exposes: 0.1f is about 0.10000000149 as a double but
// prints as "0.1".
std::string GeneralNumber(float v) {
    return General(static_cast<double>(v), 7);
}

// Strings and bools ignore the specifier, even a malformed one. After those two returns the value
// is known to be a number, which the rest relies on.
std::string FormatArg::Render(std::string_view spec) const {
    if (auto s = std::get_if<std::string>(&v_)) return *s;
    if (auto b = std::get_if<bool>(&v_)) return *b ? "True" : "False";
    if (spec.empty() || spec == "G" || spec == "g") {
        if (IsInteger(v_)) return (IsNegative(v_) ? "-" : "") + IntegerAbsDigits(v_);
        if (auto f = std::get_if<float>(&v_)) return GeneralNumber(*f);
        return GeneralNumber(std::get<double>(v_));
    }
    const char kind = spec[0];
    const std::string_view rest = spec.substr(1);
    const bool neg = IsNegative(v_);
    switch (kind) {
        case 'D':
        case 'd': {
            if (!IsInteger(v_)) throw FormatException("Format specifier was invalid.");
            std::string digits = IntegerAbsDigits(v_);
            // The width counts digits without the sign: -5 as D3 is "-005".
            const int width = ParsePrecision(rest, 1);
            while (static_cast<int>(digits.size()) < width) digits.insert(digits.begin(), '0');
            return (neg ? "-" : "") + digits;
        }
        case 'N':
        case 'n': {
            const int prec = ParsePrecision(rest, 2);
            // Whole numbers without decimals skip the floating-point route, so all digits survive
            // even where long double is no wider than double.
            std::string fixed = IsInteger(v_) && prec == 0 ? IntegerAbsDigits(v_)
                                                           : FixedAbs(AsLongDouble(v_), prec);
            std::string ip = fixed, fp;
            if (auto d = fixed.find('.'); d != std::string::npos) {
                ip = fixed.substr(0, d);
                // The point stays in fp, so it can be appended as it is: 1234.5 as N2 splits into
                // "1234" and ".50" and joins to "1,234.50".
                fp = fixed.substr(d);
            }
            std::string out = GroupThousands(ip) + fp;
            if (neg && out.find_first_not_of("0.,") != std::string::npos) out.insert(0, "-");
            return out;
        }
        case 'X':
        case 'x': {
            if (!IsInteger(v_)) throw FormatException("Format specifier was invalid.");
            // The letter's case selects the digits' case: 255 is "00FF" as X4 and "ff" as x.
            return Hex(v_, ParsePrecision(rest, 1), kind == 'X');
        }
        case 'G':
        case 'g': {
            // Zero stands for no precision given. An integer then keeps all its digits, while 1234
            // as G3 goes through General and becomes "1.23E+03".
            const int digits = ParsePrecision(rest, 0);
            if (IsInteger(v_) && digits == 0) return (neg ? "-" : "") + IntegerAbsDigits(v_);
            const bool single = std::holds_alternative<float>(v_);
            const int p = digits > 0 ? digits : (single ? 7 : 15);
            std::string out = General(static_cast<double>(AsLongDouble(v_)), p);
            if (kind == 'g')
                for (char& c : out)
                    if (c == 'E') c = 'e';
            return out;
        }
        case 'F':
        case 'f': {
            const int prec = ParsePrecision(rest, 2);
            std::string out = FixedAbs(AsLongDouble(v_), prec);
            // As with N, no sign is left on a rounded zero: -0.4 as F0 is "0".
            if (neg && out.find_first_not_of("0.") != std::string::npos) out.insert(0, "-");
            return out;
        }
        default: {
            // A letter with digits is a standard format this formatter lacks.
            if (std::isalpha(static_cast<unsigned char>(kind)) &&
                rest.find_first_not_of("0123456789") == std::string_view::npos)
                throw FormatException("Format specifier was invalid.");
            // A custom pattern: one run of digit placeholders ('0', '#', ',',
            // '.'), with any text before and after it kept ("0.0M", "#,0個").
            const auto first = spec.find_first_of("0#");
            if (first == std::string_view::npos)
                throw FormatException("Format specifier was invalid.");
            // Points directly before the first placeholder belong to the pattern, so 0.5 with
            // ".00" gives ".50".
            std::size_t begin = first;
            while (begin > 0 && spec[begin - 1] == '.') --begin;
            std::size_t end = first;
            while (end < spec.size() &&
                   std::string_view("0#.,").find(spec[end]) != std::string_view::npos)
                ++end;
            // The sign comes from CustomPattern and so stands after any leading text. 1.25 with
            // "0.0M" rounds to "1.3" and keeps the "M".
            return std::string(spec.substr(0, begin)) +
                   CustomPattern(v_, spec.substr(begin, end - begin)) +
                   std::string(spec.substr(end));
        }
    }
}

// Works in one pass: i jumps to an item's closing brace and the loop steps past it. Arguments that
// no item names are ignored.
std::string FormatList(std::string_view format, const std::vector<FormatArg>& args) {
    std::string out;
    out.reserve(format.size() + 16);
    for (std::size_t i = 0; i < format.size(); ++i) {
        const char c = format[i];
        if (c == '}') {
            if (i + 1 < format.size() && format[i + 1] == '}') {
                out += '}';
                ++i;
                continue;
            }
            throw FormatException("Input string was not in a correct format.");
        }
        if (c != '{') {
            out += c;
            continue;
        }
        if (i + 1 < format.size() && format[i + 1] == '{') {
            out += '{';
            ++i;
            continue;
        }
        // The first closing brace ends the item, so a specifier cannot contain one.
        const auto close = format.find('}', i);
        if (close == std::string_view::npos)
            throw FormatException("Input string was not in a correct format.");
        std::string_view item = format.substr(i + 1, close - i - 1);
        i = close;
        std::string_view spec;
        // The colon is split off before the comma is looked for, so that the comma in "{0:#,0}"
        // stays in the specifier and is not taken for an alignment.
        if (auto colon = item.find(':'); colon != std::string_view::npos) {
            spec = item.substr(colon + 1);
            item = item.substr(0, colon);
        }
        int align = 0;
        if (auto comma = item.find(','); comma != std::string_view::npos) {
            // Spaces may stand after the comma and around the width ("{0, 4}").
            std::string_view a = item.substr(comma + 1);
            item = item.substr(0, comma);
            SkipSpaces(a);
            while (!a.empty() && a.back() == ' ') a.remove_suffix(1);
            bool left = !a.empty() && a[0] == '-';
            if (left) a.remove_prefix(1);
            if (a.empty() || a.find_first_not_of("0123456789") != std::string_view::npos)
                throw FormatException("Input string was not in a correct format.");
            // The text is known to be non-empty digits here, so the default of -1 is never
            // returned.
            align = ParsePrecision(a, -1);
            if (left) align = -align;
        }
        // Spaces may follow the index.
        while (!item.empty() && item.back() == ' ') item.remove_suffix(1);
        // Only trailing spaces were removed, so "{ 0}" is rejected, as is an empty "{}".
        if (item.empty() || item.find_first_not_of("0123456789") != std::string_view::npos)
            throw FormatException("Input string was not in a correct format.");
        const std::size_t index = static_cast<std::size_t>(ParsePrecision(item, 0));
        if (index >= args.size())
            throw FormatException(
                "Index (zero based) must be less than the size of the argument list.");
        std::string text = args[index].Render(spec);
        // The width counts characters, not bytes.
        const std::size_t width = static_cast<std::size_t>(align < 0 ? -align : align);
        const std::size_t length = CharacterCount(text);
        // Text already wider than the field is kept whole. 7 becomes "   7" with "{0,4}" and "7
        // " with "{0,-4}".
        if (length < width) {
            const std::string pad(width - length, ' ');
            text = align > 0 ? pad + text : text + pad;
        }
        out += text;
    }
    return out;
}

}  // namespace platform
