/*
 * Models device services in memory: calls are recorded in process-wide state that stays readable
 * until it is reset. A social post also answers its caller, through a callback queued on the
 * main-thread dispatcher with a result configured beforehand. ResetDeviceServices clears these
 * records together with the local notifications.
 */
#include "platform/device/Services.h"

#include "platform/device/Notifications.h"
#include "platform/rx/Dispatcher.h"
#include "platform/rx/ErrorSink.h"

namespace platform::device {

PushMessaging& PushMessaging::Instance() {
    static PushMessaging instance;
    return instance;
}

void PushMessaging::Reset() {
    TokenReceived.Clear();
    MessageReceived.Clear();
}

InstallAttribution& InstallAttribution::Instance() {
    static InstallAttribution instance;
    return instance;
}

void InstallAttribution::Start(std::string accountId, std::string conversionKey) {
    started_ = true;
    accountId_ = std::move(accountId);
    conversionKey_ = std::move(conversionKey);
}

// Assigning a default-constructed object restores the initial state in place, so references
// obtained from Instance() stay valid.
void InstallAttribution::Reset() {
    *this = InstallAttribution();
}

namespace {
// Constructed on the first call, so its use does not depend on the order of static initialisation.
std::string& ClipboardText() {
    static std::string text;
    return text;
}
std::vector<std::string>& OpenedUrls() {
    static std::vector<std::string> urls;
    return urls;
}
}  // namespace

void Clipboard::SetText(std::string text) {
    ClipboardText() = std::move(text);
}
// Refers to the live text, so a later SetText or Reset changes what the caller sees.
const std::string& Clipboard::Text() {
    return ClipboardText();
}
void Clipboard::Reset() {
    ClipboardText().clear();
}

const char* SocialServiceName(SocialService service) {
    return service == SocialService::Line ? "LINE" : "Twitter";
}

SocialPosting& SocialPosting::Instance() {
    static SocialPosting instance;
    return instance;
}

void SocialPosting::PostText(SocialService service, std::string text,
                             std::function<void(SocialPostResult)> done) {
    // Recorded before the result is looked up, so posts that end as NotAvailable or have no
    // callback are kept too.
    posts_.push_back({service, std::move(text)});
    const auto it = results_.find(service);
    const SocialPostResult result =
        it == results_.end() ? SocialPostResult::NotAvailable : it->second;
    if (!done) return;
    // The result is captured by value here: a SetResult or Reset before the callback runs does not
    // alter it.
    rx::MainThreadDispatcher::Instance().Post([done = std::move(done), result] {
        rx::RunGuarded("social posting result", [&] { done(result); });
    });
}

void SocialPosting::SetResult(SocialService service, SocialPostResult result) {
    results_[service] = result;
}

void SocialPosting::Reset() {
    results_.clear();
    posts_.clear();
}

void UrlOpener::Open(std::string url) {
    OpenedUrls().push_back(std::move(url));
}
const std::vector<std::string>& UrlOpener::Opened() {
    return OpenedUrls();
}
void UrlOpener::Reset() {
    OpenedUrls().clear();
}

void ResetDeviceServices() {
    LocalNotifications::Instance().Reset();
    PushMessaging::Instance().Reset();
    InstallAttribution::Instance().Reset();
    Clipboard::Reset();
    SocialPosting::Instance().Reset();
    UrlOpener::Reset();
}

}  // namespace platform::device
