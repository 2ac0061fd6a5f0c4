// The composite formatter that every label goes through: one table of format
// string, arguments and expected text, then the malformed forms.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "platform/base/Errors.h"
#include "platform/base/Format.h"

namespace {

using platform::FormatArg;
using platform::FormatList;

TEST(Format, FormsTheGameUses) {
    const struct {
        const char* format;
        std::vector<FormatArg> args;
        const char* expected;
    } cases[] = {
        // Items, literal braces, repeated and reordered indexes.
        {"{0}/{1}", {"a", 2}, "a/2"},
        {"{1}{0}{1}", {"x", "y"}, "yxy"},
        {"{{{0}}}", {7}, "{7}"},
        {"", {}, ""},
        // Alignment, with and without spaces, counted in characters.
        {"{0,4}個", {12}, "  12個"},
        {"{0, 4}個", {12}, "  12個"},
        {"{0 ,4}", {1}, "   1"},
        {"{0,-4}|", {12}, "12  |"},
        {"{0,4}", {"あ"}, "   あ"},
        {"{0,-3}|", {"木の実"}, "木の実|"},
        {"{0,2}", {"long"}, "long"},
        {"{0,0:x2}", {255}, "ff"},
        // Integers.
        {"{0:N0}", {1234567}, "1,234,567"},
        {"{0:N0}%", {-1234}, "-1,234%"},
        {"{0:N0}", {999.5}, "1,000"},
        {"{0:N2}", {1234.5}, "1,234.50"},
        {"{0:D4}-{1:D2}-{2:D2}", {2024, 5, 1}, "2024-05-01"},
        {"{0:D2}", {-3}, "-03"},
        {"{0:x2}", {10}, "0a"},
        {"{0:X4}", {0xBEEF}, "BEEF"},
        {"{0:x}", {-1}, "ffffffffffffffff"},
        {"{0}", {std::numeric_limits<std::int64_t>::min()}, "-9223372036854775808"},
        {"{0}", {std::numeric_limits<std::uint64_t>::max()}, "18446744073709551615"},
        // Floats: fixed, custom patterns and the general form by default.
        {"{0:0.0}M", {12.345}, "12.3M"},
        {"{0:0.0}", {0.05}, "0.1"},
        {"{0:F1}", {2.25f}, "2.3"},
        {"{0:F2}", {-0.001}, "0.00"},
        {"{0:00}", {7}, "07"},
        {"{0:#,0}個", {1234567}, "1,234,567個"},
        {"{0:0.0#}", {1.5}, "1.5"},
        {"{0}", {1.0f / 3.0f}, "0.3333333"},
        {"{0}", {1e20f}, "1E+20"},
        {"{0}", {0.5f}, "0.5"},
        {"{0}", {2.0}, "2"},
        {"{0}", {1e-5f}, "1E-05"},
        {"{0}", {1.0 / 3.0}, "0.333333333333333"},
        {"{0:G3}", {1234.5}, "1.23E+03"},
        {"{0}", {-0.0f}, "0"},
        // Texts and booleans ignore number formats.
        {"{0:N0}", {"text"}, "text"},
        {"{0}", {true}, "True"},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatList(c.format, c.args), c.expected) << c.format;
}

TEST(Format, MalformedItemsAreFormatErrors) {
    for (const char* format : {"{", "}", "{0", "{a}", "{}", "{-1}", "{1}", "{0,}", "{0,x}",
                               "{0:Q2}", "{0:D2x}", "{0,4 4}"}) {
        EXPECT_THROW(FormatList(format, {1}), platform::FormatException) << format;
    }
    // Integer-only formats refuse a float.
    EXPECT_THROW(platform::Format("{0:D2}", 1.5), platform::FormatException);
    EXPECT_THROW(platform::Format("{0:x2}", 1.5), platform::FormatException);
}

}  // namespace
