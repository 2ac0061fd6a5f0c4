#include "ui/farm/FarmSeam.h"

#include "platform/base/Log.h"
#include "platform/engine/Engine.h"
#include "platform/render/Renderer.h"
#include "platform/widgets/Sprite.h"
#include "platform/widgets/Tween.h"
#include "ui/effects/Particles.h"
#include "ui/effects/TutoriAnimation.h"
#include "ui/farm/MapUI.h"
#include "ui/farm/dialogs/MissionWarningDialog.h"
#include "ui/framework/MessageDialogs.h"

namespace Tarvel::UI {

using platform::engine::SceneObject;

namespace {
// Runs an opener of the farm screen; what it throws is shown on the screen
// rather than handed back to the map object that was tapped.
template <class R, class F>
R Shown(MapUI* ui, F&& f, R fallback) {
    if (!ui) return fallback;
    try {
        return f(*ui);
    } catch (...) {
        platform::engine::Log::Error("farm screen opener failed");
        ui->ShowError(std::current_exception(), nullptr, nullptr);
        return fallback;
    }
}
template <class F>
void Run(MapUI* ui, F&& f) {
    if (!ui) return;
    try {
        f(*ui);
    } catch (...) {
        platform::engine::Log::Error("farm screen opener failed");
        ui->ShowError(std::current_exception(), nullptr, nullptr);
    }
}
}  // namespace

FarmSeam::FarmSeam(MapUI* screen) : screen_(screen) {}

MapUI* FarmSeam::ui() const {
    return screen_.Get();
}

bool FarmSeam::IsMapAction() {
    MapUI* u = ui();
    return u && u->IsMapAction();
}
void FarmSeam::Close() {
    Run(ui(), [](MapUI& u) { u.Close(); });
}
void FarmSeam::CloseNav() {
    Run(ui(), [](MapUI& u) { u.CloseNav(); });
}
void FarmSeam::CloseBalloon() {
    Run(ui(), [](MapUI& u) { u.CloseBalloon(); });
}
void FarmSeam::CloseMoved() {
    Run(ui(), [](MapUI& u) { u.CloseMoved(); });
}
void FarmSeam::ShowToast(const std::string& text, V3 viewport) {
    Run(ui(), [&](MapUI& u) { u.ShowToast(viewport, text); });
}
void FarmSeam::GemUseCall(std::int64_t gem, std::function<void()> ok,
                          std::function<void()> cancel) {
    BaseUI* screen = BaseUI::Current();
    if (!screen) return MapScreen::GemUseCall(gem, std::move(ok), std::move(cancel));
    screen->gemUseCall(gem, std::move(ok), std::move(cancel));
}
void FarmSeam::CreateCostUI(const ::Data::CostResult& cost, V3 screen) {
    if (BaseUI* s = BaseUI::Current()) s->createCostUI(cost, screen);
}
void FarmSeam::ShowError(std::exception_ptr error) {
    if (BaseUI* s = BaseUI::Current()) s->ShowError(error, nullptr, nullptr);
}

void FarmSeam::ShowError(std::exception_ptr error, std::function<void()> retry,
                         std::function<void()> close) {
    if (BaseUI* s = BaseUI::Current()) s->ShowError(error, std::move(retry), std::move(close));
}
std::optional<FarmSeam::V3> FarmSeam::WorldToLocalPoint(V3 viewport) {
    MapUI* u = ui();
    if (!u) return std::nullopt;
    return u->WorldToLocalPoint(viewport.x, viewport.y);
}
void FarmSeam::TriggerNav(::Data::ItemCategory category) {
    Run(ui(), [&](MapUI& u) { u.TriggerNav(category); });
}
void FarmSeam::OpenDialog(const std::string& name, std::any parameter,
                          std::function<void()> onClose) {
    BaseUI* screen = BaseUI::Current();
    if (!screen) return;
    auto* d = screen->GetDialog(name);
    if (!d) return;
    // A close action replaces the one of an earlier opening.
    if (onClose) d->OnClose = std::move(onClose);
    d->Open(ShowKind::Scale, parameter);
}
void FarmSeam::OpenConfirm(const std::string& title, const std::string& description,
                           std::function<bool()> submit) {
    BaseUI* screen = BaseUI::Current();
    auto* confirm =
        screen ? dynamic_cast<ConfirmDialog*>(screen->GetDialog("ConfirmDialog")) : nullptr;
    if (!confirm) return;
    platform::engine::Ref<ConfirmDialog> ref = confirm;
    confirm->OnSubmit = [ref, submit = std::move(submit)] {
        if (submit && !submit()) return;
        if (auto* c = ref.Get()) c->Close();
    };
    confirm->Open(ShowKind::Scale, ConfirmDialog::Parameter{title, description, false});
}
void FarmSeam::CreateItemParticle(Map::IconTarget target, const std::string& code, V3 pos) {
    if (BaseUI* s = BaseUI::Current())
        s->createItemParticleManager(static_cast<GetAnimation>(target), code, {pos.x, pos.y});
}
void FarmSeam::CreateItemParticleLocal(Map::IconTarget target, const std::string& code, V3 local) {
    if (BaseUI* s = BaseUI::Current())
        s->createItemParticleManagerLocal(static_cast<GetAnimation>(target), code, local);
}
void FarmSeam::PlayPath(platform::engine::SceneObject& object, std::function<void()> end) {
    auto* path = object.GetComponent<TutoriAnimation>();
    if (!path) {
        if (end) end();
        return;
    }
    path->callback = std::move(end);
    path->Play();
}

bool FarmSeam::isShopUse(V3 worldPos, std::int32_t index) {
    return Shown(
        ui(), [&](MapUI& u) { return u.isShopUse(worldPos, index); }, false);
}
void FarmSeam::OpenBalloon(V3 pos, std::int32_t index, ItemAction success) {
    Run(ui(), [&](MapUI& u) { u.OpenBalloon(pos, index, std::move(success)); });
}
void FarmSeam::OpenHarvest(V3 pos, std::int32_t index, ItemAction action) {
    Run(ui(), [&](MapUI& u) { u.OpenHarvest(pos, index, std::move(action)); });
}
bool FarmSeam::AddSlot(std::int32_t index, std::int32_t craftKey) {
    return Shown(
        ui(), [&](MapUI& u) { return u.AddSlot(index, craftKey); }, false);
}
void FarmSeam::OpenBoard(V3 pos, std::int32_t index, ::Data::MissionCategory category,
                         std::function<void(std::int32_t)> delivery) {
    Run(ui(), [&](MapUI& u) { u.OpenBoard(pos, index, category, std::move(delivery)); });
}
void FarmSeam::CloseBoard(::Data::MissionCategory category) {
    Run(ui(), [&](MapUI& u) { u.CloseBoard(category); });
}
void FarmSeam::PlayGrassRemoveParticle() {
    // The scene's one shared effect of cleared land.
    if (auto* particle = GrassRemoveParticle::Particle()) particle->Play();
}

void FarmSeam::PlantAnimation(const std::string& code, V3 position) {
    // The item drops 70 units onto the object over the current screen; the
    // effect goes when its fall ends.
    BaseUI* current = BaseUI::Current();
    if (!current) return;
    SceneObject* effect =
        BaseUI::InstantiateLayout("Particle/PlantAnimationObj", &current->Object());
    if (!effect) return;
    for (SceneObject* child : effect->Children())
        if (auto* icon = child->GetComponent<platform::widgets::Sprite>()) {
            icon->SetSpriteName(code);
            break;
        }
    auto* fall = effect->GetComponent<platform::widgets::TweenPosition>();
    if (!fall) {
        platform::engine::Engine::Destroy(effect);
        return;
    }
    fall->SetFrom(position + V3{0, 70, 0});
    fall->SetTo(position);
    platform::engine::Ref<SceneObject> self = effect;
    fall->AddOnFinished(
        [self] {
            if (SceneObject* o = self.Get()) platform::engine::Engine::Destroy(o);
        },
        true);
    fall->ResetToBeginning();
    fall->Play(true);
}

void FarmSeam::OnBoardReward() {
    Run(ui(), [](MapUI& u) { u.OnBoardReward(); });
}
void FarmSeam::OpenMissionWarning(std::int32_t index) {
    Run(ui(), [&](MapUI& u) {
        if (auto* d = u.GetDialog<MissionWarningDialog>()) d->Open(ShowKind::Scale, index);
    });
}
void FarmSeam::ShowStatus(V3 worldPos, std::int32_t index) {
    Run(ui(), [&](MapUI& u) { u.ShowStatus(worldPos, index); });
}
void FarmSeam::ShowStatus(V3 worldPos, std::int32_t index, std::int32_t slot, bool isAll) {
    Run(ui(), [&](MapUI& u) { u.ShowStatus(worldPos, index, slot, isAll); });
}
void FarmSeam::OpenMoved(MapObjects::MapObject& object, std::int32_t index) {
    Run(ui(), [&](MapUI& u) { u.OpenMoved(&object, index); });
}
void FarmSeam::OpenHome(V3 worldPos, std::int32_t index) {
    Run(ui(), [&](MapUI& u) { u.OpenHome(worldPos, index); });
}
void FarmSeam::OpenBell(V3 worldPos, std::int32_t index) {
    Run(ui(), [&](MapUI& u) { u.OpenBell(worldPos, index); });
}
void FarmSeam::OpenMailbox(V3 worldPos, std::int32_t index) {
    Run(ui(), [&](MapUI& u) { u.OpenMailbox(worldPos, index); });
}
void FarmSeam::OpenSilo(V3 worldPos, std::int32_t index) {
    Run(ui(), [&](MapUI& u) { u.OpenSilo(worldPos, index); });
}
void FarmSeam::OpenWarehouse(V3 worldPos, std::int32_t index) {
    Run(ui(), [&](MapUI& u) { u.OpenWarehouse(worldPos, index); });
}
void FarmSeam::OpenWagon(V3 worldPos, std::int32_t index) {
    Run(ui(), [&](MapUI& u) { u.OpenWagon(worldPos, index); });
}
void FarmSeam::OpenTuple(std::int32_t lv, std::int32_t index, std::int32_t count,
                         std::function<void()> onSuccess) {
    Run(ui(), [&](MapUI& u) {
        u.OpenTuple(MapObjects::Tuple::SendParam{lv, index, count}, std::move(onSuccess));
    });
}
void FarmSeam::OpenTargetHero(const ::Data::UserHero& hero) {
    Run(ui(), [&](MapUI& u) {
        if (auto* d = u.GetDialog("TargetHeroDialog")) d->Open(ShowKind::Scale, hero);
    });
}
void FarmSeam::showTapPlease(V3 position, V3 labelOffset) {
    Run(ui(), [&](MapUI& u) { u.showTapPlease(position, labelOffset); });
}
void FarmSeam::TutorialHelperDisabled() {
    Run(ui(), [](MapUI& u) { u.TutorialHelperDisabled(); });
}
void FarmSeam::ShowBarnFinger(MapObjects::MapObject& barn) {
    Run(ui(), [&](MapUI& u) { u.ShowBarnFinger(&barn); });
}

}  // namespace Tarvel::UI
