// The wagon view: the sale slots of the displayed farm, the two shortcuts to
// followed players, collecting, buying and loading.
#include "ui/farm/views/WagonPanel.h"

#include <limits>

#include "core/DataManager.h"
#include "data/DataExAvatar.h"
#include "foundation/EngineEx.h"
#include "foundation/WidgetEx.h"
#include "platform/base/Format.h"
#include "platform/engine/Prefs.h"
#include "platform/rx/Subject.h"
#include "platform/widgets/Label.h"
#include "platform/widgets/TextureWidget.h"
#include "ui/framework/Find.h"
#include "ui/framework/Lists.h"
#include "ui/framework/MessageDialogs.h"
#include "ui/framework/cells/FarmCells.h"

namespace Tarvel::UI::Farm {

using platform::engine::Prefs;
using platform::engine::Ref;

// Reads the view's own active flag, not its parents'. A view that was never built or has been
// destroyed resolves to null and counts as closed.
bool WagonPanel::IsOpen() const {
    SceneObject* v = wagonView.Get();
    return v && v->ActiveSelf();
}

// Builds the view hidden and wires its buttons once. Without the layout it returns before any
// wiring, and OpenWagon, createWagonGrid and WagonBack each return on the null reference, so the
// rest of the screen can run without a wagon view.
void WagonPanel::Init() {
    SceneObject* view = Part("Wagon", "Farm/Wagon");
    wagonView = view;
    if (!view) return;
    view->SetActive(false);
    OnClick(*view, "Header/Back", [this] { WagonBack(); });
    // A topic rebuilds the grid only while the view is visible and the farm shown is the player's
    // own. On a visited farm the cells stay as built, and a finished trade marks its own cell
    // instead.
    OnAnyTopic([this] {
        SceneObject* v = wagonView.Get();
        if (v && v->ActiveInHierarchy() && DataManager::IsOwner) createWagonGrid();
    });
    OnClick(*view, "Left", [this] { VisitShortcut(false); });
    OnClick(*view, "Right", [this] { VisitShortcut(true); });
}

// Opens the view on the first pair of shortcuts. All the guards come before the first change, so a
// refused tap leaves the page, the balloon, the nav and the footer as they were.
void WagonPanel::OpenWagon(Vector3 worldPos, std::int32_t index) {
    SceneObject* view = wagonView.Get();
    if (!view || !ui_.isShopUse(worldPos, index) || ui_.IsMapAction()) return;
    currentPage = 0;
    ui_.CloseBalloon();
    ui_.ShowNav(false);
    ui_.ShowFooter(false);
    // The grid is filled when the show stream emits its first item, not in this call. Take(1)
    // keeps later items from building it again, and AddTo ties the subscription to the screen.
    auto show = EngineEx::Show<platform::widgets::TweenScale>(view, {0, 0, 0});
    platform::engine::AddTo(
        show.AsObservable().Take(1).Subscribe([this](auto*) { createWagonGrid(); }), ui_);
}

// Rebuilds the whole view from two records: the displayed user gives the title and the slots, the
// player's own record gives the followed players behind the shortcuts. It clears the list first,
// so it can be called again at any time, as the topic handler and VisitShortcut do.
void WagonPanel::createWagonGrid() {
    SceneObject* view = wagonView.Get();
    auto shown = DataManager::Instance().User();
    auto own = BaseUI::Own();
    if (!view || !shown || !own) return;
    if (DataManager::IsOwner) ui_.HideTapHint();
    ui_.ShowNav(false);
    ui_.ShowFooter(false);
    SetText(*view, "Title",
            platform::Format("{0}のお店", platform::widgets::Label::Escape(shown->Name().str())));
    SceneObject* grid = Find(*view, "Scroll View/UIGrid");
    ClearList(grid);
    const auto follows = own->Follows();
    // Fills one shortcut, or hides it when the index has no player. With 3 follows and currentPage
    // 2, Left shows index 2 while Right asks for index 3, fails the Count test and is hidden.
    auto offer = [&](const char* path, std::int32_t at) {
        SceneObject* button = Find(*view, path);
        if (!button) return;
        std::shared_ptr<::Data::User> player;
        // Reading a followed player can throw. Catching it here costs one button; letting it out
        // would abandon the build after the list was already cleared.
        try {
            if (follows && at >= 0 && at < follows->Count()) player = follows->Get(at).User();
        } catch (const std::exception&) {
            player = nullptr;
        }
        button->SetActive(static_cast<bool>(player));
        if (!player) return;
        SetText(*button, "Name", platform::widgets::Label::Escape(player->Name().str()));
        SetText(*button, "Lv/Value", platform::Format("{0}", player->Lv().Lv));
        if (SceneObject* t = Find(*button, "Panel/Texture"))
            if (auto* texture = t->GetComponent<platform::widgets::TextureWidget>())
                texture->Download(DataEx::CaptureUrl(*player));
    };
    offer("Left", currentPage);
    offer("Right", currentPage + 1);
    if (const auto& slots = shown->Wagon()) {
        for (std::int32_t n = 0; n < slots->Count(); ++n) {
            // The slot is copied because the tap handler below outlives this loop. A tap therefore
            // acts on the state the slot had when the grid was built.
            const ::Data::Wagon slot = slots->Get(n);
            SceneObject* cell = AddListCell(grid, "Components/wagon");
            if (!cell) continue;
            if (auto* c = cell->GetComponent<Cells::Wagon>()) c->SetWagon(slot);
            // A rebuild may destroy the cell while its handler still exists, so the handler keeps
            // a reference that it checks on each tap. The captured n is the slot's index in the
            // wagon, which stays right even when an earlier cell could not be created.
            Ref<SceneObject> ref = cell;
            OnClick(*cell, "", [this, n, slot, ref] {
                if (SceneObject* c = ref.Get()) WagonSlotTap(n, slot, c);
            });
        }
    }
    RevealList(grid, ListReveal{1, Find(*view, "Scroll View")});
}

// The slot state and the ownership pick the action: the owner collects from a Sold slot or opens
// the loading dialog on a None slot, and a visitor trades for a Shipping slot. Other pairs, such
// as the owner tapping a Shipping slot, do nothing.
void WagonPanel::WagonSlotTap(std::int32_t n, const ::Data::Wagon& slot, SceneObject* cell) {
    const bool owner = DataManager::IsOwner;
    auto own = BaseUI::Own();
    if (!own) return;
    BaseUI& screen = ui_;
    if (slot.State == ::Data::WagonState::Sold && owner) {
        BaseUI::PlaySE("se_wishboard_get");
        // The item particles need a result; when the collection returns none, the tap ends after
        // the sound.
        if (auto result = own->ExecuteWagonSold(n))
            screen.createItemParticleManagerLocal(result->itemCode,
                                                  cell->GetTransform().LocalPosition());
        return;
    }
    if (slot.State == ::Data::WagonState::None && owner) {
        if (BaseDialog* d = screen.GetDialog("WagonDialog")) d->Open(ShowKind::Scale, n);
        return;
    }
    if (slot.State != ::Data::WagonState::Shipping || owner) return;
    // The overlay subscribes to this subject before the trade starts, so it is already listening
    // when the first progress value arrives.
    platform::rx::Subject<float> progress;
    Ref<SceneObject> overlay = screen.showloadingOverlay(progress.AsObservable());
    // Both the error and the completion handler run this, and the reference makes it harmless when
    // the overlay has already gone.
    auto destroy = [overlay] {
        if (auto* o = overlay.Get()) platform::engine::Engine::Destroy(o);
    };
    Ref<SceneObject> ref = cell;
    Keep(platform::engine::AddTo(
        DataManager::Instance()
            .Trade(n, slot, [progress](float p) { progress.OnNext(p); })
            .Subscribe([](auto) {},
                       [this, destroy](std::exception_ptr e) {
                           destroy();
                           ui_.ShowError(e, nullptr, nullptr);
                       },
                       [this, destroy, ref, slot] {
                           destroy();
                           SceneObject* c = ref.Get();
                           // The grid may have been rebuilt during the trade. Then the sold mark
                           // and the coin effect are skipped, but the tutorial step below still
                           // runs.
                           if (c) {
                               if (auto* w = c->GetComponent<Cells::Wagon>()) w->Sold();
                               std::int64_t sale = 0;
                               try {
                                   sale = slot.Sale();
                               } catch (const std::exception&) {
                                   sale = 0;
                               }
                               // The sale is 64-bit and the cost count 32-bit, so it is clamped
                               // before the cast: 3000000000 becomes 2147483647, and a negative
                               // sale becomes 0.
                               const auto count =
                                   static_cast<std::int32_t>(std::clamp<std::int64_t>(
                                       sale, 0, std::numeric_limits<std::int32_t>::max()));
                               ui_.createCostUI(::Data::CostResult{::Cost::COIN, count, 0},
                                                c->GetTransform().Position());
                           }
                           // This step runs once: the value goes from 1 to 2 even when the dialog
                           // cannot be made, so later trades skip it. The tap hint waits for the
                           // dialog to close.
                           if (Prefs::GetInt("org_home") == 1) {
                               ui_.HideHints();
                               if (BaseDialog* page = ui_.GetDialog("TutorialDialog31")) {
                                   page->OnClose += [this] {
                                       ui_.ShowTapHint({-550, 300, 0}, {0, -140, 0});
                                   };
                                   page->Open(ShowKind::Scale);
                               }
                               Prefs::SetInt("org_home", 2);
                               Prefs::Save();
                           }
                       }),
        ui_));
}

// On the player's own farm this undoes what opening hid, except that the footer returns only once
// the tutorial is complete. On a visited farm it leaves for the map scene instead of hiding the
// view.
void WagonPanel::WagonBack() {
    SceneObject* view = wagonView.Get();
    if (!view) return;
    if (DataManager::IsOwner) {
        ui_.ShowNav(true);
        auto own = BaseUI::Own();
        ui_.ShowFooter(own && own->TutorialCode() == ::Data::TutorialCode::Complete);
        EngineEx::Hide<platform::widgets::TweenScale>(view);
        return;
    }
    ui_.ChangeScene(SceneName::Map, true, std::nullopt);
}

// Recomputes the index that createWagonGrid gave the button, currentPage for Left and currentPage
// + 1 for Right, so the two must change together.
void WagonPanel::VisitShortcut(bool right) {
    auto own = BaseUI::Own();
    if (!own) return;
    const auto follows = own->Follows();
    const std::int32_t at = currentPage + (right ? 1 : 0);
    // The list may have shrunk since the build (an unfollow on a visited
    // farm): a stale shortcut does nothing but rebuild the view.
    if (!follows || at < 0 || at >= follows->Count()) {
        createWagonGrid();
        return;
    }
    std::shared_ptr<::Data::User> player;
    try {
        player = follows->Get(at).User();
    } catch (const std::exception&) {
        player = nullptr;
    }
    if (!player) {
        createWagonGrid();
        return;
    }
    ui_.Visit(player->Id(), [this, right] {
        // The own record is read again because this runs after the visit, when the follow list may
        // have another length.
        auto own = BaseUI::Own();
        const std::int32_t count = own && own->Follows() ? own->Follows()->Count() : 0;
        if (right) {
            // Pages move by two because each shows two players. With 4 follows, Right on page 0
            // leads to page 2, and Right there gives 4, which is past the end and wraps to 0. Left
            // stops at 0 and does not wrap.
            currentPage += 2;
            if (currentPage >= count) currentPage = 0;
        } else {
            currentPage = std::max(currentPage - 2, 0);
        }
        createWagonGrid();
    });
}

}  // namespace Tarvel::UI::Farm
