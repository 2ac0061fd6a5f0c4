/*
 * Converts bytes to Base64 text and back, three bytes to four characters at a time. Both
 * directions gather a group in a 24-bit value, with the first byte or character in the highest
 * bits. The decoding table is built at compile time from the encoding alphabet, so the two cannot
 * drift apart.
 */
#include "platform/codec/Base64.h"

#include <array>

#include "platform/base/Errors.h"

namespace platform::codec {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr std::array<std::int8_t, 256> MakeDecodeTable() {
    std::array<std::int8_t, 256> t{};
    // -1 marks a character outside the alphabet. That includes '=', so padding in the wrong place
    // fails as an invalid character.
    for (auto& v : t) v = -1;
    for (int i = 0; i < 64; ++i)
        t[static_cast<unsigned char>(kAlphabet[i])] = static_cast<std::int8_t>(i);
    return t;
}

constexpr auto kDecode = MakeDecodeTable();

}  // namespace

std::string Base64Encode(ByteView data) {
    std::string out;
    // Rounds up to whole groups: 4 bytes give (4 + 2) / 3 * 4 = 8 characters.
    out.reserve((data.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= data.size(); i += 3) {
        // The bytes 4D 61 6E become 0x4D616E, which splits into 19, 22, 5 and 46, or "TWFu".
        const std::uint32_t v = (data[i] << 16) | (data[i + 1] << 8) | data[i + 2];
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += kAlphabet[v & 63];
    }
    const std::size_t rest = data.size() - i;
    if (rest == 1) {
        // A lone byte fills the first character and two bits of the second; the other bits are
        // zero. 4D gives 19 and 16, so "TQ==".
        const std::uint32_t v = data[i] << 16;
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += "==";
    } else if (rest == 2) {
        const std::uint32_t v = (data[i] << 16) | (data[i + 1] << 8);
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += '=';
    }
    return out;
}

Bytes Base64Decode(std::string_view text) {
    // Whole groups let the loop read text[i + 3] without a bounds check. Empty text passes and
    // gives no bytes.
    if (text.size() % 4 != 0)
        throw FormatException("Base64: length " + std::to_string(text.size()) +
                              " is not a multiple of 4");
    Bytes out;
    out.reserve(text.size() / 4 * 3);
    for (std::size_t i = 0; i < text.size(); i += 4) {
        const bool last = i + 4 == text.size();
        int pad = 0;
        if (last) {
            // A '=' in third place counts only when the fourth is '=' too; in "TQ=A" pad stays 0
            // and the '=' is refused below.
            if (text[i + 3] == '=') pad = text[i + 2] == '=' ? 2 : 1;
        }
        std::uint32_t v = 0;
        for (int k = 0; k < 4; ++k) {
            const char c = text[i + static_cast<std::size_t>(k)];
            if (k >= 4 - pad) {
                // Padding shifts in zeros, so the real bits end up where a full group has them.
                v <<= 6;
                continue;
            }
            // The cast matters where char is signed: a byte above 0x7F would otherwise be a
            // negative index.
            const std::int8_t d = kDecode[static_cast<unsigned char>(c)];
            if (d < 0)
                throw FormatException(std::string("Base64: invalid character at position ") +
                                      std::to_string(i + static_cast<std::size_t>(k)));
            v = (v << 6) | static_cast<std::uint32_t>(d);
        }
        out.push_back(static_cast<std::uint8_t>(v >> 16));
        // Each '=' stands for one byte less: "TQ==" yields only 4D.
        if (pad < 2) out.push_back(static_cast<std::uint8_t>(v >> 8));
        if (pad < 1) out.push_back(static_cast<std::uint8_t>(v));
    }
    return out;
}

}  // namespace platform::codec
