#pragma once
// The one-button message dialog and the two-button confirm dialog.
#include <functional>
#include <string>

#include "platform/base/Math.h"
#include "ui/framework/BaseDialog.h"

namespace Tarvel::UI {

// Grey of plain message texts (#505050).
platform::engine::Color MessageGrey();

class ErrorDialog : public BaseDialog {
  public:
    struct Parameter {
        std::string Title;
        std::string Description;
    };
    ShowStream Open(ShowKind kind = ShowKind::Scale, const UI::Parameter& parameter = {}) override;
};

class ConfirmDialog : public BaseDialog {
  public:
    struct Parameter {
        std::string Title;
        std::string Description;
        bool IsBBCode = false;
    };
    // Run by "Submit" instead of closing.
    std::function<void()> OnSubmit;
    // Run when the dialog closes through its own Close, and after the hide
    // when "Submit" closes a dialog without OnSubmit.
    std::function<void()> CloseCallBack;

    ShowStream Open(ShowKind kind = ShowKind::Scale, const UI::Parameter& parameter = {}) override;
    using BaseDialog::Close;
    void Close() override;
    // Closes without the close callback.
    void OnlyClose() { BaseDialog::Close(); }
    // The "Submit" button.
    void Submit();

  protected:
    void init() override;
};

// Registers the dialog classes of the framework with the dialog table.
void RegisterFrameworkDialogs();

}  // namespace Tarvel::UI
