// The player file as the client reads it at start-up: an LZ4 container or plain
// MessagePack. A record that decodes must encode again into bytes that decode
// (the next save would otherwise leave a file the client cannot read).
#include <cstddef>
#include <cstdint>
#include <exception>
#include <new>

#include "data/player/User.h"
#include "serialization/Services.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Tarvel::Formatters::InstallServices();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const platform::codec::ByteView bytes(data, size);
    std::shared_ptr<Data::User> user;
    try {
        user = Data::User::Deserialize(bytes, true);
    } catch (const std::bad_alloc&) {
        throw;  // a decode beyond its memory budget is a finding
    } catch (const std::exception&) {
        return 0;  // refused with an error: what the client expects
    }
    if (!user) return 0;
    const platform::codec::Bytes again = user->SizedByteArray();
    if (!Data::User::Deserialize(again, false)) std::terminate();
    return 0;
}
