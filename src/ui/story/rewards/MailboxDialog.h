#pragma once
// The mailbox: the presents list and two web pages (news and events) on three
// tabs, and the confirmation that takes one present.
#include <cstdint>
#include <functional>
#include <string>

#include "data/records/ServerPayload.h"
#include "platform/engine/Ref.h"
#include "ui/framework/BaseDialog.h"
#include "ui/framework/DialogParameters.h"

namespace platform::device {
class WebView;
}
namespace platform::widgets {
class Toggle;
}

namespace Tarvel::UI {

class MailboxDialog : public BaseDialog {
  public:
    using MailBoxTabType = ::Tarvel::UI::MailBoxTabType;

    // Opens with no parameter (the tab shown last) or a boxed tab.
    ShowStream Open(ShowKind kind = ShowKind::Scale, const UI::Parameter& parameter = {}) override;
    using BaseDialog::Close;
    void Close() override;
    void TabSwitch(std::int32_t n);
    // Loads the address followed by the display query.
    void loadWeb(const std::string& url);

    std::int32_t selectTabNum() const { return selectTabNum_; }
    const std::string& displayQuery() const { return displayQuery_; }
    platform::device::WebView* webView() const;

  protected:
    void init() override;

  private:
    void BuildPresents();
    void Take(std::int32_t index, platform::engine::Ref<platform::engine::SceneObject> row);

    platform::engine::Ref<platform::engine::SceneObject> webView_;
    std::string displayQuery_;
    platform::engine::Ref<platform::engine::SceneObject> tabs_[3];
    std::int32_t selectTabNum_ = 0;
};

class PresentDialog : public BaseDialog {
  public:
    // Run by "Submit" before the dialog closes.
    std::function<void()> OnSubmit;
    // Opens with a boxed Present.
    ShowStream Open(ShowKind kind = ShowKind::Scale, const UI::Parameter& parameter = {}) override;

  protected:
    void init() override;
};

}  // namespace Tarvel::UI
