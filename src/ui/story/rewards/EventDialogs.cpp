/*
 * Fills two event dialogs: a notice with a title and message, and a list of the current event's
 * reward tiers. The notice takes its texts from the parameter passed to Open and raises a mask
 * that Close takes down again. The tier list is not built in Open itself but on the first signal
 * of the opening stream, from the event held by the player record at that moment.
 */
#include <algorithm>

#include "foundation/EngineEx.h"
#include "platform/base/Format.h"
#include "platform/engine/Engine.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Transform.h"
#include "ui/framework/BaseUI.h"
#include "ui/framework/Find.h"
#include "ui/framework/Lists.h"
#include "ui/framework/MessageDialogs.h"
#include "ui/story/rewards/EventPresentDialog.h"
#include "ui/story/rewards/RewardKit.h"
#include "ui/story/rewards/RewardServices.h"

namespace Tarvel::UI {

using platform::engine::SceneObject;

ShowStream EventPresentDialog::Open(ShowKind kind, const UI::Parameter& parameter) {
    BaseUI::PlaySE("se_wishboard_request");
    // Without a matching parameter both texts stay as the layout has them.
    if (const auto* p = Unbox<Parameter>(parameter)) {
        SetText(Object(), "Label", p->Title);
        SetText(Object(), "Message", p->Description);
    }
    Rewards::FadeMask(Object(), 1, 1.4f);
    return BaseOpen(kind);
}

void EventPresentDialog::Close() {
    Rewards::FadeMask(Object(), 0, 0);
    BaseDialog::Close();
}

ShowStream EventRewardDialog::Open(ShowKind kind, const UI::Parameter&) {
    ShowStream shown = BaseOpen(kind);
    // Take(1) limits the build to one per opening, and AddTo ties the subscription to the dialog
    // its handler uses.
    platform::engine::AddTo(
        shown.Take(1).Subscribe([this](platform::widgets::Tween*) { createGrid(); }), Object());
    return shown;
}

void EventRewardDialog::createGrid() {
    SceneObject* scroll = Find(Object(), "Scroll View");
    SceneObject* grid = GridUnder(scroll);
    if (!grid) return;
    ClearList(grid);
    auto owner = BaseUI::Own();
    const auto current = owner ? owner->Event() : std::nullopt;
    const auto event = current ? current->Data() : std::nullopt;
    if (event && event->Reward) {
        // Sorts a copy, so the event data keeps its own order. Tiers with equal points stay in the
        // order they were given.
        std::vector<::Data::EventReward> tiers = *event->Reward;
        std::stable_sort(tiers.begin(), tiers.end(),
                         [](const auto& a, const auto& b) { return a.Point < b.Point; });
        for (const auto& tier : tiers) {
            SceneObject* row = AddListCell(grid, "Components/EventRewardList");
            if (!row) break;
            if (SceneObject* frame = Find(*row, "Frame")) {
                EngineEx::RemoveAllChild(frame->GetTransform());
                // A tier with several gifts shows the cell of each gift whose
                // item is known, side by side.
                const bool reached = tier.Point <= current->Point;
                // Counts only cells really placed, so a skipped gift leaves no gap: the cells
                // stand at x 0, 120, 240. A tier whose points exactly equal the player's counts as
                // reached.
                int placed = 0;
                for (const auto& gift :
                     tier.Present ? *tier.Present : std::vector<::Data::Gift>{}) {
                    if (!Rewards::GetItem(gift.Code)) continue;
                    if (SceneObject* cell = Rewards::GiftCell(frame, gift, 0, reached))
                        cell->GetTransform().SetLocalPosition(
                            {static_cast<float>(placed++) * 120.0f, 0, 0});
                }
            }
            SetText(*row, "rewardItemName", tier.Title);
            SetText(*row, "targetPoint", platform::Format("{0}pt", tier.Point));
        }
    }
    // Runs for an empty list too, as when there is no current event.
    RevealList(grid, {2, scroll});
}

}  // namespace Tarvel::UI
