#include "platform/net/HttpClient.h"

#include <curl/curl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "platform/net/CertificateVerifier.h"
#include "platform/net/Url.h"
#include "platform/rx/Dispatcher.h"
#include "platform/rx/ErrorSink.h"

namespace platform::net {

namespace {

void GlobalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool StartsWithNoCase(const std::string& text, const char* prefix) {
    std::size_t i = 0;
    for (; prefix[i] != 0; ++i) {
        if (i >= text.size()) return false;
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i]) return false;
    }
    return true;
}

// Header text without the line end and surrounding blanks; a CR left inside
// (a bare CR, never a line end) becomes a space, so no header hands one on.
std::string Trim(std::string_view s) {
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    std::size_t b = 0, e = s.size();
    while (b < e && blank(s[b])) ++b;
    while (e > b && blank(s[e - 1])) --e;
    std::string out(s.substr(b, e - b));
    for (char& c : out)
        if (c == '\r') c = ' ';
    return out;
}

// A header line may not smuggle a second line into the request.
bool HasLineBreak(const std::string& s) {
    return s.find_first_of("\r\n") != std::string::npos;
}

}  // namespace

// Body buffers of delivered replies that their completion left in place, kept
// for the next replies: a body then lands in memory already mapped (and likely
// still in the cache) instead of a fresh allocation each time. Bounded: only
// buffers up to kLargest, at most kHeldBytes of them in all. Thread-safe.
class BodyPool {
  public:
    static constexpr std::size_t kLargest = std::size_t{256} << 10;
    static constexpr std::size_t kHeldBytes = std::size_t{2} << 20;

    // An empty buffer with room for n bytes.
    HttpBody Take(std::size_t n) {
        HttpBody out;
        {
            std::lock_guard lock(mu_);
            for (auto it = free_.rbegin(); it != free_.rend(); ++it) {
                if (it->capacity() < n) continue;
                held_ -= it->capacity();
                out = std::move(*it);
                free_.erase(std::next(it).base());
                break;
            }
        }
        out.clear();
        out.reserve(n);
        return out;
    }
    // Keeps the buffer when there is room for it; its bytes are never read again.
    void Give(HttpBody&& body) {
        const std::size_t size = body.capacity();
        if (size == 0 || size > kLargest) return;
        HttpBody kept = std::move(body);
        std::lock_guard lock(mu_);
        if (held_ + size > kHeldBytes) return;  // freed outside the lock
        held_ += size;
        free_.push_back(std::move(kept));
    }

  private:
    std::mutex mu_;
    std::vector<HttpBody> free_;
    std::size_t held_ = 0;
};

// The trusted roots of settings.caBundlePem, read once for the client when
// its first connection sets up TLS (on the network thread, so that the
// caller's first requests are not held up); every new connection's TLS
// context then takes them instead of parsing the text again. Network thread
// only.
class RootsOfText {
  public:
    explicit RootsOfText(const std::string& pem) : pem_(pem) {}
    // Null when the text holds no certificate: the context then trusts no root.
    const detail::TrustedRoots* Get() {
        if (!read_) {
            roots_ = detail::ReadTrustedRoots(pem_);
            read_ = true;
        }
        return roots_.get();
    }

  private:
    const std::string& pem_;
    bool read_ = false;
    std::shared_ptr<const detail::TrustedRoots> roots_;
};

// One request as both the caller and the network thread see it.
class ClientCall final : public HttpCall, public std::enable_shared_from_this<ClientCall> {
  public:
    ClientCall(HttpCompletion onComplete, HttpProgress onProgress, std::function<void()> wake,
               std::shared_ptr<BodyPool> bodies)
        : onComplete_(std::move(onComplete)),
          onProgress_(std::move(onProgress)),
          wake_(std::move(wake)),
          bodies_(std::move(bodies)) {}

    void Abort() override {
        if (completed_.load() || abortRequested_.exchange(true)) return;
        // Under the lock: the client forgets the wake-up before it goes away.
        std::lock_guard lock(wakeMu_);
        if (wake_) wake_();
    }
    bool IsDone() const override { return done_.load(); }

    bool AbortRequested() const { return abortRequested_.load(); }
    bool WantsProgress() const { return static_cast<bool>(onProgress_); }
    void ForgetWake() {
        std::lock_guard lock(wakeMu_);
        wake_ = nullptr;
    }

    // Network thread: posts the completion once.
    void Finish(HttpResponse response) {
        if (completed_.exchange(true)) return;
        ForgetWake();
        auto self = shared_from_this();
        rx::MainThreadDispatcher::Instance().Post([self, response = std::move(response)]() mutable {
            auto done = std::move(self->onComplete_);
            self->onProgress_ = nullptr;
            self->done_.store(true);
            if (done) rx::RunGuarded("http completion", [&] { done(std::move(response)); });
            // A body the completion did not take goes back for a later reply.
            if (self->bodies_) self->bodies_->Give(std::move(response.body));
        });
    }

    // Network thread: records the latest figures; at most one progress delivery
    // is queued at a time, and it reports the newest figures when it runs.
    void Progress(std::uint64_t received, std::uint64_t total) {
        if (!onProgress_ || completed_.load()) return;
        if (received == lastReceived_ && total == lastTotal_) return;
        lastReceived_ = received;
        lastTotal_ = total;
        received_.store(received);
        total_.store(total);
        if (progressQueued_.exchange(true)) return;
        auto self = shared_from_this();
        rx::MainThreadDispatcher::Instance().Post([self] {
            self->progressQueued_.store(false);
            if (!self->onProgress_ || self->done_.load()) return;
            const auto got = self->received_.load();
            const auto total = self->total_.load();
            rx::RunGuarded("http progress", [&] { self->onProgress_(got, total); });
        });
    }

  private:
    HttpCompletion onComplete_;  // main thread only, once posted
    HttpProgress onProgress_;    // main thread only, once posted
    std::mutex wakeMu_;
    std::function<void()> wake_;
    std::shared_ptr<BodyPool> bodies_;
    std::atomic<bool> abortRequested_{false};
    std::atomic<bool> completed_{false};
    std::atomic<bool> done_{false};
    std::atomic<bool> progressQueued_{false};
    std::atomic<std::uint64_t> received_{0};
    std::atomic<std::uint64_t> total_{0};
    std::uint64_t lastReceived_ = ~0ull;  // network thread
    std::uint64_t lastTotal_ = ~0ull;     // network thread
};

constexpr unsigned long long kReserveLimit = 16ull << 20;

// A transfer owned by the network thread.
struct Transfer {
    std::shared_ptr<ClientCall> call;
    std::shared_ptr<BodyPool> bodies;
    HttpRequest request;
    CURL* easy = nullptr;
    curl_slist* headerList = nullptr;
    HttpResponse response;
    std::size_t maxReplyBytes = 0;  // 0: no ceiling
    bool tooLarge = false;
    bool retried = false;  // sent again on a fresh connection once
    // Body bytes beyond the room of response.body, in blocks put together once
    // at the end: the buffer never grows by doubling while bytes arrive, so a
    // body refused at the ceiling never took more than the ceiling and a block.
    std::vector<std::vector<std::uint8_t>> blocks;
    std::size_t blockBytes = 0;
    static constexpr std::size_t kFirstBlock = 64 << 10;
    static constexpr std::size_t kLargestBlock = 4 << 20;

    std::size_t Received() const { return response.body.size() + blockBytes; }
    void Append(const char* text, std::size_t n) {
        // As bytes of the body's own type: a range of char into a vector of
        // uint8_t is copied byte by byte, of the same type with one memmove.
        const auto* data = reinterpret_cast<const std::uint8_t*>(text);
        auto& body = response.body;
        if (blocks.empty() && body.capacity() - body.size() >= n) {
            body.insert(body.end(), data, data + n);
            return;
        }
        if (blocks.empty() || blocks.back().capacity() - blocks.back().size() < n) {
            blocks.emplace_back();
            // A quarter of what came so far: at most a quarter more is held
            // than has arrived.
            blocks.back().reserve(
                std::max(n, std::clamp(Received() / 4, kFirstBlock, kLargestBlock)));
        }
        blocks.back().insert(blocks.back().end(), data, data + n);
        blockBytes += n;
    }
    // The whole body in response.body.
    void Assemble() {
        if (blocks.empty()) return;
        auto& body = response.body;
        if (body.empty() && blocks.size() == 1) {
            body = std::move(blocks.front());
        } else {
            body.reserve(Received());
            for (auto& b : blocks) {
                body.insert(body.end(), b.begin(), b.end());
                std::vector<std::uint8_t>().swap(b);
            }
        }
        blocks.clear();
        blockBytes = 0;
    }
    char errorText[CURL_ERROR_SIZE] = {0};
    // The certificate check consulted on a new connection, its host, and the
    // client's trusted roots when they come from PEM text.
    std::shared_ptr<const ICertificateVerifier> verifier;
    std::string host;
    RootsOfText* roots = nullptr;

    bool OverCeiling(unsigned long long bytes) const {
        return maxReplyBytes != 0 && bytes > maxReplyBytes;
    }

    ~Transfer() {
        if (easy) curl_easy_cleanup(easy);
        if (headerList) curl_slist_free_all(headerList);
    }

    static CURLcode OnSslContext(CURL*, void* sslContext, void* user) {
        auto* t = static_cast<Transfer*>(user);
        detail::InstallCertificateCheck(sslContext, t->host, t->verifier,
                                        t->roots ? t->roots->Get() : nullptr, t->roots != nullptr);
        return CURLE_OK;
    }
    static size_t OnBody(char* data, size_t size, size_t count, void* user) {
        auto* t = static_cast<Transfer*>(user);
        const size_t n = size * count;
        if (t->OverCeiling(static_cast<unsigned long long>(t->Received()) + n)) {
            t->tooLarge = true;
            return 0;  // ends the transfer
        }
        t->Append(data, n);
        return n;
    }
    static size_t OnHeader(char* data, size_t size, size_t count, void* user) {
        auto* t = static_cast<Transfer*>(user);
        const size_t n = size * count;
        std::string_view line(data, n);
        if (line.substr(0, 5) == "HTTP/") {
            // A new status line (after a 100 Continue): start the header list again.
            t->response.headers.clear();
        } else if (auto colon = line.find(':'); colon != std::string_view::npos) {
            t->response.headers.emplace_back(Trim(line.substr(0, colon)),
                                             Trim(line.substr(colon + 1)));
            // Room for an announced body up front (within reason: the announcement
            // comes from the peer).
            const auto& [name, value] = t->response.headers.back();
            if (StartsWithNoCase(name, "content-length") && name.size() == 14) {
                const unsigned long long announced = std::strtoull(value.c_str(), nullptr, 10);
                if (t->OverCeiling(announced)) {
                    t->tooLarge = true;
                    return 0;  // refused before any of the body arrives
                }
                if (announced > 0 && announced <= kReserveLimit) {
                    auto& body = t->response.body;
                    if (body.empty() && body.capacity() < announced && t->bodies) {
                        body = t->bodies->Take(announced);
                    } else {
                        body.reserve(announced);
                    }
                }
            }
        }
        return n;
    }
    static int OnProgress(void* user, curl_off_t dlTotal, curl_off_t dlNow, curl_off_t,
                          curl_off_t) {
        auto* t = static_cast<Transfer*>(user);
        if (t->call->AbortRequested()) return 1;
        if (dlNow > 0 || dlTotal > 0) {
            t->call->Progress(static_cast<std::uint64_t>(dlNow < 0 ? 0 : dlNow),
                              static_cast<std::uint64_t>(dlTotal < 0 ? 0 : dlTotal));
        }
        return 0;
    }
};

struct HttpClient::Impl {
    HttpClientSettings settings;
    CURLM* multi = nullptr;
    std::thread thread;

    mutable std::mutex mu;
    std::deque<std::unique_ptr<Transfer>> incoming;
    bool stopping = false;
    std::atomic<std::size_t> inFlight{0};

    std::map<CURL*, std::unique_ptr<Transfer>> running;  // network thread only
    // Handed over beyond maxParallelRequests, in the order sent (network thread).
    std::deque<std::unique_ptr<Transfer>> waiting;
    // Easy handles of finished transfers, reset and kept for the next ones, so
    // that a request does not pay for a handle and its buffers of its own.
    std::vector<CURL*> spare;  // network thread only
    std::shared_ptr<BodyPool> bodies = std::make_shared<BodyPool>();
    RootsOfText rootsOfText{settings.caBundlePem};
    bool unannounced = false;  // network thread: completions posted, not announced yet

    // Completions posted to the main thread, for WaitForCompletion.
    std::mutex postedMu;
    std::condition_variable postedCv;
    std::uint64_t posted = 0, seen = 0;

    // The network thread waits on curl's sockets and this counter; a request
    // handed over, an abort or the close adds to it.
    int wakeFd = -1;
    std::atomic<bool> handedOver{false};
    bool abortAsked = false;  // under mu: an abort since the last look
    // What curl waits for on each of its sockets, and when it next wants to be
    // called without any (network thread only).
    std::map<curl_socket_t, int> sockets;
    std::optional<std::chrono::steady_clock::time_point> due;

    void Signal() {
        const std::uint64_t one = 1;
        [[maybe_unused]] const auto n = ::write(wakeFd, &one, sizeof one);
    }
    // A call asks to be aborted.
    void Wake() {
        std::lock_guard lock(mu);
        abortAsked = true;
        if (!stopping) Signal();
    }

    static int OnSocket(CURL*, curl_socket_t s, int what, void* user, void*) {
        auto* impl = static_cast<Impl*>(user);
        if (what == CURL_POLL_REMOVE) {
            impl->sockets.erase(s);
        } else {
            impl->sockets[s] = what;
        }
        return 0;
    }
    static int OnTimer(CURLM*, long ms, void* user) {
        auto* impl = static_cast<Impl*>(user);
        if (ms < 0) {
            impl->due.reset();
        } else {
            impl->due = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        }
        return 0;
    }

    // Network thread: sets up the easy handle; false when curl refuses.
    bool Prepare(Transfer& t) {
        CURL* e = nullptr;
        if (!spare.empty()) {
            e = spare.back();
            spare.pop_back();
        } else {
            e = curl_easy_init();
        }
        if (!e) return false;
        t.easy = e;
        const HttpRequest& r = t.request;
        bool ok = true;
        auto set = [&](CURLcode code) { ok = ok && code == CURLE_OK; };
        set(curl_easy_setopt(e, CURLOPT_URL, r.url.c_str()));
        set(curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR,
                             settings.allowPlainHttp ? "https,http" : "https"));
        set(curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L));
        set(curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t.errorText));
        set(curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L));
        set(curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L));
        // On top of the checks above: the leaf must name the host in its
        // subject alternative names (libcurl would take the common name of a
        // certificate without them), and the installed certificate verifier
        // is asked as well.
        {
            const auto origin = ParseOrigin(r.url);
            t.verifier = DefaultCertificateVerifier();
            t.host = origin ? origin->host : std::string();
            set(curl_easy_setopt(e, CURLOPT_SSL_CTX_FUNCTION, &Transfer::OnSslContext));
            set(curl_easy_setopt(e, CURLOPT_SSL_CTX_DATA, &t));
        }
        // A kept handle would otherwise resume an earlier TLS session on a new
        // connection, and a resumed session shows no certificate to check.
        set(curl_easy_setopt(e, CURLOPT_SSL_SESSIONID_CACHE, 0L));
        set(curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L));
        // Configured roots replace the system's: no bundle file or folder of
        // the system is read besides them.
        if (!settings.caBundlePem.empty()) {
            t.roots = &rootsOfText;
            set(curl_easy_setopt(e, CURLOPT_CAINFO, nullptr));
            set(curl_easy_setopt(e, CURLOPT_CAPATH, nullptr));
        } else if (!settings.caBundleFile.empty()) {
            set(curl_easy_setopt(e, CURLOPT_CAINFO, settings.caBundleFile.c_str()));
            set(curl_easy_setopt(e, CURLOPT_CAPATH, nullptr));
        }
        set(curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS,
                             static_cast<long>(r.connectTimeout.count())));
        set(curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, static_cast<long>(r.requestTimeout.count())));
        set(curl_easy_setopt(e, CURLOPT_FORBID_REUSE, r.keepAlive ? 0L : 1L));
        set(curl_easy_setopt(e, CURLOPT_TCP_KEEPALIVE, r.keepAlive ? 1L : 0L));

        switch (r.method) {
            case HttpMethod::Get:
                set(curl_easy_setopt(e, CURLOPT_HTTPGET, 1L));
                break;
            case HttpMethod::Head:
                set(curl_easy_setopt(e, CURLOPT_NOBODY, 1L));
                break;
            case HttpMethod::Post:
            case HttpMethod::Put:
            case HttpMethod::Delete:
                if (r.method != HttpMethod::Delete || !r.body.empty()) {
                    set(curl_easy_setopt(e, CURLOPT_POST, 1L));
                    set(curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE,
                                         static_cast<curl_off_t>(r.body.size())));
                    set(curl_easy_setopt(
                        e, CURLOPT_POSTFIELDS,
                        r.body.empty() ? "" : reinterpret_cast<const char*>(r.body.data())));
                }
                if (r.method != HttpMethod::Post) {
                    set(curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, MethodName(r.method)));
                }
                break;
        }

        bool hasCacheControl = false, hasExpect = false, hasConnection = false;
        for (const auto& [name, value] : r.headers) {
            if (name.empty() || HasLineBreak(name) || HasLineBreak(value) ||
                name.find(':') != std::string::npos) {
                return false;
            }
            hasCacheControl = hasCacheControl || StartsWithNoCase(name, "cache-control");
            hasExpect = hasExpect || StartsWithNoCase(name, "expect");
            hasConnection = hasConnection || StartsWithNoCase(name, "connection");
            // "Name;" is curl's way to send a header with an empty value.
            std::string line = value.empty() ? name + ";" : name + ": " + value;
            t.headerList = curl_slist_append(t.headerList, line.c_str());
        }
        if (r.noCache && !hasCacheControl) {
            t.headerList = curl_slist_append(t.headerList, "Cache-Control: no-cache");
        }
        // Bodies go at once, without waiting for a 100 Continue.
        if (!hasExpect) t.headerList = curl_slist_append(t.headerList, "Expect:");
        if (!r.keepAlive && !hasConnection) {
            t.headerList = curl_slist_append(t.headerList, "Connection: close");
        }
        set(curl_easy_setopt(e, CURLOPT_HTTPHEADER, t.headerList));

        set(curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Transfer::OnBody));
        set(curl_easy_setopt(e, CURLOPT_WRITEDATA, &t));
        set(curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &Transfer::OnHeader));
        set(curl_easy_setopt(e, CURLOPT_HEADERDATA, &t));
        // Progress only for a caller that asked for it (an abort does not
        // need it: the network thread removes an aborted transfer itself).
        if (t.call->WantsProgress()) {
            set(curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L));
            set(curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, &Transfer::OnProgress));
            set(curl_easy_setopt(e, CURLOPT_XFERINFODATA, &t));
        }
        set(curl_easy_setopt(e, CURLOPT_PRIVATE, &t));
        return ok;
    }

    // Network thread, with the handle out of the multi: every option of the
    // finished request is dropped before the handle waits for the next one.
    void KeepSpare(Transfer& t) {
        if (!t.easy) return;
        if (spare.size() < settings.maxIdleConnections) {
            curl_easy_reset(t.easy);
            spare.push_back(t.easy);
        } else {
            curl_easy_cleanup(t.easy);
        }
        t.easy = nullptr;
    }

    void Complete(std::unique_ptr<Transfer> t, HttpResponse response) {
        KeepSpare(*t);
        t->call->Finish(std::move(response));
        inFlight.fetch_sub(1);
        unannounced = true;
    }

    // Network thread: one wake-up for the completions posted since the last
    // (once a pass over the sockets, before the thread waits again).
    void Announce() {
        if (!unannounced) return;
        unannounced = false;
        Posted();
    }

    // Any thread, after a completion was posted: wakes WaitForCompletion.
    void Posted() {
        {
            std::lock_guard lock(postedMu);
            ++posted;
        }
        postedCv.notify_all();
    }

    HttpResponse Outcome(Transfer& t, CURLcode code) {
        t.Assemble();
        HttpResponse r = std::move(t.response);
        if (code == CURLE_OK) {
            long status = 0;
            curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &status);
            if (status >= 100 && status <= 599) {
                r.state = HttpState::Finished;
                r.status = static_cast<int>(status);
                return r;
            }
        }
        r.status = 0;
        r.body.clear();
        r.body.shrink_to_fit();
        r.headers.clear();
        r.error = t.errorText[0] != 0 ? std::string(t.errorText) : curl_easy_strerror(code);
        if (code == CURLE_OK) {
            r.state = HttpState::Error;
            r.error = "the reply has no valid status line";
        } else if (t.tooLarge) {
            r.state = HttpState::Error;
            r.error = "the reply is larger than " + std::to_string(t.maxReplyBytes) + " bytes";
        } else if (code == CURLE_ABORTED_BY_CALLBACK || t.call->AbortRequested()) {
            r.state = HttpState::Aborted;
        } else if (code == CURLE_OPERATION_TIMEDOUT) {
            // The connect phase ran out when the transfer never reached the point of
            // sending (a reused connection gets there at once) and no TLS session
            // (TCP connection for plain http) was set up.
            curl_off_t connected = 0, appConnected = 0, pretransfer = 0;
            curl_easy_getinfo(t.easy, CURLINFO_CONNECT_TIME_T, &connected);
            curl_easy_getinfo(t.easy, CURLINFO_APPCONNECT_TIME_T, &appConnected);
            curl_easy_getinfo(t.easy, CURLINFO_PRETRANSFER_TIME_T, &pretransfer);
            const bool tls = StartsWithNoCase(t.request.url, "https:");
            const bool open = pretransfer > 0 || (tls ? appConnected > 0 : connected > 0);
            r.state = open ? HttpState::TimedOut : HttpState::ConnectionTimedOut;
        } else {
            r.state = HttpState::Error;
        }
        return r;
    }

    // A kept connection the server closed after its idle time can still look
    // open when it is picked for reuse; the request then fails while it is
    // being sent, or the connection ends before any byte of an answer (a
    // small request fits in the socket's buffer and only the read sees the
    // close). Such a request was never answered, so it goes once more on a
    // new connection, as a browser sends it again.
    bool RetryOnFreshConnection(Transfer& t, CURLcode code) {
        if (t.retried || t.call->AbortRequested()) return false;
        if (code != CURLE_SEND_ERROR && code != CURLE_RECV_ERROR && code != CURLE_GOT_NOTHING)
            return false;
        long connects = -1;
        if (curl_easy_getinfo(t.easy, CURLINFO_NUM_CONNECTS, &connects) != CURLE_OK ||
            connects != 0)
            return false;  // the failure was on a connection opened for this request
        long headerBytes = -1;
        if (curl_easy_getinfo(t.easy, CURLINFO_HEADER_SIZE, &headerBytes) != CURLE_OK ||
            headerBytes != 0 || !t.response.headers.empty() || t.Received() != 0)
            return false;  // part of an answer came: it may have been handled
        t.retried = true;
        t.response = HttpResponse{};
        t.blocks.clear();
        t.blockBytes = 0;
        t.errorText[0] = 0;
        return curl_easy_setopt(t.easy, CURLOPT_FRESH_CONNECT, 1L) == CURLE_OK &&
               curl_multi_add_handle(multi, t.easy) == CURLM_OK;
    }

    // Starts waiting transfers while there is room for them.
    void StartWaiting() {
        const std::size_t cap = settings.maxParallelRequests;
        while (!waiting.empty() && (cap == 0 || running.size() < cap)) {
            auto t = std::move(waiting.front());
            waiting.pop_front();
            if (!Prepare(*t) || curl_multi_add_handle(multi, t->easy) != CURLM_OK) {
                Complete(std::move(t), HttpResponse::Failed(HttpState::Error,
                                                            "the request could not be started"));
                continue;
            }
            CURL* key = t->easy;
            running.emplace(key, std::move(t));
        }
    }

    // Starts what the main thread handed over and ends what it aborted; false
    // once the client closes (everything left then ends as Aborted).
    bool TakeOver() {
        std::deque<std::unique_ptr<Transfer>> added;
        bool stop, aborts;
        {
            std::lock_guard lock(mu);
            added.swap(incoming);
            stop = stopping;
            aborts = std::exchange(abortAsked, false);
            handedOver.store(false);
        }
        for (auto& t : added) waiting.push_back(std::move(t));
        // Aborted transfers leave at once, even when no byte moves (or none
        // has started); the lists are only looked through after an abort.
        if (stop || aborts) EndAborted(stop);
        StartWaiting();
        Announce();
        return !stop;
    }

    // Ends the aborted transfers, or every one once the client closes.
    void EndAborted(bool stop) {
        for (auto it = waiting.begin(); it != waiting.end();) {
            if (stop || (*it)->call->AbortRequested()) {
                auto t = std::move(*it);
                it = waiting.erase(it);
                Complete(std::move(t), HttpResponse::Failed(HttpState::Aborted, "aborted"));
            } else {
                ++it;
            }
        }
        for (auto it = running.begin(); it != running.end();) {
            if (stop || it->second->call->AbortRequested()) {
                curl_multi_remove_handle(multi, it->first);
                auto t = std::move(it->second);
                it = running.erase(it);
                Complete(std::move(t), HttpResponse::Failed(HttpState::Aborted, "aborted"));
            } else {
                ++it;
            }
        }
    }

    // Posts the transfers curl has finished.
    void TakeFinished() {
        int queued = 0;
        while (CURLMsg* msg = curl_multi_info_read(multi, &queued)) {
            if (msg->msg != CURLMSG_DONE) continue;
            CURL* easy = msg->easy_handle;
            const CURLcode code = msg->data.result;
            auto it = running.find(easy);
            curl_multi_remove_handle(multi, easy);
            if (it == running.end()) continue;
            if (RetryOnFreshConnection(*it->second, code)) continue;
            auto t = std::move(it->second);
            running.erase(it);
            HttpResponse r = Outcome(*t, code);
            Complete(std::move(t), std::move(r));
        }
        StartWaiting();
    }

    void Act(curl_socket_t socket, int events) {
        int stillRunning = 0;
        curl_multi_socket_action(multi, socket, events, &stillRunning);
        TakeFinished();
    }

    // Runs curl's timer when it is due (a transfer just added starts there).
    void ActIfDue() {
        while (due && *due <= std::chrono::steady_clock::now()) {
            due.reset();
            Act(CURL_SOCKET_TIMEOUT, 0);
        }
    }

    // One socket at a time, so that a request the main thread hands over
    // while others are being read starts after the socket at hand, not after
    // all of them.
    void Run() {
        std::vector<pollfd> fds;
        for (;;) {
            if (!TakeOver()) return;
            ActIfDue();
            fds.clear();
            fds.push_back({wakeFd, POLLIN, 0});
            for (const auto& [socket, what] : sockets) {
                short events = 0;
                if (what & CURL_POLL_IN) events |= POLLIN;
                if (what & CURL_POLL_OUT) events |= POLLOUT;
                fds.push_back({socket, events, 0});
            }
            int timeout = 1000;
            if (due) {
                const auto left = std::chrono::ceil<std::chrono::milliseconds>(
                    *due - std::chrono::steady_clock::now());
                timeout = static_cast<int>(std::clamp<std::int64_t>(left.count(), 0, 1000));
            }
            // One wake-up of the main thread for what this pass finished.
            Announce();
            if (::poll(fds.data(), fds.size(), timeout) < 0) continue;
            if (fds[0].revents & POLLIN) {
                std::uint64_t count = 0;
                [[maybe_unused]] const auto n = ::read(wakeFd, &count, sizeof count);
            }
            for (std::size_t i = 1; i < fds.size(); ++i) {
                const short got = fds[i].revents;
                if (got == 0) continue;
                int events = 0;
                if (got & (POLLIN | POLLHUP)) events |= CURL_CSELECT_IN;
                if (got & POLLOUT) events |= CURL_CSELECT_OUT;
                if (got & (POLLERR | POLLNVAL)) events |= CURL_CSELECT_ERR;
                Act(fds[i].fd, events);
                if (handedOver.load()) {
                    if (!TakeOver()) return;
                    ActIfDue();
                }
            }
            ActIfDue();
        }
    }
};

HttpClient::HttpClient(HttpClientSettings settings) : impl_(std::make_unique<Impl>()) {
    GlobalInit();
    impl_->settings = std::move(settings);
    impl_->multi = curl_multi_init();
    impl_->wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    curl_multi_setopt(impl_->multi, CURLMOPT_SOCKETFUNCTION, &Impl::OnSocket);
    curl_multi_setopt(impl_->multi, CURLMOPT_SOCKETDATA, impl_.get());
    curl_multi_setopt(impl_->multi, CURLMOPT_TIMERFUNCTION, &Impl::OnTimer);
    curl_multi_setopt(impl_->multi, CURLMOPT_TIMERDATA, impl_.get());
    if (impl_->settings.maxConnectionsPerHost > 0) {
        curl_multi_setopt(impl_->multi, CURLMOPT_MAX_HOST_CONNECTIONS,
                          static_cast<long>(impl_->settings.maxConnectionsPerHost));
    }
    curl_multi_setopt(impl_->multi, CURLMOPT_MAXCONNECTS,
                      static_cast<long>(impl_->settings.maxIdleConnections));
    impl_->thread = std::thread([impl = impl_.get()] { impl->Run(); });
}

HttpClient::~HttpClient() {
    {
        std::lock_guard lock(impl_->mu);
        impl_->stopping = true;
        impl_->Signal();
    }
    impl_->thread.join();
    impl_->running.clear();
    curl_multi_cleanup(impl_->multi);
    for (CURL* e : impl_->spare) curl_easy_cleanup(e);
    ::close(impl_->wakeFd);
}

std::shared_ptr<HttpCall> HttpClient::Send(HttpRequest request, HttpCompletion onComplete,
                                           HttpProgress onProgress) {
    Impl* impl = impl_.get();
    auto call = std::make_shared<ClientCall>(
        std::move(onComplete), std::move(onProgress), [impl] { impl->Wake(); }, impl->bodies);
    auto t = std::make_unique<Transfer>();
    t->call = call;
    t->bodies = impl->bodies;
    t->request = std::move(request);
    t->maxReplyBytes = impl->settings.maxReplyBytes;
    bool handed = false, first = false;
    {
        std::lock_guard lock(impl->mu);
        if (!impl->stopping) {
            impl->inFlight.fetch_add(1);
            impl->incoming.push_back(std::move(t));
            // Only the first of a batch wakes the network thread: it takes
            // all that were handed over when it next looks, and it always
            // looks before it waits again.
            first = !impl->handedOver.exchange(true);
            handed = true;
        }
    }
    if (handed) {
        // Outside the lock, so that the network thread taking the batch does
        // not wait for the system call.
        if (first) impl->Signal();
        return call;
    }
    call->Finish(HttpResponse::Failed(HttpState::Error, "the client is closed"));
    impl->Posted();
    return call;
}

bool HttpClient::WaitForCompletion(std::chrono::microseconds timeout) {
    Impl& impl = *impl_;
    std::unique_lock lock(impl.postedMu);
    const bool any =
        impl.postedCv.wait_for(lock, timeout, [&] { return impl.posted != impl.seen; });
    impl.seen = impl.posted;
    return any;
}

std::size_t HttpClient::InFlight() const {
    return impl_->inFlight.load();
}

}  // namespace platform::net
