#pragma once
// The notice of event rewards just granted, and the list of the current
// event's reward tiers.
#include "data/player/EventPresentParameter.h"
#include "ui/framework/BaseDialog.h"

namespace Tarvel::UI {

class EventPresentDialog : public BaseDialog {
  public:
    // The opening record of the notice, as the player record fills it.
    using Parameter = EventPresentDialogParameter;
    // Opens with a boxed (optional) Parameter.
    ShowStream Open(ShowKind kind = ShowKind::Scale, const UI::Parameter& parameter = {}) override;
    using BaseDialog::Close;
    void Close() override;
};

class EventRewardDialog : public BaseDialog {
  public:
    ShowStream Open(ShowKind kind = ShowKind::Scale, const UI::Parameter& parameter = {}) override;
    // Rebuilds the tier list, lowest threshold first.
    void createGrid();
};

}  // namespace Tarvel::UI
