/*
 * Runs the shop hub as two pages of one screen, of which ShowPage reveals one after hide has
 * switched both off. OnInit wires the buttons, fills the after-story page once and then shows the
 * top page. A purchase runs from a cell's tap through Purchase, the confirm dialog and gemUseCall
 * to Buy, which executes it and announces the released chapter.
 */
#include "ui/story/rewards/ShopUI.h"

#include "foundation/EngineEx.h"
#include "foundation/WidgetEx.h"
#include "platform/engine/Engine.h"
#include "platform/engine/SceneObject.h"
#include "platform/widgets/Tween.h"
#include "ui/framework/FeatureLinks.h"
#include "ui/framework/Find.h"
#include "ui/framework/Lists.h"
#include "ui/framework/MessageDialogs.h"
#include "ui/story/rewards/RewardKit.h"
#include "ui/story/rewards/RewardServices.h"
#include "ui/story/rewards/StoryCell.h"

namespace Tarvel::UI {

using platform::engine::SceneObject;

void ShopUI::OnInit() {
    BaseUI::PlayBgm("bg_daily");
    OnClick(Object(), "BackButton/Close", [this] { Back(); });
    topView_ = Find(Object(), "TopPage");
    afterstoryView_ = Find(Object(), "AfterStoryPage");
    if (SceneObject* top = topView_.Get()) {
        OnClick(*top, "Gacha", [] { BaseUI::OpenScene(SceneName::Gacha); });
        OnClick(*top, "AfterStory", [this] {
            hide();
            ShowPage(afterstoryView_.Get());
        });
        // The decoration category is passed on before the map scene is requested, so the selection
        // is already made when the change starts.
        OnClick(*top, "Deco", [] {
            Follow(Links().SelectBuildCategory, "SelectBuildCategory",
                   ::Data::ItemCategory::Deco_Default);
            BaseUI::OpenScene(SceneName::Map);
        });
        OnClick(*top, "Coin", [this] { OpenStore(::Data::StoreCategory::Coin); });
        OnClick(*top, "Ticket", [this] { OpenStore(::Data::StoreCategory::Ticket); });
    }
    createAfterStory();
    ShowPage(topView_.Get());
}

// Accepts null, so callers can pass a Ref's Get() directly even if the layout lacks the page.
void ShopUI::ShowPage(SceneObject* page) {
    if (page) EngineEx::Show<platform::widgets::TweenAlpha>(page, {0, 0, 0});
}

void ShopUI::hide() {
    if (SceneObject* t = topView_.Get()) t->SetActive(false);
    if (SceneObject* a = afterstoryView_.Get()) a->SetActive(false);
}

// Goes back one step: from the after-story page to the top page, and from there to the home scene.
void ShopUI::Back() {
    SceneObject* after = afterstoryView_.Get();
    if (after && after->ActiveSelf()) {
        hide();
        ShowPage(topView_.Get());
        return;
    }
    BaseUI::OpenScene(SceneName::Home);
}

// Fills cells that the layout already holds instead of adding new ones. A row with the code "org"
// looks for "afterstory_org", and a row without such a cell is skipped.
void ShopUI::createAfterStory() {
    SceneObject* page = afterstoryView_.Get();
    if (!page) return;
    SceneObject* scroll = Find(*page, "Scroll View");
    SceneObject* grid = scroll ? Find(*scroll, "Grid") : nullptr;
    auto& s = ScreenServices::Get();
    const Array<::Data::Love> rows =
        s.LoadLove ? s.LoadLove(::Data::StoryCategory::AfterStory) : nullptr;
    if (grid && rows)
        for (const auto& row : *rows) {
            SceneObject* cell = Find(*grid, "afterstory_" + row.Code.str());
            if (!cell) continue;
            if (auto* story = cell->GetComponent<Cells::Story>()) story->SetAfterStory(row);
            WidgetEx::AddClickListener(cell, [this, row] { Purchase(row); });
        }
    // The scroll reset waits for the next frame. The closure carries a Ref, not the raw pointer,
    // because the object may be gone by then.
    platform::engine::Ref<SceneObject> sv = scroll;
    EngineEx::detail::OnNextFrame(Object(), [sv](SceneObject&) { ResetScroll(sv.Get()); });
}

void ShopUI::Purchase(const ::Data::Love& row) {
    auto* confirm = GetDialog<ConfirmDialog>();
    if (!confirm) return;
    confirm->OnSubmit = [this, row] { gemUseCall(row.Gem, [this, row] { Buy(row); }); };
    confirm->Open(ShowKind::Scale,
                  ConfirmDialog::Parameter{"確認", "アフターストーリーを購入しますか？", false});
}

// A missing player or a refused purchase returns early and leaves the confirm dialog as it is. The
// chapter id must be boxed as a 64-bit integer, because StoryReleaseDialog unboxes that type.
void ShopUI::Buy(const ::Data::Love& row) {
    auto owner = BaseUI::Own();
    if (!owner || !owner->ExecuteAfterStoryBuy(row)) return;
    if (BaseDialog* d = GetDialog("StoryReleaseDialog")) d->Open(ShowKind::Scale, row.ChapterId);
    if (auto* confirm = GetDialog<ConfirmDialog>()) confirm->OnlyClose();
}

}  // namespace Tarvel::UI
