/*
 * Packs a MessagePack encoding into an LZ4 container and unpacks it again. Lz4Pack compresses
 * straight into the output behind a gap and fills in the header afterwards, when the compressed
 * size is known. Lz4Unpack uses IsLz4Container to tell a container from plain data, then checks
 * the declared length before it allocates and again against what the block really yields.
 */
#include "platform/codec/Lz4Container.h"

#include <lz4.h>

#include <limits>
#include <string>

#include "platform/base/Errors.h"

namespace platform::codec {

namespace {

// Size of the ext 32 header plus the 5-byte plain length.
constexpr std::size_t kHeaderSize = 11;

[[noreturn]] void Malformed(const std::string& why) {
    throw FormatException("LZ4 container: " + why);
}

}  // namespace

Bytes Lz4Pack(ByteView plain) {
    if (plain.size() < kLz4MinCompressed) return Bytes(plain.begin(), plain.end());
    // A container we would refuse to read back must not be written.
    if (plain.size() > kLz4MaxPlainLength)
        throw ArgumentOutOfRangeException(
            "plain", "LZ4 container: plain encoding of " + std::to_string(plain.size()) +
                         " bytes exceeds the limit of " + std::to_string(kLz4MaxPlainLength));
    // The limit checked above is far below the largest int, so the cast loses nothing.
    const int n = static_cast<int>(plain.size());
    const int bound = LZ4_compressBound(n);
    Bytes out(kHeaderSize + static_cast<std::size_t>(bound));
    const int written =
        LZ4_compress_default(reinterpret_cast<const char*>(plain.data()),
                             reinterpret_cast<char*>(out.data() + kHeaderSize), n, bound);
    if (written <= 0) throw InvalidOperationException("LZ4 container: compression failed");
    out.resize(kHeaderSize + static_cast<std::size_t>(written));

    Writer header(kHeaderSize);
    // The extension's length also covers the plain length, one format byte and four value bytes. A
    // block of 40 bytes is declared as 45, and the whole container takes 51.
    header.WriteExt32Header(kLz4ExtType, static_cast<std::uint32_t>(written) + 5u);
    // The fixed-width form is needed even for small values: a shorter one would leave a gap before
    // the block at kHeaderSize.
    header.WriteInt32Fixed(n);
    std::copy(header.buffer().begin(), header.buffer().end(), out.begin());
    return out;
}

// Finds the type byte, which follows the format byte directly in the fixed-size forms and comes
// after 1, 2 or 4 length bytes in the others. Input that ends before it is not a container.
bool IsLz4Container(ByteView data) {
    if (data.empty()) return false;
    std::size_t typeAt;
    switch (data[0]) {
        case 0xD4:
        case 0xD5:
        case 0xD6:
        case 0xD7:
        case 0xD8:
            typeAt = 1;
            break;
        case 0xC7:
            typeAt = 2;
            break;
        case 0xC8:
            typeAt = 3;
            break;
        case 0xC9:
            typeAt = 5;
            break;
        default:
            return false;
    }
    return data.size() > typeAt && static_cast<std::int8_t>(data[typeAt]) == kLz4ExtType;
}

Bytes Lz4Unpack(ByteView data) {
    if (!IsLz4Container(data)) return Bytes(data.begin(), data.end());

    ByteView payload;
    // The reader reports short input as an argument error; here it is the data that is bad, so it
    // becomes a FormatException.
    try {
        Reader r(data);
        const Reader::ExtHeader h = r.ReadExtHeader();
        payload = r.ReadRaw(h.length);
    } catch (const ArgumentOutOfRangeException&) {
        Malformed("extension length runs past the end of the input");
    }

    Reader body(payload);
    std::int32_t declared;
    try {
        declared = body.ReadInt32();
    } catch (const SystemException& e) {
        Malformed(std::string("unreadable plain length: ") + e.what());
    }
    // Both checks come before the output is allocated, so a few bytes of input cannot ask for an
    // arbitrary amount of memory.
    if (declared < 0) Malformed("negative plain length " + std::to_string(declared));
    if (static_cast<std::size_t>(declared) > kLz4MaxPlainLength)
        Malformed("plain length " + std::to_string(declared) + " exceeds the limit of " +
                  std::to_string(kLz4MaxPlainLength));

    // The block starts wherever reading the length stopped.
    const ByteView block = payload.subspan(body.Position());
    if (block.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()))
        Malformed("block too large");

    // One spare byte keeps the buffer non-empty for a declared length of 0.
    Bytes out(static_cast<std::size_t>(declared) + 1);
    // The capacity passed is the declared length, not the buffer's size, so the spare byte is
    // never written and a longer block fails.
    const int got = LZ4_decompress_safe(reinterpret_cast<const char*>(block.data()),
                                        reinterpret_cast<char*>(out.data()),
                                        static_cast<int>(block.size()), declared);
    if (got < 0) Malformed("the LZ4 block is corrupt or longer than the declared length");
    // A block that ends early decompresses without an error, so the size has to be compared as
    // well.
    if (got != declared)
        Malformed("the block expands to " + std::to_string(got) + " bytes, " +
                  std::to_string(declared) + " declared");
    out.resize(static_cast<std::size_t>(declared));
    return out;
}

}  // namespace platform::codec
