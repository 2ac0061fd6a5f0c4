#pragma once
// A cell of the character profile's voice and still lists: one love row of a
// character. The story cell is one; the profile finds it on the list's cells
// without including the story's screens.
#include "data/records/Story.h"

namespace Tarvel::UI::Cells {

class LoveCell {
  public:
    virtual ~LoveCell() = default;
    // A still: "Thumbnail/{still}" when enabled, else "Thumbnail/null"; no tap.
    virtual void SetStillLove(const ::Data::Love& love, bool isEnabled) = 0;
    // A voice line: its comment, and a tap plays it again each time; "?????"
    // and no tap while locked.
    virtual void SetVoiceLove(const ::Data::Love& love, bool isEnabled) = 0;
};

}  // namespace Tarvel::UI::Cells
