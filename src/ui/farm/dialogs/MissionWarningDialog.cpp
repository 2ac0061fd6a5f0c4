/*
 * Shows the entry at one placed index as a countdown with up to three offers, and sells its
 * renewal. Open takes the index from the parameter, copies that entry into userItem and fills the
 * labels; OnUpdate then works from this copy until its countdown reaches zero. A renewal goes
 * through the screen's gemUseCall and afterwards replaces the copy, so the label continues from
 * the renewed entry.
 */
#include "ui/farm/dialogs/MissionWarningDialog.h"

#include "foundation/CoreEx.h"
#include "platform/engine/Ref.h"
#include "platform/engine/SceneObject.h"
#include "ui/framework/BaseUI.h"
#include "ui/framework/Find.h"

namespace Tarvel::UI {

using platform::engine::SceneObject;

namespace {
// Gives nothing without an own record or mapping, or when the index is outside 0 to Count() - 1,
// so callers need no range check.
std::optional<::Data::UserItem> OwnEntry(std::int32_t index) {
    auto owner = BaseUI::Own();
    if (!owner || !owner->Mapping() || index < 0) return std::nullopt;
    const auto& list = *owner->Mapping();
    if (index >= list.Count()) return std::nullopt;
    return list[index];
}
}  // namespace

ShowStream MissionWarningDialog::Open(ShowKind kind, const Parameter& parameter) {
    const std::int32_t* index = Unbox<std::int32_t>(parameter);
    index_ = index ? std::optional<std::int32_t>(*index) : std::nullopt;
    userItem = index_ ? OwnEntry(*index_) : std::nullopt;
    showLimit();
    // The preview of the next mission: never fails the opening.
    if (userItem && userItem->Craftings && !userItem->Craftings->empty()) {
        const auto quest = userItem->Craftings->front().Quest();
        SceneObject* grid = Find(Object(), "Grid");
        for (std::size_t i = 0; i < 3; ++i) {
            // The try sits inside the loop, so one offer that fails leaves the others to be shown.
            try {
                if (!grid || !quest.Offer || i >= quest.Offer->size() || i >= grid->ChildCount())
                    continue;
                const auto& line = (*quest.Offer)[i];
                if (!line.Code.empty()) SetFirstSprite(*grid->Child(i), "", line.Code);
            } catch (...) {
            }
        }
    }
    OnClick(Object(), "Submit", [this] { renew(); });
    return BaseOpen(kind);
}

void MissionWarningDialog::showLimit() {
    if (!userItem) return;
    SetText(Object(), "Limit", CoreEx::Format(CoreEx::Timer(userItem->FixTime), 0));
}

void MissionWarningDialog::renew() {
    BaseUI* screen = BaseUI::Current();
    if (!screen || !index_) return;
    const std::int32_t index = *index_;
    // The callback can outlive the dialog, so it holds a Ref and its own copy of the index.
    platform::engine::Ref<MissionWarningDialog> self = this;
    screen->gemUseCall(kRenewPrice, [self, index] {
        if (auto owner = BaseUI::Own()) owner->ExecuteRenewMission(index);
        if (auto* d = self.Get()) d->userItem = OwnEntry(index);
    });
}

void MissionWarningDialog::OnUpdate() {
    if (!userItem) return;
    showLimit();
    if (userItem->Countdown() <= 0) {
        // With the entry gone, the check at the top keeps later updates from closing again.
        userItem.reset();
        Close();
    }
}

}  // namespace Tarvel::UI
