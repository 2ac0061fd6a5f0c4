#pragma once
// The tutorial pages: fifty pages drawn under every ordinary dialog (but the
// last), each with optional message lists shown one by one in the tutorial
// message dialog before the page and after "Back".
#include <functional>
#include <string>
#include <vector>

#include "ui/framework/BaseDialog.h"

namespace Tarvel::UI {

// One message of a page; an empty title stands for the page's own "Title".
struct TutorialPreface {
    std::string title;
    std::string comment;
};

// The tutorial message dialog.
class TutorialDialog0 : public BaseDialog {
  public:
    struct Parameter {
        std::string Title;
        std::string Description;
    };
    std::function<void()> OnSubmit;
    std::function<void()> CloseCallBack;

    void SetParam(const std::string& title, const std::string& description);
    ShowStream Open(ShowKind kind = ShowKind::Scale, const UI::Parameter& parameter = {}) override;
    void depthCheck() override { SetPanelDepths(kPageDepth); }
    void Submit();

    static constexpr std::int32_t kPageDepth = 99;

  protected:
    void init() override;
};

class TutorialBase : public BaseDialog {
  public:
    std::int32_t prefaceIndex = 0;
    std::vector<TutorialPreface> tutorialPreface;
    std::vector<TutorialPreface> tutorialPrefaceNext;
    bool isMessageOnly = false;

    ShowStream Open(ShowKind kind = ShowKind::Scale, const UI::Parameter& parameter = {}) override;
    void depthCheck() override { SetPanelDepths(TutorialDialog0::kPageDepth); }
    using BaseDialog::Close;
    // Back's close: like the base's, without running OnClose.
    void Close(std::function<void()> callBack) override;
    void Back();

    void ReadProperties(const nlohmann::json& properties) override;

  protected:
    void init() override;
    void OnEnable() override;

  private:
    // A page opening finishes any other page still up (as its Back does):
    // pages share one depth, and one left up would stand under the next.
    void CloseOtherPages();
    std::string TitleOf(const TutorialPreface& p) const;
    void MessageStep();
    void AfterStep();
    bool hintPlayed_ = false;
    UI::Parameter parameter_;
    ShowKind kind_ = ShowKind::Scale;
};

template <int N>
class TutorialDialog : public TutorialBase {};

// The last page draws above the dialogs already open.
class TutorialDialog49 : public TutorialBase {
  public:
    // This page keeps the plain dialog's depth rule, not the tutorial's.
    void depthCheck() override {
        BaseDialog::depthCheck();  // NOLINT(bugprone-parent-virtual-call)
    }
};

void RegisterTutorialPages();

}  // namespace Tarvel::UI
