#pragma once
// The HTTP transport seen by the game: one request in, one completion out.
//
// A transport takes a request (method, URL, ordered headers, raw body, time-outs)
// and reports exactly one completion for it, always on the main thread (through
// rx::MainThreadDispatcher, so at the start of a later frame). Download progress,
// when asked for, arrives on the main thread too, before the completion.
//
// Two transports exist: HttpClient (HttpClient.h), the real HTTPS client on its own
// network thread, and FakeHttpTransport (FakeHttpTransport.h), a scripted one for
// tests of callers that opens no socket.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform::net {

enum class HttpMethod { Get, Post, Put, Delete, Head };
const char* MethodName(HttpMethod method);

// Header name and value. Requests keep their headers in insertion order; lookups
// by name ignore ASCII case.
using HttpHeader = std::pair<std::string, std::string>;
using HttpHeaders = std::vector<HttpHeader>;
// The value of the first header named `name` (any case), or nothing.
std::optional<std::string> FindHeader(const HttpHeaders& headers, std::string_view name);

using HttpBody = std::vector<std::uint8_t>;

struct HttpRequest {
    HttpMethod method = HttpMethod::Get;
    std::string url;
    HttpHeaders headers;  // sent in this order
    HttpBody body;        // raw body; an empty body is sent as Content-Length 0 on POST/PUT
    // Time allowed to open the connection (TCP and TLS handshake).
    std::chrono::milliseconds connectTimeout{std::chrono::seconds(20)};
    // Time allowed for the whole exchange, connection included.
    std::chrono::milliseconds requestTimeout{std::chrono::seconds(60)};
    // Reuse the connection for later requests to the same host.
    bool keepAlive = true;
    // Ask every cache on the way not to answer from a stored copy.
    bool noCache = true;
};

// The final state of a request. Only Finished carries a server reply; every other
// state means no complete reply arrived.
enum class HttpState {
    Finished,            // a complete reply arrived (any status)
    Error,               // refused, reset, bad TLS peer, truncated body, bad URL...
    Aborted,             // the caller aborted it
    ConnectionTimedOut,  // the connection was not open within connectTimeout
    TimedOut,            // the exchange did not end within requestTimeout
};
const char* StateName(HttpState state);

struct HttpResponse {
    HttpState state = HttpState::Error;
    int status = 0;  // the HTTP status of a Finished reply, else 0
    HttpHeaders headers;
    HttpBody body;
    // What went wrong for a state other than Finished (the transport's own words;
    // never request headers or bodies).
    std::string error;

    // Finished with a 2xx status.
    bool IsSuccess() const { return state == HttpState::Finished && status >= 200 && status < 300; }
    std::string BodyText() const { return std::string(body.begin(), body.end()); }

    static HttpResponse Ok(int status, std::string_view body, HttpHeaders headers = {});
    static HttpResponse Failed(HttpState state, std::string error = {});
};

// Bytes received so far and the announced total (0 while the length is unknown).
using HttpProgress = std::function<void(std::uint64_t received, std::uint64_t total)>;
// The completion owns the response it is handed (it may move the body out).
using HttpCompletion = std::function<void(HttpResponse&&)>;

// A request in flight. Abort is thread-safe and idempotent: a request that has not
// completed yet then completes with state Aborted; one already completed is left
// alone.
class HttpCall {
  public:
    virtual ~HttpCall() = default;
    virtual void Abort() = 0;
    // True once the completion has been delivered on the main thread.
    virtual bool IsDone() const = 0;
};

class IHttpTransport {
  public:
    virtual ~IHttpTransport() = default;
    // Thread-safe and non-blocking. `onComplete` runs exactly once, on the main
    // thread; `onProgress` (optional) runs on the main thread while the body
    // arrives. A request that cannot even be started (bad URL, transport closed)
    // still completes, with state Error.
    virtual std::shared_ptr<HttpCall> Send(HttpRequest request, HttpCompletion onComplete,
                                           HttpProgress onProgress = {}) = 0;
};

// The transport the game uses, installed at start-up (the real client, or a fake in
// tests and the play driver). Null until installed.
std::shared_ptr<IHttpTransport> CurrentTransport();
void InstallTransport(std::shared_ptr<IHttpTransport> transport);

}  // namespace platform::net
