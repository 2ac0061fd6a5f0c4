#pragma once
// The application object: one per process, made when the engine has loaded,
// kept across scene loads. It fixes the run-wide settings (formatter chain,
// frame rate, quality), starts the install-attribution and push services, and
// schedules local notifications for the own farm's finishing work when the
// application pauses (cancelled again on resume).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "data/player/User.h"
#include "platform/engine/Component.h"

namespace Tarvel {

// The device services the application object talks to: the platform's
// (core/DeviceServices.h) unless another set is installed; the members of this
// base do nothing.
class IDeviceServices {
  public:
    virtual ~IDeviceServices() = default;
    virtual void InitializeNotifications() {}
    virtual void CancelAllNotifications() {}
    virtual void ScheduleNotification(std::int64_t delaySeconds, const std::string& message,
                                      const std::string& title) {
        (void)delaySeconds, (void)message, (void)title;
    }
    virtual void StartAttribution(const std::string& account, const std::string& key) {
        (void)account, (void)key;
    }
    virtual void CheckDeferredDeepLink() {}
    virtual void ReportLaunch() {}
    // Push messaging: the handlers for a received token and a received message.
    virtual void SubscribePush(std::function<void(const std::string&)> onToken,
                               std::function<void(const std::string&)> onMessage) {
        (void)onToken, (void)onMessage;
    }
};

// One local notification to schedule.
struct PendingNotification {
    std::int64_t delaySeconds = 0;
    std::string message;
    bool operator==(const PendingNotification&) const = default;
};

class App : public platform::engine::Component {
  public:
    // The built-in template of the application object.
    static constexpr const char* kTemplate = "Prefabs/App";

    // Run once by the engine when it has loaded (the client's start adds it
    // as an after-load entry point): instantiates kTemplate, keeps it across
    // scene loads and initialises the local notifications.
    static void EntryPoint();
    static App* Instance() { return instance; }
    static bool IsInitialized() { return initialized; }

    // Installs the device services; returns the previous ones. Null restores
    // the platform's.
    static std::shared_ptr<IDeviceServices> SetDeviceServices(std::shared_ptr<IDeviceServices> s);
    static IDeviceServices& Device();

    // The notifications a pause schedules for this record, in pass order:
    // fields, trees, barns, producers, buildings, mission board. A pass that
    // fails ends itself; the later passes still run.
    static std::vector<PendingNotification> PauseNotifications(const ::Data::User& user);

    // Tests: forgets the application object.
    static void ResetForTests();

  protected:
    void OnCreate() override;
    void OnStart() override;
    void OnPause(bool paused) override;
    void OnDestroy() override;

  private:
    static inline bool initialized = false;
    static inline App* instance = nullptr;
};

}  // namespace Tarvel
