#pragma once
// The root screens of the two scenes the story's commands open over it: the
// book (layout "Story/BookScreen") and the medicine (layout
// "Story/DrugScreen"), each the view of its player.
#include <optional>
#include <string>
#include <vector>

#include "ui/framework/BaseUI.h"
#include "ui/story/BookUI.h"
#include "ui/story/DrugAnimationRoot.h"
#include "ui/story/StoryClock.h"

namespace Tarvel::UI {

// Unloads the additive scene of that name, or (without such a scene) destroys
// the screen's own object; `done` runs once it is gone.
void CloseSpecialScene(BaseUI& screen, const std::string& sceneName, std::function<void()> done);

class BookScreen : public BaseUI, public IBookView {
  public:
    // Plays these pages instead of the game's book script; before the first frame.
    void Begin(std::vector<std::string> pages) { pages_ = std::move(pages); }
    BookUI* Player() { return book_ ? &*book_ : nullptr; }
    StoryClock& Clock() { return clock_; }
    float FlipValue() const { return paging_.flipValue; }

    void onClick(Obj) override;

    void ShowPanels(bool pages) override;
    void SetText(const std::string& text) override;
    void ShowPagePicture(std::int32_t page) override;
    void ShowBackDepth(std::int32_t page) override;
    void SetBackground(std::int32_t number) override;
    void SetBeforeBackground(std::int32_t number) override;
    void Flip() override { paging_.Paging(); }
    void PlayBackgroundTweens(std::int32_t group) override;
    void PlayTurnSound() override;
    void Bgm(const std::string& name) override;
    void Close(std::function<void()> done) override;

  protected:
    void OnInit() override;
    void OnUpdate() override;

  private:
    std::optional<std::vector<std::string>> pages_;
    StoryClock clock_;
    BookPaging paging_;
    std::optional<BookUI> book_;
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
    StoryClock clock_;
    std::optional<DrugAnimationRoot> root_;
};

void RegisterSpecialScreens();

}  // namespace Tarvel::UI
