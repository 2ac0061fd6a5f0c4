// Start-up wiring of the screens: the framework's dialog and cell classes, the
// screens and the story player, the screens' services from the game-state
// manager, the links between the areas and the core's screen hook. Only the
// top of src/ui includes more than one area.
#include "ui/Install.h"

#include <chrono>

#include "core/DataManager.h"
#include "core/audio/AudioManager.h"
#include "foundation/Define.h"
#include "platform/base/ErrorSink.h"
#include "platform/base/Format.h"
#include "platform/device/Services.h"
#include "platform/engine/Engine.h"
#include "platform/rx/Dispatcher.h"
#include "ui/effects/Easing.h"
#include "ui/farm/MapUI.h"
#include "ui/farm/dialogs/ShortageDialogs.h"
#include "ui/farm/dialogs/StorageDialogs.h"
#include "ui/framework/BaseUI.h"
#include "ui/framework/FeatureLinks.h"
#include "ui/framework/FlowServices.h"
#include "ui/framework/MessageDialogs.h"
#include "ui/framework/bars/HeaderNav.h"
#include "ui/framework/cells/ItemCell.h"
#include "ui/framework/screens/RegisterScreens.h"
#include "ui/story/SpecialScreens.h"
#include "ui/story/StoryScreen.h"
#include "ui/story/rewards/AlbumUI.h"
#include "ui/story/rewards/GachaUI.h"
#include "ui/story/rewards/StoryCell.h"

namespace Tarvel::UI {

namespace {

std::shared_ptr<::Data::User> Owner() {
    return DataManager::Instance().Owner;
}

void InstallDefaults() {
    auto& s = ScreenServices::Get();
    s.ChangeToTop = [] { DataManager::Instance().ChangeScene(SceneName::Top).Subscribe(); };
    s.OpenUrl = [](const std::string& url) { platform::device::UrlOpener::Open(url); };
    s.StoreUrl = [] { return Define::PLAYSTORE_URL(); };
    s.PlaySE = [](const std::string& name) { AudioManager::Instance().SE(name); };
    s.Ping = [] { DataManager::Instance().Ping(); };
    s.OwnRecord = [] { return Owner(); };
    s.PlayBgm = [](const std::string& name) { AudioManager::Instance().BGM(name); };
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
        if (auto item = DataManager::GetItem(code)) return item->Gem;
        return std::nullopt;
    };
    st.BuyMissing = [](const NotItemException& e) {
        auto owner = Owner();
        return owner && owner->ExecuteExchange(e);
    };
}

// A scene change with the curtain and no scene to go back to; a failure shows
// on the screen current then.
void ChangeSceneShowingErrors(SceneName scene) {
    auto stream = DataManager::Instance().ChangeScene(
        scene, true, false, platform::engine::LoadMode::Single, std::nullopt);
    platform::engine::AddTo(stream.Subscribe([](auto) {},
                                             [](std::exception_ptr e) {
                                                 if (BaseUI* s = BaseUI::Current()) s->ShowError(e);
                                             }),
                            DataManager::Instance());
}

// What one area opens of another: the farm's event view opens the album's
// event page and the event draws, a reward picks the build menu's tab, the
// character profile opens the album on a character's stories.
void InstallLinks() {
    auto& links = Links();
    links.OpenEventAlbum = [] {
        AlbumUI::SelectPage = AlbumUI::Page::Event;
        ChangeSceneShowingErrors(SceneName::Album);
    };
    links.OpenEventGacha = [] {
        GachaUI::gachaType = GachaAnimationRoot::GachaType::EVENT;
        ChangeSceneShowingErrors(SceneName::Gacha);
    };
    links.SelectBuildCategory = [](::Data::ItemCategory c) { MapUI::SelectedCategory() = c; };
    links.OpenHeroAlbum = [](const std::string& hero) {
        AlbumUI::ReaderHero = hero;
        GoToScene(SceneName::Album);
    };
}

}  // namespace

void ShowEscapedFailure(std::exception_ptr error) {
    // Only the game's own errors are meant for the player; anything else has
    // been logged where it escaped.
    try {
        std::rethrow_exception(error);
    } catch (const BaseException&) {
    } catch (...) {
        return;
    }
    auto show = [error] {
        // A failure while showing a failure is not shown again.
        static bool showing = false;
        if (showing) return;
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
    // The profile's voice and still lists are story cells.
    Cells::RegisterStoryCell();
    InstallDefaults();
    InstallLinks();
    // Game errors that escape click, timer, routine and per-frame handlers end
    // in the current screen's error display instead of only the log.
    platform::SetFailureHook(ShowEscapedFailure);
    RegisterScreens();
    InstallScreensProvider();
}

}  // namespace Tarvel::UI
