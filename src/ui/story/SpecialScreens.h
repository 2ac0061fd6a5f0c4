#pragma once
// The root screens of the two scenes the story's commands open over it, each
// the view of its player: the book (scene BookOpen, layout "Story/BookScreen")
// and the medicine (scene DrugAnimation, layout "Story/DrugScreen"), with the
// components their scenes are made of.
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Texture.h"
#include "platform/rx/Disposable.h"
#include "ui/framework/BaseUI.h"
#include "ui/story/BookUI.h"
#include "ui/story/DrugAnimationRoot.h"
#include "ui/story/StoryClock.h"

namespace platform::render {
class ParticleSystem;
}
namespace platform::widgets {
class TextureWidget;
class TweenColor;
}  // namespace platform::widgets

namespace Tarvel::UI {

// The page-flip widget of the book's background: its flip position goes to
// the texture widget's material as "_Flip" every time the widget is drawn,
// 1 before a flip, falling linearly to -1 over one second.
class BookPaging : public platform::engine::Component {
  public:
    float flipValue = 1;
    // Starts a flip; the action runs when it ends.
    void Paging(std::function<void()> done = nullptr);
    void Open() { flipValue = 1; }
    // One frame of the flip.
    void Step(float deltaSeconds);
    bool IsFlipping() const { return running_; }

  protected:
    void OnCreate() override;
    void OnUpdate() override;

  private:
    bool running_ = false;
    float elapsed_ = 0;
    std::function<void()> done_;
};

// Turns a page or cover of the 3D book open about its vertical axis: after
// `delayTime` seconds the rotation goes from 0 towards 180 degrees in one
// second (from 0.5 s on exactly from half way).
class BookOpenAnime : public platform::engine::Component {
  public:
    bool playOnAwake = true;
    float delayTime = 0.5f;
    void KickPageTween();
    void ReadProperties(const nlohmann::json& properties) override;

  protected:
    void OnStart() override;
    void OnUpdate() override;

  private:
    enum class Phase { Idle, Waiting, FirstHalf, SecondHalf };
    Phase phase_ = Phase::Idle;
    float wait_ = 0;
    float t_ = 0;
};

// The book scene's root screen. It touches the game-state manager when it is
// created and attaches its tap handler before its first frame, nothing more:
// no dialogs, no header or footer, and it never becomes the current screen,
// so the story screen under it stays current and comes back when it closes.
class BookScreen : public BaseUI, public IBookView {
  public:
    static constexpr std::int32_t kBackgrounds = 7;

    // Plays these pages instead of the game's book script; before the first frame.
    void Begin(std::vector<std::string> pages) { pages_ = std::move(pages); }
    BookUI* Player() { return book_ ? &*book_ : nullptr; }
    StoryClock& Clock() { return clock_; }
    BookPaging* Paging() const { return paging_.Get(); }

    void onClick(Obj) override;

    void ShowPanels(bool pages) override;
    void SetText(const std::string& text) override;
    void ShowPagePicture(std::int32_t page) override;
    void ShowBackDepth(std::int32_t page) override;
    void SetBackground(std::int32_t number) override;
    void SetBeforeBackground(std::int32_t number) override;
    void Flip() override;
    void PlayBackgroundTweens(std::int32_t group) override;
    void PlayTurnSound() override;
    void Bgm(const std::string& name) override;
    void Close(std::function<void()> done) override;

  protected:
    void OnCreate() override;
    void OnEnter() override;
    void OnInit() override;
    void OnUpdate() override;
    void OnDestroy() override;

  private:
    using ObjRef = platform::engine::Ref<platform::engine::SceneObject>;
    ObjRef messagePanelObj, spritePanelObj, backgroundPanelObj, book3dPanelObj;
    ObjRef textLabel, bookBackgroundTextureObj, beforeBookBackgroundTextureObj;
    platform::engine::Ref<BookPaging> paging_;
    std::array<std::shared_ptr<platform::engine::Texture>, kBackgrounds> backGroundTextures{};
    std::optional<std::vector<std::string>> pages_;
    StoryClock clock_;
    std::optional<BookUI> book_;
    platform::Disposable click_;
};

// The flip-book of the liquid's surface: frame 0 at once, then the next frame
// every `time` seconds, over two texture widgets that take turns.
class WaveAnimation : public platform::engine::Component {
  public:
    std::vector<std::shared_ptr<platform::engine::Texture>> textures;
    float time = 0.25f;
    platform::engine::Ref<platform::widgets::TextureWidget> mainTex;
    platform::engine::Ref<platform::widgets::TextureWidget> mainTex2;

    void SetToColor(const platform::engine::Color& c);
    void SetFromColor(const platform::engine::Color& c);
    void StartAnimation();
    std::size_t Frame() const { return frame_; }
    // "textures" (asset names of the frames), "time", "mainTex2" (the name of
    // a sibling object).
    void ReadProperties(const nlohmann::json& properties) override;

  protected:
    void OnCreate() override;
    void OnStart() override;
    void OnUpdate() override;

  private:
    void ShowFrame();
    void Bind();
    platform::widgets::TweenColor* OwnTween() const;
    platform::widgets::TweenColor* SecondTween() const;
    platform::widgets::TweenColor* ContentsTween() const;

    std::vector<std::string> names_;
    std::string secondName_ = "Wave2";
    bool running_ = false;
    std::size_t frame_ = 0;
    float since_ = 0;
};

class DrugScreen : public BaseUI, public IDrugView {
  public:
    // The liquid's colour of each medicine and the rainbow light of medicine 7
    // (layout properties "toColors" and "rainbowLightcolor").
    std::vector<platform::engine::Color> toColors = {
        {0.95f, 0.45f, 0.45f, 1}, {0.98f, 0.70f, 0.35f, 1}, {0.98f, 0.92f, 0.45f, 1},
        {0.55f, 0.85f, 0.50f, 1}, {0.45f, 0.75f, 0.95f, 1}, {0.55f, 0.50f, 0.90f, 1},
        {0.85f, 0.55f, 0.90f, 1}};
    platform::engine::Color rainbowLightcolor{1, 1, 1, 1};
    void ReadProperties(const nlohmann::json& properties) override;

    DrugAnimationRoot* Player() { return root_ ? &*root_ : nullptr; }
    StoryClock& Clock() { return clock_; }
    // Plays the light.
    void LightUp();
    // The end of the scene's own animation: LightUp, then ResetColorTween.
    void EndOfAnimation();

    void FadeMask(float alpha, float seconds, std::function<void()> ended) override;
    void SetWaveFromColor(const platform::engine::Color& c) override;
    void SetWaveToColor(const platform::engine::Color& c) override;
    void SetDropColor(const platform::engine::Color& c) override;
    void SetContentsColor(const platform::engine::Color& c) override;
    void SetLightColor(const platform::engine::Color& c) override;
    void DropFall(std::function<void()> landed) override;
    void HideDrop() override;
    void ShowContentPicture() override;
    void PlayLight() override;
    void PlaySe(const char* name) override;
    void Close(std::function<void()> done) override;

  protected:
    void OnInit() override;
    void OnUpdate() override;

  private:
    WaveAnimation* Wave() const;
    platform::render::ParticleSystem* Light() const;

    StoryClock clock_;
    std::optional<DrugAnimationRoot> root_;
    bool ended_ = false;
};

void RegisterSpecialScreens();

}  // namespace Tarvel::UI
