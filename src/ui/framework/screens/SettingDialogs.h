#pragma once
// The settings dialog (volumes and the ways to help, options, title, profiles),
// the options list, the profile editor and the wardrobe's purchase question.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "data/records/Item.h"
#include "ui/framework/BaseDialog.h"
#include "ui/framework/SubmitDialog.h"

namespace Tarvel::UI {

class SettingDialog : public BaseDialog {
  public:
    ShowStream Open(ShowKind kind = ShowKind::Scale, const UI::Parameter& parameter = {}) override;

  protected:
    void init() override;
};

class OptionDialog : public BaseDialog {
  protected:
    void init() override;
};

class UserInfoDialog : public BaseDialog {
  public:
    ShowStream Open(ShowKind kind = ShowKind::Scale, const UI::Parameter& parameter = {}) override;
    using BaseDialog::Close;
    // Saves changed texts through the server's check first; they reach the
    // own record only once the server has accepted them.
    void Close() override;
    bool Saving() const { return saving_; }

  protected:
    void init() override;

  private:
    void Fill();
    bool saving_ = false;
};

// The wardrobe's question before an avatar item is bought or worn; "Submit"
// runs OnSubmit.
class AvatarDialog : public SubmitDialog {
  public:
    // The parameter is an optional Item.
    ShowStream Open(ShowKind kind = ShowKind::Scale, const UI::Parameter& parameter = {}) override;

  protected:
    void init() override;
};

void RegisterSettingDialogs();

}  // namespace Tarvel::UI
