#pragma once
// What the story player needs of its surroundings, as narrow interfaces: the
// screen's views (label, tweens, panels), the character models, and the game
// (player record, scenes, sound, downloads, dialogs). The screen framework's
// layout-bound screen implements the views; tests use recording fakes.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "data/records/Story.h"

namespace Tarvel::UI {

using StoryAction = std::function<void()>;

enum class HeroSlot : std::int32_t { Center = 0, Left = 1, Right = 2 };

// One character model of the stage.
class IStoryHero {
  public:
    virtual ~IStoryHero() = default;
    virtual std::string LoadedCode() const = 0;
    virtual void Load(const std::string& code) = 0;
    virtual void Pose(const ::Data::CharMotion& pose) = 0;
    virtual void ResetMotion() = 0;
    virtual void Release() = 0;
    virtual void SetLipMove(bool on) = 0;
    virtual void SetLipSync(bool on) = 0;
    // Hands this model's motion to another one.
    virtual void TakeMotionFrom(const IStoryHero& other) = 0;
};

class IStoryView {
  public:
    virtual ~IStoryView() = default;
    // Text: the typewriter restarts on SetText; the view calls
    // StoryUI::OnTypewriterFinished when the line is written out or finished.
    virtual void SetSpeaker(const std::string& text) = 0;
    virtual std::string Speaker() const = 0;
    virtual void SetText(const std::string& text) = 0;
    virtual void FinishTypewriter() = 0;
    virtual bool IsWriting() const = 0;
    virtual void FadeTextBox(float alpha, float seconds) = 0;
    virtual void FadeNamePlate(float alpha, float seconds) = 0;
    virtual void SetNextMark(bool active) = 0;
    virtual void SetTextWindow(bool active) = 0;
    // Start card, document view, end view.
    virtual void SetStartCard(const std::string& title, const std::string& description) = 0;
    virtual void ShowStartCard(StoryAction appeared) = 0;
    virtual bool IsStartCardActive() const = 0;
    virtual bool IsStartCardTweening() const = 0;
    virtual void HideStartCard() = 0;
    virtual void ShowDocumentView(StoryAction shown) = 0;
    virtual void HideDocumentView() = 0;
    virtual bool IsDocumentViewActive() const = 0;
    // Plays the end view's production named `production`; `ended` runs when it
    // ends (at once for an unknown or empty production).
    virtual void ShowEndView(const std::string& production, StoryAction ended) = 0;
    // Choice dialog.
    virtual void SetChoiceLabels(const std::string& first, const std::string& second) = 0;
    virtual void ShowChoice() = 0;
    virtual void HideChoice(StoryAction hidden) = 0;
    // Deactivates the choice dialog, or activates it again while a shown
    // choice is still unanswered.
    virtual void SetChoiceActive(bool active) = 0;
    // Staging.
    virtual IStoryHero& Hero(HeroSlot slot) = 0;
    virtual void FadeHero(HeroSlot slot, float alpha, float seconds, StoryAction ended) = 0;
    virtual void FadeMask(float alpha, float seconds, StoryAction ended) = 0;
    virtual std::string BackgroundName() const = 0;  // "" without picture
    virtual void TintBackground(bool black) = 0;
    virtual bool SetBackground(const std::string& name) = 0;  // false: no such picture
    virtual void SetStill(const std::string& name) = 0;       // "" hides it
    // Commands.
    virtual void FadeAllMask(float alpha, float seconds, StoryAction ended) = 0;
    virtual bool HasParticle(const std::string& name) const = 0;
    virtual bool IsParticlePlaying(const std::string& name) const = 0;
    virtual void PlayParticle(const std::string& name) = 0;
    virtual void StopParticle(const std::string& name) = 0;
    virtual bool IsItemPopupActive() const = 0;
    virtual void OpenItemPopup(const std::string& name) = 0;  // slides in from the right
    virtual void CloseItemPopup() = 0;                        // slides out left, hides
    virtual bool IsDarkMaskActive() const = 0;
    virtual void PlayDarkMask(bool forward, StoryAction ended) = 0;
    // Settings and history.
    virtual bool IsSettingsOpen() const = 0;
    virtual void OpenSettings() = 0;
    virtual void CloseSettings(StoryAction closed) = 0;
    // Shows or hides the settings panel at once (with the text window).
    virtual void SetSettingsActive(bool active) = 0;
    virtual void SetAutoLabel(bool active) = 0;
    virtual void SetLastSkipButton(bool active) = 0;
    // A voiced line's cell has a replay button; `voiceClip` is the clip it
    // plays, "" when the clip is missing (the button then plays nothing).
    virtual void AddHistory(const std::string& name, const std::string& text, bool voiced,
                            const std::string& voiceClip) = 0;
    virtual void ShowHistoryAtEnd() = 0;
};

class IStoryHost {
  public:
    virtual ~IStoryHost() = default;
    // Player record.
    virtual std::int32_t TutorialCode() const = 0;
    virtual void SetTutorialCode(std::int32_t code) = 0;
    virtual std::optional<std::int32_t> ReaderCount(std::int64_t chapterId) const = 0;
    virtual void SetReaderCount(std::int64_t chapterId, std::int32_t count) = 0;
    virtual void Behavior(const std::string& action, std::int32_t volume) = 0;
    virtual void ItemGet(const std::string& code, std::int32_t count) = 0;
    // Scenes. The curtain closes and opens again over the story; `opened`
    // runs once it is open.
    virtual void OpenCurtain(StoryAction opened) = 0;
    virtual void BackScene() = 0;
    virtual void OpenBookScene() = 0;  // additive, behind the curtain
    virtual void OpenDrugScene() = 0;  // additive, without curtain
    // Sound.
    virtual bool HasClip(const std::string& path) = 0;  // loads and keeps the clip
    virtual void PlaySe(const std::string& path) = 0;
    virtual void PlayVoice(const std::string& path) = 0;
    // The voice source at the given volume (a history cell's replay).
    virtual void PlayVoice(const std::string& path, float volume) = 0;
    virtual void StopVoice() = 0;
    virtual void StopSe() = 0;
    virtual bool IsVoicePlaying() const = 0;
    virtual bool IsSePlaying() const = 0;
    virtual float VoiceVolume() const = 0;
    virtual void Bgm(const std::string& name) = 0;
    // Asset check. Each start replaces the running task of its kind.
    virtual std::optional<std::size_t> AssetListSize() const = 0;
    virtual void StartAssetLoad(std::function<void(float)> progress, StoryAction fileDone,
                                std::function<void(const std::string&)> failed,
                                StoryAction completed) = 0;
    virtual void StartManifest(std::function<void(float)> progress,
                               std::function<void(const std::string&)> failed,
                               StoryAction completed) = 0;
    virtual void ReAssetList() = 0;
    virtual void ReLoadShop() = 0;
    // Dialogs.
    virtual void AskUpdate(const std::string& title, const std::string& message,
                           StoryAction submit) = 0;
    virtual void OpenDownloadDialog(StoryAction closed) = 0;
    virtual void DownloadProgress(float fraction) = 0;
    virtual void DownloadRefresh(std::int32_t count) = 0;
    virtual void DownloadComplete() = 0;
    virtual void ShowError(const std::string& error, StoryAction closed) = 0;
};

}  // namespace Tarvel::UI
