#pragma once
// Recording stand-ins for the device services the game calls: push messaging,
// install attribution, the clipboard, social posting and handing an address to
// the system. Each keeps what it was asked to do, for tests and the play driver,
// and lets them play the other side (a push token arriving, a posting result).
// Main thread only.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/base/Event.h"

namespace platform::device {

struct PushMessage {
    std::string title;
    std::string body;
    std::map<std::string, std::string> data;
};

class PushMessaging {
  public:
    static PushMessaging& Instance();
    Event<const std::string&> TokenReceived;
    Event<const PushMessage&> MessageReceived;

    // The other side: the service hands over a token or a message.
    void DeliverToken(const std::string& token) { TokenReceived.Invoke(token); }
    void DeliverMessage(const PushMessage& message) { MessageReceived.Invoke(message); }
    void Reset();

  private:
    PushMessaging() = default;
};

class InstallAttribution {
  public:
    static InstallAttribution& Instance();

    // Starts the service. The key is kept for the service only: never logged.
    void Start(std::string accountId, std::string conversionKey);
    bool Started() const { return started_; }
    const std::string& AccountId() const { return accountId_; }
    // Asks for a deferred deep link; the stand-in has none.
    void CheckDeferredDeepLink() { ++deepLinkChecks_; }
    void ReportLaunch() { ++launches_; }
    std::int32_t LaunchCount() const { return launches_; }
    std::int32_t DeepLinkChecks() const { return deepLinkChecks_; }
    bool HasConversionKey() const { return !conversionKey_.empty(); }
    void Reset();

  private:
    InstallAttribution() = default;
    bool started_ = false;
    std::string accountId_;
    std::string conversionKey_;
    std::int32_t launches_ = 0;
    std::int32_t deepLinkChecks_ = 0;
};

class Clipboard {
  public:
    static void SetText(std::string text);
    static const std::string& Text();
    static void Reset();
};

enum class SocialService { Line, Twitter };
enum class SocialPostResult { Success, NotAvailable, Error };
const char* SocialServiceName(SocialService service);

class SocialPosting {
  public:
    static SocialPosting& Instance();

    struct Post {
        SocialService service;
        std::string text;
    };
    // Posts the text to the service's application; the result arrives on the
    // main thread at the next frame. Every post is recorded.
    void PostText(SocialService service, std::string text,
                  std::function<void(SocialPostResult)> done);
    // What a service answers; "not available" (no such application) by default.
    void SetResult(SocialService service, SocialPostResult result);
    const std::vector<Post>& Posts() const { return posts_; }
    void Reset();

  private:
    SocialPosting() = default;
    std::map<SocialService, SocialPostResult> results_;
    std::vector<Post> posts_;
};

// Hands an address to the system (store pages). Recorded, never opened.
class UrlOpener {
  public:
    static void Open(std::string url);
    static const std::vector<std::string>& Opened();
    static void Reset();
};

// Every stand-in above and the local notifications back to their start state.
void ResetDeviceServices();

}  // namespace platform::device
