#pragma once
// What shows an asset download while it runs: the count of files still to
// load, the progress and the end. The title road's download dialog is one;
// the story player reaches it by the dialog's name through the registry, so
// it does not include the title road's dialogs.
#include <cstdint>

namespace Tarvel::UI {

class DownloadView {
  public:
    virtual ~DownloadView() = default;
    virtual void Refresh(std::int32_t count) = 0;
    virtual void Progress(float prog) = 0;
    virtual void Complete() = 0;
};

}  // namespace Tarvel::UI
