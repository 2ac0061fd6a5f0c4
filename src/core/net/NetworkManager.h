#pragma once
// The game-server client: one operation per endpoint of the game server, the
// header sets, and the batched asset download. Operations build the header set
// when they are called, send nothing until subscribed (AssetLoad excepted: it
// starts at the call) and decode nothing; every outcome arrives on the main
// thread (ObservableHttp).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/Screens.h"
#include "core/net/ObservableHttp.h"
#include "data/player/User.h"
#include "data/records/ServerPayload.h"
#include "foundation/Singleton.h"
#include "platform/net/CertificateVerifier.h"
#include "platform/rx/Subject.h"
#include "platform/rx/Unit.h"
#include "serialization/Serializer.h"

namespace Tarvel {

class NetworkManager : public Singleton<NetworkManager> {
  public:
    static constexpr const char* TypeName = "Tarvel.NetworkManager";
    using Response = platform::rx::Observable<HTTPResponse>;

    // Attempts per request: 1, so a failure reaches the caller at once.
    static inline int defaultRetry = 1;
    // Downloads running at once in AssetLoad.
    static constexpr std::size_t maxConnect = 20;

    // The server-certificate check the client's HTTPS transport consults on
    // every new connection, on top of its own checks: a chain is accepted only
    // when it validates for the target host by the standard rules (a trusted
    // root, every certificate within its validity period, the leaf naming
    // the host).
    class CertificateVerifye final : public platform::net::ICertificateVerifier {
      public:
        bool IsValid(const platform::net::PeerCertificates& peer) const override {
            return peer.chainValid && peer.hostValid;
        }
    };

    NetworkManager() = default;
    void Ping() {}

    // A fresh header set, content type "application/octet-stream".
    static HttpHeaders headers();
    // The same with content type "application/json" (the behaviour log).
    static HttpHeaders jsonheaders();
    // The current UTC time in 100-ns ticks since 0001-01-01.
    static std::int64_t UtcTicks();

    // "{base}/{path}".
    static std::string ApiUrl(const std::string& path);

    Response Validate(Progress progress = nullptr);
    Response Manifest(std::int64_t chapterId, Progress progress = nullptr);
    // users/login, the banner list, and (for a registered player) users/loginbonus,
    // one after another, each response emitted in that order.
    Response Login(Progress progress = nullptr);
    Response NextChapter();
    Response Incentive();
    Response Gacha(::Data::GachaCategory category, std::int32_t count, Progress progress = nullptr);
    Response UserSearch(std::int64_t id);
    Response UserSync();
    Response Trade(platform::codec::Bytes data, Progress progress = nullptr);
    Response Capture(platform::codec::Bytes data);
    Response Restore(platform::codec::Bytes data);
    Response Likes(Progress progress = nullptr);
    Response Like(std::int64_t id, Progress progress = nullptr);
    Response UserUpdate(HttpHeaders headers, const std::string& target, const std::string& ticks,
                        platform::codec::Bytes data);
    Response Behavior(platform::codec::Bytes data);

    // Downloads the entries into the temporary cache, maxConnect at a time, a
    // batch starting once the previous one is stored. Emits once per stored
    // entry (from worker threads), completes after the last, fails with the
    // first error. One key is never downloaded twice at once: an entry whose key
    // is already being fetched waits for that download.
    platform::rx::Observable<platform::rx::Unit> AssetLoad(std::vector<::Data::Asset> assetList,
                                                           Progress progress = nullptr);

    // Other players' records from search, likes and like replies: decoded with
    // their UUID and transfer code cleared.
    // The MessagePack reply read as T; an unreadable reply fails as
    // ObservableHttp::ReadReply says.
    template <class T>
    static T Decode(const HTTPResponse& response) {
        return ObservableHttp::ReadReply(
            response.Url, [&] { return MessagePackSerializer::Deserialize<T>(response.Bytes); });
    }
    static std::shared_ptr<::Data::User> DecodeOther(const HTTPResponse& response);
    static std::vector<std::shared_ptr<::Data::User>> DecodeOthers(const HTTPResponse& response);

  protected:
    // Creation: every HTTPS connection of the client's transport (libcurl on
    // its own TLS stack, verification always on) consults a CertificateVerifye.
    void OnCreate() override;

  private:
    Response Send(const std::string& path, HttpMethod method, platform::codec::Bytes body,
                  HttpHeaders headers, Progress progress);
};

}  // namespace Tarvel
