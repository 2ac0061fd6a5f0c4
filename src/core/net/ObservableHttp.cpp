/*
 * Sends HTTP calls through a replaceable transport and turns their outcomes into observable values
 * or game errors. Request and AssetLoad wrap the sending in a subscribe function: it builds an
 * HttpCall, Send hands the call to the current transport, and the `done` callback sorts the
 * outcome by state and status. The transport is either the one installed with SetTransport or an
 * adapter around the platform's client, which is created on demand. Large bodies from Request are
 * released on a worker, and asset addresses are checked against the content host before a call is
 * built.
 */
#include "core/net/ObservableHttp.h"

#include <mutex>

#include "core/Settings.h"
#include "foundation/Exceptions.h"
#include "platform/base/Format.h"
#include "platform/base/Log.h"
#include "platform/net/Http.h"
#include "platform/net/HttpClient.h"
#include "platform/rx/Dispatcher.h"
#include "platform/rx/Scheduler.h"

namespace Tarvel {

using platform::rx::Observable;
using platform::rx::Observer;

// Names are compared exactly, including case, so "content-type" would be added beside
// "Content-Type" instead of replacing it.
void HttpHeaders::Set(std::string_view name, std::string value) {
    for (auto& e : entries_)
        if (e.first == name) {
            e.second = std::move(value);
            return;
        }
    entries_.emplace_back(std::string(name), std::move(value));
}

// The pointer refers into entries_ and may dangle after the next Set, which can reallocate the
// vector.
const std::string* HttpHeaders::Find(std::string_view name) const {
    for (const auto& e : entries_)
        if (e.first == name) return &e.second;
    return nullptr;
}

namespace {

// Function-local statics are built on first use, so the mutex and the transport slot are ready
// even for code that runs during static initialisation.
std::mutex& TransportMutex() {
    static std::mutex m;
    return m;
}
ObservableHttp::Transport& InstalledTransport() {
    static ObservableHttp::Transport t;
    return t;
}

// The HTTPS client of the platform, used when no transport is installed.
ObservableHttp::Transport DefaultTransport();

// Returns a copy, so the lock is free again before the transport is called, and a call under way
// keeps its transport when SetTransport replaces it.
ObservableHttp::Transport CurrentTransport() {
    {
        std::lock_guard lock(TransportMutex());
        if (InstalledTransport()) return InstalledTransport();
    }
    return DefaultTransport();
}

ObservableHttp::ProgressFn ProgressOf(const Progress& progress) {
    if (!progress) return nullptr;
    return [progress](std::uint64_t done, std::uint64_t total) {
        // A total of 0 reports 0 instead of dividing by zero; 512 of 2048 bytes gives 0.25.
        progress(total == 0 ? 0.0f : static_cast<float>(done) / static_cast<float>(total));
    };
}

bool IsSuccess(std::int32_t status) {
    // The upper end is exclusive: 299 succeeds, while 300 and a 304 are reported as errors.
    return status >= 200 && status < 300;
}

// A server error body is small JSON; a larger one is neither parsed nor logged
// whole, so a hostile reply cannot make the error path costly.
constexpr std::size_t kMaxErrorBody = std::size_t{64} * 1024;

// The error body as it is read and logged: in full up to the bound, else its
// start and its length.
std::string ErrorBodyText(const HTTPResponse& r) {
    // A body of exactly 65536 bytes is returned whole. One of 65537 gives its first 65536 bytes
    // followed by "... (65537 bytes)"; the iterator arithmetic below relies on the size being
    // above the bound.
    if (r.Bytes.size() <= kMaxErrorBody) return r.DataAsText();
    return platform::Format("{0}... ({1} bytes)",
                            std::string(r.Bytes.begin(), r.Bytes.begin() + kMaxErrorBody),
                            r.Bytes.size());
}

BadAccessException ErrorOf(const HTTPResponse& r) {
    // An oversized body still gives a BadAccessException, but one built from empty text, so the
    // parser is never handed a truncated body.
    return BadAccessException(r.Bytes.size() <= kMaxErrorBody ? r.DataAsText() : std::string());
}

// A body from this size on is freed on a worker: freeing a large record's
// bytes unmaps their pages, a good part of a frame on the main thread.
constexpr std::size_t kFreeOffMainFrom = std::size_t{256} * 1024;

void FreeOffMain(platform::codec::Bytes bytes) {
    // Capacity is tested, not size, because it is the allocation that costs time to free. Smaller
    // buffers are simply destroyed with the parameter, on the calling thread.
    if (bytes.capacity() < kFreeOffMainFrom) return;
    platform::rx::Scheduler::WorkerPool().Schedule(
        [done = std::move(bytes)]() mutable { platform::codec::Bytes().swap(done); });
}

// A request body, kept by the request for each subscription (a retry sends it
// again) and freed off the main thread by its last holder.
struct RequestBody {
    platform::codec::Bytes bytes;
    explicit RequestBody(platform::codec::Bytes b) : bytes(std::move(b)) {}
    RequestBody(const RequestBody&) = delete;
    RequestBody& operator=(const RequestBody&) = delete;
    // The body is held as a shared const object, yet it can be moved from here, since const no
    // longer applies during destruction. With copying deleted, the buffer has one owner.
    ~RequestBody() { FreeOffMain(std::move(bytes)); }
};

// Sends the call; the outcome arrives through `done` on the main thread.
void Send(HttpCall call, const ObservableHttp::DoneFn& done, const ObservableHttp::ProgressFn& pr,
          const std::function<void()>& onSendFailure) {
    // An exception from the transport becomes an ordinary failure signal, so the subscriber gets
    // an error instead of waiting for an outcome that would never come.
    try {
        CurrentTransport()(std::move(call), done, pr);
    } catch (...) {
        onSendFailure();
    }
}

struct UrlParts {
    std::string scheme;
    std::string authority;  // host[:port], lower-case host
};

std::optional<UrlParts> SplitUrl(std::string_view url) {
    const std::size_t colon = url.find("://");
    if (colon == std::string_view::npos) return std::nullopt;
    UrlParts p;
    p.scheme = std::string(url.substr(0, colon));
    const std::string_view rest = url.substr(colon + 3);
    const std::size_t end = rest.find_first_of("/?#");
    p.authority = std::string(rest.substr(0, end));
    // In an authority with '@', the host is only the part after it, so such an address is rejected
    // here instead of being compared as a whole.
    if (p.authority.empty() || p.authority.find('@') != std::string::npos) return std::nullopt;
    for (char& c : p.scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (char& c : p.authority) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return p;
}

}  // namespace

ObservableHttp::Transport ObservableHttp::SetTransport(Transport transport) {
    std::lock_guard lock(TransportMutex());
    // The exchange runs under the lock, so concurrent callers each get back the transport they
    // actually replaced, and a test can restore it afterwards.
    return std::exchange(InstalledTransport(), std::move(transport));
}

bool ObservableHttp::IsContentAddress(std::string_view url) {
    const auto target = SplitUrl(url);
    const auto content = SplitUrl(Settings::ContentHostBase());
    // A content base that cannot be split makes every address fail the check.
    if (!target || !content) return false;
    if (target->scheme != "https" || content->scheme != "https") return false;
    // Strip the default port so "host" and "host:443" compare equal.
    auto norm = [](std::string a) {
        // The size test keeps an authority that is only ":443" from becoming empty. Other ports
        // stay and must match: "host:8443" is not equal to "host".
        if (a.size() > 4 && a.compare(a.size() - 4, 4, ":443") == 0) a.resize(a.size() - 4);
        return a;
    };
    return norm(target->authority) == norm(content->authority);
}

void ObservableHttp::ThrowBadReply(std::string_view what, std::exception_ptr error) {
    try {
        // Rethrowing is the way to sort an exception_ptr by type. bad_alloc has to be caught
        // before std::exception, its base, or lack of memory would be reported as an unreadable
        // reply.
        std::rethrow_exception(error);
    } catch (const BaseException&) {
        throw;
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& e) {
        platform::engine::Log::Error(platform::Format("Reply:{0}@{1}", what, e.what()));
    } catch (...) {
        platform::engine::Log::Error(platform::Format("Reply:{0}@unknown failure", what));
    }
    throw BadAccessException(std::string_view());
}

Observable<HTTPResponse> ObservableHttp::Request(std::string url, HttpMethod method,
                                                 platform::codec::Bytes postData,
                                                 HttpHeaders headers, Progress progress) {
    // The body is shared by all subscriptions of this observable and lives until the last holder
    // lets go.
    auto body = std::make_shared<const RequestBody>(std::move(postData));
    auto subscribe = [url = std::move(url), method, body = std::move(body),
                      headers = std::move(headers), progress](const Observer<HTTPResponse>& o) {
        HttpCall call;
        call.url = url;
        call.method = method;
        // A copy, because the transport consumes the call's bytes while a later subscription needs
        // them intact. It is made on the worker that runs the subscribe function.
        call.body = body->bytes;
        call.headers = headers;
        call.useCache = false;
        call.keepAlive = true;
        auto done = [o, url](HttpOutcome outcome) {
            switch (outcome.state) {
                case HttpOutcome::State::Finished: {
                    HTTPResponse r{url, outcome.status, std::move(outcome.body)};
                    if (IsSuccess(r.StatusCode)) {
                        // The bytes are moved away only after OnNext and OnCompleted have
                        // returned, so observers read a complete body.
                        o.OnNext(r);
                        o.OnCompleted();
                        FreeOffMain(std::move(r.Bytes));
                    } else {
                        platform::engine::Log::Error(platform::Format(
                            "Request:{0}@{1}@{2}", url, r.StatusCode, ErrorBodyText(r)));
                        o.OnError(ErrorOf(r));
                    }
                    return;
                }
                // The status is ignored in these states, since no complete reply stands behind it.
                // The callers cannot tell a time-out from an abort.
                case HttpOutcome::State::Error:
                case HttpOutcome::State::Aborted:
                case HttpOutcome::State::ConnectionTimedOut:
                case HttpOutcome::State::TimedOut:
                    o.OnError(NotNetworkException());
                    return;
            }
        };
        Send(std::move(call), done, ProgressOf(progress),
             [o] { o.OnError(NotNetworkException()); });
    };
    return platform::rx::Create<HTTPResponse>(std::move(subscribe)).SubscribeOnWorker();
}

Observable<AssetHTTPResponse> ObservableHttp::AssetLoad(::Data::Asset asset, Progress progress) {
    auto subscribe = [asset, progress](const Observer<AssetHTTPResponse>& o) {
        const std::string url(asset.Url.c_str());
        // The check runs on each subscription, before a call exists, so a refused address never
        // reaches the transport.
        if (!IsContentAddress(url)) {
            platform::engine::Log::Error("asset load error:" + url);
            o.OnError(BadAccessException(""));
            return;
        }
        HttpCall call;
        call.url = url;
        call.method = HttpMethod::GET;
        // Unlike Request, asset downloads may be answered from the response cache. No headers are
        // set, so the owner's UUID and the API key are not sent to the content host.
        call.useCache = true;
        call.keepAlive = true;
        call.followRedirects = false;
        auto done = [o, asset, url](HttpOutcome outcome) {
            if (outcome.state != HttpOutcome::State::Finished) {
                o.OnError(NotNetworkException());
                return;
            }
            HTTPResponse r{url, outcome.status, std::move(outcome.body)};
            if (!IsSuccess(r.StatusCode)) {
                platform::engine::Log::Error("asset load error:" + url);
                o.OnError(ErrorOf(r));
                return;
            }
            // The response is moved into the value because nothing here needs it afterwards; the
            // asset is copied, as the callback keeps its own.
            o.OnNext(AssetHTTPResponse{asset, std::move(r)});
            o.OnCompleted();
        };
        Send(std::move(call), done, ProgressOf(progress),
             [o] { o.OnError(NotNetworkException()); });
    };
    return platform::rx::Create<AssetHTTPResponse>(std::move(subscribe)).SubscribeOnWorker();
}

namespace {

ObservableHttp::Transport DefaultTransport() {
    // The platform's transport; the HTTPS client with the configured roots is
    // set up on first use when none is installed.
    static std::mutex setUp;
    std::shared_ptr<platform::net::IHttpTransport> transport;
    {
        // Check, creation and installation share one lock, so two first requests cannot each build
        // a client. The CA bundle setting is read only at creation; changing it later does not
        // affect a client already installed.
        std::lock_guard lock(setUp);
        transport = platform::net::CurrentTransport();
        if (!transport) {
            platform::net::HttpClientSettings settings;
            settings.caBundleFile = Settings::CaBundle();
            transport = std::make_shared<platform::net::HttpClient>(settings);
            platform::net::InstallTransport(transport);
        }
    }
    // The adapter captures the shared_ptr, so the client stays alive for calls made through it
    // even if another transport is installed meanwhile.
    return [transport](HttpCall call, ObservableHttp::DoneFn done, ObservableHttp::ProgressFn pr) {
        platform::net::HttpRequest r;
        // Anything other than POST is sent as GET, so a new HttpMethod value needs its own case
        // here.
        r.method = call.method == HttpMethod::POST ? platform::net::HttpMethod::Post
                                                   : platform::net::HttpMethod::Get;
        r.url = std::move(call.url);
        for (const auto& e : call.headers.Entries()) r.headers.push_back(e);
        r.body = std::move(call.body);
        r.keepAlive = call.keepAlive;
        // The flag is inverted: Request leaves useCache false and so asks for noCache, while
        // AssetLoad does the opposite.
        r.noCache = !call.useCache;
        transport->Send(
            std::move(r),
            [done](platform::net::HttpResponse&& resp) {
                HttpOutcome o;
                // The states are mapped one to one. A value without a case would leave the outcome
                // at its default, Error, and be reported as NotNetworkException.
                switch (resp.state) {
                    case platform::net::HttpState::Finished:
                        o.state = HttpOutcome::State::Finished;
                        break;
                    case platform::net::HttpState::Error:
                        o.state = HttpOutcome::State::Error;
                        break;
                    case platform::net::HttpState::Aborted:
                        o.state = HttpOutcome::State::Aborted;
                        break;
                    case platform::net::HttpState::ConnectionTimedOut:
                        o.state = HttpOutcome::State::ConnectionTimedOut;
                        break;
                    case platform::net::HttpState::TimedOut:
                        o.state = HttpOutcome::State::TimedOut;
                        break;
                }
                o.status = resp.status;
                o.body = std::move(resp.body);
                done(std::move(o));
            },
            pr ? platform::net::HttpProgress(pr) : platform::net::HttpProgress{});
    };
}

}  // namespace

}  // namespace Tarvel
