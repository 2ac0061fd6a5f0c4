#include "tools/server/Transport.h"

#include <httplib.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/ssl.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

// Asio 1.74 uses std::exchange of <utility>, included above.
#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>

namespace Tarvel::Server {

namespace {

namespace beast = boost::beast;
namespace http = beast::http;
namespace net = boost::asio;
namespace ssl = net::ssl;
using tcp = net::ip::tcp;

// Pending connections the listening socket holds.
constexpr int kListenBacklog = 1024;
// Bytes over the body limit still read (and dropped) before a refusal.
constexpr std::uint64_t kDrainBytes = 1u << 20;
// Time a closing connection is given for the TLS goodbye.
constexpr std::chrono::seconds kShutdownDeadline{1};

int Hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The path of a request target: the part before the query, percent escapes
// decoded.
std::string PathOf(std::string_view target) {
    target = target.substr(0, target.find('?'));
    std::string out;
    out.reserve(target.size());
    for (std::size_t i = 0; i < target.size(); ++i) {
        if (target[i] == '%' && i + 2 < target.size()) {
            const int hi = Hex(target[i + 1]), lo = Hex(target[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out.push_back(static_cast<char>(hi * 16 + lo));
                i += 2;
                continue;
            }
        }
        out.push_back(target[i]);
    }
    return out;
}

}  // namespace

struct Transport::Impl {
    TransportConfig config;
    HeadCheck check;
    Handler handler;
    ErrorBody errorBody;

    std::unique_ptr<net::io_context> io;
    ssl::context tls{ssl::context::tls_server};
    std::optional<tcp::acceptor> acceptor;
    std::unique_ptr<net::thread_pool> workers;
    std::vector<std::thread> ioThreads;
    std::atomic<bool> stopping{false};

    std::mutex mu;
    std::size_t connections = 0;
    std::unordered_map<std::string, std::size_t> perAddress;

    // Takes a connection slot for the address; false when the total or the
    // address's share is used up.
    bool Admit(const std::string& address) {
        std::lock_guard lock(mu);
        std::size_t& n = perAddress[address];
        if (connections >= config.maxConnections || n >= config.maxConnectionsPerAddress) {
            if (n == 0) perAddress.erase(address);
            return false;
        }
        ++n;
        ++connections;
        return true;
    }
    void Leave(const std::string& address) {
        std::lock_guard lock(mu);
        --connections;
        if (--perAddress[address] == 0) perAddress.erase(address);
    }

    void Accept();
};

namespace {

// One connection: handshake, then requests one after the other.
class Session : public std::enable_shared_from_this<Session> {
  public:
    Session(Transport::Impl& m, tcp::socket socket, std::string address)
        : m_(m), stream_(std::move(socket), m.tls), address_(std::move(address)) {}
    ~Session() { m_.Leave(address_); }

    void Run() {
        Deadline(m_.config.handshakeDeadline);
        stream_.async_handshake(ssl::stream_base::server,
                                [self = shared_from_this()](beast::error_code ec) {
                                    if (!ec) self->ReadHead();
                                });
    }

  private:
    void Deadline(std::chrono::milliseconds d) {
        beast::get_lowest_layer(stream_).expires_after(d);
    }

    // The head of the next request, bounded in bytes; a kept connection
    // waits for it no longer than the head deadline.
    void ReadHead() {
        if (m_.stopping) return;
        parser_.emplace();
        parser_->header_limit(static_cast<std::uint32_t>(m_.config.maxHeaderBytes));
        // The head's parse refuses only a body past the drain bound; one
        // between the limit and that bound is drained below.
        parser_->body_limit(m_.config.maxBody + kDrainBytes);
        Deadline(m_.config.handshakeDeadline);
        http::async_read_header(
            stream_, buffer_, *parser_,
            [self = shared_from_this()](beast::error_code ec, std::size_t) { self->OnHead(ec); });
    }

    void OnHead(beast::error_code ec) {
        if (ec == http::error::header_limit) return Refuse(431);
        if (ec == http::error::body_limit) return Refuse(413);
        if (ec) {
            // A peer that went away or ran out of time gets no answer; bytes
            // that are no HTTP get a 400.
            const beast::error_code parse = http::error::bad_target;
            if (ec.category() == parse.category() && ec != http::error::end_of_stream &&
                ec != http::error::partial_message)
                Refuse(400);
            return;
        }
        const auto& head = parser_->get();
        if (static_cast<std::size_t>(std::distance(head.begin(), head.end())) >
            m_.config.maxHeaderFields)
            return Refuse(431);
        req_ = httplib::Request();
        req_.method = std::string(head.method_string());
        req_.target = std::string(head.target());
        req_.path = PathOf(std::string_view(head.target().data(), head.target().size()));
        req_.version = head.version() == 10 ? "HTTP/1.0" : "HTTP/1.1";
        req_.remote_addr = address_;
        for (const auto& field : head)
            req_.headers.emplace(std::string(field.name_string()), std::string(field.value()));
        httplib::Response res;
        if (m_.check && m_.check(req_, res)) return Answer(std::move(res), true);
        // A body announced over the limit is refused; a moderately larger one
        // is read first and dropped, so that the client, still sending, sees
        // the answer instead of a reset connection.
        tooLarge_ = false;
        if (const auto length = parser_->content_length(); length && *length > m_.config.maxBody) {
            if (*length > m_.config.maxBody + kDrainBytes) return Refuse(413);
            parser_->body_limit(*length);
            tooLarge_ = true;
        } else {
            parser_->body_limit(m_.config.maxBody);
        }
        if (beast::iequals(head[http::field::expect], "100-continue")) {
            auto proceed = std::make_shared<http::response<http::empty_body>>(
                http::status::continue_, head.version());
            Deadline(m_.config.requestDeadline);
            http::async_write(
                stream_, *proceed,
                [self = shared_from_this(), proceed](beast::error_code e, std::size_t) {
                    if (!e) self->ReadBody();
                });
            return;
        }
        ReadBody();
    }

    // The body, with the rest of the request's time.
    void ReadBody() {
        Deadline(m_.config.requestDeadline);
        http::async_read(stream_, buffer_, *parser_,
                         [self = shared_from_this()](beast::error_code ec, std::size_t) {
                             self->OnRequest(ec);
                         });
    }

    void OnRequest(beast::error_code ec) {
        if (ec == http::error::body_limit) return Refuse(413);
        if (ec) return;
        if (tooLarge_) return Refuse(413);
        auto& message = parser_->get();
        req_.body = std::move(message.body());
        const bool keep = message.keep_alive();
        // A handler may wait on the database: it runs on a handler thread,
        // with no deadline on the connection meanwhile.
        beast::get_lowest_layer(stream_).expires_never();
        net::post(*m_.workers, [self = shared_from_this(), keep] {
            httplib::Response res;
            try {
                self->m_.handler(self->req_, res);
            } catch (const std::exception&) {
                res = httplib::Response();
                res.status = 500;
                self->m_.errorBody(res);
            }
            net::post(self->stream_.get_executor(), [self, keep, res = std::move(res)]() mutable {
                self->Answer(std::move(res), !keep);
            });
        });
    }

    // An answer the transport makes itself; the connection closes after it.
    void Refuse(int status) {
        httplib::Response res;
        res.status = status;
        m_.errorBody(res);
        Answer(std::move(res), true);
    }

    void Answer(httplib::Response res, bool close) {
        if (res.get_header_value("Connection") == "close") close = true;
        auto out = std::make_shared<http::response<http::string_body>>();
        out->version(11);
        out->result(static_cast<unsigned>(res.status));
        for (const auto& [name, value] : res.headers)
            if (!beast::iequals(name, "Connection") && !beast::iequals(name, "Content-Length"))
                out->insert(name, value);
        out->body() = std::move(res.body);
        out->keep_alive(!close && !m_.stopping);
        out->prepare_payload();
        Deadline(m_.config.requestDeadline);
        http::async_write(
            stream_, *out,
            [self = shared_from_this(), out, close](beast::error_code ec, std::size_t) {
                if (ec) return;
                if (close || !out->keep_alive()) return self->Close();
                self->ReadHead();
            });
    }

    void Close() {
        Deadline(kShutdownDeadline);
        stream_.async_shutdown([self = shared_from_this()](beast::error_code) {});
    }

    Transport::Impl& m_;
    beast::ssl_stream<beast::tcp_stream> stream_;
    std::string address_;
    beast::flat_buffer buffer_;
    std::optional<http::request_parser<http::string_body>> parser_;
    httplib::Request req_;
    bool tooLarge_ = false;  // the body is read only to be dropped
};

}  // namespace

void Transport::Impl::Accept() {
    acceptor->async_accept(net::make_strand(*io), [this](beast::error_code ec, tcp::socket socket) {
        if (stopping || !acceptor->is_open()) return;
        if (!ec) {
            beast::error_code peerEc;
            const auto peer = socket.remote_endpoint(peerEc);
            const std::string address = peerEc ? std::string() : peer.address().to_string();
            if (!peerEc && Admit(address)) {
                socket.set_option(tcp::no_delay(true), peerEc);
                std::make_shared<Session>(*this, std::move(socket), address)->Run();
            }
            // A connection over the limits is closed unanswered.
        }
        Accept();
    });
}

Transport::Transport(TransportConfig config, HeadCheck check, Handler handler, ErrorBody errorBody)
    : impl_(std::make_shared<Impl>()) {
    impl_->config = std::move(config);
    impl_->check = std::move(check);
    impl_->handler = std::move(handler);
    impl_->errorBody = std::move(errorBody);
}

Transport::~Transport() {
    Stop();
}

int Transport::Start() {
    Impl& m = *impl_;
    const TransportConfig& c = m.config;
    SSL_CTX* ctx = m.tls.native_handle();
    // TLS 1.2 and later; under 1.2 only the suites the configuration names.
    if (SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION) != 1 ||
        (!c.tls12Ciphers.empty() && SSL_CTX_set_cipher_list(ctx, c.tls12Ciphers.c_str()) != 1))
        throw std::runtime_error("cannot set the TLS versions and suites");
    SSL_CTX_set_options(
        ctx, SSL_OP_NO_COMPRESSION | SSL_OP_NO_RENEGOTIATION | SSL_OP_CIPHER_SERVER_PREFERENCE);
    if (SSL_CTX_use_certificate_chain_file(ctx, c.certFile.c_str()) != 1 ||
        SSL_CTX_use_PrivateKey_file(ctx, c.keyFile.c_str(), SSL_FILETYPE_PEM) != 1 ||
        SSL_CTX_check_private_key(ctx) != 1)
        throw std::runtime_error("cannot load the server certificate or key");

    m.io = std::make_unique<net::io_context>(c.ioThreads);
    m.workers = std::make_unique<net::thread_pool>(static_cast<std::size_t>(c.handlerThreads));
    beast::error_code ec;
    const auto address = net::ip::make_address(c.address, ec);
    if (ec) throw std::runtime_error("cannot bind " + c.address + ": not an address");
    const tcp::endpoint at(address, static_cast<unsigned short>(c.port));
    m.acceptor.emplace(*m.io);
    m.acceptor->open(at.protocol(), ec);
    if (!ec) m.acceptor->set_option(net::socket_base::reuse_address(true), ec);
    if (!ec) m.acceptor->bind(at, ec);
    if (!ec) m.acceptor->listen(kListenBacklog, ec);
    if (ec)
        throw std::runtime_error("cannot bind " + c.address + ":" + std::to_string(c.port) + ": " +
                                 ec.message());
    // A connection is handed over only once its first bytes arrive, so that
    // connections that never start a handshake cost nothing but the kernel's
    // queue.
    const int defer = static_cast<int>(
        std::chrono::duration_cast<std::chrono::seconds>(c.handshakeDeadline).count());
    ::setsockopt(m.acceptor->native_handle(), IPPROTO_TCP, TCP_DEFER_ACCEPT, &defer, sizeof defer);
    const int port = m.acceptor->local_endpoint().port();
    m.Accept();
    for (int i = 0; i < c.ioThreads; ++i) m.ioThreads.emplace_back([&m] { m.io->run(); });
    return port;
}

void Transport::Stop() {
    Impl& m = *impl_;
    if (!m.io || m.stopping.exchange(true)) return;
    m.io->stop();
    for (auto& t : m.ioThreads) t.join();
    m.ioThreads.clear();
    beast::error_code ec;
    m.acceptor->close(ec);
    // Running handlers finish (their answers are not written), then the
    // connections still open are destroyed.
    m.workers->join();
    m.acceptor.reset();
    m.io.reset();
    m.workers.reset();
}

}  // namespace Tarvel::Server
