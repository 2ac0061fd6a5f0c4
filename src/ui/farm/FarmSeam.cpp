/*
 * Takes the map's requests and finds a screen to carry them out. Request first offers a request to
 * ToCurrentScreen, which serves the kinds that suit whichever screen is current, then to
 * MapUI::Answer for the farm's own kinds, and last to the base class. Both routers report with a
 * bool, and false means nothing was moved out of the request, so the next in line can still use
 * it. The queries skip that chain and ask the farm screen directly, with a neutral answer once it
 * is gone, while GemUseCall goes to the current screen.
 */
#include "ui/farm/FarmSeam.h"

#include "map/objects/MapObject.h"
#include "platform/base/Log.h"
#include "platform/engine/Engine.h"
#include "platform/render/Renderer.h"
#include "platform/widgets/Sprite.h"
#include "platform/widgets/Tween.h"
#include "ui/effects/Particles.h"
#include "ui/effects/TutoriAnimation.h"
#include "ui/farm/MapUI.h"
#include "ui/framework/Find.h"
#include "ui/framework/MessageDialogs.h"

namespace Tarvel::UI {

using platform::engine::SceneObject;
using platform::engine::Vector3;
namespace Ask = Map::Ask;

namespace {

// Runs an opener of the farm screen; what it throws is shown on the screen
// rather than handed back to the map object that was tapped.
template <class R, class F>
R Shown(MapUI* ui, F&& f, R fallback) {
    // A missing screen and a thrown exception both end in the fallback, so the caller cannot tell
    // them apart.
    if (!ui) return fallback;
    try {
        return f(*ui);
    } catch (...) {
        platform::engine::Log::Error("farm screen opener failed");
        ui->ShowError(std::current_exception(), nullptr, nullptr);
        return fallback;
    }
}

void OpenDialog(Ask::OpenDialog& r) {
    BaseUI* screen = BaseUI::Current();
    auto* d = screen ? screen->GetDialog(r.name) : nullptr;
    // A missing dialog is only logged; ToCurrentScreen still reports the request as answered, so
    // it does not reach the base class as well.
    if (!d) {
        platform::engine::Log::Warning("map request OpenDialog: no dialog " + r.name);
        return;
    }
    // A close action replaces the one of an earlier opening.
    if (r.onClose) d->OnClose = std::move(r.onClose);
    d->Open(ShowKind::Scale, r.parameter);
}

void OpenConfirm(Ask::OpenConfirm& r) {
    BaseUI* screen = BaseUI::Current();
    auto* confirm =
        screen ? dynamic_cast<ConfirmDialog*>(screen->GetDialog("ConfirmDialog")) : nullptr;
    if (!confirm) {
        platform::engine::Log::Warning("map request OpenConfirm: no confirmation dialog");
        return;
    }
    // The lambda is stored on the dialog itself and runs later, so it reaches the dialog through a
    // Ref.
    platform::engine::Ref<ConfirmDialog> ref = confirm;
    confirm->OnSubmit = [ref, submit = std::move(r.submit)] {
        // submit decides whether the dialog goes: false keeps it open for another try, while true,
        // or no submit at all, closes it.
        if (submit && !submit()) return;
        if (auto* c = ref.Get()) c->Close();
    };
    confirm->Open(ShowKind::Scale, ConfirmDialog::Parameter{r.title, r.description, false});
}

void PlayPath(Ask::PlayPath& r) {
    auto* path = r.object ? r.object->GetComponent<TutoriAnimation>() : nullptr;
    if (!path) {
        // Without a path to play, the end action runs at once, so a sequence waiting for it can go
        // on.
        if (r.end) r.end();
        return;
    }
    // The end action is in place before the path starts.
    path->callback = std::move(r.end);
    path->Play();
}

void PlantAnimation(BaseUI& current, const Ask::PlantAnimation& r) {
    // The item drops 70 units onto the object over the current screen; the
    // effect goes when its fall ends.
    SceneObject* effect =
        BaseUI::InstantiateLayout("Particle/PlantAnimationObj", &current.Object());
    if (!effect) return;
    if (auto* icon = FindIn<platform::widgets::Sprite>(*effect, "")) icon->SetSpriteName(r.code);
    auto* fall = effect->GetComponent<platform::widgets::TweenPosition>();
    // With no fall there is no finish to remove the effect, so it is destroyed here instead of
    // staying on the screen.
    if (!fall) {
        platform::engine::Engine::Destroy(effect);
        return;
    }
    // For a target of (100, 40, 0) the fall starts at (100, 110, 0) and ends at (100, 40, 0).
    fall->SetFrom(r.screen + Vector3{0, 70, 0});
    fall->SetTo(r.screen);
    // The effect hangs under the screen's object and may go with it before the fall ends, hence
    // the Ref.
    platform::engine::Ref<SceneObject> self = effect;
    fall->AddOnFinished(
        [self] {
            if (SceneObject* o = self.Get()) platform::engine::Engine::Destroy(o);
        },
        true);
    fall->ResetToBeginning();
    fall->Play(true);
}

// The requests the current screen answers, whichever it is; false for the
// others and when there is no current screen.
bool ToCurrentScreen(Map::MapRequest& request) {
    // Read once, so the handlers below all see the same screen. Those that need it return whether
    // it was there; PlayPath and GrassRemoved do without it and answer true in any case.
    BaseUI* s = BaseUI::Current();
    return std::visit(Routes{
                          [s](Ask::ShowCost& r) {
                              if (s) s->createCostUI(r.cost, r.screen);
                              return s != nullptr;
                          },
                          [s](Ask::ShowError& r) {
                              if (s) s->ShowError(r.error, std::move(r.retry), std::move(r.close));
                              return s != nullptr;
                          },
                          [s](Ask::OpenDialog& r) {
                              if (s) OpenDialog(r);
                              return s != nullptr;
                          },
                          [s](Ask::OpenConfirm& r) {
                              if (s) OpenConfirm(r);
                              return s != nullptr;
                          },
                          [s](Ask::FlyIcon& r) {
                              if (!s) return false;
                              // The first form takes the position whole, the second only its x and
                              // y. The target is converted by its number, so its values must stay
                              // in step with GetAnimation.
                              if (r.fromScreen)
                                  s->createItemParticleManagerLocal(
                                      static_cast<GetAnimation>(r.target), r.code, r.pos);
                              else
                                  s->createItemParticleManager(static_cast<GetAnimation>(r.target),
                                                               r.code, {r.pos.x, r.pos.y});
                              return true;
                          },
                          [](Ask::PlayPath& r) {
                              PlayPath(r);
                              return true;
                          },
                          [](Ask::GrassRemoved&) {
                              // The scene's one shared effect of cleared land.
                              if (auto* particle = GrassRemoveParticle::Particle())
                                  particle->Play();
                              return true;
                          },
                          [s](Ask::PlantAnimation& r) {
                              if (s) PlantAnimation(*s, r);
                              return s != nullptr;
                          },
                          // Answered by the farm screen's panels.
                          [](Ask::ClosePopups&) { return false; },
                          [](Ask::CloseBuildMenu&) { return false; },
                          [](Ask::CloseBalloon&) { return false; },
                          [](Ask::CloseMoveBar&) { return false; },
                          [](Ask::Toast&) { return false; },
                          [](Ask::OpenBalloon&) { return false; },
                          [](Ask::OpenHarvest&) { return false; },
                          [](Ask::AddSlot&) { return false; },
                          [](Ask::OpenBoard&) { return false; },
                          [](Ask::CloseBoard&) { return false; },
                          [](Ask::BoardReward&) { return false; },
                          [](Ask::MissionWarning&) { return false; },
                          [](Ask::TargetHero&) { return false; },
                          [](Ask::OpenBuilding&) { return false; },
                          [](Ask::OpenTuple&) { return false; },
                          [](Ask::OpenMoveBar&) { return false; },
                          [](Ask::ShowStatus&) { return false; },
                          [](Ask::ShowSlotStatus&) { return false; },
                          [](Ask::OpenBuildMenu&) { return false; },
                          [](Ask::TapPlease&) { return false; },
                          [](Ask::BarnFinger&) { return false; },
                          [](Ask::HintsOff&) { return false; },
                      },
                      request);
}

}  // namespace

FarmSeam::FarmSeam(MapUI* screen) : screen_(screen) {}

// Null once the farm screen is gone, even if the map still holds this seam, so callers check it
// before use.
MapUI* FarmSeam::ui() const {
    return screen_.Get();
}

void FarmSeam::Request(Map::MapRequest request) {
    if (ToCurrentScreen(request)) return;
    MapUI* u = ui();
    bool answered = false;
    if (u) {
        // A handler may already have moved callbacks out of the request when it throws, so the
        // failure is shown and the request ends here rather than going on to the base class.
        try {
            answered = u->Answer(request);
        } catch (...) {
            platform::engine::Log::Error("farm screen opener failed");
            u->ShowError(std::current_exception(), nullptr, nullptr);
            return;
        }
    }
    // Reached without a farm screen, or when Answer returned false, for example for a
    // MissionWarning whose dialog is not there.
    if (!answered) MapScreen::Request(std::move(request));
}

bool FarmSeam::IsMapAction() {
    MapUI* u = ui();
    return u && u->IsMapAction();
}

bool FarmSeam::IsShopUse(Vector3 worldPos, std::int32_t index) {
    // A failure while checking shuts the gate: Shown reports it and returns false, the same answer
    // as for a level that is too low.
    return Shown(
        ui(), [&](MapUI& u) { return u.isShopUse(worldPos, index); }, false);
}

void FarmSeam::GemUseCall(std::int64_t gem, std::function<void()> ok,
                          std::function<void()> cancel) {
    BaseUI* screen = BaseUI::Current();
    // The return matters: without it the call below would receive callbacks that were already
    // moved away.
    if (!screen) return MapScreen::GemUseCall(gem, std::move(ok), std::move(cancel));
    screen->gemUseCall(gem, std::move(ok), std::move(cancel));
}

std::optional<Vector3> FarmSeam::WorldToLocalPoint(Vector3 viewport) {
    MapUI* u = ui();
    if (!u) return std::nullopt;
    return u->WorldToLocalPoint(viewport.x, viewport.y);
}

}  // namespace Tarvel::UI
