#pragma once
// The medicine scene: a drop falls into the liquid, which turns from the
// previous medicine's colour to medicine n's; medicine 7 adds a rainbow light
// and a picture. At its end the scene fades to black, unloads and hands back
// to the story.
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/base/Math.h"
#include "ui/story/StoryClock.h"

namespace Tarvel::UI {

class IDrugView {
  public:
    virtual ~IDrugView() = default;
    virtual void FadeMask(float alpha, float seconds, std::function<void()> ended) = 0;
    virtual void SetWaveFromColor(const platform::engine::Color& c) = 0;
    virtual void SetWaveToColor(const platform::engine::Color& c) = 0;
    virtual void SetDropColor(const platform::engine::Color& c) = 0;
    virtual void SetContentsColor(const platform::engine::Color& c) = 0;
    virtual void SetLightColor(const platform::engine::Color& c) = 0;
    // Puts the drop at its tweens' start, shows it and lets it fall; `landed`
    // runs when the fall ends.
    virtual void DropFall(std::function<void()> landed) = 0;
    virtual void HideDrop() = 0;
    virtual void ShowContentPicture() = 0;
    virtual void PlayLight() = 0;
    virtual void PlaySe(const char* name) = 0;
    // Unloads the scene without curtain; `done` runs once it is gone.
    virtual void Close(std::function<void()> done) = 0;
};

class DrugAnimationRoot {
  public:
    static std::function<void()> DrugAnimationCallBack;

    DrugAnimationRoot(std::vector<platform::engine::Color> toColors,
                      platform::engine::Color rainbowLightcolor, IDrugView& view,
                      StoryClock& clock);
    void OnInit();
    // The scene's own animation calls this once at its end.
    void ResetColorTween();
    void onClick() {}

    std::int32_t ColorIndex() const { return colorIndex_; }

  private:
    void resetScene();
    void setToColor(const platform::engine::Color& c);
    const platform::engine::Color& colorAt(std::int32_t i) const;

    std::vector<platform::engine::Color> toColors_;
    platform::engine::Color rainbow_;
    IDrugView& view_;
    StoryClock& clock_;
    std::int32_t colorIndex_ = 0;
    bool ending_ = false;
};

}  // namespace Tarvel::UI
