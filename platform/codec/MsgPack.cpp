/*
 * Grows the writer's buffer and decodes MessagePack items from a bounded input. A read method
 * peeks at the format byte, refuses kinds it does not take, and moves pos_, the cursor all of them
 * share. The integer readers meet in ReadRawInt, which widens the value to 64 bits, and then apply
 * their own range. Input that ends too soon is an ArgumentOutOfRangeException, an unsuitable
 * format a FormatException, and a number out of range an OverflowException. Skip passes over one
 * whole value with everything nested in it.
 */
#include "platform/codec/MsgPack.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <limits>
#include <string>

#include "platform/base/Errors.h"

namespace platform::codec {

namespace {

std::string Hex(std::uint8_t b) {
    static const char* digits = "0123456789ABCDEF";
    return std::string("0x") + digits[b >> 4] + digits[b & 15];
}

}  // namespace

// ---- Writer ----

void Writer::Grow(std::size_t n) {
    // The bytes written so far, as opposed to buf_.size(), which is the room already made for
    // them.
    const std::size_t used = size();
    const std::size_t limit = buf_.max_size();
    // Compared by subtraction, since used + n could wrap around for a huge n.
    if (n > limit - used)
        throw ArgumentOutOfRangeException("bytes", "MessagePack output too large");
    if (n <= buf_.capacity() - used) {
        // Within the capacity (a reserved or reused buffer) the room grows by
        // an eighth of the content at a time: resize fills what it adds with
        // zeros, and filling the whole capacity would cost a buffer kept from
        // the last encoding a pass over all of it at the last few bytes.
        const std::size_t step = std::max({n, used / 8, std::size_t{4096}});
        // Never beyond the capacity, so this branch does not reallocate. With 80000 bytes used and
        // 10 needed the step is 10000.
        buf_.resize(std::min(buf_.capacity(), used + step));
    } else {
        // Twice the room so far, at least 256 bytes.
        const std::size_t twice = buf_.size() < limit / 2 ? 2 * buf_.size() : limit;
        // A large request wins over doubling: with room for 1000, 990 used and 3000 needed, the
        // new size is 3990.
        buf_.resize(std::max({used + n, twice, std::size_t{256}}));
    }
    // The resize may have moved the storage, so the writer is attached to it again at the same
    // fill.
    Attach(used);
}

void Writer::ThrowTooLong(const char* what) {
    throw ArgumentOutOfRangeException(what, std::string(what) + " is too long for MessagePack");
}

// ---- Reader ----

namespace {

std::atomic<std::size_t>& DecodeBudget() {
    static std::atomic<std::size_t> budget{Reader::kDefaultDecodeBudget};
    return budget;
}

}  // namespace

// Returns the earlier budget, so a caller can put it back later; 0 restores the default. Readers
// copy the budget when they are built, so those already at work keep theirs.
std::size_t Reader::SetDecodeBudget(std::size_t bytes) {
    return DecodeBudget().exchange(bytes == 0 ? kDefaultDecodeBudget : bytes);
}

void Reader::ThrowOverBudget(std::uint64_t bytes) const {
    throw FormatException("The input would take more memory to decode than allowed (" +
                          std::to_string(bytes) + " bytes more, " + std::to_string(budget_) +
                          " left of the decode budget)");
}

Reader::Reader(ByteView data, std::size_t offset)
    : data_(data), pos_(offset), budget_(DecodeBudget().load(std::memory_order_relaxed)) {
    // An offset equal to the size is allowed and gives a reader with nothing left.
    if (offset > data.size())
        throw ArgumentOutOfRangeException("offset", "offset lies beyond the end of the input");
}

void Reader::ThrowEndOfInput(std::size_t n) const {
    throw ArgumentOutOfRangeException("bytes", "MessagePack input ends inside a value (needs " +
                                                   std::to_string(n) + " more bytes, " +
                                                   std::to_string(Remaining()) + " left)");
}

void Reader::WrongKind(std::uint8_t format, const char* expected) {
    throw FormatException("MessagePack: expected " + std::string(expected) +
                          ", found format byte " + Hex(format));
}

// Classifies the next item without consuming it. The range tests go upwards, so each needs only
// its upper bound: 0x93 fails the first two and is an Array. The switch then handles the single
// codes from 0xC0 to 0xDF, and 0xC1 is the one that falls through to the error.
Kind Reader::PeekKind() const {
    const std::uint8_t f = PeekFormat();
    if (f <= 0x7F) return Kind::UInt;
    if (f <= 0x8F) return Kind::Map;
    if (f <= 0x9F) return Kind::Array;
    if (f <= 0xBF) return Kind::Str;
    if (f >= 0xE0) return Kind::Int;
    switch (f) {
        case 0xC0:
            return Kind::Nil;
        case 0xC2:
        case 0xC3:
            return Kind::Bool;
        case 0xC4:
        case 0xC5:
        case 0xC6:
            return Kind::Bin;
        case 0xC7:
        case 0xC8:
        case 0xC9:
        case 0xD4:
        case 0xD5:
        case 0xD6:
        case 0xD7:
        case 0xD8:
            return Kind::Ext;
        case 0xCA:
            return Kind::Float32;
        case 0xCB:
            return Kind::Float64;
        case 0xCC:
        case 0xCD:
        case 0xCE:
        case 0xCF:
            return Kind::UInt;
        case 0xD0:
        case 0xD1:
        case 0xD2:
        case 0xD3:
            return Kind::Int;
        case 0xD9:
        case 0xDA:
        case 0xDB:
            return Kind::Str;
        case 0xDC:
        case 0xDD:
            return Kind::Array;
        case 0xDE:
        case 0xDF:
            return Kind::Map;
        default:
            break;
    }
    throw FormatException("MessagePack: format byte " + Hex(f) + " is never used");
}

void Reader::ReadNil() {
    const std::uint8_t f = PeekFormat();
    if (f != 0xC0) WrongKind(f, "nil");
    ++pos_;
}

// Reads n bytes, most significant first, so 01 02 gives 258. The result holds at most 8 bytes.
std::uint64_t Reader::BigEndian(std::size_t n) {
    Need(n);
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < n; ++i) v = (v << 8) | data_[pos_ + i];
    pos_ += n;
    return v;
}

// Reads an integer of whatever width and returns its format byte, whether the format is signed,
// and its bits extended to 64. Signed values are sign-extended, so callers can cast the bits to
// int64_t; unsigned ones are filled with zeros.
Reader::RawInt Reader::ReadRawInt(const char* expected) {
    const std::uint8_t f = PeekFormat();
    if (f <= 0x7F) {
        ++pos_;
        return {f, false, f};
    }
    if (f >= 0xE0) {
        ++pos_;
        // Going through int8_t gives the sign: 0xFF becomes -1, with all 64 bits set.
        return {f, true,
                static_cast<std::uint64_t>(static_cast<std::int64_t>(static_cast<std::int8_t>(f)))};
    }
    // 0xCC..0xCF: uint 8..64, 0xD0..0xD3: int 8..64.
    if (f < 0xCC || f > 0xD3) WrongKind(f, expected);
    // The low two bits of the distance from 0xCC give the power of two, for both groups: 0xCE
    // gives 1 << 2 = 4 bytes and 0xD1 gives 1 << 1 = 2.
    const std::size_t width = std::size_t{1} << ((f - 0xCC) & 3);
    const bool isSigned = f >= 0xD0;
    // Check the whole item is there before consuming the format byte.
    Need(1 + width);
    const std::uint8_t* p = data_.data() + pos_ + 1;
    std::uint64_t v;
    switch (width) {
        case 1:
            // The same byte FF is -1 after 0xD0 and 255 after 0xCC.
            v = isSigned ? static_cast<std::uint64_t>(static_cast<std::int8_t>(p[0])) : p[0];
            break;
        case 2: {
            const auto u = static_cast<std::uint16_t>(p[0] << 8 | p[1]);
            v = isSigned ? static_cast<std::uint64_t>(static_cast<std::int16_t>(u)) : u;
            break;
        }
        case 4: {
            const std::uint32_t u = LoadBE32(p);
            v = isSigned ? static_cast<std::uint64_t>(static_cast<std::int32_t>(u)) : u;
            break;
        }
        default:
            // At full width there is nothing to extend, so signed and unsigned share this branch.
            v = std::uint64_t{LoadBE32(p)} << 32 | LoadBE32(p + 4);
            break;
    }
    pos_ += 1 + width;
    return {f, isSigned, v};
}

namespace {

[[noreturn]] void Overflow(const char* width) {
    throw OverflowException(std::string("MessagePack: value does not fit ") + width);
}

}  // namespace

std::int16_t Reader::ReadInt16Other() {
    const std::uint8_t f = PeekFormat();
    // The format decides, not the value: a 5 stored in a 32-bit format is refused here as the
    // wrong kind.
    if (f == 0xCE || f == 0xCF || f == 0xD2 || f == 0xD3) WrongKind(f, "a 16-bit integer");
    const RawInt r = ReadRawInt("a 16-bit integer");
    // Only an unsigned format can be too large at this point, as in CD 80 00, which is 32768. The
    // item has already been consumed when this throws, whereas WrongKind leaves pos_ on it.
    if (!r.isSigned && r.bits > 32767) Overflow("a 16-bit integer");
    return static_cast<std::int16_t>(static_cast<std::int64_t>(r.bits));
}

std::int32_t Reader::ReadInt32Other() {
    const std::uint8_t f = PeekFormat();
    // The same rule one size up: 64-bit formats are refused whatever they hold.
    if (f == 0xCF || f == 0xD3) WrongKind(f, "a 32-bit integer");
    const RawInt r = ReadRawInt("a 32-bit integer");
    if (!r.isSigned && r.bits > 2147483647u) Overflow("a 32-bit integer");
    return static_cast<std::int32_t>(static_cast<std::int64_t>(r.bits));
}

std::int64_t Reader::ReadInt64Other() {
    const RawInt r = ReadRawInt("an integer");
    // Signed formats always fit; only an unsigned 64-bit value can lie above the int64_t maximum.
    if (!r.isSigned &&
        r.bits > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
        Overflow("a 64-bit integer");
    return static_cast<std::int64_t>(r.bits);
}

std::uint32_t Reader::ReadUInt32Other() {
    const std::uint8_t f = PeekFormat();
    // Signed formats are refused even for positive values. What remains is at most 32 bits wide,
    // so the cast below is exact.
    if (f == 0xCF || (f >= 0xD0 && f <= 0xD3) || f >= 0xE0)
        WrongKind(f, "an unsigned 32-bit integer");
    return static_cast<std::uint32_t>(ReadRawInt("an unsigned 32-bit integer").bits);
}

std::uint64_t Reader::ReadUInt64Other() {
    const RawInt r = ReadRawInt("an unsigned integer");
    // Unlike the 32-bit reader this one takes signed formats too, as long as the value is not
    // negative: D0 05 reads as 5.
    if (r.isSigned && static_cast<std::int64_t>(r.bits) < 0) Overflow("an unsigned integer");
    return r.bits;
}

std::uint8_t Reader::ReadUInt8() {
    const std::uint8_t f = PeekFormat();
    // Wider unsigned formats are let through and judged by value: CD 00 C8 reads as 200, while CD
    // 01 00 overflows.
    if ((f >= 0xD0 && f <= 0xD3) || f >= 0xE0) WrongKind(f, "an unsigned 8-bit integer");
    const RawInt r = ReadRawInt("an unsigned 8-bit integer");
    if (r.bits > 0xFF) Overflow("an unsigned 8-bit integer");
    return static_cast<std::uint8_t>(r.bits);
}

float Reader::ReadFloatOther() {
    const std::uint8_t f = PeekFormat();
    // A 64-bit float is refused rather than narrowed, but integers are converted, with rounding
    // where a float cannot hold them.
    if (f == 0xCB) WrongKind(f, "a 32-bit float");
    const RawInt r = ReadRawInt("a 32-bit float");
    return r.isSigned ? static_cast<float>(static_cast<std::int64_t>(r.bits))
                      : static_cast<float>(r.bits);
}

double Reader::ReadDouble() {
    const std::uint8_t f = PeekFormat();
    if (f == 0xCA) return ReadFloat();
    if (f == 0xCB) {
        // Asks for the format byte and all 8 value bytes together, so a cut-off item throws with
        // pos_ still at its start.
        Need(9);
        ++pos_;
        return std::bit_cast<double>(BigEndian(8));
    }
    const RawInt r = ReadRawInt("a number");
    return r.isSigned ? static_cast<double>(static_cast<std::int64_t>(r.bits))
                      : static_cast<double>(r.bits);
}

// Consumes the format byte and the big-endian length behind it, leaving pos_ at the content: DA 01
// 00 returns 256.
std::size_t Reader::ReadLengthAfter(std::size_t lengthBytes) {
    Need(1 + lengthBytes);
    ++pos_;
    return static_cast<std::size_t>(BigEndian(lengthBytes));
}

std::string_view Reader::ReadStringViewOther(std::uint8_t f) {
    std::size_t n;
    if (f == 0xD9) {
        n = ReadLengthAfter(1);
    } else if (f == 0xDA) {
        n = ReadLengthAfter(2);
    } else if (f == 0xDB) {
        n = ReadLengthAfter(4);
    } else {
        WrongKind(f, "a string");
    }
    const ByteView raw = ReadRaw(n);
    // The view points at the bytes ReadRaw returned and makes no copy, so it must not outlive the
    // input.
    return {reinterpret_cast<const char*>(raw.data()), raw.size()};
}

ByteView Reader::ReadBinary() {
    const std::uint8_t f = PeekFormat();
    std::size_t n;
    if (f == 0xC4) {
        n = ReadLengthAfter(1);
    } else if (f == 0xC5) {
        n = ReadLengthAfter(2);
    } else if (f == 0xC6) {
        n = ReadLengthAfter(4);
    } else {
        WrongKind(f, "binary");
    }
    return ReadRaw(n);
}

std::uint32_t Reader::ReadArrayHeaderOther(std::uint8_t f) {
    std::size_t n;
    if (f == 0xDC) {
        n = ReadLengthAfter(2);
    } else if (f == 0xDD) {
        n = ReadLengthAfter(4);
    } else {
        WrongKind(f, "an array");
    }
    // Every element takes at least one byte.
    Need(n);
    // Lossless, as the length was read from at most four bytes. The check before it stops a short
    // input from claiming billions of elements that a caller might reserve room for.
    return static_cast<std::uint32_t>(n);
}

std::uint32_t Reader::ReadMapHeaderOther(std::uint8_t f) {
    std::size_t n;
    if (f == 0xDE) {
        n = ReadLengthAfter(2);
    } else if (f == 0xDF) {
        n = ReadLengthAfter(4);
    } else {
        WrongKind(f, "a map");
    }
    // Every key and every value takes at least one byte.
    Need(2 * n);
    // Counts pairs, so the caller reads twice as many items.
    return static_cast<std::uint32_t>(n);
}

Reader::ExtHeader Reader::ReadExtHeader() {
    const std::uint8_t f = PeekFormat();
    std::size_t n;
    switch (f) {
        case 0xD4:
            n = 1;
            break;
        case 0xD5:
            n = 2;
            break;
        case 0xD6:
            n = 4;
            break;
        case 0xD7:
            n = 8;
            break;
        case 0xD8:
            n = 16;
            break;
        case 0xC7:
        case 0xC8:
        case 0xC9:
            // No fixed form has size 0, so 0 can mark the forms whose length has to be read.
            n = 0;
            break;
        default:
            WrongKind(f, "an extension");
    }
    if (n == 0) {
        const std::size_t lengthBytes = f == 0xC7 ? 1 : f == 0xC8 ? 2 : 4;
        // Format byte, length bytes and the type byte that follows them.
        Need(2 + lengthBytes);
        n = ReadLengthAfter(lengthBytes);
    } else {
        Need(2);
        ++pos_;
    }
    // Makes sure the type and the whole payload are present before returning; pos_ then stands on
    // the first payload byte. C7 03 63 gives type 99 and length 3. A length of 0 read from the
    // input is valid.
    Need(1 + n);
    const auto type = static_cast<std::int8_t>(data_[pos_]);
    ++pos_;
    return {type, static_cast<std::uint32_t>(n)};
}

void Reader::Skip() {
    SkipDepth(0);
}

// Scalars are skipped by reading and dropping them, so truncated input fails here just as in a
// real read. Arrays and maps recurse once per item, with depth counting the containers around the
// present one.
void Reader::SkipDepth(int depth) {
    switch (PeekKind()) {
        case Kind::Nil:
        case Kind::Bool:
            ++pos_;
            return;
        case Kind::Int:
        case Kind::UInt:
            ReadRawInt("an integer");
            return;
        case Kind::Float32:
        case Kind::Float64:
            ReadDouble();
            return;
        case Kind::Str:
            ReadStringView();
            return;
        case Kind::Bin:
            ReadBinary();
            return;
        case Kind::Ext:
            // The header has to be read first: it moves pos_ to the payload and supplies the
            // length to pass over.
            ReadRaw(ReadExtHeader().length);
            return;
        case Kind::Array:
        case Kind::Map:
            break;
    }
    // Bounds the recursion, so deeply nested input ends in an exception instead of using up the
    // stack. Only containers are limited; a scalar at this depth is still skipped.
    if (depth >= kMaxDepth)
        throw FormatException("MessagePack: nesting deeper than " + std::to_string(kMaxDepth) +
                              " levels");
    const bool isMap = PeekKind() == Kind::Map;
    // A map of n pairs holds 2n values. The product is taken in 64 bits, since a 32-bit count
    // could wrap when doubled.
    const std::uint64_t items =
        isMap ? 2ull * ReadMapHeader() : static_cast<std::uint64_t>(ReadArrayHeader());
    for (std::uint64_t i = 0; i < items; ++i) SkipDepth(depth + 1);
}

}  // namespace platform::codec
