#pragma once
// The story scene's root screen: the player's views over the layout
// "Story/StoryScreen" (text box with its typewriter, name plate, start card,
// end view, choice, three character slots, background, still, masks,
// particles, item pop-up, dark mask, settings and history), a clock stepped
// every frame, and the taps routed to the player.
#include <memory>
#include <optional>
#include <vector>

#include "platform/engine/Camera.h"
#include "platform/engine/Ref.h"
#include "ui/framework/BaseUI.h"
#include "ui/story/StoryClock.h"
#include "ui/story/StoryPorts.h"
#include "ui/story/StoryUI.h"

namespace platform::character {
class CharacterModel;
}

namespace Tarvel::UI {

// A history cell's replay button: the clip it plays (none for a voice whose
// clip is missing) and the volume it plays at.
class StoryPlaySound : public platform::engine::Component {
  public:
    std::string clip;
    float volume = 1;
    void ReadProperties(const nlohmann::json& p) override;
};

// A character slot: a layered character model of the stage (absent models
// only remember the loaded code).
class StoryHeroView : public IStoryHero {
  public:
    explicit StoryHeroView(platform::character::CharacterModel* model);
    std::string LoadedCode() const override;
    void Load(const std::string& code) override;
    void Pose(const ::Data::CharMotion& pose) override;
    void ResetMotion() override;
    void Release() override;
    void SetLipMove(bool on) override;
    void SetLipSync(bool on) override;
    void TakeMotionFrom(const IStoryHero& other) override;
    platform::character::CharacterModel* Model() const;

  private:
    platform::engine::Ref<platform::engine::SceneObject> object_;
    std::string code_;
};

class StoryScreen : public BaseUI, public IStoryView {
  public:
    ~StoryScreen() override;
    // Plays this chapter with this host instead of the own record's reading
    // chapter and the game host; called before the screen's first frame.
    void Begin(::Data::Chapter chapter, IStoryHost* host);
    StoryUI* Player() { return ui_ ? &*ui_ : nullptr; }
    StoryClock& Clock() { return clock_; }

    void onClick(Obj o) override;

    // ---- IStoryView ----------------------------------------------------------
    void SetSpeaker(const std::string& text) override;
    std::string Speaker() const override;
    void SetText(const std::string& text) override;
    void FinishTypewriter() override;
    bool IsWriting() const override;
    void FadeTextBox(float alpha, float seconds) override;
    void FadeNamePlate(float alpha, float seconds) override;
    void SetNextMark(bool active) override;
    void SetTextWindow(bool active) override;
    void SetStartCard(const std::string& title, const std::string& description) override;
    void ShowStartCard(StoryAction appeared) override;
    bool IsStartCardActive() const override;
    bool IsStartCardTweening() const override;
    void HideStartCard() override;
    void ShowDocumentView(StoryAction shown) override;
    void HideDocumentView() override;
    bool IsDocumentViewActive() const override;
    void ShowEndView(const std::string& production, StoryAction ended) override;
    void SetChoiceLabels(const std::string& first, const std::string& second) override;
    void ShowChoice() override;
    void HideChoice(StoryAction hidden) override;
    void SetChoiceActive(bool active) override;
    IStoryHero& Hero(HeroSlot slot) override;
    void FadeHero(HeroSlot slot, float alpha, float seconds, StoryAction ended) override;
    void FadeMask(float alpha, float seconds, StoryAction ended) override;
    std::string BackgroundName() const override;
    void TintBackground(bool black) override;
    bool SetBackground(const std::string& name) override;
    void SetStill(const std::string& name) override;
    void FadeAllMask(float alpha, float seconds, StoryAction ended) override;
    bool HasParticle(const std::string& name) const override;
    bool IsParticlePlaying(const std::string& name) const override;
    void PlayParticle(const std::string& name) override;
    void StopParticle(const std::string& name) override;
    bool IsItemPopupActive() const override;
    void OpenItemPopup(const std::string& name) override;
    void CloseItemPopup() override;
    bool IsDarkMaskActive() const override;
    void PlayDarkMask(bool forward, StoryAction ended) override;
    bool IsSettingsOpen() const override;
    void OpenSettings() override;
    void CloseSettings(StoryAction closed) override;
    void SetSettingsActive(bool active) override;
    void SetAutoLabel(bool active) override;
    void SetLastSkipButton(bool active) override;
    void AddHistory(const std::string& name, const std::string& text, bool voiced,
                    const std::string& voiceClip) override;
    void ShowHistoryAtEnd() override;

  protected:
    void OnInit() override;
    void OnUpdate() override;
    void OnDestroy() override;

  private:
    struct Fade {
        platform::engine::Ref<platform::engine::SceneObject> target;
        float from = 0, to = 0, seconds = 0, elapsed = 0;
        StoryAction ended;
    };
    void FadeTo(const std::string& path, float alpha, float seconds, StoryAction ended);
    static void SetAlpha(platform::engine::SceneObject& o, float alpha);
    static float AlphaOf(const platform::engine::SceneObject& o);
    void SetUpStage();
    void SetUpParticles();
    platform::engine::SceneObject* Particle(const std::string& name) const;
    bool SetPicture(const std::string& path, const std::string& asset);

    std::optional<::Data::Chapter> chapter_;
    IStoryHost* host_ = nullptr;
    std::unique_ptr<IStoryHost> ownHost_;
    StoryClock clock_;
    std::optional<StoryUI> ui_;
    std::vector<StoryHeroView> heroes_;
    std::vector<Fade> fades_;
    bool startTweening_ = false;
    // A choice is shown and not yet answered (the settings panel may have
    // taken it off the screen).
    bool choiceUp_ = false;
    // The character stage, when this screen made it (tests without the
    // scene's own stage).
    platform::engine::Ref<platform::engine::SceneObject> ownStage_;
    std::vector<std::shared_ptr<platform::engine::RenderTexture>> heroTargets_;
};

void RegisterStoryScreen();

}  // namespace Tarvel::UI
