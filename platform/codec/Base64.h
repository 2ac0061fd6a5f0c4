#pragma once
// Standard Base64 (RFC 4648 alphabet, '=' padding).
#include <string>
#include <string_view>

#include "platform/codec/MsgPack.h"

namespace platform::codec {

std::string Base64Encode(ByteView data);
// FormatException on a character outside the alphabet or bad padding.
Bytes Base64Decode(std::string_view text);

}  // namespace platform::codec
