// The wagon view: the sale slots of the displayed farm, the two shortcuts to
// followed players, collecting, buying and loading.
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
#include "ui/farm/views/FarmViews.h"
#include "ui/farm/views/ListRebuild.h"
#include "ui/framework/MessageDialogs.h"
#include "ui/framework/cells/FarmCells.h"

namespace Tarvel::UI::Farm {

using platform::engine::Prefs;
using platform::engine::Ref;

// Stores the view through wagon(), which yields a reference to the shared slot, then hides it and
// attaches the clicks. The early return for a missing layout must stay ahead of the lookups, which
// use the view directly.
void FarmViews::initWagon() {
    SceneObject* view = Part("Wagon", "Farm/Wagon");
    wagon() = view;
    if (!view) return;
    view->SetActive(false);
    WidgetEx::AddClickListener(view->Find("Header/Back"), [this] { WagonBack(); });
    // The handler looks the view up again on each topic, since it may be gone by then. It asks for
    // visibility in the whole hierarchy, so a view under a hidden parent is not rebuilt.
    OnAnyTopic([this] {
        SceneObject* v = wagon().Get();
        if (v && v->ActiveInHierarchy() && DataManager::IsOwner) createWagonGrid();
    });
    WidgetEx::AddClickListener(view->Find("Left"), [this] { VisitShortcut(false); });
    WidgetEx::AddClickListener(view->Find("Right"), [this] { VisitShortcut(true); });
}

// A tap opens the view only if the host accepts the position and index and no map action is
// running. The page goes back to 0 here, so a page reached on an earlier visit does not carry
// over.
void FarmViews::OpenWagon(Vector3 worldPos, std::int32_t index) {
    SceneObject* view = wagon().Get();
    if (!view || !Host().IsShopUse(worldPos, index) || Host().IsMapAction()) return;
    page() = 0;
    Host().CloseBalloon();
    if (SceneObject* nav = navRef().Get()) nav->SetActive(false);
    Host().ShowFooter(false);
    // Filling the grid waits for the show stream's first item. The subscription is added to this
    // object, because the handler uses it.
    auto show = EngineEx::Show<platform::widgets::TweenScale>(view, {0, 0, 0});
    platform::engine::AddTo(
        show.AsObservable().Take(1).Subscribe([this](auto*) { createWagonGrid(); }), *this);
}

// Clears and refills the view, and hides the nav and footer again because it also runs without
// OpenWagon, for example after a visit or on a topic. It stops before touching anything if the
// view, the displayed user or the own record is missing.
void FarmViews::createWagonGrid() {
    SceneObject* view = wagon().Get();
    auto shown = DataManager::Instance().User();
    auto own = Own();
    if (!view || !shown || !own) return;
    if (DataManager::IsOwner)
        if (SceneObject* hint = tapPlease().Get()) hint->SetActive(false);
    if (SceneObject* nav = navRef().Get()) nav->SetActive(false);
    Host().ShowFooter(false);
    SetLabel(*view, "Title",
             platform::Format("{0}のお店", platform::widgets::Label::Escape(shown->Name().str())));
    SceneObject* grid = view->Find("Scroll View/UIGrid");
    ClearGrid(grid);
    const auto follows = own->Follows();
    // Binds one followed player to a shortcut button. The range test covers both ends: with 1
    // follow and page 0, Left gets index 0 and Right, asking for index 1, is switched off.
    auto offer = [&](const char* path, std::int32_t at) {
        SceneObject* button = view->Find(path);
        if (!button) return;
        std::shared_ptr<::Data::User> player;
        // A follow entry whose user cannot be read is treated like an empty place, so the slots
        // below are still built.
        try {
            if (follows && at >= 0 && at < follows->Count()) player = follows->Get(at).User();
        } catch (const std::exception&) {
            player = nullptr;
        }
        button->SetActive(static_cast<bool>(player));
        if (!player) return;
        SetLabel(*button, "Name", platform::widgets::Label::Escape(player->Name().str()));
        SetLabel(*button, "Lv/Value", platform::Format("{0}", player->Lv().Lv));
        if (SceneObject* t = button->Find("Panel/Texture"))
            if (auto* texture = t->GetComponent<platform::widgets::TextureWidget>())
                texture->Download(DataEx::CaptureUrl(*player));
    };
    offer("Left", page());
    offer("Right", page() + 1);
    if (const auto& slots = shown->Wagon()) {
        for (std::int32_t n = 0; n < slots->Count(); ++n) {
            // A copy, since the click handler keeps the slot after the loop's own variable is
            // gone. Its state is the one at build time until the next rebuild.
            const ::Data::Wagon slot = slots->Get(n);
            SceneObject* cell = AddCell(grid, "Components/wagon");
            if (!cell) continue;
            if (auto* c = cell->GetComponent<Cells::Wagon>()) c->SetWagon(slot);
            // The handler holds the cell weakly and drops the tap if a rebuild has removed it. It
            // passes n, the wagon index that ExecuteWagonSold, the dialog and Trade expect, not
            // the cell's place in the grid.
            Ref<SceneObject> ref = cell;
            WidgetEx::AddClickListener(cell, [this, n, slot, ref] {
                if (SceneObject* c = ref.Get()) WagonSlotTap(n, slot, c);
            });
        }
    }
    RevealGrid(Root(), grid, view->Find("Scroll View"), 2);
}

// Handles a tap by state and ownership. Sold and None slots respond to the owner, Shipping slots
// to a visitor; the test before the trade turns away everything else, so the code after it can
// assume a visitor and a Shipping slot.
void FarmViews::WagonSlotTap(std::int32_t n, const ::Data::Wagon& slot, SceneObject* cell) {
    const bool owner = DataManager::IsOwner;
    auto own = Own();
    if (!own) return;
    BaseUI& screen = Host().Screen();
    if (slot.State == ::Data::WagonState::Sold && owner) {
        // The sound service is an optional function, so it is tested before the call.
        if (auto& se = ScreenServices::Get().PlaySE) se("se_wishboard_get");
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
    // Carries the trade's progress to the overlay. The trade callback holds its own copy of the
    // subject, because it runs after this method has returned.
    platform::rx::Subject<float> progress;
    Ref<SceneObject> overlay = screen.showloadingOverlay(progress.AsObservable());
    // Shared by the two ways the trade can end, so the overlay does not outlast a failure or a
    // success.
    auto destroy = [overlay] {
        if (auto* o = overlay.Get()) platform::engine::Engine::Destroy(o);
    };
    Ref<SceneObject> ref = cell;
    // The subscription is stored in life_ as well as tied to this object. Items are ignored; the
    // outcome is acted on only in the error and completion handlers.
    life_.push_back(platform::engine::AddTo(
        DataManager::Instance()
            .Trade(n, slot, [progress](float p) { progress.OnNext(p); })
            .Subscribe(
                [](auto) {},
                [this, destroy](std::exception_ptr e) {
                    destroy();
                    Host().Screen().ShowError(e, nullptr, nullptr);
                },
                [this, destroy, ref, slot] {
                    destroy();
                    SceneObject* c = ref.Get();
                    // Without the cell there is nothing to mark and no position for the coins, so
                    // both are skipped. The tutorial step does not depend on the cell.
                    if (c) {
                        if (auto* w = c->GetComponent<Cells::Wagon>()) w->Sold();
                        std::int64_t sale = 0;
                        // A sale value that cannot be read counts as 0, which keeps the exception
                        // from cutting off the tutorial step below.
                        try {
                            sale = slot.Sale();
                        } catch (const std::exception&) {
                            sale = 0;
                        }
                        // Limits the 64-bit sale to the range 0 to 2147483647 before narrowing it,
                        // since a plain cast of a larger value would give a wrong count.
                        const auto count = static_cast<std::int32_t>(std::clamp<std::int64_t>(
                            sale, 0, std::numeric_limits<std::int32_t>::max()));
                        Host().Screen().createCostUI(::Data::CostResult{::Cost::COIN, count, 0},
                                                     c->GetTransform().Position());
                    }
                    // Moves the stored step from 1 to 2 and saves it, so the dialog is offered
                    // after one trade only. The close handler is added before Open, so it is in
                    // place however soon the dialog closes.
                    if (Prefs::GetInt("org_home") == 1) {
                        TutorialHelperDisabled();
                        if (BaseDialog* page = Host().Screen().GetDialog("TutorialDialog31")) {
                            page->OnClose += [this] {
                                showTapPlease({-550, 300, 0}, {0, -140, 0});
                            };
                            page->Open(ShowKind::Scale);
                        }
                        Prefs::SetInt("org_home", 2);
                        Prefs::Save();
                    }
                }),
        *this));
}

// The owner gets the nav back and the view shrinks away; a visitor goes to the map scene. A
// missing own record counts as an unfinished tutorial and keeps the footer hidden.
void FarmViews::WagonBack() {
    SceneObject* view = wagon().Get();
    if (!view) return;
    if (DataManager::IsOwner) {
        if (SceneObject* nav = navRef().Get()) nav->SetActive(true);
        auto own = Own();
        Host().ShowFooter(own && own->TutorialCode() == ::Data::TutorialCode::Complete);
        EngineEx::Hide<platform::widgets::TweenScale>(view);
        return;
    }
    Host().ChangeScene(SceneName::Map, true, std::nullopt);
}

// Visits the player behind a shortcut. The index rule is the one used by createWagonGrid, and the
// page changes only in the callback of changeUser, so a stale tap leaves it alone.
void FarmViews::VisitShortcut(bool right) {
    auto own = Own();
    if (!own) return;
    const auto follows = own->Follows();
    const std::int32_t at = page() + (right ? 1 : 0);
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
    changeUser(player->Id(), [this, right] {
        auto own = Own();
        const std::int32_t count = own && own->Follows() ? own->Follows()->Count() : 0;
        if (right) {
            // One page is two players. With 5 follows, Right on page 0 visits index 1 and moves to
            // page 2, then index 3 and page 4, where only Left has a player. A page at or past the
            // count returns to 0.
            page() += 2;
            if (page() >= count) page() = 0;
        } else {
            // Going left stops at the first page: 2 becomes 0, and 0 stays 0 instead of turning
            // negative.
            page() = std::max(page() - 2, 0);
        }
        createWagonGrid();
    });
}

}  // namespace Tarvel::UI::Farm
