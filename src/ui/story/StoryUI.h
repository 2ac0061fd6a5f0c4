#pragma once
// The story player: one chapter, its lines with typewriter, choices, auto mode,
// staging, commands, history, settings, chapter end and the asset check.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "data/records/Story.h"
#include "ui/story/StoryClock.h"
#include "ui/story/StoryPorts.h"
#include "ui/story/StoryReading.h"

namespace Tarvel::UI {

class StoryUI {
  public:
    enum class TextState : std::int32_t { Start = 0, Fade = 1, End = 2, Anim = 3 };
    struct DocumentSetting {
        bool AudioFlag = false;
        bool TextFlag = true;
        bool AutoFlag = false;
    };
    enum class Tap : std::int32_t { StartCard, Document, EndView, Other };
    enum class SettingButton : std::int32_t { Open, Close, History, AutoPlay, LastSkip, Document };

    // Hand-overs that outlive the screen.
    static bool isSpacalAnimation;
    static std::int32_t SpacalAnimationNumber;
    // The present handed to the next screen shown (PendingStoryPresent).
    static std::optional<std::pair<std::string, std::int32_t>>& StoryPresent;

    StoryUI(::Data::Chapter chapter, IStoryView& view, IStoryHost& host, StoryClock& clock);

    // Set-up; `curtainOpened` is what the curtain runs once open (the start
    // card appears then).
    void OnInit();
    void OnCurtainOpened();
    void onClick(Tap target);
    void OnSetting(SettingButton button);
    void OnChoice(std::int32_t which);  // 1 or 2
    // The view calls this when the line has been written out.
    void OnTypewriterFinished();

    void nextDocument();

    TextState State() const { return state_; }
    const StoryReading& Reading() const { return reading_; }
    const DocumentSetting& Setting() const { return setting_; }
    bool IsSelect() const { return isSelect_; }
    bool IsAssetCompleted() const { return isAssetCompleted_; }
    bool IsNextScene() const { return isNextScene_; }
    bool IsChapterEnded() const { return ended_; }
    const std::vector<std::pair<std::string, std::int32_t>>& PresentGroup() const {
        return presentGroup_;
    }
    // Seconds the next background retry waits (grows on each failure).
    float RetryDelay() const { return retryDelay_; }

    float autoDelay = 2.0f;
    static constexpr float kFirstRetry = 2.0f;
    static constexpr float kMaxRetry = 60.0f;

  private:
    void publish(TextState s);
    void firstDocumentRender();
    std::string documentText();
    void nextDialog();
    void pushHistory(std::int32_t index);
    void addHistory(const ::Data::Document& d, const std::string& text);
    void nextDocumentUpdate();
    void clickText();
    void settingDialogClose(StoryAction after);
    void scheduleAuto(bool waitForSound);
    void chapterEnd();
    void nextScene();
    void askUpdate();
    void assetDownload();
    void retryLater(bool reList);
    void collectPresent();
    // Staging.
    void checkHeroCount();
    void setLipMove(bool on);
    void setLipSync(bool on);
    void bgSetting();
    void stillSetting();
    void seStart();
    bool nextFadeCheck();
    void fadeInOut();
    void checkSpecialAnimation();
    void runCommand();

    ::Data::Chapter chapter_;
    IStoryView& view_;
    IStoryHost& host_;
    StoryClock& clock_;
    StoryReading reading_;
    TextState state_ = TextState::Start;
    DocumentSetting setting_;
    bool isSelect_ = false;
    std::int32_t select1No_ = 0, select2No_ = 0;
    bool isNextScene_ = true;
    bool startTouchOkFlg_ = false;
    bool ended_ = false;
    bool isAssetCompleted_ = false;
    bool downloadDialog_ = false;
    std::int32_t downloaded_ = 0;
    float retryDelay_ = kFirstRetry;
    StoryClock::Handle retry_ = 0;
    bool retryReList_ = false;
    StoryClock::Handle autoStep_ = 0;
    float blackFadeTime_ = 0.6f;
    std::map<std::string, bool> seGroup_;
    std::vector<std::pair<std::string, std::int32_t>> presentGroup_;
    std::vector<bool> counted_;
    StoryAction typeEffectStart_, typeEffectFinish_;
};

}  // namespace Tarvel::UI
