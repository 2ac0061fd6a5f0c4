// The farm screen's small pop-ups over map objects: the status and finish-now
// bar, the move bar, the toast, the level gate and the building dialogs.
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
#include "ui/farm/MapUI.h"
#include "ui/farm/dialogs/FarmDialogs.h"
#include "ui/farm/views/OwnPlayer.h"
#include "ui/farm/views/ViewParts.h"

namespace Tarvel::UI {

using platform::engine::Log;
using platform::engine::Prefs;
using platform::widgets::TweenAlpha;
using platform::widgets::TweenPosition;

namespace {
::Data::TutorialCode OwnCode() {
    // With no player loaded the step reads as Complete, so the tutorial hints in both ShowStatus
    // overloads are skipped.
    auto owner = DataManager::Instance().Owner;
    return owner ? owner->TutorialCode() : ::Data::TutorialCode::Complete;
}
using Farm::OwnLevel;
}  // namespace

void MapUI::showPopup(SceneObject* view, Vector3 worldPos, Vector3 offset) {
    if (!view) return;
    Vector3 at = WorldToLocalPoint(worldPos.x, worldPos.y);
    at.x += offset.x;
    at.y += offset.y;
    at.z = 0;
    EngineEx::Show<TweenAlpha>(view, at);
}

// ---- status and finish-now bar ---------------------------------------------

void MapUI::ShowStatus(Vector3 worldPos, std::int32_t index) {
    if (OwnCode() == ::Data::TutorialCode::Tutorial10)
        if (SceneObject* hint = tapPleaseAnimation.Get()) {
            hint->SetActive(true);
            hint->GetTransform().SetLocalPosition({40, -60, 0});
        }
    // Both checks come before the tracked state changes, so a bad index or an entry without item
    // data throws and leaves the previous target in place.
    auto entry = OwnEntry(index);
    if (!entry) throw platform::ArgumentOutOfRangeException("index");
    const auto item = entry->Item();
    if (!item) throw NotItemCodeException();
    checkCrafting.reset();
    checkItem = entry;
    // Slot -1 marks the building itself as the target; the other overload stores a real slot.
    status_ = StatusTarget{index, -1, false, worldPos};
    SceneObject* view = statusView.Get();
    if (!view) return;
    Farm::SetText(*view, "Name", item->Name);
    // The button keeps the index, not the entry, so finishBuilding looks the entry up again on the
    // tap and prices the time left at that moment.
    Farm::OnClick(*view, "Submit", Guard([this, index] { finishBuilding(index); }));
    showPopup(view, worldPos, {});
}

void MapUI::ShowStatus(Vector3 worldPos, std::int32_t index, std::int32_t slot, bool isAll) {
    Vector3 point = WorldToLocalPoint(worldPos.x, worldPos.y);
    if (OwnCode() == ::Data::TutorialCode::Tutorial7)
        if (SceneObject* hint = tapPleaseAnimation.Get()) {
            hint->SetActive(true);
            // The hint is placed relative to the tapped point here, not at a fixed spot: a tap at
            // local (10, 20) puts it at (50, -55).
            hint->GetTransform().SetLocalPosition({point.x + 40, point.y - 75, 0});
        }
    auto entry = OwnEntry(index);
    // The entry and its list must be tested before size() is read, and the sign before the cast to
    // an unsigned type. With three craftings, slots 0 to 2 pass and 3 throws.
    if (!entry || !entry->Craftings || slot < 0 ||
        static_cast<std::size_t>(slot) >= entry->Craftings->size())
        throw platform::ArgumentOutOfRangeException("slot");
    const auto crafting = (*entry->Craftings)[static_cast<std::size_t>(slot)];
    const auto product = crafting.Item();
    if (!product) throw NotItemCodeException();
    // refreshStatus tests checkItem first, so a building left over here would hide the crafting
    // and keep showing its own countdown.
    checkItem.reset();
    checkCrafting = crafting;
    status_ = StatusTarget{index, slot, isAll, worldPos};
    SceneObject* view = statusView.Get();
    if (!view) return;
    Farm::SetText(*view, "Name", product->Name);
    // The button holds its own copy, so a tap acts on the slot shown by this call even if status_
    // has been overwritten since.
    const StatusTarget target = status_;
    Farm::OnClick(*view, "Submit", Guard([this, target] { finishSlot(target); }));
    showPopup(view, worldPos, {});
}

// Clearing both tracked values turns refreshStatus into a no-op until ShowStatus sets one of them
// again.
void MapUI::CloseStatus() {
    checkItem.reset();
    checkCrafting.reset();
    if (SceneObject* view = statusView.Get()) EngineEx::Hide<TweenAlpha>(view);
}

// Draws one frame of whichever target is tracked. It does not schedule itself, so the bar advances
// only as often as it is called.
void MapUI::refreshStatus() {
    SceneObject* view = statusView.Get();
    auto show = [view](double f, const TimeSpan& left, std::int64_t rate) {
        if (!view) return;
        // f is the share still to go and the bar shows the share done, so f = 0.25 sets it to
        // 0.75.
        if (SceneObject* bar = view->Find("Bar"))
            if (auto* s = bar->GetComponent<platform::widgets::ProgressBar>())
                s->SetValue(static_cast<float>(1 - f));
        Farm::SetText(*view, "Bar/Label", CoreEx::Format(left, 0));
        // The finish handlers use the same FinishPrice formula, so the amount shown and the amount
        // passed to gemUseCall differ only by the time between refresh and tap.
        Farm::SetText(*view, "Value", platform::Format("{0}", Farm::FinishPrice(f, rate)));
    };
    if (checkItem) {
        const double f = checkItem->Countdown();
        // Zero or less means the wait is over. Returning here also keeps the bar from being drawn
        // past 1.
        if (f <= 0) return CloseStatus();
        const auto item = checkItem->Item();
        // A building without item data is still drawn, with a rate of 0. A crafting without a
        // product throws below and closes the bar instead.
        show(f, checkItem->TimeLimit(), item ? item->FixGem : 0);
    } else if (checkCrafting) {
        // An exception while reading or drawing the crafting, including the one thrown below for a
        // missing product, closes the bar and does not reach the caller.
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

// An entry that has gone since the bar was shown ends the tap quietly. Otherwise the price is
// fixed now and handed to gemUseCall with the finishing step as a callback; nothing is finished
// directly here.
void MapUI::finishBuilding(std::int32_t index) {
    auto entry = OwnEntry(index);
    if (!entry) return;
    const auto item = entry->Item();
    const std::int64_t price = Farm::FinishPrice(entry->Countdown(), item ? item->FixGem : 0);
    gemUseCall(price, Guard([this, index] {
                   Log::Info("ShowStatus shop click!!!");
                   auto owner = Owner();
                   if (!owner) return;
                   // Only a result starts the cost effect and closes the bar. Without one, the bar
                   // stays open and keeps tracking.
                   if (auto result = owner->ExecuteAbbreviated(index)) {
                       SceneObject* view = statusView.Get();
                       createCostUI(*result, view ? view->GetTransform().Position() : Vector3{});
                       CloseStatus();
                   }
               }));
}

void MapUI::finishSlot(const StatusTarget& target) {
    auto entry = OwnEntry(target.index);
    // A missing entry or missing list counts as 0, so every slot fails the range test below and
    // entry is dereferenced only when the list exists.
    const std::size_t count = entry && entry->Craftings ? entry->Craftings->size() : 0;
    Log::Info(platform::Format("shop.Craftings count:{0}@{1}", count, target.slot));
    if (target.slot < 0 || static_cast<std::size_t>(target.slot) >= count)
        throw platform::ArgumentOutOfRangeException("slot");
    const auto crafting = (*entry->Craftings)[static_cast<std::size_t>(target.slot)];
    Log::Info("shop.Craftings count ElementAt");
    const auto product = crafting.Item();
    const std::int64_t price =
        Farm::FinishPrice(crafting.Countdown(), product ? product->FixGem : 0);
    gemUseCall(price, Guard([this, target] {
                   Log::Info("ShowStatus craft click!!!");
                   auto owner = Owner();
                   if (!owner) return;
                   if (auto result = owner->ExecuteAbbreviated(target.index, target.slot,
                                                               target.isAll, true)) {
                       SceneObject* view = statusView.Get();
                       createCostUI(*result, view ? view->GetTransform().Position() : Vector3{});
                       CloseStatus();
                   }
               }));
}

// ---- move bar ---------------------------------------------------------------

MapUI::MoveParticleHooks& MapUI::MoveParticles() {
    // One set of hooks is shared by all callers and created on the first call. Play and Stop may
    // be unset, so both are tested before they are called.
    static MoveParticleHooks hooks;
    return hooks;
}

void MapUI::OpenMoved(MapObjects::MapObject* object, std::int32_t index) {
    (void)index;
    SceneObject* view = movedView.Get();
    if (!view || !object) return;
    const bool deco = dynamic_cast<MapObjects::Deco*>(object) != nullptr;
    Farm::Show(*view, "Remove", deco);
    // The Remove handler and the per-frame callback run after this call has returned, so they hold
    // a Ref and test it each time in case the object is gone.
    platform::engine::Ref<MapObjects::MapObject> moved = object;
    if (deco)
        Farm::OnClick(*view, "Remove", Guard([this, moved] {
            if (auto* map = Map::Map::Instance()) map->ResetMakeObject();
            if (auto* o = moved.Get()) o->MovedCraft();
            CloseMoved();
        }));
    showPopup(view, object->WorldPoint(), {});
    if (auto& play = MoveParticles().Play) play(view);
    // Ends the follower of an earlier opening; otherwise two subscriptions would move the same bar
    // toward different objects.
    if (mover) mover->Dispose();
    // Held by pointer so that the callback, whose captures are const, can still update the value.
    // It starts empty, which makes the first tick place the bar.
    auto last = std::make_shared<std::optional<Vector3>>();
    platform::engine::Ref<SceneObject> bar = view;
    mover = platform::rx::EveryUpdate().Subscribe([this, moved, bar, last](std::int64_t) {
        auto* o = moved.Get();
        SceneObject* b = bar.Get();
        // A tick with either side gone does nothing, but the subscription itself lasts until
        // CloseMoved or the next OpenMoved disposes it.
        if (!o || !b) return;
        const Vector3 wp = o->WorldPoint();
        const Vector3 at = WorldToLocalPoint(wp.x, wp.y);
        if (*last && **last == at) return;
        *last = at;
        b->GetTransform().SetLocalPosition(at);
    });
}

void MapUI::CloseMoved() {
    if (auto& stop = MoveParticles().Stop) stop();
    // The follower stops before the hide starts, so it no longer moves the bar while it fades.
    // With no bar open, each step is skipped by its own test.
    if (mover) mover->Dispose();
    mover = nullptr;
    if (SceneObject* view = movedView.Get()) EngineEx::Hide<TweenAlpha>(view);
}

// ---- toast -------------------------------------------------------------------

void MapUI::ShowToast(Vector3 worldPos, const std::string& text) {
    // The toast is a chain: the fade-in completes, the Message tween plays, its end starts the
    // fade-out, and completion of that resets the tween for the next toast. The finish handler is
    // installed before the fade-in so that it is ready when the tween ends.
    SceneObject* view = toastView.Get();
    if (!view) return;
    Farm::SetText(*view, "Message", text);
    SceneObject* message = view->Find("Message");
    TweenPosition* rise = message ? message->GetComponent<TweenPosition>() : nullptr;
    platform::engine::Ref<SceneObject> toast = view;
    platform::engine::Ref<TweenPosition> riseRef = rise;
    if (rise)
        rise->SetOnFinished([toast, riseRef] {
            SceneObject* t = toast.Get();
            if (!t) return;
            // The reset sits in the completion callback, so the text does not jump back to its
            // start while the toast is still fading.
            EngineEx::Hide<TweenAlpha>(t).AsObservable().Subscribe([](TweenAlpha*) {},
                                                                   [riseRef] {
                                                                       if (auto* r = riseRef.Get())
                                                                           r->ResetToBeginning();
                                                                   });
        });
    Vector3 at = WorldToLocalPoint(worldPos.x, worldPos.y);
    EngineEx::Show<TweenAlpha>(view, at).AsObservable().Subscribe([](TweenAlpha*) {},
                                                                  [riseRef] {
                                                                      if (auto* r = riseRef.Get())
                                                                          r->Play(true);
                                                                  });
}

// Obstacle and Tuple items get the wording "can be removed from level N", and other categories
// "can be used from level N".
void MapUI::ShowToast(Vector3 worldPos, const ::Data::Item& item) {
    const bool removal = item.Category == ::Data::ItemCategory::Obstacle ||
                         item.Category == ::Data::ItemCategory::Tuple;
    const std::string text = platform::Format(
        removal ? "{0}はレベル{1}から除去できるよ" : "{0}はレベル{1}から利用できるよ", item.Name,
        item.GetReleaseLv(OwnLevel()));
    ShowToast(worldPos, text);
}

// ---- level gate and building dialogs ----------------------------------------------

bool MapUI::isShopUse(Vector3 worldPos, std::int32_t index) {
    // The entry is looked up on the displayed farm, but the level tested below is the player's
    // own.
    auto entry = EntryOf(Displayed(), index);
    const auto item = entry ? entry->Item() : std::nullopt;
    if (!item) {
        Log::Error(std::string("shop itemがない状態おかしい！！:") +
                   (entry ? std::string(entry->Code) : std::string()));
        return false;
    }
    // The refusal shows its own toast, so callers only need to return on false.
    if (item->IsShowLv(OwnLevel())) return true;
    ShowToast(worldPos, *item);
    return false;
}

namespace {
// Opens the dialog with no parameter, or its first-time tutorial page.
void OpenOnce(MapUI& ui, const std::string& pref, const std::string& page,
              const std::string& dialog, bool replace) {
    if (Prefs::GetInt(pref) != 0) {
        if (auto* d = ui.GetDialog(dialog)) d->Open(ShowKind::Scale);
        return;
    }
    if (auto* p = ui.GetDialog(page)) {
        // The closure runs when the page closes, after the reference parameters have ended, so it
        // keeps a Ref to the screen and a copy of the dialog name.
        platform::engine::Ref<MapUI> self = &ui;
        auto open = [self, dialog] {
            if (MapUI* u = self.Get())
                if (auto* d = u->GetDialog(dialog)) d->Open(ShowKind::Scale);
        };
        // Assigning drops handlers already attached to the page, while += keeps them. OpenHome
        // replaces and OpenBell appends.
        if (replace)
            p->OnClose = open;
        else
            p->OnClose += open;
        p->Open(ShowKind::Scale);
    }
    // Stored when the page opens, not when it closes, so a page that is cut short does not come up
    // again.
    Prefs::SetInt(pref, 1);
    Prefs::Save();
}
}  // namespace

void MapUI::OpenHome(Vector3 worldPos, std::int32_t index) {
    // IsMapAction is tested first because isShopUse can show a toast, which must not appear during
    // a map action. The other building dialogs keep this order.
    if (IsMapAction() || !isShopUse(worldPos, index)) return;
    OpenOnce(*this, "homedialog", "TutorialDialog49", "HomeDialog", true);
}

void MapUI::OpenBell(Vector3 worldPos, std::int32_t index) {
    if (IsMapAction() || !isShopUse(worldPos, index)) return;
    OpenOnce(*this, "DecoBoostDialog", "TutorialDialog40", "DecoBoostDialog", false);
}

void MapUI::OpenMailbox(Vector3 worldPos, std::int32_t index) {
    if (IsMapAction() || !isShopUse(worldPos, index)) return;
    if (auto* d = GetDialog("MailboxDialog")) d->Open(ShowKind::Scale);
}

void MapUI::OpenSilo(Vector3 worldPos, std::int32_t index) {
    if (IsMapAction() || !isShopUse(worldPos, index)) return;
    if (auto* d = GetDialog("SiloDialog")) d->Open(ShowKind::Scale);
}

void MapUI::OpenWarehouse(Vector3 worldPos, std::int32_t index) {
    if (IsMapAction() || !isShopUse(worldPos, index)) return;
    if (auto* d = GetDialog("WarehouseDialog")) d->Open(ShowKind::Scale);
}

void MapUI::OpenTuple(const MapObjects::Tuple::SendParam& param, std::function<void()> onSuccess) {
    if (IsMapAction()) return;
    auto* d = GetDialog<TupleDialog>();
    if (!d) return;
    // Set before Open so that the dialog already has this opening's callback. There is no level
    // gate here; only a running map action blocks the dialog.
    d->OnSuccess = std::move(onSuccess);
    d->Open(ShowKind::Scale, param);
}

// ---- balloons -------------------------------------------------------------------

void MapUI::CloseBalloon() {
    for (SceneObject* b : {balloonView.Get(), balloonSView.Get()}) {
        if (!b) continue;
        // The zero-length tween brings alpha to 0 before the view is switched off, so a later show
        // can start from transparent.
        platform::widgets::Tween::Begin<TweenAlpha>(*b, 0.0f, 0.0f);
        b->SetActive(false);
    }
}

}  // namespace Tarvel::UI
