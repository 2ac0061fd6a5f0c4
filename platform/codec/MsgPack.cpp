#include "platform/codec/MsgPack.h"

#include <atomic>
#include <bit>
#include <limits>
#include <string>

#include "platform/base/Errors.h"

namespace platform::codec {

namespace {

// A format byte followed by the n big-endian bytes of v, appended at once.
template <std::size_t N>
void PutTagged(Bytes& b, std::uint8_t format, std::uint64_t v) {
    std::uint8_t out[N + 1];
    out[0] = format;
    for (std::size_t i = 0; i < N; ++i)
        out[1 + i] = static_cast<std::uint8_t>(v >> (8 * (N - 1 - i)));
    b.insert(b.end(), out, out + N + 1);
}

void PutBE16(Bytes& b, std::uint16_t v) {
    const std::uint8_t out[2] = {static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)};
    b.insert(b.end(), out, out + 2);
}

void PutBE32(Bytes& b, std::uint32_t v) {
    const std::uint8_t out[4] = {static_cast<std::uint8_t>(v >> 24),
                                 static_cast<std::uint8_t>(v >> 16),
                                 static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)};
    b.insert(b.end(), out, out + 4);
}

std::uint32_t CheckedLength(std::size_t n, const char* what) {
    if (n > std::numeric_limits<std::uint32_t>::max())
        throw ArgumentOutOfRangeException(what, std::string(what) + " is too long for MessagePack");
    return static_cast<std::uint32_t>(n);
}

std::string Hex(std::uint8_t b) {
    static const char* digits = "0123456789ABCDEF";
    return std::string("0x") + digits[b >> 4] + digits[b & 15];
}

}  // namespace

// ---- Writer ----

void Writer::WriteNil() {
    buf_.push_back(0xC0);
}

void Writer::WriteBool(bool v) {
    buf_.push_back(v ? 0xC3 : 0xC2);
}

void Writer::WriteInt(std::int64_t v) {
    if (v >= 0) {
        WriteUInt(static_cast<std::uint64_t>(v));
    } else if (v >= -32) {
        buf_.push_back(static_cast<std::uint8_t>(v));
    } else if (v >= std::numeric_limits<std::int8_t>::min()) {
        PutTagged<1>(buf_, 0xD0, static_cast<std::uint64_t>(v));
    } else if (v >= std::numeric_limits<std::int16_t>::min()) {
        PutTagged<2>(buf_, 0xD1, static_cast<std::uint64_t>(v));
    } else if (v >= std::numeric_limits<std::int32_t>::min()) {
        PutTagged<4>(buf_, 0xD2, static_cast<std::uint64_t>(v));
    } else {
        PutTagged<8>(buf_, 0xD3, static_cast<std::uint64_t>(v));
    }
}

void Writer::WriteUInt(std::uint64_t v) {
    if (v <= 0x7F) {
        buf_.push_back(static_cast<std::uint8_t>(v));
    } else if (v <= 0xFF) {
        PutTagged<1>(buf_, 0xCC, v);
    } else if (v <= 0xFFFF) {
        PutTagged<2>(buf_, 0xCD, v);
    } else if (v <= 0xFFFFFFFFu) {
        PutTagged<4>(buf_, 0xCE, v);
    } else {
        PutTagged<8>(buf_, 0xCF, v);
    }
}

void Writer::WriteFloat(float v) {
    PutTagged<4>(buf_, 0xCA, std::bit_cast<std::uint32_t>(v));
}

void Writer::WriteDouble(double v) {
    PutTagged<8>(buf_, 0xCB, std::bit_cast<std::uint64_t>(v));
}

void Writer::WriteString(std::string_view s) {
    const std::uint32_t n = CheckedLength(s.size(), "string");
    if (n <= 31) {
        buf_.push_back(static_cast<std::uint8_t>(0xA0 | n));
    } else if (n <= 0xFF) {
        buf_.push_back(0xD9);
        buf_.push_back(static_cast<std::uint8_t>(n));
    } else if (n <= 0xFFFF) {
        buf_.push_back(0xDA);
        PutBE16(buf_, static_cast<std::uint16_t>(n));
    } else {
        buf_.push_back(0xDB);
        PutBE32(buf_, n);
    }
    // Bytes, not chars: one copy of the whole text.
    const auto* text = reinterpret_cast<const std::uint8_t*>(s.data());
    buf_.insert(buf_.end(), text, text + s.size());
}

void Writer::WriteBinary(ByteView b) {
    const std::uint32_t n = CheckedLength(b.size(), "binary");
    if (n <= 0xFF) {
        buf_.push_back(0xC4);
        buf_.push_back(static_cast<std::uint8_t>(n));
    } else if (n <= 0xFFFF) {
        buf_.push_back(0xC5);
        PutBE16(buf_, static_cast<std::uint16_t>(n));
    } else {
        buf_.push_back(0xC6);
        PutBE32(buf_, n);
    }
    WriteRaw(b);
}

void Writer::WriteArrayHeader(std::uint32_t n) {
    if (n <= 15) {
        buf_.push_back(static_cast<std::uint8_t>(0x90 | n));
    } else if (n <= 0xFFFF) {
        buf_.push_back(0xDC);
        PutBE16(buf_, static_cast<std::uint16_t>(n));
    } else {
        buf_.push_back(0xDD);
        PutBE32(buf_, n);
    }
}

void Writer::WriteMapHeader(std::uint32_t n) {
    if (n <= 15) {
        buf_.push_back(static_cast<std::uint8_t>(0x80 | n));
    } else if (n <= 0xFFFF) {
        buf_.push_back(0xDE);
        PutBE16(buf_, static_cast<std::uint16_t>(n));
    } else {
        buf_.push_back(0xDF);
        PutBE32(buf_, n);
    }
}

void Writer::WriteExtHeader(std::int8_t type, std::uint32_t length) {
    switch (length) {
        case 1:
            buf_.push_back(0xD4);
            break;
        case 2:
            buf_.push_back(0xD5);
            break;
        case 4:
            buf_.push_back(0xD6);
            break;
        case 8:
            buf_.push_back(0xD7);
            break;
        case 16:
            buf_.push_back(0xD8);
            break;
        default:
            if (length <= 0xFF) {
                buf_.push_back(0xC7);
                buf_.push_back(static_cast<std::uint8_t>(length));
            } else if (length <= 0xFFFF) {
                buf_.push_back(0xC8);
                PutBE16(buf_, static_cast<std::uint16_t>(length));
            } else {
                buf_.push_back(0xC9);
                PutBE32(buf_, length);
            }
    }
    buf_.push_back(static_cast<std::uint8_t>(type));
}

void Writer::WriteExt32Header(std::int8_t type, std::uint32_t length) {
    buf_.push_back(0xC9);
    PutBE32(buf_, length);
    buf_.push_back(static_cast<std::uint8_t>(type));
}

void Writer::WriteInt32Fixed(std::int32_t v) {
    buf_.push_back(0xD2);
    PutBE32(buf_, static_cast<std::uint32_t>(v));
}

void Writer::WriteRaw(ByteView raw) {
    buf_.insert(buf_.end(), raw.begin(), raw.end());
}

// ---- Reader ----

namespace {

std::atomic<std::size_t>& DecodeBudget() {
    static std::atomic<std::size_t> budget{Reader::kDefaultDecodeBudget};
    return budget;
}

}  // namespace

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

std::uint64_t Reader::BigEndian(std::size_t n) {
    Need(n);
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < n; ++i) v = (v << 8) | data_[pos_ + i];
    pos_ += n;
    return v;
}

Reader::RawInt Reader::ReadRawInt(const char* expected) {
    const std::uint8_t f = PeekFormat();
    if (f <= 0x7F) {
        ++pos_;
        return {f, false, f};
    }
    if (f >= 0xE0) {
        ++pos_;
        return {f, true,
                static_cast<std::uint64_t>(static_cast<std::int64_t>(static_cast<std::int8_t>(f)))};
    }
    // 0xCC..0xCF: uint 8..64, 0xD0..0xD3: int 8..64.
    if (f < 0xCC || f > 0xD3) WrongKind(f, expected);
    const std::size_t width = std::size_t{1} << ((f - 0xCC) & 3);
    const bool isSigned = f >= 0xD0;
    // Check the whole item is there before consuming the format byte.
    Need(1 + width);
    const std::uint8_t* p = data_.data() + pos_ + 1;
    std::uint64_t v;
    switch (width) {
        case 1:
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
    if (f == 0xCE || f == 0xCF || f == 0xD2 || f == 0xD3) WrongKind(f, "a 16-bit integer");
    const RawInt r = ReadRawInt("a 16-bit integer");
    if (!r.isSigned && r.bits > 32767) Overflow("a 16-bit integer");
    return static_cast<std::int16_t>(static_cast<std::int64_t>(r.bits));
}

std::int32_t Reader::ReadInt32Other() {
    const std::uint8_t f = PeekFormat();
    if (f == 0xCF || f == 0xD3) WrongKind(f, "a 32-bit integer");
    const RawInt r = ReadRawInt("a 32-bit integer");
    if (!r.isSigned && r.bits > 2147483647u) Overflow("a 32-bit integer");
    return static_cast<std::int32_t>(static_cast<std::int64_t>(r.bits));
}

std::int64_t Reader::ReadInt64Other() {
    const RawInt r = ReadRawInt("an integer");
    if (!r.isSigned &&
        r.bits > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
        Overflow("a 64-bit integer");
    return static_cast<std::int64_t>(r.bits);
}

std::uint32_t Reader::ReadUInt32Other() {
    const std::uint8_t f = PeekFormat();
    if (f == 0xCF || (f >= 0xD0 && f <= 0xD3) || f >= 0xE0)
        WrongKind(f, "an unsigned 32-bit integer");
    return static_cast<std::uint32_t>(ReadRawInt("an unsigned 32-bit integer").bits);
}

std::uint64_t Reader::ReadUInt64Other() {
    const RawInt r = ReadRawInt("an unsigned integer");
    if (r.isSigned && static_cast<std::int64_t>(r.bits) < 0) Overflow("an unsigned integer");
    return r.bits;
}

std::uint8_t Reader::ReadUInt8() {
    const std::uint8_t f = PeekFormat();
    if ((f >= 0xD0 && f <= 0xD3) || f >= 0xE0) WrongKind(f, "an unsigned 8-bit integer");
    const RawInt r = ReadRawInt("an unsigned 8-bit integer");
    if (r.bits > 0xFF) Overflow("an unsigned 8-bit integer");
    return static_cast<std::uint8_t>(r.bits);
}

float Reader::ReadFloatOther() {
    const std::uint8_t f = PeekFormat();
    if (f == 0xCB) WrongKind(f, "a 32-bit float");
    const RawInt r = ReadRawInt("a 32-bit float");
    return r.isSigned ? static_cast<float>(static_cast<std::int64_t>(r.bits))
                      : static_cast<float>(r.bits);
}

double Reader::ReadDouble() {
    const std::uint8_t f = PeekFormat();
    if (f == 0xCA) return ReadFloat();
    if (f == 0xCB) {
        Need(9);
        ++pos_;
        return std::bit_cast<double>(BigEndian(8));
    }
    const RawInt r = ReadRawInt("a number");
    return r.isSigned ? static_cast<double>(static_cast<std::int64_t>(r.bits))
                      : static_cast<double>(r.bits);
}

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
            n = 0;
            break;
        default:
            WrongKind(f, "an extension");
    }
    if (n == 0) {
        const std::size_t lengthBytes = f == 0xC7 ? 1 : f == 0xC8 ? 2 : 4;
        Need(2 + lengthBytes);
        n = ReadLengthAfter(lengthBytes);
    } else {
        Need(2);
        ++pos_;
    }
    Need(1 + n);
    const auto type = static_cast<std::int8_t>(data_[pos_]);
    ++pos_;
    return {type, static_cast<std::uint32_t>(n)};
}

void Reader::Skip() {
    SkipDepth(0);
}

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
            ReadRaw(ReadExtHeader().length);
            return;
        case Kind::Array:
        case Kind::Map:
            break;
    }
    if (depth >= kMaxDepth)
        throw FormatException("MessagePack: nesting deeper than " + std::to_string(kMaxDepth) +
                              " levels");
    const bool isMap = PeekKind() == Kind::Map;
    const std::uint64_t items =
        isMap ? 2ull * ReadMapHeader() : static_cast<std::uint64_t>(ReadArrayHeader());
    for (std::uint64_t i = 0; i < items; ++i) SkipDepth(depth + 1);
}

}  // namespace platform::codec
