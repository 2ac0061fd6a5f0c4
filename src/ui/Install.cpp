// The client's composition root: the framework's dialog and cell classes, the
// screens and the story player, the screens' services from the game-state
// manager, the links between the areas, the core's screen hook, the registry
// entries of the screens' enumerations and the widget toolkit's hooks into the
// layers beside it. Only the top of src/ui includes more than one area.
#include "ui/Install.h"

#include <chrono>
#include <exception>
#include <limits>
#include <memory>

#include "core/CoreServices.h"
#include "core/DataManager.h"
#include "core/audio/AudioManager.h"
#include "foundation/Define.h"
#include "map/Map.h"
#include "map/Registration.h"
#include "map/objects/Wagon.h"
#include "platform/audio/AudioServer.h"
#include "platform/base/ErrorSink.h"
#include "platform/base/Format.h"
#include "platform/character/CharacterModel.h"
#include "platform/device/Services.h"
#include "platform/engine/Camera.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Texture.h"
#include "platform/net/Http.h"
#include "platform/physics2d/Physics2D.h"
#include "platform/render/RenderList.h"
#include "platform/rx/Dispatcher.h"
#include "platform/skeleton/SkeletonAnimation.h"
#include "platform/widgets/InputRouter.h"
#include "platform/widgets/Registration.h"
#include "platform/widgets/Sound.h"
#include "platform/widgets/TextureWidget.h"
#include "serialization/GeneratedResolver.h"
#include "ui/effects/Easing.h"
#include "ui/effects/GetAnimation.h"
#include "ui/effects/Particles.h"
#include "ui/effects/SingleMoveStaticInterval.h"
#include "ui/farm/MapUI.h"
#include "ui/farm/dialogs/ShortageDialogs.h"
#include "ui/farm/dialogs/StorageDialogs.h"
#include "ui/framework/BaseUI.h"
#include "ui/framework/FeatureLinks.h"
#include "ui/framework/MessageDialogs.h"
#include "ui/framework/ScreenServices.h"
#include "ui/framework/bars/HeaderNav.h"
#include "ui/framework/cells/ItemCell.h"
#include "ui/framework/screens/RegisterScreens.h"
#include "ui/story/SpecialScreens.h"
#include "ui/story/StoryScreen.h"
#include "ui/story/rewards/AlbumUI.h"
#include "ui/story/rewards/GachaAnimationRoot.h"
#include "ui/story/rewards/GachaUI.h"
#include "ui/story/rewards/MailboxDialog.h"
#include "ui/story/rewards/RewardServices.h"
#include "ui/story/rewards/StoryCell.h"

// Formatters of the screens' enumerations, in the formatter namespaces that
// mirror theirs.
namespace Tarvel::Formatters {

class GetAnimationFormatter final : public EnumFormatter<::GetAnimation> {};
class MoveTypeFormatter final : public EnumFormatter<::SingleMoveStaticInterval::MoveType> {};

}  // namespace Tarvel::Formatters

namespace Tarvel::Formatters::Tarvel::UI {

class GachaTypeFormatter final : public EnumFormatter<::Tarvel::UI::GachaAnimationRoot::GachaType> {
};
class MailBoxTabTypeFormatter final
    : public EnumFormatter<::Tarvel::UI::MailboxDialog::MailBoxTabType> {};
class PageFormatter final : public EnumFormatter<::Tarvel::UI::AlbumUI::Page> {};

}  // namespace Tarvel::Formatters::Tarvel::UI

namespace Tarvel::UI {

namespace {

// The screens' doors to the game below: the own record, sound and scene
// changes from the game-state and audio managers.
void InstallDoors() {
    auto& s = ScreenServices::Get();
    s.OwnRecord = [] { return DataManager::Instance().Owner; };
    s.PlaySE = [](const std::string& name) { AudioManager::Instance().SE(name); };
    s.PlayBgm = [](const std::string& name) { AudioManager::Instance().BGM(name); };
    s.BgmStop = [] { AudioManager::Instance().bgmStop(); };
    s.BgmPlay = [] { AudioManager::Instance().bgmPlay(); };
    s.PlayVoice = [](const std::string& name) { return AudioManager::Instance().PlayVoice(name); };
    s.LoadClip = [](const std::string& name) { return AudioManager::LoadClip(name); };
    s.PlayVoiceClip = [](const std::shared_ptr<platform::audio::AudioClip>& clip) {
        return AudioManager::Instance().PlayVoice(clip);
    };
    s.ChangeScene = [](SceneName scene, bool animation, bool force, platform::engine::LoadMode mode,
                       std::optional<SceneName> back) {
        return DataManager::Instance().ChangeScene(scene, animation, force, mode, back);
    };
    s.BackScene = [](SceneName scene) { DataManager::Instance().BackScene(scene); };
    s.PrevScene = [](SceneName scene, bool animation, std::function<void()> done) {
        DataManager::Instance().PrevScene(scene, animation, std::move(done));
    };
    s.ChangeToTop = [] { BaseUI::ChangeScene(SceneName::Top).Subscribe(); };
}

void InstallDefaults() {
    InstallDoors();
    auto& s = ScreenServices::Get();
    s.OpenUrl = [](const std::string& url) { platform::device::UrlOpener::Open(url); };
    s.StoreUrl = [] { return Define::PLAYSTORE_URL(); };
    s.Ping = [] { DataManager::Instance().Ping(); };
    s.Failures = []() -> std::optional<platform::rx::Observable<std::exception_ptr>> {
        auto owner = BaseUI::Own();
        if (!owner || !owner->ObserveException()) return std::nullopt;
        return owner->ObserveException()->AsObservable();
    };
    s.Relation = [] {
        if (auto owner = BaseUI::Own()) owner->Relation();
    };
    s.DayBoundary = []() -> std::optional<platform::Clock::TimePoint> {
        auto owner = BaseUI::Own();
        if (!owner) return std::nullopt;
        const auto at = owner->LastLoginAt().time_point() +
                        std::chrono::duration_cast<platform::Clock::Duration>(
                            std::chrono::nanoseconds(owner->LoginTimer().Ticks() * 100));
        return std::chrono::time_point_cast<platform::Clock::Duration>(at);
    };
    s.PayOption = [] {
        auto owner = BaseUI::Own();
        return owner && owner->PayOption();
    };
    s.Exchange = [](const ::Data::Store& row) {
        auto owner = BaseUI::Own();
        return owner && owner->ExecuteExchange(row);
    };
    auto& st = ScreenServices::Get();
    st.ItemGem = [](const std::string& code) -> std::optional<std::int64_t> {
        if (auto item = DataManager::GetItem(code)) return item->Gem;
        return std::nullopt;
    };
    st.BuyMissing = [](const NotItemException& e) {
        auto owner = BaseUI::Own();
        return owner && owner->ExecuteExchange(e);
    };
}

// A scene change with the curtain and no scene to go back to; a failure shows
// on the screen current then.
void ChangeSceneShowingErrors(SceneName scene) {
    auto stream = BaseUI::ChangeScene(scene);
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
        BaseUI::GoToScene(SceneName::Album);
    };
}

void FillScreenEntries(Resolvers::RegistryTable& table) {
    namespace FG = ::Tarvel::Formatters;
    namespace FU = ::Tarvel::Formatters::Tarvel::UI;
    // Each open entry is named by its type as spelt here.
#define TARVEL_FILL(T, F) table.Fill<T, F>(#T)
    TARVEL_FILL(GetAnimation, FG::GetAnimationFormatter);
    TARVEL_FILL(SingleMoveStaticInterval::MoveType, FG::MoveTypeFormatter);
    TARVEL_FILL(Tarvel::UI::AlbumUI::Page, FU::PageFormatter);
    TARVEL_FILL(Tarvel::UI::MailboxDialog::MailBoxTabType, FU::MailBoxTabTypeFormatter);
    TARVEL_FILL(Tarvel::UI::GachaAnimationRoot::GachaType, FU::GachaTypeFormatter);
#undef TARVEL_FILL
}

// The world under a screen point: the colliders there under the main camera
// (on the layers it draws), the one nearest the camera on top; ties go to the
// collider made first.
platform::engine::SceneObject* WorldHit(platform::engine::Vector2 screen) {
    using namespace platform;
    engine::Camera* camera = engine::Camera::Main();
    if (!camera) return nullptr;
    const engine::Vector3 w = camera->ScreenToWorldPoint({screen.x, screen.y, 0});
    engine::SceneObject* top = nullptr;
    float topZ = std::numeric_limits<float>::infinity();
    for (const auto& hit :
         physics2d::Physics2D::RaycastAll({w.x, w.y}, {0, 0}, 0, camera->CullingMask())) {
        engine::SceneObject& o = hit.collider->Object();
        const float z = o.GetTransform().Position().z;
        if (z < topZ) {
            topZ = z;
            top = &o;
        }
    }
    return top;
}

// Pictures for texture widgets: a plain GET on the installed transport, the
// reply decoded as a PNG of at most the network image size.
platform::rx::Disposable DownloadPicture(const std::string& url,
                                         platform::widgets::TextureWidget::Done done) {
    using namespace platform;
    const auto transport = net::CurrentTransport();
    if (!transport) {
        done(nullptr);
        return rx::EmptyDisposable();
    }
    net::HttpRequest request;
    request.url = url;
    auto call = transport->Send(std::move(request), [done](const net::HttpResponse& r) {
        std::shared_ptr<engine::Texture> picture;
        if (r.IsSuccess()) {
            try {
                picture = engine::Texture::FromPNG(r.body, engine::Texture::kNetworkImageMaxSize);
            } catch (const std::exception&) {
                picture = nullptr;
            }
        }
        done(std::move(picture));
    });
    return rx::MakeDisposable([call] {
        if (call) call->Abort();
    });
}

// Click and toggle sounds of the widgets, as one-shots of the audio back-end.
void PlayWidgetSound(const std::string& clip, float volume) {
    using namespace platform;
    audio::AudioEvent event;
    event.kind = audio::AudioEventKind::OneShot;
    event.source = "ui";
    event.clip = clip;
    event.time = engine::Engine::Time();
    event.volume = volume;
    audio::AudioServer::Instance().Write(std::move(event));
}

void InstallPlatform() {
    using namespace platform;
    widgets::RegisterComponents();
    physics2d::Physics2D::RegisterComponents();
    skeleton::SkeletonAnimation::RegisterComponents();
    character::CharacterModel::RegisterComponents();
    render::SortingLayers::Define({"Dialog"});
    widgets::InputRouter::SetWorldRaycaster(&WorldHit);
    widgets::TextureWidget::SetDownloader(&DownloadPicture);
    widgets::Sound::SetPlayer(&PlayWidgetSound);
}

// The storage-full dialogs' "go to the wagon": the first active wagon on the
// farm map centres the camera and opens the farm screen's wagon view.
bool OpenFarmWagon() {
    Map::Map* map = Map::Map::Instance();
    if (!map) return false;
    auto wagons = map->Object().GetComponentsInChildren<MapObjects::Wagon>();
    if (wagons.empty()) return false;
    wagons.front()->OpenWagon();
    return true;
}

// The screens' hooks into the shared effects and the map.
void InstallScreenHooks() {
    MapUI::MoveParticles().Play = [](platform::engine::SceneObject* target) {
        if (auto* sparkle = BuilMoveParticle::Instance()) sparkle->Play(target);
    };
    MapUI::MoveParticles().Stop = [] {
        if (auto* sparkle = BuilMoveParticle::Instance()) sparkle->Stop();
    };
    ScreenServices::Get().OpenWagon = &OpenFarmWagon;
}

// The touch feedback lives across scene loads: it is built once, and again
// only when the engine was reset.
void StartTouchFeedback() {
    if (platform::engine::Engine::FindObjectOfType<Particle>(true)) return;
    Particle::Initialize();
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

void InstallServices() {
    Map::InstallServices();
    Resolvers::AddTableEntries(&FillScreenEntries);
    InstallFramework();
    RegisterFarmScreen();
}

void InstallClient() {
    InstallServices();
    InstallPlatform();
    RegisterRewardScreens();
    InstallScreenHooks();
    StartTouchFeedback();
    // The application object and the curtain, once the engine has loaded.
    AddEntryPoints();
}

}  // namespace Tarvel::UI
