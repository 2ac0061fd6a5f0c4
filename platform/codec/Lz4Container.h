#pragma once
// The LZ4 container: encodings under 64 bytes are stored plain; longer ones as
// an ext 32 item of type 99 holding 0xD2 + the plain length (big-endian int32)
// followed by one raw LZ4 block.
#include "platform/codec/MsgPack.h"

namespace platform::codec {

constexpr std::int8_t kLz4ExtType = 99;
constexpr std::size_t kLz4MinCompressed = 64;
// Largest plain length a container may declare (untrusted input).
constexpr std::size_t kLz4MaxPlainLength = std::size_t{64} * 1024 * 1024;

// Wraps a plain MessagePack encoding into the container.
Bytes Lz4Pack(ByteView plain);
// True when the data starts with an extension item of type 99.
bool IsLz4Container(ByteView data);
// Returns the plain encoding: the expanded block for a container, otherwise a
// copy of the input. Malformed containers are a FormatException; a declared
// length that is negative, above the cap, or not matched exactly by the block
// is refused.
Bytes Lz4Unpack(ByteView data);

}  // namespace platform::codec
