/*
 * Runs three small pop-ups over the farm map: a status bar with a finish-now button, a bar that
 * follows an object being moved, and a toast. Init has to come first, because it finds the views
 * that the other methods use and hides them. ShowStatus picks a building or a crafting slot to
 * track, refreshStatus redraws its countdown and price, and the button passes a finishing step to
 * gemUseCall. OpenMoved starts a per-frame follower, which CloseMoved or End disposes.
 * Coordinates, entries and guarded callbacks come from ui_, the player from BaseUI::Own().
 */
#include "ui/farm/PopupBar.h"

#include "core/DataManager.h"
#include "foundation/CoreEx.h"
#include "foundation/EngineEx.h"
#include "foundation/Exceptions.h"
#include "map/Map.h"
#include "map/objects/Deco.h"
#include "map/objects/MapObject.h"
#include "platform/base/Errors.h"
#include "platform/base/Format.h"
#include "platform/base/Log.h"
#include "platform/engine/Camera.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Prefs.h"
#include "platform/engine/SceneObject.h"
#include "platform/rx/Time.h"
#include "platform/widgets/Slider.h"
#include "platform/widgets/Tween.h"
#include "ui/farm/dialogs/FarmDialogs.h"
#include "ui/framework/Find.h"
#include "ui/framework/cells/FinishPrice.h"

namespace Tarvel::UI::Farm {

using platform::engine::Log;
using platform::engine::Prefs;
using platform::widgets::TweenAlpha;
using platform::widgets::TweenPosition;

namespace {
::Data::TutorialCode OwnCode() {
    // Without a player the tutorial counts as Complete, so no tap hint is moved.
    auto owner = BaseUI::Own();
    return owner ? owner->TutorialCode() : ::Data::TutorialCode::Complete;
}
using Cells::FinishPrice;
}  // namespace

void PopupBar::Init() {
    movedView = Find(Root(), "Moved");
    if (SceneObject* moved = movedView.Get()) {
        EngineEx::Hide<TweenAlpha>(moved);
        // Both buttons look the map up on the tap, so a tap without a map does nothing. They only
        // forward to the map and do not hide the bar themselves.
        OnClick(*moved, "Cancel", [] {
            if (auto* map = Map::Map::Instance()) map->CancelDragging();
        });
        OnClick(*moved, "OK", [] {
            if (auto* map = Map::Map::Instance()) map->OkDragging();
        });
    }
    toastView = Find(Root(), "Toast");
    statusView = Find(Root(), "Status");
    if (SceneObject* t = toastView.Get()) EngineEx::Hide<TweenAlpha>(t);
    if (SceneObject* s = statusView.Get()) EngineEx::Hide<TweenAlpha>(s);
}

// The follower's callback captures this panel, so it has to be disposed before the panel ends.
void PopupBar::End() {
    if (mover_) mover_->Dispose();
    mover_ = nullptr;
    FarmPanel::End();
}

// ---- status and finish-now bar ---------------------------------------------

void PopupBar::ShowStatus(Vector3 worldPos, std::int32_t index) {
    if (OwnCode() == ::Data::TutorialCode::Tutorial10) ui_.MoveTapHint({40, -60, 0});
    // The entry and its item are checked before any tracked value is touched, so a throw leaves
    // the earlier target as it was.
    auto entry = ui_.OwnEntry(index);
    if (!entry) throw platform::ArgumentOutOfRangeException("index");
    const auto item = entry->Item();
    if (!item) throw NotItemCodeException();
    checkCrafting.reset();
    checkItem = entry;
    // The slot is -1 because the target is the whole building.
    status_ = StatusTarget{index, -1, false, worldPos};
    SceneObject* view = statusView.Get();
    if (!view) return;
    SetText(*view, "Name", item->Name);
    // Only the index is captured; the entry is fetched again on the tap, so the price follows the
    // time left then.
    OnClick(*view, "Submit", ui_.Guard([this, index] { finishBuilding(index); }));
    ShowPopup(view, worldPos, {});
}

void PopupBar::ShowStatus(Vector3 worldPos, std::int32_t index, std::int32_t slot, bool isAll) {
    Vector3 point = ui_.WorldToLocalPoint(worldPos.x, worldPos.y);
    // The hint is offset from the tapped point by +40 and -75: a tap at local (100, 200) puts it
    // at (140, 125).
    if (OwnCode() == ::Data::TutorialCode::Tutorial7)
        ui_.MoveTapHint({point.x + 40, point.y - 75, 0});
    auto entry = ui_.OwnEntry(index);
    // Null entry and missing list are ruled out before size() is read. For a list of two, slots 0
    // and 1 pass, while -1 and 2 throw.
    if (!entry || !entry->Craftings || slot < 0 ||
        static_cast<std::size_t>(slot) >= entry->Craftings->size())
        throw platform::ArgumentOutOfRangeException("slot");
    const auto crafting = (*entry->Craftings)[static_cast<std::size_t>(slot)];
    const auto product = crafting.Item();
    if (!product) throw NotItemCodeException();
    // At most one target may be tracked. A building left here would win in refreshStatus, which
    // looks at checkItem first.
    checkItem.reset();
    checkCrafting = crafting;
    status_ = StatusTarget{index, slot, isAll, worldPos};
    SceneObject* view = statusView.Get();
    if (!view) return;
    SetText(*view, "Name", product->Name);
    // A by-value copy ties the button to this slot, whatever a later ShowStatus writes into
    // status_.
    const StatusTarget target = status_;
    OnClick(*view, "Submit", ui_.Guard([this, target] { finishSlot(target); }));
    ShowPopup(view, worldPos, {});
}

// With both values cleared, further refreshStatus calls change nothing until the next ShowStatus.
void PopupBar::CloseStatus() {
    checkItem.reset();
    checkCrafting.reset();
    if (SceneObject* view = statusView.Get()) EngineEx::Hide<TweenAlpha>(view);
}

void PopupBar::refreshStatus() {
    SceneObject* view = statusView.Get();
    auto show = [view](double f, const TimeSpan& left, std::int64_t rate) {
        if (!view) return;
        // The countdown share runs down while the bar fills up: f = 0.4 gives 0.6.
        if (SceneObject* bar = Find(*view, "Bar"))
            if (auto* s = bar->GetComponent<platform::widgets::ProgressBar>())
                s->SetValue(static_cast<float>(1 - f));
        SetText(*view, "Bar/Label", CoreEx::Format(left, 0));
        SetText(*view, "Value", platform::Format("{0}", FinishPrice(f, rate)));
    };
    if (checkItem) {
        const double f = checkItem->Countdown();
        // A finished countdown closes the bar instead of drawing it, so the price is not computed
        // for a share of zero or less.
        if (f <= 0) return CloseStatus();
        const auto item = checkItem->Item();
        show(f, checkItem->TimeLimit(), item ? item->FixGem : 0);
    } else if (checkCrafting) {
        // Failures while reading a crafting, such as a missing product, end by closing the bar
        // instead of breaking the caller's refresh.
        try {
            const double f = checkCrafting->Countdown();
            if (f <= 0) return CloseStatus();
            const auto product = checkCrafting->Item();
            if (!product) throw NotItemCodeException();
            show(f, checkCrafting->TimeLimit(), product->FixGem);
        } catch (...) {
            CloseStatus();
        }
    }
}

// Returns quietly if the building has gone since the bar was shown. The price is taken at the tap,
// while the finishing runs in the callback given to gemUseCall.
void PopupBar::finishBuilding(std::int32_t index) {
    auto entry = ui_.OwnEntry(index);
    if (!entry) return;
    const auto item = entry->Item();
    const std::int64_t price = FinishPrice(entry->Countdown(), item ? item->FixGem : 0);
    ui_.gemUseCall(price, ui_.Guard([this, index] {
        Log::Info("ShowStatus shop click!!!");
        // The player is read when the callback runs, not when it is built, so one who is gone by
        // then ends it without effect.
        auto owner = BaseUI::Own();
        if (!owner) return;
        if (auto result = owner->ExecuteAbbreviated(index)) {
            SceneObject* view = statusView.Get();
            ui_.createCostUI(*result, view ? view->GetTransform().Position() : Vector3{});
            CloseStatus();
        }
    }));
}

void PopupBar::finishSlot(const StatusTarget& target) {
    auto entry = ui_.OwnEntry(target.index);
    // Counting a missing entry or list as 0 makes the range test below reject every slot, which
    // guards the dereference that follows it.
    const std::size_t count = entry && entry->Craftings ? entry->Craftings->size() : 0;
    Log::Info(platform::Format("shop.Craftings count:{0}@{1}", count, target.slot));
    if (target.slot < 0 || static_cast<std::size_t>(target.slot) >= count)
        throw platform::ArgumentOutOfRangeException("slot");
    const auto crafting = (*entry->Craftings)[static_cast<std::size_t>(target.slot)];
    Log::Info("shop.Craftings count ElementAt");
    const auto product = crafting.Item();
    const std::int64_t price = FinishPrice(crafting.Countdown(), product ? product->FixGem : 0);
    ui_.gemUseCall(price, ui_.Guard([this, target] {
        Log::Info("ShowStatus craft click!!!");
        auto owner = BaseUI::Own();
        if (!owner) return;
        // The target's isAll flag travels unchanged from ShowStatus to this call. An empty result
        // leaves the bar open.
        if (auto result =
                owner->ExecuteAbbreviated(target.index, target.slot, target.isAll, true)) {
            SceneObject* view = statusView.Get();
            ui_.createCostUI(*result, view ? view->GetTransform().Position() : Vector3{});
            CloseStatus();
        }
    }));
}

// ---- move bar ---------------------------------------------------------------

void PopupBar::OpenMoved(MapObjects::MapObject* object, std::int32_t index) {
    (void)index;
    SceneObject* view = movedView.Get();
    if (!view || !object) return;
    const bool deco = dynamic_cast<MapObjects::Deco*>(object) != nullptr;
    Show(*view, "Remove", deco);
    // The callbacks outlive this call, so they hold a Ref and check that the object still exists
    // before using it.
    platform::engine::Ref<MapObjects::MapObject> moved = object;
    if (deco)
        OnClick(*view, "Remove", ui_.Guard([this, moved] {
            if (auto* map = Map::Map::Instance()) map->ResetMakeObject();
            if (auto* o = moved.Get()) o->MovedCraft();
            CloseMoved();
        }));
    ShowPopup(view, object->WorldPoint(), {});
    if (auto& play = FarmScreen::MoveParticles().Play) play(view);
    // Reopening for another object must end the previous follower first, or both would write the
    // position of the same bar.
    if (mover_) mover_->Dispose();
    // Shared storage lets the callback remember the last point between ticks. Being empty at
    // first, it forces one placement.
    auto last = std::make_shared<std::optional<Vector3>>();
    platform::engine::Ref<SceneObject> bar = view;
    mover_ = platform::rx::EveryUpdate().Subscribe([this, moved, bar, last](std::int64_t) {
        auto* o = moved.Get();
        SceneObject* b = bar.Get();
        if (!o || !b) return;
        const Vector3 wp = o->WorldPoint();
        const Vector3 at = ui_.WorldToLocalPoint(wp.x, wp.y);
        // While the object stands still, the converted point repeats and the transform is not
        // written again.
        if (*last && **last == at) return;
        *last = at;
        b->GetTransform().SetLocalPosition(at);
    });
}

void PopupBar::CloseMoved() {
    if (auto& stop = FarmScreen::MoveParticles().Stop) stop();
    // Stopping the follower before hiding keeps it from shifting the bar during the fade.
    if (mover_) mover_->Dispose();
    mover_ = nullptr;
    if (SceneObject* view = movedView.Get()) EngineEx::Hide<TweenAlpha>(view);
}

// ---- toast -------------------------------------------------------------------

void PopupBar::ShowToast(Vector3 worldPos, const std::string& text) {
    // Each stage starts the next: fade-in, rise of the message, fade-out, reset of the rise. The
    // handler for the end of the rise is set before the fade-in begins.
    SceneObject* view = toastView.Get();
    if (!view) return;
    SetText(*view, "Message", text);
    SceneObject* message = Find(*view, "Message");
    TweenPosition* rise = message ? message->GetComponent<TweenPosition>() : nullptr;
    platform::engine::Ref<SceneObject> toast = view;
    platform::engine::Ref<TweenPosition> riseRef = rise;
    if (rise)
        rise->SetOnFinished([toast, riseRef] {
            SceneObject* t = toast.Get();
            if (!t) return;
            // Resetting waits until the fade-out completes, so the message is not seen snapping
            // back.
            EngineEx::Hide<TweenAlpha>(t).AsObservable().Subscribe([](TweenAlpha*) {},
                                                                   [riseRef] {
                                                                       if (auto* r = riseRef.Get())
                                                                           r->ResetToBeginning();
                                                                   });
        });
    Vector3 at = ui_.WorldToLocalPoint(worldPos.x, worldPos.y);
    // The rise starts on completion of the fade-in, not on its first value.
    EngineEx::Show<TweenAlpha>(view, at).AsObservable().Subscribe([](TweenAlpha*) {},
                                                                  [riseRef] {
                                                                      if (auto* r = riseRef.Get())
                                                                          r->Play(true);
                                                                  });
}

void PopupBar::ShowToast(Vector3 worldPos, const ::Data::Item& item) {
    const bool removal = item.Category == ::Data::ItemCategory::Obstacle ||
                         item.Category == ::Data::ItemCategory::Tuple;
    const auto own = BaseUI::Own();
    // The first text says the item can be removed from a level, the second that it can be used
    // from one. Without a player, the release level is asked for level 0.
    const std::string text = platform::Format(
        removal ? "{0}はレベル{1}から除去できるよ" : "{0}はレベル{1}から利用できるよ", item.Name,
        item.GetReleaseLv(own ? own->Lv().Lv : 0));
    ShowToast(worldPos, text);
}

}  // namespace Tarvel::UI::Farm
