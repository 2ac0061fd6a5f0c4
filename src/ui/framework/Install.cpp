// Start-up wiring of the screen framework: the dialog and cell classes, the
// screens' services from the game-state manager, and the core's screen hook.
#include "ui/framework/Install.h"

#include <chrono>

#include "core/DataManager.h"
#include "core/audio/AudioManager.h"
#include "foundation/Define.h"
#include "platform/base/ErrorSink.h"
#include "platform/base/Format.h"
#include "platform/device/Services.h"
#include "platform/rx/Dispatcher.h"
#include "ui/effects/Easing.h"
#include "ui/framework/BaseUI.h"
#include "ui/framework/MessageDialogs.h"
#include "ui/framework/ShortageDialogs.h"
#include "ui/framework/StorageDialogs.h"
#include "ui/framework/bars/HeaderNav.h"
#include "ui/framework/cells/ItemCell.h"
#include "ui/framework/screens/RegisterScreens.h"
#include "ui/story/SpecialScreens.h"
#include "ui/story/StoryScreen.h"

namespace Tarvel::UI {

namespace {

// Read afresh at each call, so the services below follow a record that has been replaced. It may
// be null, so the ones that use its members test it first.
std::shared_ptr<::Data::User> Owner() {
    return DataManager::Instance().Owner;
}

// Each slot gets a lambda that looks its manager up when it is called, so filling the table does
// not itself ask for a manager. Slots not assigned here keep what they held.
void InstallDefaults() {
    auto& s = ScreenServices::Get();
    s.ChangeToTop = [] { DataManager::Instance().ChangeScene(SceneName::Top).Subscribe(); };
    s.OpenUrl = [](const std::string& url) { platform::device::UrlOpener::Open(url); };
    s.StoreUrl = [] { return Define::PLAYSTORE_URL(); };
    s.PlaySE = [](const std::string& name) { AudioManager::Instance().SE(name); };
    s.Ping = [] { DataManager::Instance().Ping(); };
    s.OwnRecord = [] { return Owner(); };
    s.PlayBgm = [](const std::string& name) { AudioManager::Instance().BGM(name); };
    // Gives none both without a record and while the record has no failure stream, so a caller has
    // one case to handle.
    s.Failures = []() -> std::optional<platform::rx::Observable<std::exception_ptr>> {
        auto owner = Owner();
        if (!owner || !owner->ObserveException()) return std::nullopt;
        return owner->ObserveException()->AsObservable();
    };
    s.Relation = [] {
        if (auto owner = Owner()) owner->Relation();
    };
    s.DayBoundary = []() -> std::optional<platform::Clock::TimePoint> {
        auto owner = Owner();
        if (!owner) return std::nullopt;
        // Ticks are units of 100 ns, hence the factor: a timer of one hour is 36,000,000,000
        // ticks, which gives 3,600,000,000,000 ns. The sum is last login plus that span.
        const auto at = owner->LastLoginAt().time_point() +
                        std::chrono::duration_cast<platform::Clock::Duration>(
                            std::chrono::nanoseconds(owner->LoginTimer().Ticks() * 100));
        return std::chrono::time_point_cast<platform::Clock::Duration>(at);
    };
    s.PayOption = [] {
        auto owner = Owner();
        return owner && owner->PayOption();
    };
    s.Exchange = [](const ::Data::Store& row) {
        auto owner = Owner();
        return owner && owner->ExecuteExchange(row);
    };
    auto& st = StorageServices::Get();
    st.ItemGem = [](const std::string& code) -> std::optional<std::int64_t> {
        // None marks an unknown item, which keeps it apart from an item whose price is 0.
        if (auto item = DataManager::GetItem(code)) return item->Gem;
        return std::nullopt;
    };
    st.BuyMissing = [](const NotItemException& e) {
        auto owner = Owner();
        return owner && owner->ExecuteExchange(e);
    };
}

}  // namespace

void ShowEscapedFailure(std::exception_ptr error) {
    // Only the game's own errors are meant for the player; anything else has
    // been logged where it escaped.
    try {
        // Rethrowing is how the type inside the pointer is found: a BaseException goes on to the
        // display, everything else returns. The pointer must hold an exception, since rethrowing a
        // null one is undefined.
        std::rethrow_exception(error);
    } catch (const BaseException&) {
    } catch (...) {
        return;
    }
    // The error is captured by value, which keeps the exception alive until a posted call has run.
    auto show = [error] {
        // A failure while showing a failure is not shown again.
        static bool showing = false;
        // The flag needs no lock, because this lambda runs on the main thread only, directly or
        // posted.
        if (showing) return;
        // The screen is looked up when the error is shown, not when it escaped, so a posted error
        // lands on whichever screen is current by then. With no screen it is dropped.
        BaseUI* ui = BaseUI::Current();
        if (!ui) return;
        showing = true;
        platform::RunGuarded("error display", [&] { ui->ShowError(error); });
        showing = false;
    };
    auto& main = platform::rx::MainThreadDispatcher::Instance();
    if (main.IsMainThread())
        show();
    else
        main.Post(show);
}

void InstallScreensProvider() {
    Screens::SetCurrentProvider([]() -> std::shared_ptr<IScreen> {
        BaseUI* ui = BaseUI::Current();
        if (!ui) return nullptr;
        // This pointer shares the screen's ownership but points at its IScreen part, so a holder
        // keeps the whole screen alive. The screen must already be owned by a shared_ptr for
        // shared_from_this to work.
        return std::shared_ptr<IScreen>(ui->shared_from_this(), static_cast<IScreen*>(ui));
    });
}

void InstallFramework() {
    RegisterFrameworkDialogs();
    RegisterShortageDialogs();
    Cells::RegisterCells();
    RegisterEffects();
    RegisterHeaderNav();
    RegisterStorageDialogs();
    RegisterStoryScreen();
    RegisterSpecialScreens();
    // Runs before RegisterScreens, so a slot set by both would end with the value from
    // RegisterScreens.
    InstallDefaults();
    // Game errors that escape click, timer, routine and per-frame handlers end
    // in the current screen's error display instead of only the log.
    platform::SetFailureHook(ShowEscapedFailure);
    RegisterScreens();
    InstallScreensProvider();
}

}  // namespace Tarvel::UI
