// The libcurl client against loopback HTTPS servers with certificates made at run
// time: the happy paths and the table of server and TLS failures.
#include <gtest/gtest.h>
#include <openssl/ssl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/net/CertificateVerifier.h"
#include "platform/net/HttpClient.h"
#include "platform/rx/Dispatcher.h"
#include "tests/platform/net/LoopbackHttps.h"

namespace platform::net {
namespace {

using namespace std::chrono_literals;
using testing::LoopbackHttpsServer;
using testing::RawListener;

// One set of HTTPS servers for the whole suite, identical in kind but for the certificate they
// show. Member order matters: the two authorities come first because the servers below are
// initialised with certificates they issue. The flag and counters are atomic because the servers'
// handlers change them while the test thread reads them.
struct Servers {
    TestCertificateAuthority ca;
    TestCertificateAuthority otherCa{"Unknown CA"};
    LoopbackHttpsServer good{ca.IssueLoopback()};
    LoopbackHttpsServer wrongHost{ca.IssueServer({"wrong.example"}), 2};
    LoopbackHttpsServer commonNameOnly{ca.IssueCommonNameOnly("localhost"), 2};
    LoopbackHttpsServer expired{ca.IssueExpiredLoopback(), 2};
    LoopbackHttpsServer unknownCa{otherCa.IssueLoopback(), 2};
    std::atomic<bool> stopping{false};
    std::atomic<int> targetHits{0};
    std::atomic<int> heldNow{0}, heldMost{0}, heldHits{0};

    // Routes are added before the last loop starts the servers, so no handler table changes while
    // requests are being served. A new route belongs above that loop.
    Servers() {
        auto& s = good.Server();
        s.Get("/hello", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("hello", "text/plain");
        });
        // Joins what arrived with bars, so one string comparison in a test covers the method, the
        // body and the chosen headers together.
        s.Post("/echo", [](const httplib::Request& req, httplib::Response& res) {
            std::string seen = req.method + "|" + req.body + "|" + req.get_header_value("X-One") +
                               "|" + req.get_header_value("X-Empty") + "|" +
                               req.get_header_value("Cache-Control") + "|" +
                               req.get_header_value("Content-Type");
            res.set_content(seen, "text/plain");
        });
        // The remote port is the client's end of the TCP connection. Two replies with the same
        // text therefore came over the same connection.
        s.Get("/port", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content(std::to_string(req.remote_port), "text/plain");
        });
        s.Get("/big", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(std::string(256 * 1024, 'x'), "application/octet-stream");
        });
        // Chunked replies carry no Content-Length, so a client learns the size only by counting
        // what arrives. The provider is called again with a growing offset: 16 parts of 4096 bytes
        // bring it to 65536, and the next call ends the body.
        s.Get("/chunked-big", [](const httplib::Request&, httplib::Response& res) {
            res.set_chunked_content_provider("application/octet-stream",
                                             [](size_t offset, httplib::DataSink& sink) {
                                                 if (offset >= 64 * 1024) {
                                                     sink.done();
                                                     return true;
                                                 }
                                                 const std::string part(4096, 'y');
                                                 sink.write(part.data(), part.size());
                                                 return true;
                                             });
        });
        s.Get("/fail", [](const httplib::Request&, httplib::Response& res) {
            res.status = 500;
            res.set_content(R"({"code":16,"title":"t","message":"m"})", "application/json");
        });
        // Promises 1000 bytes and writes 100. The second call comes with offset 100 and returns
        // false, so the connection ends with 900 bytes still owed.
        s.Get("/truncated", [](const httplib::Request&, httplib::Response& res) {
            res.set_content_provider(1000, "application/octet-stream",
                                     [](size_t offset, size_t, httplib::DataSink& sink) {
                                         if (offset > 0) return false;  // drop the connection
                                         sink.write(std::string(100, 'a').data(), 100);
                                         return true;
                                     });
        });
        // Takes up to 100 naps of 10 ms, about one second, which is well beyond the 300 ms request
        // timeout used in the failure table. The flag is read between naps so that teardown need
        // not wait out the full second.
        s.Get("/slow", [this](const httplib::Request&, httplib::Response& res) {
            for (int i = 0; i < 100 && !stopping.load(); ++i) std::this_thread::sleep_for(10ms);
            res.set_content("late", "text/plain");
        });
        // Holds each request a while and records how many were held at once.
        s.Get("/held", [this](const httplib::Request&, httplib::Response& res) {
            ++heldHits;
            // The value after the increment counts this request too, so two requests that overlap
            // see 1 and 2.
            const int now = ++heldNow;
            // Raises the maximum without a lock. A failed exchange reloads `most`, so the
            // condition is tested again against the newer value, and the loop ends either when
            // `now` is stored or when another thread has already stored something as large.
            for (int most = heldMost.load();
                 now > most && !heldMost.compare_exchange_weak(most, now);) {
            }
            // The pause makes requests that run in parallel overlap here; without it they could
            // pass one by one and the maximum would say little about the limit.
            std::this_thread::sleep_for(30ms);
            --heldNow;
            res.set_content("held", "text/plain");
        });
        // A body of that many bytes, all of one letter picked by the size.
        s.Get(R"(/sized/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
            // The digits come from the first group of the route's pattern. A size of 17 gives 17
            // times the letter 'r', since 17 % 26 is 17 places after 'a'.
            const std::size_t n = std::stoul(req.matches[1]);
            res.set_content(std::string(n, static_cast<char>('a' + n % 26)),
                            "application/octet-stream");
        });
        s.Get("/redirect",
              [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/target"); });
        // Counts arrivals so that a test can tell a redirect that was followed from one that was
        // merely reported.
        s.Get("/target", [this](const httplib::Request&, httplib::Response& res) {
            ++targetHits;
            res.set_content("moved", "text/plain");
        });
        // These servers need one route. Where their certificate is refused it is not reached, but
        // the roots test does get this reply from unknownCa once that server's authority is
        // configured.
        for (auto* other : {&wrongHost, &commonNameOnly, &expired, &unknownCa}) {
            other->Server().Get("/hello", [](const httplib::Request&, httplib::Response& res) {
                res.set_content("hello", "text/plain");
            });
        }
        for (auto* server : {&good, &wrongHost, &commonNameOnly, &expired, &unknownCa})
            server->Start();
    }
    // Runs before the members are destroyed, so a /slow handler still at work sees the flag after
    // its current nap and returns.
    ~Servers() { stopping = true; }
};

// The servers live as long as the suite, while the client is new for each test, so settings and
// kept connections do not pass from one test to the next. Counters in the servers do carry over,
// which is why the test of the parallel limit clears the ones it reads.
class HttpClientTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { servers_ = new Servers; }
    static void TearDownTestSuite() {
        delete servers_;
        servers_ = nullptr;
    }
    void SetUp() override {
        rx::MainThreadDispatcher::Instance().Reset();
        HttpClientSettings settings;
        // The authority is made at run time and is in no system store, so the client must be told
        // of its root before it can accept the good server.
        settings.caBundlePem = servers_->ca.Root().certificatePem;
        client_ = std::make_unique<HttpClient>(settings);
    }
    void TearDown() override {
        // The client goes before the dispatcher is reset, because closing it can still post
        // completions for requests in flight.
        client_.reset();
        rx::MainThreadDispatcher::Instance().Reset();
    }

    // Ticks the dispatcher like the engine's frames until `done` holds.
    template <class Pred>
    void TickUntil(Pred done, std::chrono::milliseconds limit = 10s) {
        // A steady clock keeps the limit right even if the system time is changed during the test.
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            // Callbacks run inside this call, on the test's own thread. That is why the tests can
            // let them write plain local variables and read those in `done` without locks. The
            // frame number keeps growing over several calls within a test.
            rx::MainThreadDispatcher::Instance().Tick(++frame_);
            std::this_thread::sleep_for(1ms);
        }
        // A failed ASSERT returns from this helper alone, not from the test that called it, so
        // callers carry on after a timeout and must cope with a result that never came.
        ASSERT_TRUE(done());
    }

    // Makes the asynchronous Send look synchronous: it sends, then ticks until the callback has
    // filled `out`. It has to run on the main thread, as the ticks here are what deliver the
    // reply. The request is taken by value, so a test can pass the same one again or alter it in
    // between.
    HttpResponse Fetch(HttpRequest request) {
        std::optional<HttpResponse> out;
        client_->Send(std::move(request), [&](const HttpResponse& r) {
            EXPECT_TRUE(rx::MainThreadDispatcher::Instance().IsMainThread());
            out = r;
        });
        TickUntil([&] { return out.has_value(); });
        // After a timeout the failure is already recorded, and a default response is returned
        // instead of reading an empty optional.
        return out.value_or(HttpResponse{});
    }
    HttpResponse Get(std::string url) {
        HttpRequest r;
        r.url = std::move(url);
        return Fetch(std::move(r));
    }

    static Servers* servers_;
    std::unique_ptr<HttpClient> client_;
    std::int64_t frame_ = 0;
};
Servers* HttpClientTest::servers_ = nullptr;

TEST_F(HttpClientTest, PostSendsBodyAndOrderedHeadersAndReportsProgress) {
    HttpRequest post;
    post.method = HttpMethod::Post;
    post.url = servers_->good.Url("/echo");
    post.headers = {{"X-One", "1"}, {"X-Empty", ""}, {"Content-Type", "application/octet-stream"}};
    // The zero byte in the middle shows that the body is sent by its length and not as a C string.
    post.body = {'a', 'b', 0, 'c'};
    const HttpResponse r = Fetch(post);
    ASSERT_TRUE(r.IsSuccess()) << r.error;
    // The explicit length of 46 is needed because the literal holds a zero byte, at which the
    // plain constructor would stop. The empty field is X-Empty, and no-cache was not set by this
    // test, so it is a header the client adds itself.
    EXPECT_EQ(r.BodyText(), std::string("POST|ab\0c|1||no-cache|application/octet-stream", 46));
    // Asked for in lower case although the server writes Content-Type, so the lookup must not
    // depend on case.
    EXPECT_EQ(FindHeader(r.headers, "content-type"), "text/plain");

    // An empty POST body still goes as a POST.
    post.body.clear();
    EXPECT_EQ(Fetch(post).BodyText().substr(0, 6), "POST||");

    std::uint64_t lastGot = 0, lastTotal = 0;
    int progressCalls = 0;
    bool done = false;
    HttpRequest big;
    big.url = servers_->good.Url("/big");
    // `done` becomes true only for a body of the full size. A short or failed reply leaves it
    // false and shows up as a timeout in TickUntil.
    client_->Send(
        big, [&](const HttpResponse& res) { done = res.body.size() == 256 * 1024; },
        [&](std::uint64_t got, std::uint64_t total) {
            ++progressCalls;
            // Progress must not be reported once the completion has been delivered.
            EXPECT_FALSE(done);
            lastGot = got;
            lastTotal = total;
        });
    TickUntil([&] { return done; });
    EXPECT_GE(progressCalls, 1);
    // The last progress report has to reach the end: 262144 bytes received out of 262144, not some
    // earlier part.
    EXPECT_EQ(lastGot, 256u * 1024u);
    EXPECT_EQ(lastTotal, 256u * 1024u);
}

TEST_F(HttpClientTest, KeepAliveReusesTheConnection) {
    const std::string first = Get(servers_->good.Url("/port")).BodyText();
    EXPECT_FALSE(first.empty());
    EXPECT_EQ(Get(servers_->good.Url("/port")).BodyText(), first);

    HttpRequest closing;
    closing.url = servers_->good.Url("/port");
    closing.keepAlive = false;
    // The port of this reply is not compared, since the request may itself travel on the kept
    // connection. What counts is that it leaves none behind, so the next request comes from
    // another port.
    Fetch(closing);
    EXPECT_NE(Get(servers_->good.Url("/port")).BodyText(), first);
}

// Counts the connections it was asked about.
class CountingVerifier final : public ICertificateVerifier {
  public:
    // Counts a connection only if both the chain and the host name checked out, so a call with
    // either flag false would leave the total short. The answer is true in both cases.
    bool IsValid(const PeerCertificates& peer) const override {
        if (peer.chainValid && peer.hostValid) ++asked;
        return true;
    }
    // Mutable because the interface's IsValid is const, and atomic so that counting does not
    // depend on which thread asks.
    mutable std::atomic<int> asked{0};
};

// Each new connection shows its certificate to the check, also when the
// request before it (on the same kept handle) had one to the same server: no
// TLS session is taken up again without one.
TEST_F(HttpClientTest, EveryNewConnectionConsultsTheVerifier) {
    const auto installed = DefaultCertificateVerifier();
    auto counting = std::make_shared<CountingVerifier>();
    // The default verifier is shared by the process, so the earlier one is kept and put back at
    // the end. The client was built in SetUp, before this swap, so the count also shows that it
    // consults the verifier in force when it connects.
    SetDefaultCertificateVerifier(counting);
    HttpRequest closing;
    closing.url = servers_->good.Url("/hello");
    closing.keepAlive = false;
    // EXPECT and not ASSERT, so that a failure still reaches the line that restores the verifier.
    // With keepAlive off the three requests need three connections, hence three calls.
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(Fetch(closing).IsSuccess());
    EXPECT_EQ(counting->asked.load(), 3);
    SetDefaultCertificateVerifier(installed);
}

// A TLS peer that keeps a connection after its first reply and, like a server
// closing an idle connection just as the next request comes, resets it when
// the next request's first bytes arrive.
class ClosingTlsPeer {
  public:
    // Prepares the certificate and a listening socket, then starts the thread last, because Run
    // uses both from its first moment.
    explicit ClosingTlsPeer(const PemCertificate& identity) {
        ctx_ = SSL_CTX_new(TLS_server_method());
        X509* cert = testing::ParseCertificate(identity.certificatePem);
        EVP_PKEY* key = testing::ParseKey(identity.privateKeyPem);
        SSL_CTX_use_certificate(ctx_, cert);
        SSL_CTX_use_PrivateKey(ctx_, key);
        // The context holds its own references to the certificate and the key after the two calls
        // above, so the local ones are released here.
        X509_free(cert);
        EVP_PKEY_free(key);
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        // Zeroed, so the port is 0 and the system picks a free one; getsockname below reads back
        // which.
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        ::listen(fd_, 8);
        socklen_t len = sizeof addr;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        thread_ = std::thread([this] { Run(); });
    }
    // The order matters. The flag is set before current_ is read, the shutdowns then wake a thread
    // blocked in accept or in a read, and the context is freed only after the join, when no
    // connection can still use it.
    ~ClosingTlsPeer() {
        stopping_ = true;
        ::shutdown(fd_, SHUT_RDWR);
        if (const int c = current_.load(); c >= 0) ::shutdown(c, SHUT_RDWR);
        ::close(fd_);
        thread_.join();
        SSL_CTX_free(ctx_);
    }
    std::string Url() const { return "https://127.0.0.1:" + std::to_string(port_) + "/size"; }
    int Connections() const { return connections_.load(); }

  private:
    // Serves one connection at a time. It ends when accept fails, which is how the destructor
    // stops it.
    void Run() {
        for (;;) {
            const int c = ::accept(fd_, nullptr, nullptr);
            if (c < 0) return;
            ++connections_;
            // Stored before the flag is read, while the destructor sets the flag before it reads
            // current_. Whichever thread is later sees the other's write, so a connection accepted
            // during shutdown is still shut down and cannot leave the join waiting.
            current_ = c;
            if (stopping_) ::shutdown(c, SHUT_RDWR);
            SSL* ssl = SSL_new(ctx_);
            SSL_set_fd(ssl, c);
            if (SSL_accept(ssl) == 1) Serve(ssl);
            SSL_free(ssl);
            // Linger switched on with zero seconds makes close send a reset instead of an orderly
            // end, even if bytes are still unread. The client therefore sees its connection break.
            linger l{1, 0};
            ::setsockopt(c, SOL_SOCKET, SO_LINGER, &l, sizeof l);
            // Cleared while the descriptor is still open, so a later read of current_ does not
            // give a number the system may have handed out again.
            current_ = -1;
            ::close(c);
        }
    }
    // Answers the first request with its body size; returns on the first bytes
    // of the second.
    static void Serve(SSL* ssl) {
        std::string in;
        char buf[16384];
        // A request without a Content-Length keeps length 0 and counts as complete as soon as its
        // headers end.
        std::size_t bodyStart = std::string::npos, length = 0;
        for (;;) {
            // The buffer holds the largest TLS record, 16384 bytes, so a body of 256 KiB takes at
            // least 16 rounds of this loop.
            const int n = SSL_read(ssl, buf, sizeof buf);
            if (n <= 0) return;
            in.append(buf, static_cast<std::size_t>(n));
            if (bodyStart == std::string::npos) {
                // Searches the whole text gathered so far, because the blank line may be split
                // between two reads.
                const auto end = in.find("\r\n\r\n");
                if (end == std::string::npos) continue;
                bodyStart = end + 4;
                const auto at = in.find("Content-Length: ");
                // 16 is the length of "Content-Length: ", and stoul stops at the carriage return
                // after the digits.
                if (at != std::string::npos) length = std::stoul(in.substr(at + 16));
            }
            if (in.size() - bodyStart < length) continue;
            const std::string size = std::to_string(length);
            // The reply's body is the decimal size of the request's body. For 262144 bytes that is
            // six characters, so the reply declares a length of 6.
            const std::string reply =
                "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(size.size()) +
                "\r\nConnection: keep-alive\r\n\r\n" + size;
            SSL_write(ssl, reply.data(), static_cast<int>(reply.size()));
            SSL_read(ssl, buf, 1);  // the next request begins: drop the connection
            return;
        }
    }

    SSL_CTX* ctx_ = nullptr;
    int fd_ = -1;
    int port_ = 0;
    std::atomic<int> connections_{0};
    // The connection being served, or -1 between connections.
    std::atomic<int> current_{-1};
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

// A request whose kept connection is closed under it goes once more on a new
// connection: a large one fails while it is sent, a small one (whole in the
// socket's buffer) only when the answer is read. A request that fails on a
// connection of its own is not repeated.
TEST_F(HttpClientTest, ARequestOnAKeptConnectionTheServerClosedGoesOnANewOne) {
    for (const std::size_t size : {std::size_t{256 * 1024}, std::size_t{16}}) {
        SCOPED_TRACE("body " + std::to_string(size));
        // A new peer for each size, so its connection count starts from zero. Its certificate
        // comes from the authority the client already trusts.
        ClosingTlsPeer peer(servers_->ca.IssueLoopback());
        HttpRequest post;
        post.method = HttpMethod::Post;
        post.url = peer.Url();
        post.body.assign(size, 'x');
        for (int i = 0; i < 3; ++i) {
            const HttpResponse r = Fetch(post);
            ASSERT_TRUE(r.IsSuccess()) << "request " << i << ": " << r.error;
            EXPECT_EQ(r.BodyText(), std::to_string(size));
        }
        // The first request opens connection 1. The second starts on it, is reset and goes again
        // on connection 2; the third does the same with 2 and 3. A client that did not reuse
        // connections would also count three, but one that did not repeat would fail the ASSERT
        // above.
        EXPECT_EQ(peer.Connections(), 3);
    }
}

TEST_F(HttpClientTest, TwentyParallelRequestsTwiceAllComplete) {
    constexpr int kBatch = 20;
    int ok = 0, finished = 0;
    // The second wave starts when the first has completed, so it can run on connections the first
    // left open. The target is cumulative: 20 completions, then 40.
    for (int wave = 1; wave <= 2; ++wave) {
        for (int i = 0; i < kBatch; ++i) {
            HttpRequest r;
            r.url = servers_->good.Url("/hello");
            client_->Send(r, [&](const HttpResponse& res) {
                // Plain integers suffice because completions are delivered by the ticks on this
                // thread.
                ++finished;
                ok += res.IsSuccess() && res.BodyText() == "hello";
            });
        }
        TickUntil([&] { return finished == wave * kBatch; });
    }
    EXPECT_EQ(ok, 2 * kBatch);
    EXPECT_EQ(client_->InFlight(), 0u);
}

// The configured roots, as text or as a file, are the only ones trusted:
// every certificate of the text counts, and a text without one trusts none.
TEST_F(HttpClientTest, ConfiguredRootsAreTheOnesTrusted) {
    const std::string ours = servers_->ca.Root().certificatePem;
    const std::string other = servers_->otherCa.Root().certificatePem;
    // The process number in the name keeps test processes running side by side from writing the
    // same file.
    const auto file = std::filesystem::temp_directory_path() /
                      ("tarvel_http_roots_" + std::to_string(::getpid()) + ".pem");
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // a client reads it.
    std::ofstream(file) << other;
    struct Case {
        const char* name;
        std::string pem, pemFile;
        bool goodTrusted, otherTrusted;
    };
    // In the text with both roots ours comes second, so the good server is accepted only if
    // reading goes on past the first certificate. Rows with false show that giving roots replaces
    // other sources of trust and does not add to them.
    const Case cases[] = {
        {"one root", ours, "", true, false},
        {"both roots in one text", other + ours, "", true, true},
        {"the other root only", other, "", false, true},
        {"no certificate in the text", "not a certificate", "", false, false},
        {"a root file", "", file.string(), false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HttpClientSettings settings;
        settings.caBundlePem = c.pem;
        settings.caBundleFile = c.pemFile;
        // Replaces the client made in SetUp, since settings are handed over at construction.
        client_ = std::make_unique<HttpClient>(settings);
        // Twice each: the second request of a connection, and new connections
        // after the first, take the same roots.
        for (int i = 0; i < 2; ++i) {
            const HttpResponse good = Get(servers_->good.Url("/hello"));
            EXPECT_EQ(good.IsSuccess(), c.goodTrusted) << good.error;
            // This server's certificate was issued by otherCa, so it stands for the other root in
            // the table.
            const HttpResponse otherReply = Get(servers_->unknownCa.Url("/hello"));
            EXPECT_EQ(otherReply.IsSuccess(), c.otherTrusted) << otherReply.error;
            if (!c.otherTrusted) {
                EXPECT_EQ(std::string(StateName(otherReply.state)), "error");
            }
        }
    }
    std::filesystem::remove(file);
}

TEST_F(HttpClientTest, RequestsBeyondTheParallelLimitWaitTheirTurn) {
    HttpClientSettings settings;
    settings.caBundlePem = servers_->ca.Root().certificatePem;
    settings.maxParallelRequests = 2;
    client_ = std::make_unique<HttpClient>(settings);
    // The servers are shared by the suite, so counts from earlier use are cleared before anything
    // is sent.
    servers_->heldMost = 0;
    servers_->heldHits = 0;
    std::vector<int> order;
    int ok = 0;
    std::vector<std::shared_ptr<HttpCall>> calls;
    for (int i = 0; i < 6; ++i) {
        HttpRequest r;
        r.url = servers_->good.Url("/held");
        // `i` is copied because the callback runs after the loop has moved on; the rest outlives
        // the ticks below and can be captured by reference.
        calls.push_back(client_->Send(r, [&, i](const HttpResponse& res) {
            order.push_back(i);
            ok += res.IsSuccess() && res.BodyText() == "held";
        }));
    }
    // The last one is still waiting: aborting it ends it without a request.
    calls.back()->Abort();
    TickUntil([&] { return order.size() == 6; });
    EXPECT_EQ(ok, 5);
    EXPECT_EQ(order.front(), 5);  // aborted while it waited
    // Exactly 2 says two things: the limit was kept, and both places were in use at the same time.
    EXPECT_EQ(servers_->heldMost.load(), 2);
    // The aborted request did not reach the server, which leaves five of the six.
    EXPECT_EQ(servers_->heldHits.load(), 5);
    EXPECT_EQ(client_->InFlight(), 0u);
}

TEST_F(HttpClientTest, BodiesOfLaterRepliesAreTheirOwnWhateverCameBefore) {
    // Larger, smaller, equal and larger again, one after the other; every
    // other completion moves its body away, the rest leave it in place.
    const std::size_t sizes[] = {200000, 5000, 5000, 1, 65536, 262144, 300000, 17, 5000};
    std::vector<HttpBody> taken;
    bool take = false;
    for (const std::size_t n : sizes) {
        // Alternates from true, so the first, third and fifth bodies are moved out and the others
        // copied. Whatever buffer the client keeps is thus sometimes taken from it and sometimes
        // left behind.
        take = !take;
        HttpRequest r;
        r.url = servers_->good.Url("/sized/" + std::to_string(n));
        bool done = false;
        // The callback takes an rvalue reference, which is what lets it move the body out of the
        // response.
        client_->Send(r, [&](HttpResponse&& res) {
            done = true;
            taken.push_back(take ? std::move(res.body) : res.body);
        });
        TickUntil([&] { return done; });
        const HttpBody& body = taken.back();
        ASSERT_EQ(body.size(), n);
        // Counting the expected letter over the whole body finds stale bytes as well as missing
        // ones: after the single 'b' for size 1, the 65536 bytes that follow must all be 'q'.
        EXPECT_EQ(std::count(body.begin(), body.end(), static_cast<std::uint8_t>('a' + n % 26)),
                  static_cast<std::ptrdiff_t>(n))
            << n;
    }
    // The bodies moved away stay as they were.
    EXPECT_EQ(taken.front().size(), sizes[0]);
    EXPECT_EQ(taken.front().front(), static_cast<std::uint8_t>('a' + sizes[0] % 26));
}

TEST_F(HttpClientTest, WaitForCompletionWakesOnAPostedReplyThatTheTickDelivers) {
    // Nothing has been sent, so the wait runs out and reports false.
    EXPECT_FALSE(client_->WaitForCompletion(1ms));
    std::optional<HttpResponse> out;
    HttpRequest r;
    r.url = servers_->good.Url("/hello");
    client_->Send(r, [&](const HttpResponse& res) { out = res; });
    // True means a reply has been posted, not that its callback has run; that needs the tick
    // below.
    ASSERT_TRUE(client_->WaitForCompletion(10s));
    EXPECT_FALSE(out.has_value());  // still the main thread's to deliver
    rx::MainThreadDispatcher::Instance().Tick(++frame_);
    ASSERT_TRUE(out.has_value());
    EXPECT_EQ(out->BodyText(), "hello");
    EXPECT_FALSE(client_->WaitForCompletion(1ms));  // that one was seen
}

TEST_F(HttpClientTest, AbortEndsARunningRequestAtOnce) {
    HttpRequest r;
    r.url = servers_->good.Url("/slow");
    std::optional<HttpResponse> out;
    auto call = client_->Send(r, [&](const HttpResponse& res) { out = res; });
    // Gives the request time to get going, so that the abort meets a running request and not one
    // still waiting to start.
    std::this_thread::sleep_for(20ms);
    const auto start = std::chrono::steady_clock::now();
    call->Abort();
    TickUntil([&] { return out.has_value(); });
    // Half of the one second /slow can take, so the completion must come from the abort and not
    // from the late reply.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 500ms);
    EXPECT_EQ(out->state, HttpState::Aborted);
    EXPECT_TRUE(call->IsDone());
    call->Abort();  // after completion: nothing happens
}

TEST_F(HttpClientTest, ClosingTheClientAbortsWhatIsInFlight) {
    HttpRequest r;
    r.url = servers_->good.Url("/slow");
    std::optional<HttpResponse> out;
    client_->Send(r, [&](const HttpResponse& res) { out = res; });
    std::this_thread::sleep_for(20ms);
    // The completion is delivered by the ticks after the client is gone, so a callback must not
    // count on the client still existing.
    client_.reset();
    TickUntil([&] { return out.has_value(); });
    EXPECT_EQ(out->state, HttpState::Aborted);
}

// One row of the failure table. `url` is a function because the addresses depend on servers whose
// ports are known only at run time. `status` is 0 when no whole reply came, even if a status line
// had been received, as with the truncated body.
struct FailureCase {
    const char* name;
    std::function<std::string(Servers&)> url;
    std::chrono::milliseconds connectTimeout;
    std::chrono::milliseconds requestTimeout;
    HttpState state;
    int status;
};

TEST_F(HttpClientTest, ServerAndTlsFailures) {
    // The listeners are declared before the table because its functions refer to them, and they
    // must last until the loop has run.
    RawListener resetting(true);
    RawListener silent(false);
    const int unused = testing::UnusedLoopbackPort();
    // Finished means a whole reply arrived, so 500 and 302 count as Finished without being a
    // success. Connection and request timeouts have separate states, and those two rows shorten
    // just the limit they test. The common-name row asks for localhost, so the name does match the
    // certificate's common name and the refusal is due to where the name stands.
    const FailureCase cases[] = {
        {"refused", [&](Servers&) { return "https://127.0.0.1:" + std::to_string(unused) + "/"; },
         2s, 5s, HttpState::Error, 0},
        {"reset", [&](Servers&) { return resetting.Url("/"); }, 2s, 5s, HttpState::Error, 0},
        {"silent peer", [&](Servers&) { return silent.Url("/"); }, 150ms, 5s,
         HttpState::ConnectionTimedOut, 0},
        {"5xx with JSON", [](Servers& s) { return s.good.Url("/fail"); }, 2s, 5s,
         HttpState::Finished, 500},
        {"truncated body", [](Servers& s) { return s.good.Url("/truncated"); }, 2s, 5s,
         HttpState::Error, 0},
        {"redirect not followed", [](Servers& s) { return s.good.Url("/redirect"); }, 2s, 5s,
         HttpState::Finished, 302},
        // After the cases above a kept-alive connection exists, so the whole time
        // goes to the reply even on a loaded machine.
        {"slow reply", [](Servers& s) { return s.good.Url("/slow"); }, 2s, 300ms,
         HttpState::TimedOut, 0},
        {"wrong host name", [](Servers& s) { return s.wrongHost.Url("/hello"); }, 2s, 5s,
         HttpState::Error, 0},
        {"host in the common name only",
         [](Servers& s) { return s.commonNameOnly.Url("/hello", "localhost"); }, 2s, 5s,
         HttpState::Error, 0},
        {"expired certificate", [](Servers& s) { return s.expired.Url("/hello"); }, 2s, 5s,
         HttpState::Error, 0},
        {"unknown CA", [](Servers& s) { return s.unknownCa.Url("/hello"); }, 2s, 5s,
         HttpState::Error, 0},
        {"plain http",
         [](Servers& s) { return "http://127.0.0.1:" + std::to_string(s.good.Port()) + "/hello"; },
         2s, 5s, HttpState::Error, 0},
        {"bad URL", [](Servers&) { return std::string("not a url"); }, 2s, 5s, HttpState::Error, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HttpRequest r;
        r.url = c.url(*servers_);
        r.connectTimeout = c.connectTimeout;
        r.requestTimeout = c.requestTimeout;
        const HttpResponse res = Fetch(r);
        EXPECT_EQ(StateName(res.state), std::string(StateName(c.state))) << res.error;
        EXPECT_EQ(res.status, c.status);
        EXPECT_FALSE(res.IsSuccess());
        // A finished reply explains itself by its status; the other outcomes must carry a text.
        if (c.state != HttpState::Finished) {
            EXPECT_FALSE(res.error.empty());
        }
    }
    EXPECT_EQ(servers_->targetHits.load(), 0);
    // The body of a 5xx reply still reaches the caller, and the client still works after the
    // failures above.
    EXPECT_EQ(Get(servers_->good.Url("/fail")).BodyText(),
              R"({"code":16,"title":"t","message":"m"})");
}

TEST_F(HttpClientTest, HeaderWithALineBreakIsRefusedUnsent) {
    HttpRequest r;
    r.url = servers_->good.Url("/hello");
    // Sent as it is, the line break would end the header and let the rest of the value stand as a
    // second one.
    r.headers = {{"X-One", "1\r\nX-Injected: 2"}};
    const HttpResponse res = Fetch(r);
    EXPECT_EQ(res.state, HttpState::Error);
}

TEST_F(HttpClientTest, RepliesOverTheCeilingAreRefused) {
    HttpClientSettings settings;
    settings.caBundlePem = servers_->ca.Root().certificatePem;
    // Both replies are over 32 KiB but are noticed differently: /big declares its 256 KiB in
    // advance, while /chunked-big declares nothing and passes the ceiling as its 64 KiB arrive.
    settings.maxReplyBytes = 32 * 1024;
    client_ = std::make_unique<HttpClient>(settings);
    for (const char* path : {"/big", "/chunked-big"}) {
        SCOPED_TRACE(path);
        const HttpResponse res = Get(servers_->good.Url(path));
        EXPECT_EQ(res.state, HttpState::Error);
        // The part received before the refusal is not handed to the caller.
        EXPECT_TRUE(res.body.empty());
        EXPECT_NE(res.error.find("larger than 32768 bytes"), std::string::npos) << res.error;
    }
    // Within the ceiling all is as before.
    EXPECT_EQ(Get(servers_->good.Url("/hello")).BodyText(), "hello");
}

// A plain-http peer that answers every request with fixed bytes and closes.
class CannedPeer {
  public:
    // Listens on a port the system picks and starts the thread last. A failure to bind or listen
    // throws before the thread exists, so there is none to join.
    explicit CannedPeer(std::string reply) : reply_(std::move(reply)) {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
            ::listen(fd_, 4) != 0)
            throw std::runtime_error("canned peer");
        socklen_t len = sizeof addr;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        thread_ = std::thread([this] {
            for (;;) {
                const int c = ::accept(fd_, nullptr, nullptr);
                if (c < 0) return;
                std::string got;
                char buf[1024];
                // A GET has no body, so the blank line ends the request. Reading it whole before
                // answering keeps unread bytes from turning the close into a reset that could cost
                // the client the reply.
                while (got.find("\r\n\r\n") == std::string::npos) {
                    const ssize_t n = ::recv(c, buf, sizeof buf, 0);
                    // If the client goes away early the reply is tried anyway, and MSG_NOSIGNAL
                    // keeps a broken connection from ending the process with a signal.
                    if (n <= 0) break;
                    got.append(buf, static_cast<size_t>(n));
                }
                (void)!::send(c, reply_.data(), reply_.size(), MSG_NOSIGNAL);
                ::shutdown(c, SHUT_WR);
                ::close(c);
            }
        });
    }
    ~CannedPeer() {
        ::shutdown(fd_, SHUT_RDWR);
        ::close(fd_);
        // Shutting the listener down makes accept fail, which ends the thread's loop and lets this
        // join return.
        thread_.join();
    }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }

  private:
    // Sent byte for byte, so a test can give status lines and headers that an HTTP library would
    // refuse to write.
    std::string reply_;
    int fd_ = -1;
    int port_ = 0;
    std::thread thread_;
};

TEST_F(HttpClientTest, MalformedStatusLinesAndBareCrsInHeaders) {
    HttpClientSettings settings;
    // The canned peer speaks no TLS, and with default settings a plain http address ends in an
    // error, as the failure table shows.
    settings.allowPlainHttp = true;
    client_ = std::make_unique<HttpClient>(settings);
    struct Case {
        const char* name;
        std::string reply;
        HttpState state;
        int status;
    };
    // The rest of the reply is well formed, so a refused row can be put down to its first line
    // alone.
    const std::string tail = "Content-Length: 2\r\nConnection: close\r\n\r\nok";
    // Three digits are not enough: 000 and 600 are refused as well as the single digit 4. The good
    // row proves that the shared tail is acceptable.
    const Case cases[] = {
        {"status 4", "HTTP/1.1 4 Odd\r\n" + tail, HttpState::Error, 0},
        {"status 0", "HTTP/1.1 000 Zero\r\n" + tail, HttpState::Error, 0},
        {"no digits", "HTTP/1.1 abc\r\n" + tail, HttpState::Error, 0},
        {"status 600", "HTTP/1.1 600 High\r\n" + tail, HttpState::Error, 0},
        {"no status line", "hello there\r\n" + tail, HttpState::Error, 0},
        {"good", "HTTP/1.1 200 OK\r\n" + tail, HttpState::Finished, 200},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CannedPeer peer(c.reply);
        const HttpResponse res = Get(peer.Url());
        EXPECT_EQ(StateName(res.state), std::string(StateName(c.state))) << res.error;
        EXPECT_EQ(res.status, c.status);
        if (c.state != HttpState::Finished) {
            EXPECT_FALSE(res.error.empty());
        }
    }

    // Two lone carriage returns: one inside a value, which must turn into a space, and one just
    // before the line end, which must vanish.
    CannedPeer bare("HTTP/1.1 200 OK\r\nX-Bare: a\rb\r\nX-End: c\r\r\n" + tail);
    const HttpResponse res = Get(bare.Url());
    ASSERT_EQ(res.state, HttpState::Finished) << res.error;
    for (const auto& [name, value] : res.headers) {
        EXPECT_EQ(name.find('\r'), std::string::npos) << name;
        EXPECT_EQ(value.find('\r'), std::string::npos) << name;
    }
    // The "?" stands for a missing header, so a header that was dropped is told apart from one
    // with an empty value.
    EXPECT_EQ(FindHeader(res.headers, "X-Bare").value_or("?"), "a b");
    EXPECT_EQ(FindHeader(res.headers, "X-End").value_or("?"), "c");
}

}  // namespace
}  // namespace platform::net
