#pragma once
// The one road of every exchange with the game server and the content host.
//
// Request returns a cold observable: each subscription builds and sends its own
// request on a worker thread; the transport reports on the main thread, where the
// observable emits the response and completes, or fails with a game error:
//   2xx                               -> the response, then completion
//   any other status                  -> BadAccessException from the body text
//                                        (logged as "Request:{url}@{status}@{body}")
//   transport failure, abort, time-out -> NotNetworkException (not logged)
// Disposing a subscription never aborts a request already sent; its outcome is
// only no longer delivered. Request bodies and headers are never logged.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/Screens.h"
#include "data/records/ServerPayload.h"
#include "platform/codec/MsgPack.h"
#include "platform/rx/Observable.h"

namespace Tarvel {

enum class HttpMethod { GET, POST };

// A header set in insertion order; Set replaces an entry in place.
class HttpHeaders {
  public:
    using Entry = std::pair<std::string, std::string>;
    void Set(std::string_view name, std::string value);
    // The value of a header, or null.
    const std::string* Find(std::string_view name) const;
    const std::vector<Entry>& Entries() const { return entries_; }
    std::size_t Count() const { return entries_.size(); }

  private:
    std::vector<Entry> entries_;
};

struct HTTPResponse {
    std::string Url;
    std::int32_t StatusCode = 0;
    platform::codec::Bytes Bytes;
    std::string DataAsText() const { return std::string(Bytes.begin(), Bytes.end()); }
};

// One finished download handed to the cache writer.
struct AssetHTTPResponse {
    ::Data::Asset Asset;
    HTTPResponse Response;
};

// What the road asks of the HTTPS transport.
struct HttpCall {
    std::string url;
    HttpMethod method = HttpMethod::GET;
    platform::codec::Bytes body;
    HttpHeaders headers;
    bool useCache = false;  // the response cache
    bool keepAlive = true;
    bool followRedirects = false;
};

// How the transport ended a call.
struct HttpOutcome {
    enum class State { Finished, Error, Aborted, ConnectionTimedOut, TimedOut };
    State state = State::Error;
    std::int32_t status = 0;
    platform::codec::Bytes body;
};

class ObservableHttp {
  public:
    ObservableHttp() = delete;

    static platform::rx::Observable<HTTPResponse> Request(std::string url, HttpMethod method,
                                                          platform::codec::Bytes postData,
                                                          HttpHeaders headers,
                                                          Progress progress = nullptr);

    // Downloads one manifest entry (GET of its address, no header set). Only
    // https addresses on the configured content host are fetched, and redirects
    // are refused: anything else fails with BadAccessException without a request.
    static platform::rx::Observable<AssetHTTPResponse> AssetLoad(::Data::Asset asset,
                                                                 Progress progress = nullptr);

    // True for an https address whose host (and port) is the content host's.
    static bool IsContentAddress(std::string_view url);

    // Reads a successful reply: returns what `read` returns. A reply that
    // cannot be read (any failure of `read` other than a game error or a lack
    // of memory) is logged as "Reply:{what}@{detail}" and fails as a server
    // reply that cannot be read: BadAccessException with code 0 and the
    // default network texts, never the decoder's own words.
    template <class F>
    static decltype(auto) ReadReply(std::string_view what, F&& read) {
        try {
            return std::forward<F>(read)();
        } catch (...) {
            ThrowBadReply(what, std::current_exception());
        }
    }
    // Rethrows game errors and lack of memory as they are; anything else is
    // logged and thrown as the bad-reply error of ReadReply.
    [[noreturn]] static void ThrowBadReply(std::string_view what, std::exception_ptr error);

    // The transport: sends the call and reports its outcome (and download
    // progress as done and total bytes) on the main thread. Sending may throw;
    // that becomes NotNetworkException.
    using ProgressFn = std::function<void(std::uint64_t done, std::uint64_t total)>;
    using DoneFn = std::function<void(HttpOutcome)>;
    using Transport = std::function<void(HttpCall call, DoneFn done, ProgressFn progress)>;
    // Replaces the transport (tests, the loopback suite); an empty one restores
    // the HTTPS client. Returns the one before.
    static Transport SetTransport(Transport transport);
};

}  // namespace Tarvel
