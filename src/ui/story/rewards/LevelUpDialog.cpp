/*
 * Shows what the new player level releases and, on closing, may lead on to the story release
 * dialog. Open sets the text and leaves the list to the first tween of the opening. BuildList then
 * filters the items through Released and makes a cell for each entry.
 */
#include "ui/story/rewards/LevelUpDialog.h"

#include "platform/base/ErrorSink.h"
#include "platform/base/Format.h"
#include "platform/engine/Engine.h"
#include "platform/engine/SceneObject.h"
#include "ui/framework/BaseUI.h"
#include "ui/framework/Find.h"
#include "ui/framework/Lists.h"
#include "ui/framework/cells/ItemCell.h"
#include "ui/story/rewards/RewardKit.h"
#include "ui/story/rewards/RewardServices.h"

namespace Tarvel::UI {

using platform::engine::SceneObject;

namespace {
std::int64_t PlayerLevel() {
    auto owner = BaseUI::Own();
    return owner ? owner->Lv().Lv : 0;
}
}  // namespace

// An item gives one entry for each of its level rows equal to lv. With lv 5, an item with rows 1,
// 5 and 8 gives one entry holding row 5; an item without level data gives none.
std::vector<LevelUpDialog::Entry> LevelUpDialog::Released(const std::vector<::Data::Item>& items,
                                                          std::int64_t lv) {
    std::vector<Entry> out;
    for (const auto& item : items) {
        if (item.Category == ::Data::ItemCategory::Unique ||
            item.Category == ::Data::ItemCategory::Obstacle || !item.Levels)
            continue;
        for (const auto& level : *item.Levels)
            if (level.Lv == lv) out.push_back({item, level});
    }
    return out;
}

void LevelUpDialog::init() {
    OnClick(Object(), "Button", [this] { Close(); });
}

ShowStream LevelUpDialog::Open(ShowKind kind, const UI::Parameter&) {
    BaseUI::PlaySE("se_mainlevelup");
    SetText(Object(), "Label", platform::Format("レベル{0}になったルナ!", PlayerLevel()));
    ShowStream shown = BaseOpen(kind);
    platform::engine::AddTo(
        shown.Take(1).Subscribe([this](platform::widgets::Tween*) { BuildList(); }), Object());
    return shown;
}

void LevelUpDialog::BuildList() {
    SceneObject* scroll = Find(Object(), "Scroll View");
    SceneObject* grid = GridUnder(scroll);
    ClearList(grid);
    auto& s = ScreenServices::Get();
    if (grid && s.Items)
        for (const auto& e : Released(s.Items(), PlayerLevel())) {
            SceneObject* cell =
                AddListCell(grid, Rewards::CellTemplate("Components/getitem_", e.item.Category));
            // A missing cell skips this entry only; the loop goes on with the next.
            if (!cell) continue;
            if (auto* item = cell->GetComponent<Cells::Item>()) item->SetLevelUp(e.item, e.level);
        }
    RevealList(grid, {0, scroll});
    Rewards::FadeMask(Object(), 1, 1.4f);
}

void LevelUpDialog::Close() {
    Rewards::FadeMask(Object(), 0, 0);
    BaseDialog::Close();
    const std::int64_t level = PlayerLevel();
    auto owner = BaseUI::Own();
    // Levels 2 and 3 end here, as do a missing owner and a chapter id of 0 or less. Level 4 with
    // chapter 12 goes on and passes 12 to the dialog.
    if (level == 2 || level == 3 || !owner || owner->MainChapterId() <= 0) return;
    const std::int64_t chapter = owner->MainChapterId();
    // This dialog is already closed at this point, so the lambda captures only the chapter, by
    // value, and finds the next dialog through the current screen.
    platform::RunGuarded("story release", [chapter] {
        if (BaseUI* screen = BaseUI::Current())
            if (BaseDialog* d = screen->GetDialog("StoryReleaseDialog"))
                d->Open(ShowKind::Scale, chapter);
    });
}

}  // namespace Tarvel::UI
