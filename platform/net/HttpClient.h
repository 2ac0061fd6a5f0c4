#pragma once
// The real HTTPS transport on libcurl. One network thread drives every transfer
// through one curl multi handle, so many parallel downloads never occupy the
// worker pool; connections are kept alive and reused between requests.
//
// Fixed rules, not settings: TLS peer and host-name verification are always on;
// redirects are not followed (a 3xx reply is delivered as it is, so a caller sees a
// non-success status); only HTTPS is spoken unless plain HTTP is allowed in the
// settings; nothing is cached; nothing of a request (headers, body) is logged.
// A reply whose status line has no valid status (100-599) ends with state
// Error; a bare CR inside a reply header is read as a space.
#include <chrono>
#include <cstddef>
#include <memory>
#include <string>

#include "platform/net/Http.h"

namespace platform::net {

struct HttpClientSettings {
    // Trusted roots as PEM text; when set it replaces the system's store.
    std::string caBundlePem;
    // Trusted roots as a PEM file; used when caBundlePem is empty. Both empty:
    // the system's default store.
    std::string caBundleFile;
    // Speak plain http:// too (a local play server without TLS). Off by default.
    bool allowPlainHttp = false;
    // Connections open at once to one host; 0 leaves it unlimited.
    std::size_t maxConnectionsPerHost = 0;
    // Requests running at once; those sent beyond it wait in the order sent
    // and the network thread starts the next as one ends, without a round trip
    // through the caller. 0 leaves it unlimited.
    std::size_t maxParallelRequests = 0;
    // Idle connections kept for reuse.
    std::size_t maxIdleConnections = 32;
    // The largest reply body taken in; a larger one (announced or arriving)
    // ends the request with state Error. The default leaves room for the
    // largest asset files and player records; 0 means no ceiling.
    std::size_t maxReplyBytes = kDefaultMaxReplyBytes;
    static constexpr std::size_t kDefaultMaxReplyBytes = std::size_t{256} << 20;
};

class HttpClient final : public IHttpTransport {
  public:
    explicit HttpClient(HttpClientSettings settings = {});
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;
    // Aborts what is still in flight (each completes with Aborted) and stops the
    // network thread.
    ~HttpClient() override;

    std::shared_ptr<HttpCall> Send(HttpRequest request, HttpCompletion onComplete,
                                   HttpProgress onProgress = {}) override;

    // Waits until a completion has been posted to the main thread since the
    // last call, or until the timeout; true when one was. For a loop that
    // ticks the main-thread dispatcher as fast as work arrives rather than
    // once a frame.
    bool WaitForCompletion(std::chrono::microseconds timeout);

    // Requests handed over and not completed yet.
    std::size_t InFlight() const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace platform::net
