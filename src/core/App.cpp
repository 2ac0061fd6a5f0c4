/*
 * Ties one application object to the engine's callbacks and turns the player's farm state into
 * local notifications. EntryPoint instantiates the template, whose creation step runs OnCreate and
 * claims the static instance; OnStart, OnPause and OnDestroy then act only for the object that
 * holds it. On a pause, PauseNotifications builds a list from the owner's record without calling
 * the device, and OnPause hands that list to the device services. Those services sit behind a
 * mutex and can be swapped at run time.
 */
#include "core/App.h"

#include <cmath>
#include <limits>
#include <mutex>
#include <optional>

#include "core/DataManager.h"
#include "core/DeviceServices.h"
#include "core/Settings.h"
#include "foundation/Util.h"
#include "platform/base/Clock.h"
#include "platform/base/Format.h"
#include "platform/base/Log.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Resources.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Template.h"

namespace Tarvel {

using ::Data::ItemCategory;

namespace {

std::mutex& DeviceMu() {
    static std::mutex m;
    return m;
}
// Callers hold DeviceMu() while they touch this pointer. SetDeviceServices replaces a null
// argument before storing it, which is what lets Device() dereference without a test.
std::shared_ptr<IDeviceServices>& Installed() {
    static std::shared_ptr<IDeviceServices> s = MakePlatformDeviceServices();
    return s;
}

// Seconds from now: truncated toward zero.
std::int64_t Whole(double seconds) {
    // NaN and the infinities give 0. The 9.2e18 limits lie just inside the int64 range (about
    // 9.223e18), because casting a double from outside that range is undefined. 59.9 gives 59 and
    // -0.5 gives 0.
    if (!std::isfinite(seconds)) return 0;
    if (seconds >= 9.2e18) return std::numeric_limits<std::int64_t>::max();
    if (seconds <= -9.2e18) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(std::trunc(seconds));
}

bool IsCategory(const ::Data::UserItem& u, ItemCategory c, std::optional<::Data::Item>& item) {
    // The row is stored before the category is tested, so item can be filled even when the result
    // is false; use item->Name only after a true result.
    item = u.Item();
    return item && item->Category == c;
}

// The largest remaining seconds among the running slots, or none.
std::optional<double> LongestRunning(const ::Data::UserItem& u) {
    // Finished slots are passed over. Slots with 30 and 120 seconds left and one finished give
    // 120, the moment the whole object is done.
    std::optional<double> best;
    if (!u.Craftings) return best;
    for (const auto& slot : *u.Craftings) {
        if (slot.Countdown() <= 0) continue;
        const double left = slot.TimeLimit().TotalSeconds();
        if (!best || left > *best) best = left;
    }
    return best;
}

// Stops an exception at the pass that threw it. Entries the body had already added stay in the
// list, because it appends straight to the caller's vector.
template <class F>
void Pass(const char* name, F body) {
    try {
        body();
    } catch (const std::exception& e) {
        platform::engine::Log::Error(std::string("notification pass ") + name + ": " + e.what());
    }
}

}  // namespace

std::shared_ptr<IDeviceServices> App::SetDeviceServices(std::shared_ptr<IDeviceServices> s) {
    std::lock_guard lock(DeviceMu());
    if (!s) s = MakePlatformDeviceServices();
    // The old set goes back to the caller, whose pointer can keep it alive for references handed
    // out earlier by Device().
    return std::exchange(Installed(), std::move(s));
}

IDeviceServices& App::Device() {
    std::lock_guard lock(DeviceMu());
    // The lock covers reading the pointer, not the use of the reference, so the set must stay
    // owned while a caller works with it.
    return *Installed();
}

void App::EntryPoint() {
    if (initialized) return;
    // An instance without initialized has not been through the settings in OnCreate, so they are
    // run on it instead of making a second object.
    if (instance) {
        instance->OnCreate();
        return;
    }
    // The creation step runs while the template is instantiated.
    const auto tpl = platform::engine::Resources::Load<platform::engine::Template>(kTemplate);
    if (!tpl) {
        platform::engine::Log::Error(std::string("no application template ") + kTemplate);
        return;
    }
    platform::engine::SceneObject* object = tpl->Instantiate();
    if (!instance) instance = object->GetComponent<App>();
    Device().InitializeNotifications();
    platform::engine::Engine::KeepAcrossSceneLoads(object);
}

void App::ResetForTests() {
    initialized = false;
    instance = nullptr;
}

void App::OnCreate() {
    if (!instance) instance = this;
    // A second App destroys its own object and leaves before the run-wide settings are touched.
    if (instance != this) {
        platform::engine::Engine::Destroy(&Object());
        return;
    }
    initialized = true;
    // A failure here is logged and the frame rate and quality are still set. initialized is
    // already true, so EntryPoint does not try again.
    try {
        Util::MessagePackResolvers();
    } catch (const std::exception& e) {
        platform::engine::Log::Error(std::string("formatter chain: ") + e.what());
    }
    platform::engine::Engine::SetTargetFrameRate(30);
    platform::engine::Engine::SetQualityLevel(1, true);
}

void App::OnDestroy() {
    // Only an engine reset (the end of a run) destroys the first object; the
    // next run starts afresh.
    if (instance != this) return;
    instance = nullptr;
    initialized = false;
}

void App::OnStart() {
    if (instance != this) return;
    auto& device = Device();
    device.StartAttribution(Settings::AttributionAccount(), Settings::AttributionKey());
    device.CheckDeferredDeepLink();
    device.ReportLaunch();
    // No token is kept or sent and no message is shown.
    device.SubscribePush([](const std::string&) {}, [](const std::string&) {});
}

void App::OnPause(bool paused) {
    if (instance != this) return;
    auto& device = Device();
    // Cancelling comes first on pause and resume alike, so a new pause replaces the earlier
    // schedule instead of adding to it.
    device.CancelAllNotifications();
    if (!paused) {
        device.ReportLaunch();
        return;
    }
    // Owner is read, not the record on display, so a visit to another player's farm does not
    // change what is scheduled.
    const auto& owner = DataManager::Instance().Owner;
    if (!owner) return;
    for (const auto& n : PauseNotifications(*owner))
        device.ScheduleNotification(n.delaySeconds, n.message, "");
}

std::vector<PendingNotification> App::PauseNotifications(const ::Data::User& user) {
    std::vector<PendingNotification> out;
    const auto mapping = user.Mapping();
    auto each = [&](auto&& visit) {
        if (!mapping) return;
        for (std::int32_t i = 0; i < mapping->Count(); ++i) visit(mapping->Get(i));
    };
    // Adds one entry per object of the category that has a running slot, timed by the slot that
    // finishes last.
    auto perObject = [&](const char* name, ItemCategory category, bool needsSlot,
                         const char* format) {
        Pass(name, [&] {
            each([&](const ::Data::UserItem& u) {
                std::optional<::Data::Item> item;
                if (!IsCategory(u, category, item)) return;
                if (needsSlot && (!u.Craftings || u.Craftings->empty())) return;
                const auto left = LongestRunning(u);
                if (!left) return;
                out.push_back({Whole(*left), platform::Format(format, item->Name)});
            });
        });
    };

    if (user.NotificationField()) {
        Pass("field", [&] {
            // Fields share one message, timed by the slowest: first slots with 300 and 1200
            // seconds left give one entry at 1200. Later slots of a field are not looked at.
            std::optional<double> value;
            each([&](const ::Data::UserItem& u) {
                std::optional<::Data::Item> item;
                if (!IsCategory(u, ItemCategory::Field, item)) return;
                if (!u.Craftings || u.Craftings->empty()) return;
                const double left = u.Craftings->front().TimeLimit().TotalSeconds();
                if (!value || left > *value) value = left;
            });
            if (!value) return;
            platform::engine::Log::Info(platform::Format("notification畑:{0}", *value));
            if (*value > 0)
                out.push_back({Whole(*value), "畑の作物が全て収穫できるようになったルナ♪"});
        });
    }
    if (user.NotificationTree())
        perObject("tree", ItemCategory::Tree, false, "{0}が収穫できるようになったルナ♪");
    if (user.NotificationBarn())
        perObject("barn", ItemCategory::Barn, false, "{0}が収穫できるようになったルナ♪");
    if (user.NotificationIncubator())
        perObject("incubator", ItemCategory::Incubator, true, "{0}での生産が完了したルナ♪");
    if (user.NotificationBuiller()) {
        Pass("building", [&] {
            each([&](const ::Data::UserItem& u) {
                std::optional<::Data::Item> item;
                if (!IsCategory(u, ItemCategory::Incubator, item)) return;
                // This pass reads the timer of the object itself, where the incubator pass reads
                // its slots.
                if (u.State != 1 || u.Countdown() <= 0) return;
                out.push_back(
                    {Whole(u.TimeLimit().TotalSeconds()),
                     platform::Format("{0}の建築が完了したルナ♪なにか作ろう！", item->Name)});
            });
        });
    }
    if (user.NotificationMission()) {
        Pass("mission", [&] {
            std::optional<double> value;
            const double now = platform::Clock::Instance().UnixSeconds();
            each([&](const ::Data::UserItem& u) {
                // Objects without an item row never qualify.
                if (u.Code != "multi_board" || !u.Item() || u.Countdown() != 0) return;
                const double left = static_cast<double>(u.FixTime) - now;
                if (!value || left < *value) value = left;
            });
            if (!value) return;
            // The board with the earliest FixTime decides. If that was 3600 seconds ago, -3600 +
            // 14400 = 10800 and the message comes in three hours; at 14400 seconds ago or more the
            // sum is not positive and nothing is scheduled.
            const double sum = *value + 14400.0;
            if (sum > 0) out.push_back({Whole(sum), "遠い世界から依頼が来てるルナ♪"});
        });
    }
    return out;
}

}  // namespace Tarvel
