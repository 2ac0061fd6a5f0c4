#pragma once
// The notices that a story has become readable or handed out a present: the
// affection-up dialog (a character's affection story), the story-release
// dialog (a main or event chapter, or a bought after-story) and the
// story-present dialog (the item a finished chapter gave).
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "data/records/Story.h"
#include "ui/framework/BaseDialog.h"

namespace Tarvel::UI {

class LoveUpDialog : public BaseDialog {
  public:
    // Opens with a boxed Love row.
    ShowStream Open(ShowKind kind = ShowKind::Scale, const UI::Parameter& parameter = {}) override;
    using BaseDialog::Close;
    void Close() override;

  protected:
    void init() override;
};

class StoryReleaseDialog : public BaseDialog {
  public:
    // Opens with a boxed (optional) 64-bit chapter id.
    ShowStream Open(ShowKind kind = ShowKind::Scale, const UI::Parameter& parameter = {}) override;
    using BaseDialog::Close;
    void Close() override;

    // The heading and message of a chapter at a player level.
    static std::pair<std::string, std::string> Texts(const ::Data::Chapter& chapter,
                                                     std::int64_t playerLevel);

  protected:
    void init() override;

  private:
    void SetLeaveButtons(bool on);
};

class StoryPresentDialog : public BaseDialog {
  public:
    using Parameter = std::optional<std::pair<std::string, std::int32_t>>;
    // Opens with a boxed (optional) pair of item code and count.
    ShowStream Open(ShowKind kind = ShowKind::Scale, const UI::Parameter& parameter = {}) override;

  protected:
    void init() override;
};

// Reads a chapter now: sets it as the chapter to read and changes to the
// story scene with the farm to return to. onFailed runs when the change fails.
void ReadChapterFromFarm(std::int64_t chapterId, std::function<void()> onFailed = nullptr);

}  // namespace Tarvel::UI
