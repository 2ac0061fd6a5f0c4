/*
 * Turns endpoint calls into HTTP requests and downloads asset lists in batches. An endpoint
 * operation joins a header set, a path and a body, and Send passes them to
 * ObservableHttp::Request; Login chains several requests itself. For assets, a DownloadRun holds
 * the list, the batch counter and the subject its subscribers listen to: StartBatch opens a group
 * of entries, EntryDone counts them down, the last one opens the next group, and Fail ends the
 * run. The map behind Flights is shared by all runs, so its mutex is separate from the one inside
 * each run.
 */
#include "core/net/NetworkManager.h"

#include <chrono>
#include <map>
#include <mutex>

#include "core/DataManager.h"
#include "core/Settings.h"
#include "data/DataExAssets.h"
#include "platform/base/Clock.h"
#include "platform/base/Format.h"
#include "platform/engine/Application.h"
#include "platform/engine/Engine.h"
#include "platform/rx/Scheduler.h"
#include "serialization/Serializer.h"

namespace Tarvel {

using platform::rx::Observable;
using platform::rx::Subject;
using platform::rx::Unit;

namespace {

// The ticks are read here, once per header set, so a set that is kept and sent later, or sent
// again by a retry, still carries the time at which it was built.
HttpHeaders BuildHeaders(const char* contentType) {
    HttpHeaders h;
    h.Set("X-TARVEL-KEY", Settings::ApiKey());
    // Without an owner the UUID header is still sent, with an empty value.
    std::string uuid;
    if (const auto& owner = DataManager::Instance().Owner)
        uuid = std::string(owner->UUID().c_str());
    h.Set("X-TARVEL-UUID", std::move(uuid));
    h.Set("X-TARVEL-TICKS", platform::Format("{0}", NetworkManager::UtcTicks()));
    h.Set("X-TARVEL-PLATFORM", platform::engine::Application::Platform());
    h.Set("X-TARVEL-VERSION", platform::engine::Application::Version());
    h.Set("X-TARVEL-LANGUAGE", platform::engine::Application::SystemLanguage());
    h.Set("Content-Type", contentType);
    return h;
}

// Serialized owner used as a request body; without an owner the body is empty and the request
// still goes out.
platform::codec::Bytes OwnerBytes() {
    const auto& owner = DataManager::Instance().Owner;
    return owner ? owner->SizedByteArray() : platform::codec::Bytes{};
}

}  // namespace

std::int64_t NetworkManager::UtcTicks() {
    // Ticks of 1970-01-01 since 0001-01-01.
    constexpr std::int64_t kUnixEpochTicks = 621355968000000000LL;
    // One microsecond is ten ticks of 100 ns. One second after the Unix epoch, 1000000
    // microseconds become 10000000 ticks, and the result is 621355968010000000.
    const auto micros = platform::Clock::Instance().UtcNow().time_since_epoch().count();
    return kUnixEpochTicks + static_cast<std::int64_t>(micros) * 10;
}

void NetworkManager::OnCreate() {
    platform::net::SetDefaultCertificateVerifier(std::make_shared<CertificateVerifye>());
}

HttpHeaders NetworkManager::headers() {
    return BuildHeaders("application/octet-stream");
}

HttpHeaders NetworkManager::jsonheaders() {
    return BuildHeaders("application/json");
}

// The slash is added here, so paths are passed without a leading one: "users/sync", not
// "/users/sync".
std::string NetworkManager::ApiUrl(const std::string& path) {
    return Settings::GameServerBase() + "/" + path;
}

// Retry wraps a cold request, so each attempt subscribes again and sends the same body and
// headers, including the original ticks.
NetworkManager::Response NetworkManager::Send(const std::string& path, HttpMethod method,
                                              platform::codec::Bytes body, HttpHeaders h,
                                              Progress progress) {
    return ObservableHttp::Request(ApiUrl(path), method, std::move(body), std::move(h),
                                   std::move(progress))
        .Retry(defaultRetry);
}

NetworkManager::Response NetworkManager::Validate(Progress progress) {
    return Send("users/validate", HttpMethod::POST, OwnerBytes(), headers(), std::move(progress));
}

NetworkManager::Response NetworkManager::Manifest(std::int64_t chapterId, Progress progress) {
    return Send(platform::Format("users/asset/{0}", chapterId), HttpMethod::GET, {}, headers(),
                std::move(progress));
}

NetworkManager::Response NetworkManager::Login(Progress progress) {
    // One header set serves all the steps, so they carry the same ticks even though they are sent
    // one after another. The progress callback is shared too, and starts over with each request.
    const HttpHeaders h = headers();
    std::vector<Response> steps;
    steps.push_back(ObservableHttp::Request(ApiUrl("users/login"), HttpMethod::POST, OwnerBytes(),
                                            h, progress));
    steps.push_back(ObservableHttp::Request(
        platform::Format("{0}/banner/banners.bin", Settings::ContentHostBase()), HttpMethod::GET,
        {}, h, progress));
    // Whether the bonus step is included is decided when Login is called, not after users/login
    // has answered. An owner whose Id is still 0 at that moment gets only the first two steps.
    const auto& owner = DataManager::Instance().Owner;
    if (owner && owner->Id() > 0)
        steps.push_back(
            ObservableHttp::Request(ApiUrl("users/loginbonus"), HttpMethod::GET, {}, h, progress));
    // Retry surrounds the whole chain: with defaultRetry above 1, a failure in the last step would
    // start again from users/login and emit the earlier responses a second time.
    return platform::rx::Concat(std::move(steps)).Retry(defaultRetry);
}

NetworkManager::Response NetworkManager::NextChapter() {
    return Send("users/nextchapter", HttpMethod::POST, OwnerBytes(), headers(), nullptr);
}

NetworkManager::Response NetworkManager::Incentive() {
    return Send("users/incentive", HttpMethod::POST, {}, headers(), nullptr);
}

NetworkManager::Response NetworkManager::Gacha(::Data::GachaCategory category, std::int32_t count,
                                               Progress progress) {
    // The category travels as its number: value 2 with a count of 10 gives "users/gacha/2/10".
    return Send(platform::Format("users/gacha/{0}/{1}", static_cast<std::int32_t>(category), count),
                HttpMethod::POST, {}, headers(), std::move(progress));
}

NetworkManager::Response NetworkManager::UserSearch(std::int64_t id) {
    return Send(platform::Format("users/search/{0}", id), HttpMethod::GET, {}, headers(), nullptr);
}

NetworkManager::Response NetworkManager::UserSync() {
    return Send("users/sync", HttpMethod::GET, {}, headers(), nullptr);
}

NetworkManager::Response NetworkManager::Trade(platform::codec::Bytes data, Progress progress) {
    return Send("users/trade", HttpMethod::POST, std::move(data), headers(), std::move(progress));
}

NetworkManager::Response NetworkManager::Capture(platform::codec::Bytes data) {
    return Send("users/capture", HttpMethod::POST, std::move(data), headers(), nullptr);
}

NetworkManager::Response NetworkManager::Restore(platform::codec::Bytes data) {
    return Send("users/restore", HttpMethod::POST, std::move(data), headers(), nullptr);
}

NetworkManager::Response NetworkManager::Likes(Progress progress) {
    return Send("users/likes", HttpMethod::GET, {}, headers(), std::move(progress));
}

NetworkManager::Response NetworkManager::Like(std::int64_t id, Progress progress) {
    return Send(platform::Format("users/like/{0}", id), HttpMethod::POST, {}, headers(),
                std::move(progress));
}

NetworkManager::Response NetworkManager::UserUpdate(HttpHeaders h, const std::string& target,
                                                    const std::string& ticks,
                                                    platform::codec::Bytes data) {
    // Set replaces an entry of the same name, so the caller's ticks win over those stamped when
    // the header set was built.
    h.Set("X-TARVEL-TICKS", ticks);
    return Send("users/update/" + target, HttpMethod::POST, std::move(data), std::move(h), nullptr);
}

NetworkManager::Response NetworkManager::Behavior(platform::codec::Bytes data) {
    return Send("users/behavior", HttpMethod::POST, std::move(data), jsonheaders(), nullptr);
}

std::shared_ptr<::Data::User> NetworkManager::DecodeOther(const HTTPResponse& response) {
    return ObservableHttp::ReadReply(
        response.Url, [&] { return ::Data::User::DeserializeOther(response.Bytes); });
}

std::vector<std::shared_ptr<::Data::User>> NetworkManager::DecodeOthers(
    const HTTPResponse& response) {
    const auto list = Decode<Array<std::shared_ptr<::Data::User>>>(response);
    std::vector<std::shared_ptr<::Data::User>> out;
    // A null list gives an empty vector, so callers need no null check on the result itself.
    if (!list) return out;
    for (const auto& u : *list) {
        // Null entries are kept in the output, so positions and count match the reply; callers
        // must check each element.
        if (u) {
            u->SetUUID(String());
            u->SetExtendCode(String());
        }
        out.push_back(u);
    }
    return out;
}

// ---- asset download --------------------------------------------------------

namespace {

// Downloads in flight, by cache key: a second entry of a key joins the first.
struct InFlight {
    std::mutex mu;
    std::map<std::string, Subject<Unit>> byKey;
};
InFlight& Flights() {
    static InFlight f;
    return f;
}

struct DownloadRun : std::enable_shared_from_this<DownloadRun> {
    std::vector<::Data::Asset> list;
    std::string cacheFolder;
    Progress progress;
    Subject<Unit> subject;
    std::size_t cnt = 0;
    NetworkManager* owner = nullptr;

    std::mutex mu;
    std::size_t pending = 0;  // entries of the batch not yet stored
    bool failed = false;
    platform::rx::CompositeDisposable batch;

    // Several entries of a batch can fail on different threads; the flag lets only the first error
    // through. The lock is released before Clear and OnError, so that subscriber code never runs
    // while mu is held.
    void Fail(std::exception_ptr e) {
        {
            std::lock_guard lock(mu);
            if (failed) return;
            failed = true;
        }
        batch.Clear();
        subject.OnError(e);
    }

    void EntryDone() {
        // The value goes out before the countdown, so the last entry's value precedes the
        // completion that StartBatch may send.
        subject.OnNext(Unit{});
        bool next;
        {
            std::lock_guard lock(mu);
            // Only one thread can bring pending to zero, so cnt is advanced by a single thread per
            // batch although it is changed outside the lock. After a failure no further batch
            // starts.
            next = --pending == 0 && !failed;
        }
        if (next) {
            ++cnt;
            StartBatch();
        }
    }

    // One entry: its own download, or a wait for the download of its key that
    // is already running.
    Observable<Unit> Entry(const ::Data::Asset& asset) {
        const std::string key(asset.Key.c_str());
        Subject<Unit> done;
        {
            // Lookup and registration happen under one lock, so two callers cannot both find the
            // key free. The key is registered when Entry is called, before anything is subscribed,
            // which lets duplicates within one batch join as well.
            std::lock_guard lock(Flights().mu);
            auto it = Flights().byKey.find(key);
            if (it != Flights().byKey.end()) return it->second.AsObservable();
            Flights().byKey.emplace(key, done);
        }
        // The key is removed before the waiters are told, so an entry arriving after the signal
        // starts its own download instead of joining one that has ended.
        auto release = [key, done](std::exception_ptr e) {
            {
                std::lock_guard lock(Flights().mu);
                Flights().byKey.erase(key);
            }
            if (e)
                done.OnError(e);
            else
                done.OnCompleted();
        };
        const std::string folder = cacheFolder;
        // Storing runs on the worker pool, and waiters are released only after Store returns, so a
        // joined entry counts as done once the file is in the cache. A failed store reaches the
        // waiters as its own exception; a failed download reaches them through Do.
        return ObservableHttp::AssetLoad(asset, progress)
            .ObserveOn(platform::rx::Scheduler::WorkerPool())
            .Select([folder, release](const AssetHTTPResponse& r) {
                try {
                    DataEx::Store(r.Asset, folder, r.Response.Bytes);
                } catch (...) {
                    release(std::current_exception());
                    throw;
                }
                release(nullptr);
                return Unit{};
            })
            .Do(nullptr, [release](std::exception_ptr e) { release(e); });
    }

    void StartBatch() {
        // With 45 entries and maxConnect at 20 the batches are 0-19, 20-39 and 40-44; then cnt is
        // 3, begin is 60 and the run completes. An empty list completes on the first call.
        const std::size_t begin = cnt * NetworkManager::maxConnect;
        if (begin >= list.size()) {
            subject.OnCompleted();
            return;
        }
        const std::size_t end = std::min(list.size(), begin + NetworkManager::maxConnect);
        {
            // pending must be set before Merge is subscribed, because entries may finish on other
            // threads while the rest are still being started.
            std::lock_guard lock(mu);
            pending = end - begin;
        }
        // The callbacks hold the run through self, so it outlives the AssetLoad call.
        // shared_from_this requires the run to be owned by a shared_ptr already, as it is in
        // AssetLoad.
        auto self = shared_from_this();
        std::vector<Observable<Unit>> downloads;
        // Each entry must yield exactly one value or pending would go wrong. For an own download
        // the outer Take(1) passes the stored value and cuts off the appended one; for a joined
        // one the appended value is the only one.
        for (std::size_t i = begin; i < end; ++i) {
            // A joined download completes without a value: count it on completion.
            downloads.push_back(
                Entry(list[i]).Take(1).Concat(platform::rx::Return(Unit{})).Take(1));
        }
        auto d = platform::rx::Merge(std::move(downloads))
                     .Subscribe([self](const Unit&) { self->EntryDone(); },
                                [self](std::exception_ptr e) { self->Fail(e); });
        batch.Add(d);
        if (owner) platform::engine::AddTo(d, *owner);
    }
};

}  // namespace

Observable<Unit> NetworkManager::AssetLoad(std::vector<::Data::Asset> assetList,
                                           Progress progress) {
    auto run = std::make_shared<DownloadRun>();
    run->list = std::move(assetList);
    run->cacheFolder = platform::engine::Application::TemporaryCacheFolder();
    run->progress = std::move(progress);
    run->owner = this;
    run->StartBatch();
    // The run lives as long as its subject has a subscriber or work pending.
    auto subject = run->subject;
    // Subscribers attach to the same subject, so subscribing twice does not download twice. The
    // captured run stays alive as long as this observable does.
    return platform::rx::Create<Unit>([run, subject](const platform::rx::Observer<Unit>& o) {
        return subject.AsObservable().Subscribe(o);
    });
}

}  // namespace Tarvel
