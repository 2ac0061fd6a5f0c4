#pragma once
// The dialogs at the end of the gacha reveal: the story won (or the item it
// turned into), and the grid of the decorations won. Both lead back to the
// gacha screen; the story one can also start reading at once.
#include <set>
#include <string>

#include "data/records/ServerPayload.h"
#include "ui/framework/BaseDialog.h"
#include "ui/framework/NewMarks.h"

namespace Tarvel::UI {

class StoryGachaResultDialog : public BaseDialog {
  public:
    // Opens with the boxed optional GachaResult of the reveal.
    ShowStream Open(ShowKind kind = ShowKind::Scale, const UI::Parameter& parameter = {}) override;

  private:
    void Leave();
    void Read();
    std::int64_t chapterId_ = 0;
};

class DecoGachaResultDialog : public BaseDialog {
  public:
    // The inventory as it was before the draw: the codes not in it get the
    // "New" mark.
    NewMarks marks;
    ShowStream Open(ShowKind kind = ShowKind::Scale, const UI::Parameter& parameter = {}) override;

  private:
    std::optional<::Data::GachaResult> result_;
};

}  // namespace Tarvel::UI
