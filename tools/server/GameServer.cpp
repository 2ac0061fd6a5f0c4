/*
 * Runs the HTTPS API: it sets up the shared state, registers the routes and carries a request from
 * the transport to its handler. CheckHead may refuse a request before its body is read; Dispatch
 * then picks a route, and for API routes the wrapper built by Serve checks the key, opens a
 * transaction, calls the handler and commits. Handlers report failure by throwing, which rolls
 * back and becomes a JSON error. Start must come before Wait, and the base address is known only
 * once the transport has given its port.
 */
#include "tools/server/GameServer.h"

#include <cmath>
#include <iostream>
#include <stdexcept>

#include "serialization/Services.h"
#include "tools/server/ServerImpl.h"

namespace Tarvel::Server {

namespace {

// The TLS 1.2 suites offered: ECDHE with AES-GCM or ChaCha20-Poly1305.
constexpr const char* kTls12Ciphers =
    "ECDHE-ECDSA-AES128-GCM-SHA256:ECDHE-RSA-AES128-GCM-SHA256:"
    "ECDHE-ECDSA-AES256-GCM-SHA384:ECDHE-RSA-AES256-GCM-SHA384:"
    "ECDHE-ECDSA-CHACHA20-POLY1305:ECDHE-RSA-CHACHA20-POLY1305";

// 100-nanosecond ticks from 0001-01-01 to 1970-01-01.
constexpr std::int64_t kUnixEpochTicks = 621355968000000000LL;

}  // namespace

// The tables, the database and the decode budget are initialised from config, so config has to
// stay declared before them in the class; the order written here does not decide it.
GameServer::Impl::Impl(ServerConfig c)
    : config(std::move(c)),
      tables(ContentTables::Load(config.contentFolder)),
      db(config.dataFolder),
      decodeBudget(config.maxDecodingBytes) {
    std::error_code ec;
    // If the folder cannot be resolved the root is left empty, and ServeContent then answers 404
    // for whatever it is asked. The resolved form is needed there because the file's canonical
    // path is compared with it part by part.
    if (!config.contentFolder.empty()) contentRoot = fs::canonical(config.contentFolder, ec);
    if (ec) contentRoot.clear();
    // Folded once here, so the configured words do not have to be folded again at each check.
    for (const std::string& word : config.refusedWords) refusedForms.push_back(FoldedForm(word));
    // A given seed makes the generator's sequence repeatable. Otherwise two draws fill the upper
    // and lower 32 bits of the seed.
    if (config.seed) {
        rng.seed(*config.seed);
    } else {
        std::random_device rd;
        rng.seed((static_cast<std::uint64_t>(rd()) << 32) ^ rd());
    }
}

// An injected clock wins over a start time, and that over the system clock. With startSeconds 1.5,
// a call 200 ms after madeAt gives 1500 + 200 = 1700. The elapsed part uses the steady clock, so
// adjusting the system time does not move it.
std::int64_t GameServer::Impl::NowMillis() const {
    if (config.nowMillis) return config.nowMillis();
    // A clock set to start at a given time runs on in real time from the
    // moment the server was made.
    if (config.startSeconds)
        return static_cast<std::int64_t>(std::llround(*config.startSeconds * 1000)) +
               std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now() - madeAt)
                   .count();
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::int64_t GameServer::Impl::NowSeconds() const {
    return NowMillis() / 1000;
}

std::int64_t GameServer::Impl::NowTicks() const {
    // A millisecond is 10000 ticks, so 1000 ms after the Unix epoch gives 621355968010000000. The
    // result has millisecond steps only.
    return NowMillis() * 10000 + kUnixEpochTicks;
}

void GameServer::Impl::Log(const httplib::Request& req, int status, double seconds) const {
    if (!config.verbose) return;
    // Method, path and outcome only: never headers or bodies.
    std::cerr << "tarvel-server: " << req.method << ' ' << req.path << ' ' << status << ' '
              << static_cast<long long>(seconds * 1e6) << "us\n";
}

// Binds the member function to this object and leaves the record handler empty, which is how Serve
// knows that there is no record in the body to decode.
void GameServer::Impl::Route(const char* method, const std::string& pattern, bool write,
                             Handler handler) {
    Serve(method, pattern, write,
          [this, handler](Connection& c, const httplib::Request& req) {
              return (this->*handler)(c, req);
          },
          {});
}

// The counterpart for handlers that take the decoded record as well as the raw body; here the
// plain handler is the empty one.
void GameServer::Impl::Route(const char* method, const std::string& pattern, bool write,
                             RecordHandler handler) {
    Serve(method, pattern, write, {},
          [this, handler](Connection& c, const httplib::Request& req, const Bytes& body,
                          UserPtr u) { return (this->*handler)(c, req, body, std::move(u)); });
}

void GameServer::Impl::Serve(const char* method, const std::string& pattern, bool write,
                             Body handler, RecordBody recordHandler) {
    auto fn = [this, write, handler, recordHandler](const httplib::Request& req,
                                                    httplib::Response& res) {
        const auto start = std::chrono::steady_clock::now();
        try {
            // Checked before the body is decoded or a transaction opened, so a request without a
            // valid key costs neither.
            CheckKey(req);
            std::string body;
            if (recordHandler) {
                const Bytes sent = BodyBytes(req);
                // Declared before the record and outside the transaction, so it lives until the
                // handler has finished and the commit is over.
                DecodeBudget::Lease lease;
                UserPtr u = DecodeBody(sent, lease);
                // Begun only after decoding, so a large body does not keep the writer lock from
                // other requests.
                Database::Transaction tx(db, write);
                body = recordHandler(*tx, req, sent, std::move(u));
                // Commits before the answer is filled in: a failed commit throws and is reported
                // as an error, not as a success that was not stored.
                tx.Commit();
            } else {
                Database::Transaction tx(db, write);
                body = handler(*tx, req);
                tx.Commit();
            }
            res.status = 200;
            res.set_content(body, "application/octet-stream");
        } catch (const ApiError& e) {
            res.status = e.status;
            res.set_content(ErrorBody(static_cast<int>(e.code), e.title, e.message),
                            "application/json");
        } catch (const std::exception& e) {
            // The details go to the server's error output even when verbose is off; the client
            // gets only a general message.
            std::cerr << "tarvel-server: " << req.method << ' ' << req.path
                      << " failed: " << e.what() << '\n';
            res.status = 500;
            res.set_content(ErrorBody(0, "通信エラー", "サーバーでエラーが発生しました。"),
                            "application/json");
        }
        Log(req, res.status,
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    };
    AddRoute(method, "/api/1.0/users/" + pattern, std::move(fn));
}

void GameServer::Impl::AddRoute(
    const std::string& method, const std::string& pattern,
    std::function<void(const httplib::Request&, httplib::Response&)> fn) {
    // Routes are tried in the order they are added, so a specific path must come before a pattern
    // that also covers it.
    routes.push_back({method, std::regex(pattern), std::move(fn)});
}

// The first route whose method and whole path match; a 404 without one.
void GameServer::Impl::Dispatch(httplib::Request& req, httplib::Response& res) {
    for (const RouteEntry& r : routes) {
        // The match also fills req.matches, from which handlers read their path arguments. These
        // point into req.path, so the path must stay unchanged while the handler runs.
        if (r.method != req.method || !std::regex_match(req.path, req.matches, r.pattern)) continue;
        // A default that the route may overwrite.
        res.status = 200;
        r.fn(req, res);
        return;
    }
    res.status = 404;
    ErrorReply(res);
}

// The JSON body of an answer made without a handler.
void GameServer::Impl::ErrorReply(httplib::Response& res) {
    // A handler's own error body is kept; this fills in only for answers that have a status and
    // nothing else.
    if (!res.body.empty()) return;
    const int code = res.status == 404                                             ? 4
                     : res.status == 413 || res.status == 431 || res.status == 400 ? 3
                                                                                   : 0;
    const char* message = res.status == 413   ? "データが大きすぎます。"
                          : res.status == 500 ? "サーバーでエラーが発生しました。"
                                              : "不正なリクエストです。";
    res.set_content(ErrorBody(code, "通信エラー", message), "application/json");
}

// Before any body is read: a compressed body is refused (inflating it
// is not bounded by the body limit), and an API request without the key
// is answered without reading its body.
bool GameServer::Impl::CheckHead(const httplib::Request& req, httplib::Response& res) const {
    // Returns true, meaning the request has been answered. The connection is closed because the
    // unread body would otherwise be taken for the start of the next request.
    const auto refuse = [&](int status, int code, const char* message) {
        res.status = status;
        res.set_header("Connection", "close");
        res.set_content(ErrorBody(code, "通信エラー", message), "application/json");
        Log(req, status, 0);
        return true;
    };
    if (req.has_header("Content-Encoding") &&
        AsciiLower(req.get_header_value("Content-Encoding")) != "identity")
        return refuse(415, static_cast<int>(ErrorCode::BadRequest),
                      "圧縮されたデータは受け付けません。");
    // Only API paths need the key here; the banner, asset and avatar paths go through without one.
    if (req.path.rfind("/api/", 0) == 0) {
        try {
            CheckKey(req);
        } catch (const ApiError& e) {
            return refuse(e.status, static_cast<int>(e.code), e.message.c_str());
        }
    }
    return false;
}

// The third argument of Route is about the database, not the HTTP method: loginbonus is a GET but
// takes the writer lock. The number patterns allow a minus sign and any count of digits, so range
// checks are left to the handlers.
void GameServer::Impl::Install() {
    Route("POST", "login", true, &Impl::Login);
    Route("GET", "loginbonus", true, &Impl::LoginBonus);
    Route("POST", "validate", false, &Impl::Validate);
    Route("GET", R"(asset/(-?\d+))", false, &Impl::Manifest);
    Route("POST", "nextchapter", false, &Impl::NextChapter);
    Route("POST", "incentive", true, &Impl::Incentive);
    Route("POST", R"(gacha/(-?\d+)/(-?\d+))", true, &Impl::Gacha);
    Route("GET", R"(search/(-?\d+))", false, &Impl::Search);
    Route("GET", "sync", false, &Impl::Sync);
    Route("POST", "trade", true, &Impl::Trade);
    Route("POST", "capture", true, &Impl::Capture);
    Route("POST", "restore", true, &Impl::Restore);
    Route("GET", "likes", false, &Impl::Likes);
    Route("POST", R"(like/(-?\d+))", true, &Impl::Like);
    Route("POST", R"(update/([^/]{1,512}))", true, &Impl::Update);
    Route("POST", "behavior", true, &Impl::Behavior);

    // Added before the general content pattern, which matches this path too. That way the client
    // gets the list LoadBanners encoded with full addresses and not the file as it lies on disk.
    AddRoute("GET", "/banner/banners.bin", [this](const httplib::Request&, httplib::Response& res) {
        if (!hasBanners) {
            res.status = 404;
            res.set_content(ErrorBody(4, "通信エラー", "ファイルが見つかりません。"),
                            "application/json");
            return;
        }
        res.status = 200;
        res.set_content(banners, "application/octet-stream");
    });
    AddRoute(
        "GET", R"(/avatar/([0-9a-f]{40})\.png)",
        [this](const httplib::Request& req, httplib::Response& res) { ServeAvatar(req, res); });
    // Content files: the banner and asset folders, names of safe characters.
    AddRoute("GET", R"(/((?:banner|assets)/[A-Za-z0-9_-][A-Za-z0-9_.-]{0,127}))",
             [this](const httplib::Request& req, httplib::Response& res) {
                 // The pattern bars a leading dot but lets dots follow, so a name such as "a..b"
                 // gets this far and is turned away here.
                 if (std::string(req.matches[1]).find("..") != std::string::npos) {
                     res.status = 404;
                     return;
                 }
                 ServeContent(req, res);
             });
}

GameServer::GameServer(ServerConfig config) {
    if (config.apiKey.empty()) throw std::runtime_error("no API key is set");
    // The record formatters and the codec the player rules go through.
    Formatters::InstallServices();
    // Made after the formatters are installed, since Impl's constructor already decodes the
    // content tables.
    impl_ = std::make_unique<Impl>(std::move(config));
}

GameServer::~GameServer() {
    Stop();
}

int GameServer::Start() {
    Impl& m = *impl_;
    if (m.config.certFile.empty() || m.config.keyFile.empty())
        throw std::runtime_error("the server certificate and key are not set");
    TransportConfig t;
    t.address = m.config.address;
    t.port = m.config.port;
    t.certFile = m.config.certFile;
    t.keyFile = m.config.keyFile;
    t.tls12Ciphers = kTls12Ciphers;
    t.maxBody = m.config.maxBody;
    t.maxHeaderBytes = m.config.maxHeaderBytes;
    t.maxHeaderFields = m.config.maxHeaderFields;
    t.handshakeDeadline = std::chrono::seconds(m.config.timeoutSeconds);
    t.requestDeadline = std::chrono::seconds(m.config.requestSeconds);
    t.maxConnections = m.config.maxConnections;
    t.maxConnectionsPerAddress = m.config.maxConnectionsPerAddress;
    t.handlerThreads = m.config.threads;
    // Cleared so that a second Start does not add the routes twice.
    m.routes.clear();
    m.Install();
    m.http = std::make_unique<Transport>(
        t,
        [&m](const httplib::Request& req, httplib::Response& res) { return m.CheckHead(req, res); },
        [&m](httplib::Request& req, httplib::Response& res) { m.Dispatch(req, res); },
        [](httplib::Response& res) { Impl::ErrorReply(res); });
    // The port returned here, not the configured one, goes into the base address and back to the
    // caller.
    port_ = m.http->Start();
    {
        std::lock_guard lock(m.stopMu);
        m.stopped = false;
    }
    const bool ipv6 = m.config.address.find(':') != std::string::npos;
    m.baseUrl = "https://" + (ipv6 ? "[" + m.config.address + "]" : m.config.address) + ":" +
                std::to_string(port_);
    // Needs baseUrl, which is the prefix of the picture addresses when no content base is
    // configured.
    m.LoadBanners();
    return port_;
}

// Does nothing before a transport exists, so the destructor may call it on a server that was not
// started. The transport is stopped first, so Wait returns only after that.
void GameServer::Stop() {
    if (!impl_ || !impl_->http) return;
    impl_->http->Stop();
    {
        std::lock_guard lock(impl_->stopMu);
        impl_->stopped = true;
    }
    impl_->stopCv.notify_all();
}

void GameServer::Wait() {
    if (!impl_ || !impl_->http) return;
    std::unique_lock lock(impl_->stopMu);
    // The condition covers spurious wake-ups and a Stop that came before Wait; without it that
    // notification would be missed and the wait would not end.
    impl_->stopCv.wait(lock, [this] { return impl_->stopped; });
}

std::string GameServer::BaseUrl() const {
    return impl_->baseUrl;
}

const std::string& GameServer::DatabasePath() const {
    return impl_->db.Path();
}

}  // namespace Tarvel::Server
