/*
 * Loads a page through the current transport once its origin matches the allowed one, and turns
 * the response into one of the callbacks in the settings. Each load takes a number, which its
 * completion handler compares with the latest, so an outdated result is dropped. A shared flag
 * tells that handler whether the view still exists.
 */
#include "platform/device/WebView.h"

#include "platform/base/Log.h"
#include "platform/net/Url.h"
#include "platform/rx/ErrorSink.h"

namespace platform::device {

namespace {
std::string& Origin() {
    static std::string origin;
    return origin;
}
}  // namespace

void WebView::SetAllowedOrigin(std::string origin) {
    Origin() = std::move(origin);
}
const std::string& WebView::AllowedOrigin() {
    return Origin();
}

WebView::~WebView() {
    *alive_ = false;
    AbandonLoad();
}

void WebView::Init(Settings settings) {
    settings_ = std::move(settings);
}

void WebView::SetMargins(std::int32_t left, std::int32_t top, std::int32_t right,
                         std::int32_t bottom) {
    margins_ = {left, top, right, bottom};
}

void WebView::AbandonLoad() {
    if (call_) {
        // The handle is moved out first, so call_ is already empty if Abort runs the completion
        // handler at once.
        auto call = std::move(call_);
        call->Abort();
    }
}

void WebView::Fail(const std::string& error) {
    if (settings_.onError) {
        rx::RunGuarded("web view error", [&] { settings_.onError(error); });
    }
}

void WebView::LoadURL(const std::string& url) {
    AbandonLoad();
    // Parsed origins are compared rather than text, so a host that merely begins like the allowed
    // one does not match. If either side does not parse, the load is refused.
    const auto target = net::ParseOrigin(url);
    const auto allowed = net::ParseOrigin(Origin());
    if (!target || !allowed || !(*target == *allowed)) {
        // The address itself may carry a query; only the fact is logged.
        engine::Log::Warning("web view: navigation outside the web host refused");
        Fail("navigation refused");
        return;
    }
    auto transport = net::CurrentTransport();
    if (!transport) {
        Fail("no network");
        return;
    }
    net::HttpRequest request;
    request.url = url;
    if (!settings_.userAgent.empty())
        request.headers.emplace_back("User-Agent", settings_.userAgent);
    // The handler holds a plain this, so it must test this flag before touching a member; the
    // destructor clears the flag before it aborts the call.
    std::weak_ptr<bool> alive = alive_;
    const std::uint64_t load = ++loadCount_;
    call_ =
        transport->Send(std::move(request), [this, alive, url, load](const net::HttpResponse& r) {
            const auto live = alive.lock();
            if (!live || !*live) return;
            // A later load replaced this one: its outcome is dropped.
            if (load != loadCount_) return;
            // Cleared before the callbacks run, so Loading() is false inside them and a load they
            // start is not wiped here.
            call_.reset();
            if (r.state == net::HttpState::Aborted) return;
            if (r.state != net::HttpState::Finished) {
                Fail(r.error.empty() ? net::StateName(r.state) : r.error);
                return;
            }
            if (!r.IsSuccess()) {
                if (settings_.onHttpError) {
                    rx::RunGuarded("web view http error", [&] { settings_.onHttpError(r.status); });
                }
                return;
            }
            loaded_ = true;
            url_ = url;
            body_ = r.BodyText();
            if (settings_.onLoaded)
                rx::RunGuarded("web view loaded", [&] { settings_.onLoaded(url); });
        });
}

bool WebView::InjectMessage(const std::string& message) {
    if (!loaded_) return false;
    if (settings_.onMessage) {
        rx::RunGuarded("web view message", [&] { settings_.onMessage(message); });
    }
    return true;
}

void WebView::OnDestroy() {
    AbandonLoad();
}

}  // namespace platform::device
