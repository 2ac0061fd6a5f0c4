#pragma once
// A dialog whose "Submit" runs what its opener sets. An opener in another area
// reaches it by the dialog's name through the registry and sets OnSubmit here,
// without including the dialog's own header.
#include <functional>

#include "ui/framework/BaseDialog.h"

namespace Tarvel::UI {

class SubmitDialog : public BaseDialog {
  public:
    // Run by "Submit"; the opener sets it.
    std::function<void()> OnSubmit;
};

}  // namespace Tarvel::UI
