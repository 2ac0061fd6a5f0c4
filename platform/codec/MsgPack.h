#pragma once
// MessagePack writer and pull reader. The writer always chooses the shortest
// form; the reader exposes the format byte so that typed readers can apply their
// own table of accepted forms. Every length read is checked against the bytes
// left, and nesting in Skip is limited, so untrusted input fails cleanly.
//
// Errors: platform::FormatException (wrong kind of item, malformed input),
// platform::OverflowException (value outside the target width),
// platform::ArgumentOutOfRangeException (input ends inside a value).
#include <atomic>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

namespace platform::codec {

using Bytes = std::vector<std::uint8_t>;
using ByteView = std::span<const std::uint8_t>;

// The kind of the next item, from its format byte. Positive fixints count as
// UInt, negative fixints as Int.
enum class Kind { Nil, Bool, Int, UInt, Float32, Float64, Str, Bin, Array, Map, Ext };

// The size of the last encoding of one kind of value, so that the next
// encoding of that kind reserves its buffer once instead of growing it from a
// few bytes by copies. Thread-safe; a guess only, never a limit.
class SizeEstimate {
  public:
    // Room for the last size and an eighth more (64 bytes before any).
    std::size_t Reserve() const {
        const std::size_t n = last_.load(std::memory_order_relaxed);
        return n + n / 8 + 64;
    }
    void Learn(std::size_t n) { last_.store(n, std::memory_order_relaxed); }

  private:
    std::atomic<std::size_t> last_{0};
};

// Writes into a buffer of initialised bytes through a cursor: each write
// checks the room left once and stores its bytes with memcpy; the buffer grows
// geometrically. The vector's size is the room written so far or reserved, cut
// to the content by buffer() and Take().
class Writer {
  public:
    Writer() { Attach(0); }
    explicit Writer(std::size_t reserve) {
        buf_.reserve(reserve);
        Attach(0);
    }
    // Writes after the content of `buffer`, in its storage.
    explicit Writer(Bytes&& buffer) : buf_(std::move(buffer)) { Attach(buf_.size()); }
    // Writes from the start of `scratch`, in its storage. Its bytes are
    // overwritten rather than cleared first, so a buffer kept from the last
    // encoding of a value is used again without filling it.
    static Writer Reusing(Bytes&& scratch) {
        Writer w;
        w.buf_ = std::move(scratch);
        w.Attach(0);
        return w;
    }
    // The vector's storage moves with it, so the cursor stays valid.
    Writer(Writer&& other) noexcept
        : buf_(std::move(other.buf_)), cur_(other.cur_), end_(other.end_) {
        other.Reset();
    }
    Writer& operator=(Writer&& other) noexcept {
        if (this != &other) {
            buf_ = std::move(other.buf_);
            cur_ = other.cur_;
            end_ = other.end_;
            other.Reset();
        }
        return *this;
    }
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    [[gnu::always_inline]] void WriteNil() { Put(0xC0); }
    [[gnu::always_inline]] void WriteBool(bool v) { Put(v ? 0xC3 : 0xC2); }
    // Shortest signed/unsigned form of the value.
    [[gnu::always_inline]] void WriteInt(std::int64_t v) {
        if (v >= 0) return WriteUInt(static_cast<std::uint64_t>(v));
        std::uint8_t* p = Room(9);
        if (v >= -32) {
            p[0] = static_cast<std::uint8_t>(v);
            cur_ = p + 1;
        } else if (v >= -128) {
            Tagged<std::uint8_t>(p, 0xD0, static_cast<std::uint8_t>(v));
        } else if (v >= -32768) {
            Tagged<std::uint16_t>(p, 0xD1, static_cast<std::uint16_t>(v));
        } else if (v >= -2147483647 - 1) {
            Tagged<std::uint32_t>(p, 0xD2, static_cast<std::uint32_t>(v));
        } else {
            Tagged<std::uint64_t>(p, 0xD3, static_cast<std::uint64_t>(v));
        }
    }
    // Shortest unsigned form.
    [[gnu::always_inline]] void WriteUInt(std::uint64_t v) {
        std::uint8_t* p = Room(9);
        if (v <= 0x7F) {
            p[0] = static_cast<std::uint8_t>(v);
            cur_ = p + 1;
        } else if (v <= 0xFF) {
            Tagged<std::uint8_t>(p, 0xCC, static_cast<std::uint8_t>(v));
        } else if (v <= 0xFFFF) {
            Tagged<std::uint16_t>(p, 0xCD, static_cast<std::uint16_t>(v));
        } else if (v <= 0xFFFFFFFFu) {
            Tagged<std::uint32_t>(p, 0xCE, static_cast<std::uint32_t>(v));
        } else {
            Tagged<std::uint64_t>(p, 0xCF, v);
        }
    }
    [[gnu::always_inline]] void WriteFloat(float v) {  // 0xCA
        Tagged<std::uint32_t>(Room(5), 0xCA, std::bit_cast<std::uint32_t>(v));
    }
    [[gnu::always_inline]] void WriteDouble(double v) {  // 0xCB
        Tagged<std::uint64_t>(Room(9), 0xCB, std::bit_cast<std::uint64_t>(v));
    }
    [[gnu::always_inline]] void WriteString(std::string_view s) {
        const std::size_t n = s.size();
        if (n > 0xFFFFFFFFu) [[unlikely]]
            ThrowTooLong("string");
        std::uint8_t* p = Room(5 + n);
        if (n <= 31) {
            p[0] = static_cast<std::uint8_t>(0xA0 | n);
            cur_ = p + 1;
        } else if (n <= 0xFF) {
            Tagged<std::uint8_t>(p, 0xD9, static_cast<std::uint8_t>(n));
        } else if (n <= 0xFFFF) {
            Tagged<std::uint16_t>(p, 0xDA, static_cast<std::uint16_t>(n));
        } else {
            Tagged<std::uint32_t>(p, 0xDB, static_cast<std::uint32_t>(n));
        }
        Copy(s.data(), n);
    }
    void WriteBinary(ByteView b) {
        const std::size_t n = b.size();
        if (n > 0xFFFFFFFFu) [[unlikely]]
            ThrowTooLong("binary");
        std::uint8_t* p = Room(5 + n);
        if (n <= 0xFF) {
            Tagged<std::uint8_t>(p, 0xC4, static_cast<std::uint8_t>(n));
        } else if (n <= 0xFFFF) {
            Tagged<std::uint16_t>(p, 0xC5, static_cast<std::uint16_t>(n));
        } else {
            Tagged<std::uint32_t>(p, 0xC6, static_cast<std::uint32_t>(n));
        }
        Copy(b.data(), n);
    }
    [[gnu::always_inline]] void WriteArrayHeader(std::uint32_t n) { Header(n, 0x90, 0xDC); }
    [[gnu::always_inline]] void WriteMapHeader(std::uint32_t n) { Header(n, 0x80, 0xDE); }
    void WriteExtHeader(std::int8_t type, std::uint32_t length) {
        std::uint8_t* p = Room(6);
        switch (length) {
            case 1:
            case 2:
            case 4:
            case 8:
            case 16:
                // fixext 1..16: 0xD4..0xD8
                p[0] = static_cast<std::uint8_t>(0xD4 + std::countr_zero(length));
                cur_ = p + 1;
                break;
            default:
                if (length <= 0xFF)
                    Tagged<std::uint8_t>(p, 0xC7, static_cast<std::uint8_t>(length));
                else if (length <= 0xFFFF)
                    Tagged<std::uint16_t>(p, 0xC8, static_cast<std::uint16_t>(length));
                else
                    Tagged<std::uint32_t>(p, 0xC9, length);
        }
        *cur_++ = static_cast<std::uint8_t>(type);
    }
    // Always the 6-byte ext 32 form, whatever the length (the LZ4 container).
    void WriteExt32Header(std::int8_t type, std::uint32_t length) {
        Tagged<std::uint32_t>(Room(6), 0xC9, length);
        *cur_++ = static_cast<std::uint8_t>(type);
    }
    // Always the 5-byte int 32 form (0xD2), whatever the value.
    void WriteInt32Fixed(std::int32_t v) {
        Tagged<std::uint32_t>(Room(5), 0xD2, static_cast<std::uint32_t>(v));
    }
    [[gnu::always_inline]] void WriteRaw(ByteView raw) {
        Room(raw.size());
        Copy(raw.data(), raw.size());
    }

    // The content written so far.
    const Bytes& buffer() const {
        Trim();
        return buf_;
    }
    std::size_t size() const { return static_cast<std::size_t>(cur_ - buf_.data()); }
    Bytes Take() {
        Trim();
        Bytes out = std::move(buf_);
        Reset();
        return out;
    }
    // The same, teaching the estimate this encoding's size; a buffer that a
    // far larger estimate left mostly empty is cut down to its content.
    Bytes Take(SizeEstimate& estimate) {
        Trim();
        estimate.Learn(buf_.size());
        if (buf_.capacity() > (std::size_t{64} << 10) && buf_.capacity() / 4 > buf_.size())
            buf_.shrink_to_fit();
        Bytes out = std::move(buf_);
        Reset();
        return out;
    }

  private:
    // The cursor at `used` bytes into the buffer, the room up to its size.
    void Attach(std::size_t used) {
        cur_ = buf_.data() + used;
        end_ = buf_.data() + buf_.size();
    }
    // Empty, after its buffer was moved out.
    void Reset() {
        buf_.clear();
        Attach(0);
    }
    // The cursor, with room for n more bytes after it.
    [[gnu::always_inline]] std::uint8_t* Room(std::size_t n) {
        if (static_cast<std::size_t>(end_ - cur_) < n) [[unlikely]]
            Grow(n);
        return cur_;
    }
    void Grow(std::size_t n);
    [[gnu::always_inline]] void Put(std::uint8_t byte) {
        *Room(1) = byte;
        ++cur_;
    }
    // Cuts the vector down to the content; the room after it is made again
    // by the next write that needs it.
    void Trim() const {
        buf_.resize(size());
        end_ = cur_;
    }
    [[gnu::always_inline]] void Copy(const void* from, std::size_t n) {
        // memcpy wants a valid source even for no bytes; an empty view may have none.
        if (n != 0) std::memcpy(cur_, from, n);
        cur_ += n;
    }
    // A format byte and the big-endian bytes of v at p; the cursor after them.
    template <class U>
    [[gnu::always_inline]] void Tagged(std::uint8_t* p, std::uint8_t format, U v) {
        p[0] = format;
        if constexpr (sizeof(U) > 1 && std::endian::native == std::endian::little) {
            if constexpr (sizeof(U) == 2)
                v = __builtin_bswap16(v);
            else if constexpr (sizeof(U) == 4)
                v = __builtin_bswap32(v);
            else
                v = __builtin_bswap64(v);
        }
        std::memcpy(p + 1, &v, sizeof v);
        cur_ = p + 1 + sizeof v;
    }
    // fixarray/fixmap up to 15, else the 16- or 32-bit form (wide16, wide16 + 1).
    [[gnu::always_inline]] void Header(std::uint32_t n, std::uint8_t fix, std::uint8_t wide16) {
        std::uint8_t* p = Room(5);
        if (n <= 15) {
            p[0] = static_cast<std::uint8_t>(fix | n);
            cur_ = p + 1;
        } else if (n <= 0xFFFF) {
            Tagged<std::uint16_t>(p, wide16, static_cast<std::uint16_t>(n));
        } else {
            Tagged<std::uint32_t>(p, static_cast<std::uint8_t>(wide16 + 1), n);
        }
    }
    [[noreturn, gnu::cold, gnu::noinline]] static void ThrowTooLong(const char* what);

    mutable Bytes buf_;
    std::uint8_t* cur_ = nullptr;
    mutable std::uint8_t* end_ = nullptr;
};

class Reader {
  public:
    explicit Reader(ByteView data, std::size_t offset = 0);

    // The memory one decode may create: the elements of every array, list and
    // map it reads are charged before they are made (Charge), so that input of
    // one-byte empty records cannot grow into gigabytes. 256 MiB unless
    // SetDecodeBudget changed it.
    static constexpr std::size_t kDefaultDecodeBudget = std::size_t{256} << 20;
    // Sets the budget of the readers made afterwards (0 restores the default);
    // returns the one before.
    static std::size_t SetDecodeBudget(std::size_t bytes);
    // Takes bytes from this decode's budget; beyond it a FormatException.
    [[gnu::always_inline]] void Charge(std::size_t bytes) {
        if (bytes > budget_) [[unlikely]]
            ThrowOverBudget(bytes);
        budget_ -= bytes;
    }
    // Charges n elements of elementSize bytes each.
    [[gnu::always_inline]] void ChargeElements(std::uint64_t n, std::size_t elementSize) {
        const std::uint64_t bytes = n * static_cast<std::uint64_t>(elementSize);
        if (bytes > budget_) [[unlikely]]
            ThrowOverBudget(bytes);
        budget_ -= static_cast<std::size_t>(bytes);
    }

    std::size_t Position() const { return pos_; }
    std::size_t Remaining() const { return data_.size() - pos_; }
    bool AtEnd() const { return pos_ >= data_.size(); }
    ByteView Data() const { return data_; }

    // Format byte of the next item; ArgumentOutOfRangeException at the end.
    [[gnu::always_inline]] std::uint8_t PeekFormat() const {
        Need(1);
        return data_[pos_];
    }
    Kind PeekKind() const;
    [[gnu::always_inline]] bool IsNil() const { return PeekFormat() == 0xC0; }
    // Consumes a nil when one is next; returns whether it did.
    [[gnu::always_inline]] bool TryReadNil() {
        if (!IsNil()) return false;
        ++pos_;
        return true;
    }

    void ReadNil();
    [[gnu::always_inline]] bool ReadBool() {
        const std::uint8_t f = PeekFormat();
        if (f != 0xC2 && f != 0xC3) [[unlikely]]
            WrongKind(f, "a boolean");
        ++pos_;
        return f == 0xC3;
    }
    // Accepted forms per width (anything else is a FormatException; a value that
    // is in an accepted form but outside the width is an OverflowException):
    //  Int16:  fixints, uint8, uint16 (<= 32767), int8, int16
    //  Int32:  fixints, uint8, uint16, uint32 (<= 2147483647), int8, int16, int32
    //  Int64:  every integer form (uint64 above INT64_MAX overflows)
    //  UInt32: positive fixint, uint8, uint16, uint32
    //  UInt64: every non-negative integer form
    // Fixints are read here; the other forms out of line.
    [[gnu::always_inline]] std::int16_t ReadInt16() {
        const std::uint8_t f = PeekFormat();
        if (f <= 0x7F || f >= 0xE0) {
            ++pos_;
            return FixInt<std::int16_t>(f);
        }
        return ReadInt16Other();
    }
    [[gnu::always_inline]] std::int32_t ReadInt32() {
        const std::uint8_t f = PeekFormat();
        if (f <= 0x7F || f >= 0xE0) {
            ++pos_;
            return FixInt<std::int32_t>(f);
        }
        return ReadInt32Other();
    }
    [[gnu::always_inline]] std::int64_t ReadInt64() {
        const std::uint8_t f = PeekFormat();
        if (f <= 0x7F || f >= 0xE0) {
            ++pos_;
            return FixInt<std::int64_t>(f);
        }
        return ReadInt64Other();
    }
    [[gnu::always_inline]] std::uint32_t ReadUInt32() {
        const std::uint8_t f = PeekFormat();
        if (f <= 0x7F) {
            ++pos_;
            return f;
        }
        return ReadUInt32Other();
    }
    [[gnu::always_inline]] std::uint64_t ReadUInt64() {
        const std::uint8_t f = PeekFormat();
        if (f <= 0x7F) {
            ++pos_;
            return f;
        }
        return ReadUInt64Other();
    }
    std::uint8_t ReadUInt8();
    // float 32 or any integer form; float 64 is refused.
    [[gnu::always_inline]] float ReadFloat() {
        if (PeekFormat() == 0xCA) {
            Need(5);
            const float v = std::bit_cast<float>(LoadBE32(data_.data() + pos_ + 1));
            pos_ += 5;
            return v;
        }
        return ReadFloatOther();
    }
    // float 32, float 64 or any integer form.
    double ReadDouble();
    // Any string form; a view into the input, valid while the input lives.
    [[gnu::always_inline]] std::string_view ReadStringView() {
        const std::uint8_t f = PeekFormat();
        if ((f & 0xE0) != 0xA0) return ReadStringViewOther(f);
        ++pos_;
        const ByteView raw = ReadRaw(f & 0x1Fu);
        return {reinterpret_cast<const char*>(raw.data()), raw.size()};
    }
    // nil gives nullopt, otherwise any string form.
    [[gnu::always_inline]] std::optional<std::string_view> ReadNullableString() {
        if (TryReadNil()) return std::nullopt;
        return ReadStringView();
    }
    ByteView ReadBinary();
    // N checked against the bytes left
    [[gnu::always_inline]] std::uint32_t ReadArrayHeader() {
        const std::uint8_t f = PeekFormat();
        if ((f & 0xF0) != 0x90) return ReadArrayHeaderOther(f);
        ++pos_;
        const std::uint32_t n = f & 0x0Fu;
        // Every element takes at least one byte.
        Need(n);
        return n;
    }
    // 2N checked against the bytes left
    [[gnu::always_inline]] std::uint32_t ReadMapHeader() {
        const std::uint8_t f = PeekFormat();
        if ((f & 0xF0) != 0x80) return ReadMapHeaderOther(f);
        ++pos_;
        const std::uint32_t n = f & 0x0Fu;
        // Every key and every value takes at least one byte.
        Need(2 * static_cast<std::size_t>(n));
        return n;
    }
    struct ExtHeader {
        std::int8_t type;
        std::uint32_t length;
    };
    ExtHeader ReadExtHeader();  // fixext 1..16, ext 8/16/32; length checked
    [[gnu::always_inline]] ByteView ReadRaw(std::size_t n) {
        Need(n);
        const ByteView v = data_.subspan(pos_, n);
        pos_ += n;
        return v;
    }
    // Skips one whole value of any kind; nesting deeper than kMaxDepth fails.
    void Skip();

    static constexpr int kMaxDepth = 128;

  private:
    struct RawInt {
        std::uint8_t format;
        bool isSigned;       // a signed form (negative fixint, int 8..64)
        std::uint64_t bits;  // the value, sign-extended for signed forms
    };
    [[gnu::always_inline]] void Need(std::size_t n) const {
        if (n > Remaining()) [[unlikely]]
            ThrowEndOfInput(n);
    }
    static std::uint32_t LoadBE32(const std::uint8_t* p) {
        return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
               static_cast<std::uint32_t>(p[2]) << 8 | static_cast<std::uint32_t>(p[3]);
    }
    // The value of a positive or negative fixint format byte.
    template <class I>
    static I FixInt(std::uint8_t f) {
        return static_cast<I>(static_cast<std::int8_t>(f));
    }
    [[noreturn, gnu::cold, gnu::noinline]] void ThrowEndOfInput(std::size_t n) const;
    [[noreturn, gnu::cold, gnu::noinline]] void ThrowOverBudget(std::uint64_t bytes) const;
    [[noreturn, gnu::cold, gnu::noinline]] static void WrongKind(std::uint8_t format,
                                                                 const char* expected);
    // The forms other than the ones read inline above.
    std::int16_t ReadInt16Other();
    std::int32_t ReadInt32Other();
    std::int64_t ReadInt64Other();
    std::uint32_t ReadUInt32Other();
    std::uint64_t ReadUInt64Other();
    float ReadFloatOther();
    std::string_view ReadStringViewOther(std::uint8_t format);
    std::uint32_t ReadArrayHeaderOther(std::uint8_t format);
    std::uint32_t ReadMapHeaderOther(std::uint8_t format);
    std::uint64_t BigEndian(std::size_t n);
    RawInt ReadRawInt(const char* expected);
    std::size_t ReadLengthAfter(std::size_t lengthBytes);
    void SkipDepth(int depth);
    ByteView data_;
    std::size_t pos_;
    std::size_t budget_;
};

}  // namespace platform::codec
