#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "platform/base/Format.h"

namespace platform {
namespace {

// Fixed-point numbers used to go through printf, which takes the decimal
// point from the process locale.
TEST(FormatLocale, FixedPointIgnoresTheProcessLocale) {
    const char* old = std::setlocale(LC_NUMERIC, nullptr);
    const std::string saved = old ? old : "C";
    bool switched = false;
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8"})
        if (std::setlocale(LC_NUMERIC, name)) {
            switched = true;
            break;
        }
    EXPECT_EQ(Format("{0:F2}|{0:N1}|{0:0.0}", 1234.565), "1234.57|1,234.6|1234.6");
    EXPECT_EQ(Format("{0:F1}", -0.25f), "-0.3");
    EXPECT_EQ(Format("{0:F0}", 1e300).size(), 301u);
    std::setlocale(LC_NUMERIC, saved.c_str());
    if (!switched) GTEST_SKIP() << "no locale with a decimal comma installed";
}

}  // namespace
}  // namespace platform
