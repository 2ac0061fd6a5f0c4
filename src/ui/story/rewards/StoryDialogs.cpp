/*
 * Fills and opens three story notices from boxed parameters. In each, Open unboxes its argument,
 * writes the texts and passes on to BaseOpen; if the box holds another type, the dialog opens
 * without new texts. The affection and release notices fade a mask in on opening and drop it on
 * closing, and their "Positive" buttons lead to ReadChapterFromFarm. The release notice also
 * controls whether it can be dismissed, and must give those buttons back when reading fails.
 */
#include "ui/story/rewards/StoryDialogs.h"

#include "platform/base/Format.h"
#include "platform/engine/SceneObject.h"
#include "ui/framework/BaseUI.h"
#include "ui/framework/Find.h"
#include "ui/story/rewards/RewardKit.h"
#include "ui/story/rewards/RewardServices.h"

namespace Tarvel::UI {

namespace {
// Length of the fade-in; both Close overrides pass 0 seconds instead and clear the mask at once.
constexpr float kMaskSeconds = 1.4f;

// Without a player the level is 0, which is below 4 and so leaves the release dialog's exit
// buttons enabled.
std::int64_t PlayerLevel() {
    auto owner = BaseUI::Own();
    return owner ? owner->Lv().Lv : 0;
}
}  // namespace

// Loads in Single mode, replacing the current scene, unlike the story cell, which loads the story
// on top of it. That is why a scene to return to is passed here.
void ReadChapterFromFarm(std::int64_t chapterId, std::function<void()> onFailed) {
    if (auto owner = BaseUI::Own()) owner->SetSelectedChapterId(chapterId);
    BaseUI::OpenScene(SceneName::Story, false, platform::engine::LoadMode::Single, SceneName::Map,
                      std::move(onFailed));
}

// ---- affection up -------------------------------------------------------------

void LoveUpDialog::init() {
    OnClick(Object(), "Negative", [this] { Close(); });
}

ShowStream LoveUpDialog::Open(ShowKind kind, const UI::Parameter& parameter) {
    BaseUI::PlaySE("se_mainlevelup");
    if (const auto* love = Unbox<::Data::Love>(parameter)) {
        SetSprite(Object(), "Hero/Sprite", "img_albam_" + love->Code.str(), false);
        SetText(Object(), "Message", platform::Format("「{0}」\nが解放されました。", love->Title));
        SetText(Object(), "Description", love->Description);
        SetText(Object(), "Label", platform::Format("レベル{0}になったルナ!!", love->Lv));
        const std::int64_t chapter = love->ChapterId;
        OnClick(Object(), "Positive", [chapter] { ReadChapterFromFarm(chapter); });
        // The profile and its audio are both optional, and an empty audio name is not played.
        if (love->Profile && !love->Profile->Audio.empty()) BaseUI::PlaySE(love->Profile->Audio);
    }
    Rewards::FadeMask(Object(), 1, kMaskSeconds);
    return BaseOpen(kind);
}

// The mask is cleared before the base class closes the dialog.
void LoveUpDialog::Close() {
    Rewards::FadeMask(Object(), 0, 0);
    BaseDialog::Close();
}

// ---- story release ----------------------------------------------------------------

std::pair<std::string, std::string> StoryReleaseDialog::Texts(const ::Data::Chapter& chapter,
                                                              std::int64_t playerLevel) {
    // The level appears only in the default case: level 5 gives the heading "レベル5達成!!". Event
    // stories and bought after-stories ignore it.
    switch (chapter.Category) {
        case ::Data::StoryCategory::EventStory:
            return {"ストーリが解放されました",
                    platform::Format("「{0}」\nが解放されました。", chapter.Title)};
        case ::Data::StoryCategory::AfterStory:
            return {"購入完了", platform::Format("「{0}」\nを購入しました。", chapter.Title)};
        default:
            return {platform::Format("レベル{0}達成!!", playerLevel),
                    platform::Format("「{0}」\nが解放されました。", chapter.Title)};
    }
}

void StoryReleaseDialog::init() {
    OnClick(Object(), "Negative", [this] { Close(); });
}

void StoryReleaseDialog::SetLeaveButtons(bool on) {
    SetInteractable(Object(), "Negative", on);
    SetInteractable(Object(), "Close", on);
}

// The exit buttons are set on each opening, because an earlier one may have left them disabled.
// Texts and the "Positive" action follow, and the dialog is shown last, so a chapter that fails to
// load throws before BaseOpen is reached.
ShowStream StoryReleaseDialog::Open(ShowKind kind, const UI::Parameter& parameter) {
    // From level 4 to 6 the notice can only be left by reading; every other
    // opening (a later level, a bought after-story) gets both ways out back.
    const std::int64_t level = PlayerLevel();
    SetLeaveButtons(level < 4 || level > 6);
    if (const auto* id = Unbox<std::int64_t>(parameter)) {
        const std::int64_t chapterId = *id;
        auto& s = ScreenServices::Get();
        try {
            const ::Data::Chapter chapter =
                s.LoadChapter ? s.LoadChapter(chapterId) : ::Data::Chapter{};
            const auto [label, message] = Texts(chapter, level);
            SetText(Object(), "Label", label);
            SetText(Object(), "Message", message);
            SetText(Object(), "Description", chapter.Description);
        } catch (...) {
            // An unreadable chapter file must not leave the player with only
            // a button that cannot work.
            SetLeaveButtons(true);
            throw;
        }
        // The scene change may destroy the dialog before the failure callback runs, so the
        // callback holds a Ref and does nothing once the dialog is gone.
        platform::engine::Ref<StoryReleaseDialog> self = this;
        auto reopen = [self] {
            if (auto* d = self.Get()) d->SetLeaveButtons(true);
        };
        OnClick(Object(), "Positive", [reopen, chapterId] {
            // Reading can fail in two ways: the call throws at once, or onFailed is run later.
            // Both must give the exit buttons back.
            try {
                ReadChapterFromFarm(chapterId, reopen);
            } catch (...) {
                reopen();
                throw;
            }
        });
        Rewards::FadeMask(Object(), 1, kMaskSeconds);
    }
    return BaseOpen(kind);
}

void StoryReleaseDialog::Close() {
    Rewards::FadeMask(Object(), 0, 0);
    BaseDialog::Close();
}

// ---- story present --------------------------------------------------------------

void StoryPresentDialog::init() {
    OnClick(Object(), "Submit", [this] { Close(); });
}

ShowStream StoryPresentDialog::Open(ShowKind kind, const UI::Parameter& parameter) {
    using Pair = std::pair<std::string, std::int32_t>;
    if (const auto* present = Unbox<Pair>(parameter)) {
        SetSprite(Object(), "Sprite", present->first, false);
        // The code serves as sprite name and lookup key. An unknown item leaves the name blank, so
        // a count of 3 reads "を3個ゲットしました！".
        const auto item = Rewards::GetItem(present->first);
        SetText(Object(), "Text",
                platform::Format("{0}を{1}個ゲットしました！",
                                 item ? item->Name.str() : std::string(), present->second));
    }
    return BaseOpen(kind);
}

}  // namespace Tarvel::UI
