#pragma once
// MessagePack writer and pull reader. The writer always chooses the shortest
// form; the reader exposes the format byte so that typed readers can apply their
// own table of accepted forms. Every length read is checked against the bytes
// left, and nesting in Skip is limited, so untrusted input fails cleanly.
//
// Errors: platform::FormatException (wrong kind of item, malformed input),
// platform::OverflowException (value outside the target width),
// platform::ArgumentOutOfRangeException (input ends inside a value).
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace platform::codec {

using Bytes = std::vector<std::uint8_t>;
using ByteView = std::span<const std::uint8_t>;

// The kind of the next item, from its format byte. Positive fixints count as
// UInt, negative fixints as Int.
enum class Kind { Nil, Bool, Int, UInt, Float32, Float64, Str, Bin, Array, Map, Ext };

class Writer {
  public:
    Writer() = default;
    explicit Writer(std::size_t reserve) { buf_.reserve(reserve); }

    void WriteNil();
    void WriteBool(bool v);
    void WriteInt(std::int64_t v);    // shortest signed/unsigned form of the value
    void WriteUInt(std::uint64_t v);  // shortest unsigned form
    void WriteFloat(float v);         // 0xCA
    void WriteDouble(double v);       // 0xCB
    void WriteString(std::string_view s);
    void WriteBinary(ByteView b);
    void WriteArrayHeader(std::uint32_t n);
    void WriteMapHeader(std::uint32_t n);
    void WriteExtHeader(std::int8_t type, std::uint32_t length);
    // Always the 6-byte ext 32 form, whatever the length (the LZ4 container).
    void WriteExt32Header(std::int8_t type, std::uint32_t length);
    // Always the 5-byte int 32 form (0xD2), whatever the value.
    void WriteInt32Fixed(std::int32_t v);
    void WriteRaw(ByteView raw);

    Bytes& buffer() { return buf_; }
    const Bytes& buffer() const { return buf_; }
    std::size_t size() const { return buf_.size(); }
    Bytes Take() { return std::move(buf_); }

  private:
    Bytes buf_;
};

class Reader {
  public:
    explicit Reader(ByteView data, std::size_t offset = 0);

    std::size_t Position() const { return pos_; }
    std::size_t Remaining() const { return data_.size() - pos_; }
    bool AtEnd() const { return pos_ >= data_.size(); }
    ByteView Data() const { return data_; }

    // Format byte of the next item; ArgumentOutOfRangeException at the end.
    std::uint8_t PeekFormat() const;
    Kind PeekKind() const;
    bool IsNil() const;
    // Consumes a nil when one is next; returns whether it did.
    bool TryReadNil();

    void ReadNil();
    bool ReadBool();
    // Accepted forms per width (anything else is a FormatException; a value that
    // is in an accepted form but outside the width is an OverflowException):
    //  Int16:  fixints, uint8, uint16 (<= 32767), int8, int16
    //  Int32:  fixints, uint8, uint16, uint32 (<= 2147483647), int8, int16, int32
    //  Int64:  every integer form (uint64 above INT64_MAX overflows)
    //  UInt32: positive fixint, uint8, uint16, uint32
    //  UInt64: every non-negative integer form
    std::int16_t ReadInt16();
    std::int32_t ReadInt32();
    std::int64_t ReadInt64();
    std::uint32_t ReadUInt32();
    std::uint64_t ReadUInt64();
    std::uint8_t ReadUInt8();
    // float 32 or any integer form; float 64 is refused.
    float ReadFloat();
    // float 32, float 64 or any integer form.
    double ReadDouble();
    // Any string form; a view into the input, valid while the input lives.
    std::string_view ReadStringView();
    // nil gives nullopt, otherwise any string form.
    std::optional<std::string_view> ReadNullableString();
    ByteView ReadBinary();
    std::uint32_t ReadArrayHeader();  // N checked against the bytes left
    std::uint32_t ReadMapHeader();    // 2N checked against the bytes left
    struct ExtHeader {
        std::int8_t type;
        std::uint32_t length;
    };
    ExtHeader ReadExtHeader();  // fixext 1..16, ext 8/16/32; length checked
    ByteView ReadRaw(std::size_t n);
    // Skips one whole value of any kind; nesting deeper than kMaxDepth fails.
    void Skip();

    static constexpr int kMaxDepth = 128;

  private:
    struct RawInt {
        std::uint8_t format;
        bool isSigned;       // a signed form (negative fixint, int 8..64)
        std::uint64_t bits;  // the value, sign-extended for signed forms
    };
    void Need(std::size_t n) const;
    std::uint64_t BigEndian(std::size_t n);
    RawInt ReadRawInt(const char* expected);
    std::size_t ReadLengthAfter(std::size_t lengthBytes);
    void SkipDepth(int depth);
    ByteView data_;
    std::size_t pos_;
};

}  // namespace platform::codec
