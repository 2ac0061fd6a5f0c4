/*
 * Implements the application's device interface by forwarding its calls to the platform's
 * singletons for local notifications, install attribution and push messaging. Only the push part
 * keeps state here: the handles of its two event subscriptions, which a new subscription or the
 * destructor disposes of.
 */
#include "core/DeviceServices.h"

#include <utility>
#include <vector>

#include "platform/device/Notifications.h"
#include "platform/device/Services.h"

namespace Tarvel {

namespace {

class PlatformDeviceServices final : public IDeviceServices {
  public:
    void InitializeNotifications() override {
        platform::device::LocalNotifications::Instance().Initialize();
    }
    void CancelAllNotifications() override {
        platform::device::LocalNotifications::Instance().CancelAll();
    }
    void ScheduleNotification(std::int64_t delaySeconds, const std::string& message,
                              const std::string& title) override {
        platform::device::LocalNotifications::Instance().Schedule(delaySeconds, message, title);
    }
    void StartAttribution(const std::string& account, const std::string& key) override {
        platform::device::InstallAttribution::Instance().Start(account, key);
    }
    void CheckDeferredDeepLink() override {
        platform::device::InstallAttribution::Instance().CheckDeferredDeepLink();
    }
    void ReportLaunch() override {
        platform::device::InstallAttribution::Instance().ReportLaunch();
    }
    // Either callback may be empty, as both are tested before they are called; invoking an empty
    // std::function would throw.
    void SubscribePush(std::function<void(const std::string&)> onToken,
                       std::function<void(const std::string&)> onMessage) override {
        auto& push = platform::device::PushMessaging::Instance();
        // One subscription per run: a second call replaces the first.
        for (auto& r : registrations_)
            if (r) r->Dispose();
        // The disposed handles are dropped before the new ones are added, so the list holds one
        // token and one message subscription afterwards, however often this is called.
        registrations_.clear();
        registrations_.push_back(
            push.TokenReceived.Add([onToken = std::move(onToken)](const std::string& token) {
                if (onToken) onToken(token);
            }));
        registrations_.push_back(push.MessageReceived.Add(
            [onMessage = std::move(onMessage)](const platform::device::PushMessage& m) {
                // Only the body of the message is passed on.
                if (onMessage) onMessage(m.body);
            }));
    }

    // The platform's events can outlive this object, so the handlers are removed with it.
    ~PlatformDeviceServices() override {
        for (auto& r : registrations_)
            if (r) r->Dispose();
    }

  private:
    std::vector<platform::Disposable> registrations_;
};

}  // namespace

// Each call makes a new object with its own push subscriptions, so two objects in use at once
// would both receive messages.
std::shared_ptr<IDeviceServices> MakePlatformDeviceServices() {
    return std::make_shared<PlatformDeviceServices>();
}

}  // namespace Tarvel
