#pragma once
// The embedded web view, as a headless stand-in component. It loads its page
// through the game's HTTPS transport (net::CurrentTransport), only from the
// configured web origin, and reports a finished load, a load error or an HTTP
// error status. Messages from the page are injected by tests and the play driver
// (InjectMessage), as a loaded page would send them.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/engine/Component.h"
#include "platform/net/Http.h"

namespace platform::device {

struct WebViewMargins {
    std::int32_t left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const WebViewMargins&) const = default;
};

class WebView : public engine::Component {
  public:
    struct Settings {
        std::string userAgent;
        bool transparent = false;
        std::function<void(const std::string& message)> onMessage;
        std::function<void(const std::string& error)> onError;
        std::function<void(int status)> onHttpError;
        std::function<void(const std::string& url)> onLoaded;
    };

    // The only origin pages may come from, e.g. "https://web.example" (a port may
    // follow). Empty (the default): every load is refused.
    static void SetAllowedOrigin(std::string origin);
    static const std::string& AllowedOrigin();

    ~WebView() override;

    void Init(Settings settings);
    // Starts loading the address; a load still running is abandoned. An address
    // outside the allowed origin is refused with onError and nothing is fetched.
    void LoadURL(const std::string& url);
    void SetMargins(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom);
    void SetVisibility(bool visible) { visible_ = visible; }

    bool Visible() const { return visible_; }
    const WebViewMargins& Margins() const { return margins_; }
    const std::string& UserAgent() const { return settings_.userAgent; }
    bool Transparent() const { return settings_.transparent; }
    // The address of the page shown (after a finished load) and its body.
    const std::string& Url() const { return url_; }
    const std::string& PageBody() const { return body_; }
    bool Loading() const { return static_cast<bool>(call_); }
    bool Loaded() const { return loaded_; }

    // The page sends a message to the application. Delivered to onMessage when a
    // page is loaded; false (and nothing delivered) otherwise.
    bool InjectMessage(const std::string& message);

  protected:
    void OnDestroy() override;

  private:
    void Fail(const std::string& error);
    void AbandonLoad();

    Settings settings_;
    WebViewMargins margins_;
    bool visible_ = true;
    bool loaded_ = false;
    std::string url_;
    std::string body_;
    std::shared_ptr<net::HttpCall> call_;
    std::uint64_t loadCount_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace platform::device
