#include "ui/Services.h"

#include <exception>
#include <limits>
#include <memory>

#include "core/CoreServices.h"
#include "map/Map.h"
#include "map/Registration.h"
#include "map/objects/Wagon.h"
#include "platform/audio/AudioServer.h"
#include "platform/character/CharacterModel.h"
#include "platform/engine/Camera.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Texture.h"
#include "platform/net/Http.h"
#include "platform/physics2d/Physics2D.h"
#include "platform/render/RenderList.h"
#include "platform/skeleton/SkeletonAnimation.h"
#include "platform/widgets/InputRouter.h"
#include "platform/widgets/Registration.h"
#include "platform/widgets/Sound.h"
#include "platform/widgets/TextureWidget.h"
#include "serialization/GeneratedResolver.h"
#include "ui/Install.h"
#include "ui/effects/GetAnimation.h"
#include "ui/effects/Particles.h"
#include "ui/effects/SingleMoveStaticInterval.h"
#include "ui/farm/MapUI.h"
#include "ui/farm/dialogs/ShortageDialogs.h"
#include "ui/story/rewards/AlbumUI.h"
#include "ui/story/rewards/GachaAnimationRoot.h"
#include "ui/story/rewards/MailboxDialog.h"
#include "ui/story/rewards/RewardServices.h"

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
    StorageServices::Get().OpenWagon = &OpenFarmWagon;
}

// The touch feedback lives across scene loads: it is built once, and again
// only when the engine was reset.
void StartTouchFeedback() {
    if (platform::engine::Engine::FindObjectOfType<Particle>(true)) return;
    Particle::Initialize();
}

}  // namespace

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
