// The game server's replies as the client reads them: the first byte picks the
// request the reply answers, the rest is its body. Each is decoded by the call
// the client makes for that request; a record taken over is copied into a fresh
// own record as a login or a transfer does.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <new>

#include "core/CoreServices.h"
#include "core/DataManager.h"
#include "core/net/NetworkManager.h"
#include "data/records/Quest.h"
#include "data/records/ServerPayload.h"
#include "platform/base/Log.h"
#include "serialization/Serializer.h"

namespace {

using Tarvel::Array;
using Tarvel::HTTPResponse;
using Tarvel::NetworkManager;

void Read(std::uint8_t kind, const HTTPResponse& r) {
    switch (kind % 8) {
        case 0:
            NetworkManager::Decode<Array<Data::Asset>>(r);
            break;
        case 1:
            NetworkManager::Decode<Array<Data::Banner>>(r);
            break;
        case 2:
            NetworkManager::Decode<Array<Data::Bonus>>(r);
            break;
        case 3:
            NetworkManager::Decode<Data::GachaResult>(r);
            break;
        case 4:
            Tarvel::MessagePackSerializer::Deserialize<Data::Gift>(r.Bytes);
            break;
        case 5:
            NetworkManager::DecodeOther(r);
            break;
        case 6:
            NetworkManager::DecodeOthers(r);
            break;
        default: {
            auto own = Data::User::CreateForDecode();
            Tarvel::DataManager::Load(r.Bytes, own);
            own->SizedByteArray();
            break;
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Refused input is logged by the code under test: quiet, for speed.
    platform::engine::Log::SetSink([](platform::engine::LogLevel, const std::string&) {});
    Tarvel::InstallCoreServices();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    HTTPResponse r;
    r.Url = "https://game.example/api/1.0/users/fuzz";
    r.StatusCode = 200;
    r.Bytes.assign(data + 1, data + size);
    try {
        Read(data[0], r);
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception&) {
    }
    return 0;
}
