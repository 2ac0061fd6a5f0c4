#pragma once
// The server's HTTPS transport: TLS connections served by a few I/O threads
// without a thread per connection, every request read whole before a
// handler thread takes it.
//
// A connection that is slow or silent holds memory, never a thread, and only
// until its deadline: one for the handshake, one for a whole request (head
// and body), one for the wait between requests of a kept connection. The
// head of a request is bounded in bytes and in fields, the body by a limit,
// the connections by a total and by a count per address. Requests written
// back to back on one connection (pipelined) are answered in order.
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

namespace httplib {
struct Request;
struct Response;
}  // namespace httplib

namespace Tarvel::Server {

struct TransportConfig {
    std::string address = "127.0.0.1";
    int port = 0;  // 0: a free port
    std::string certFile, keyFile;
    std::string tls12Ciphers;  // the TLS 1.2 suites offered (1.3 has AEAD suites only)
    std::size_t maxBody = 4u << 20;
    std::size_t maxHeaderBytes = 16u << 10;  // request line and fields together
    std::size_t maxHeaderFields = 64;
    std::chrono::milliseconds handshakeDeadline{5000};
    std::chrono::milliseconds requestDeadline{30000};  // head and body of one request
    std::chrono::milliseconds idleDeadline{2000};      // between requests of a kept connection
    std::size_t maxConnections = 10000;
    std::size_t maxConnectionsPerAddress = 2000;
    int ioThreads = 2;
    int handlerThreads = 32;
};

class Transport {
  public:
    // Decides on a request from its head alone, before its body is read:
    // true when `res` is the answer (the connection then closes).
    using HeadCheck = std::function<bool(const httplib::Request& head, httplib::Response& res)>;
    // Answers a whole request (on a handler thread).
    using Handler = std::function<void(httplib::Request& req, httplib::Response& res)>;
    // Fills the body of an answer the transport makes itself (400, 413, 431,
    // 503) from its status.
    using ErrorBody = std::function<void(httplib::Response& res)>;

    Transport(TransportConfig config, HeadCheck check, Handler handler, ErrorBody errorBody);
    ~Transport();
    Transport(const Transport&) = delete;
    Transport& operator=(const Transport&) = delete;

    // Loads the certificate, binds and starts serving; returns the bound port.
    // Throws std::runtime_error when the certificate does not load or the
    // address cannot be bound.
    int Start();
    // Stops accepting, ends every connection and joins the threads.
    void Stop();

    // The state the connections share.
    struct Impl;

  private:
    std::shared_ptr<Impl> impl_;
};

}  // namespace Tarvel::Server
