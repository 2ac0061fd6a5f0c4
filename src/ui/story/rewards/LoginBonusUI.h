#pragma once
// The login bonus screen: one series per visit, a board of its days with the
// stamps of the days granted, today's animated stamp, the hostess's comment
// and voice, then the dialog with today's gift. The next tap leaves: to the
// same scene for the next series, or home when none is left.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "data/records/ServerPayload.h"
#include "platform/engine/Ref.h"
#include "ui/framework/BaseDialog.h"
#include "ui/framework/BaseUI.h"

namespace platform::character {
class CharacterModel;
}
namespace platform::engine {
class RenderTexture;
}
namespace platform::widgets {
class Typewriter;
}

namespace Tarvel::UI {

class LoginBonusUI : public BaseUI {
  public:
    void onClick(Obj) override;
    void AnimationInit(::Data::BonusCategory category);
    void callStamp();

    bool isNextScene() const { return isNextScene_; }
    platform::engine::SceneObject* currentCell() const { return currentCell_.Get(); }
    const std::optional<::Data::Bonus>& currentBonus() const { return currentBonus_; }
    // The series title of a category; empty for a value outside the three.
    static std::string Title(::Data::BonusCategory category);
    // "開催期間：{0}まで" with the end as UTC "MM月dd日 HH時mm分".
    static std::string PeriodText(std::int64_t endTime);

  protected:
    void OnInit() override;

  private:
    void StampStep();
    void Landed();
    void GiftDialogStep();
    void ReadyForTap();

    bool isNextScene_ = false;
    platform::engine::Ref<platform::engine::SceneObject> currentCell_;
    std::optional<::Data::Bonus> currentBonus_;
    platform::character::CharacterModel* actor_ = nullptr;
    std::shared_ptr<platform::engine::RenderTexture> actorPicture_;
    std::string text_;
    platform::widgets::Typewriter* typeEffect_ = nullptr;
    std::vector<std::function<void()>> events_;
};

class LoginGetItemDialog : public BaseDialog {
  public:
    // Opens with a boxed cell object (SceneObject*): a copy goes into "Frame".
    ShowStream Open(ShowKind kind = ShowKind::Scale, const UI::Parameter& parameter = {}) override;
};

}  // namespace Tarvel::UI
