#pragma once
// The farm tutorial: its hints (the tap-please hint and the finger), its
// steps with their pages and camera pans, the watchers that move the code on
// and the level milestones.
#include <cstdint>
#include <optional>

#include "data/player/User.h"
#include "platform/engine/Ref.h"
#include "ui/farm/FarmPanel.h"

namespace Tarvel::UI::Farm {

class TutorialPanel : public FarmPanel {
  public:
    using FarmPanel::FarmPanel;

    // The tap-please hint and the finger (or put-animation) hint, read only.
    // Other panels reach them through the screen's hint intents only.
    SceneObject* TapPleaseHint() const { return tapPlease_.Get(); }
    SceneObject* FingerHint() const { return finger_.Get(); }
    // The tap-please hint is now this object, made by the screen.
    void SetTapPleaseHint(SceneObject* hint) { tapPlease_ = hint; }

    // ---- hints -----------------------------------------------------------------
    void showTapPlease(Vector3 pos, Vector3 labelPos);
    void TutorialHelperDisabled();
    void CentreHint() { showTapPlease({0, 0, 0}, {0, -140, 0}); }
    // The tap-please hint shown at a point, its label left where it is.
    void MoveTapHint(Vector3 pos);
    void HideTapHint();
    // The finger hint is now this object (null forgets the one held).
    void ShowFinger(SceneObject* hint) { finger_ = hint; }
    void DropFinger();
    void ShowBarnFinger(SceneObject* barn);

    // ---- steps and milestones -------------------------------------------------------
    // Closes the pop-ups and hints, then after `delay` seconds of game time runs
    // the step of the tutorial code current then (dropped with the screen).
    void showTutorialDialog(double delay);
    void RunTutorialStep(::Data::TutorialCode tutorial);
    // The new code the placed-object watcher sets, if any (the hint of step 20
    // is shown by the caller).
    static std::optional<::Data::TutorialCode> MapProgress(const ::Data::User& own);
    static std::optional<::Data::TutorialCode> ItemProgress(const ::Data::User& own);
    void OnMappingChanged();
    void OnItemChanged();
    // Runs the milestone of the own level now (and level 7's code change when
    // a jump crossed it since the last level handled).
    void LevelMilestones();
    std::int64_t milestoneLevel = 0;
    // Opens the level-up dialog with the milestones as its close action.
    void OnLevelUp();

  private:
    platform::engine::Ref<SceneObject> tapPlease_;
    platform::engine::Ref<SceneObject> finger_;
    // Counts the tutorial page requests: of several code changes within the
    // page delay only the last one opens a page.
    std::uint64_t tutorialRequest_ = 0;

    void Milestone(std::int64_t level, std::function<void()> next);
};

}  // namespace Tarvel::UI::Farm
