#pragma once
// The book scene: a 3D book for 5 seconds, then one page of the book script per
// tap (each page may be left 3.5 s after it shows); a tap after the last page
// closes the scene and hands control back to the story.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ui/story/StoryClock.h"

namespace Tarvel::UI {

// What the book scene drives of its scene objects.
class IBookView {
  public:
    virtual ~IBookView() = default;
    virtual void ShowPanels(bool pages) = 0;              // pages, or the 3D book
    virtual void SetText(const std::string& text) = 0;    // restarts the text tweens
    virtual void ShowPagePicture(std::int32_t page) = 0;  // "Page_" + page, others hidden
    virtual void ShowBackDepth(std::int32_t page) = 0;    // -1 hides "BackDepthObj"
    virtual void SetBackground(std::int32_t number) = 0;  // 1..7
    virtual void SetBeforeBackground(std::int32_t number) = 0;
    virtual void Flip() = 0;  // page flip of the background
    virtual void PlayBackgroundTweens(std::int32_t group) = 0;
    virtual void PlayTurnSound() = 0;
    virtual void Bgm(const std::string& name) = 0;
    // Unloads the scene behind the curtain; `done` runs once it is gone.
    virtual void Close(std::function<void()> done) = 0;
};

class BookUI {
  public:
    static constexpr std::int32_t kPages = 18;
    static constexpr float textEffectTime = 3.5f;
    static const std::array<std::int32_t, kPages> backGroundChangeIndexes;
    static const std::array<std::int32_t, kPages> backGroundChangeAnimIndexes;

    BookUI(std::vector<std::string> pages, IBookView& view, StoryClock& clock);
    void OnInit();
    void onClick();

    std::int32_t BigIndex() const { return bigIndex_; }
    std::int32_t Index() const { return index_; }
    std::int32_t BackgroundIndex() const { return backGroundIndex_; }
    bool IsClosing() const { return closing_; }

  private:
    void nextBigPage();
    void nextPage();

    std::vector<std::string> pages_;
    IBookView& view_;
    StoryClock& clock_;
    std::int32_t bigIndex_ = 0;
    std::int32_t index_ = 0;
    bool isNextText_ = false;
    std::int32_t backGroundIndex_ = 0;
    bool closing_ = false;
};

}  // namespace Tarvel::UI
