/*
 * Checks Base64Encode and Base64Decode against fixed pairs, a 256-byte round trip and a list of
 * malformed texts that the decoder must refuse with FormatException.
 */
#include "platform/codec/Base64.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/base/Errors.h"

namespace {

using namespace platform::codec;

Bytes FromText(std::string_view s) {
    return Bytes(s.begin(), s.end());
}

TEST(Base64, KnownVectors) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
    };
    for (const auto& [plain, encoded] : cases) {
        EXPECT_EQ(Base64Encode(FromText(plain)), encoded);
        EXPECT_EQ(Base64Decode(encoded), FromText(plain));
    }
}

TEST(Base64, EveryByteValueRoundTrips) {
    Bytes all;
    // Counting down from 255 makes both special characters appear: the first group, FF FE FD,
    // starts with six one-bits and gives '/', and the group starting with F9 gives '+' (0xF9 >> 2
    // is 62).
    for (int i = 0; i < 256; ++i) all.push_back(static_cast<std::uint8_t>(255 - i));
    const std::string text = Base64Encode(all);
    EXPECT_NE(text.find('+'), std::string::npos);
    EXPECT_NE(text.find('/'), std::string::npos);
    EXPECT_EQ(Base64Decode(text), all);
}

TEST(Base64, StrictDecoding) {
    // Padding may only close the text and must complete a group of four.
    for (const char* bad : {"Zg=", "Zm9v!A==", "Zg==Zg==", "Z===", "Zm=v", "Zm9v\n", " Zm9v",
                            "Zm9-", "Zm9_", "====", "Zg=A"})
        EXPECT_THROW(Base64Decode(bad), platform::FormatException) << bad;
}

}  // namespace
