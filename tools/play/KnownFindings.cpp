#include "tools/play/ScreenText.h"

namespace tarvel_play {

// Findings of the first day that lie in files other changes are fixing right
// now. Each entry names its rule, a part of the text and a part of the path.
// When those changes are in, this list empties; --screens says which entries
// no longer match anything.
const std::vector<KnownFinding>& KnownFindings() {
    static const std::vector<KnownFinding> known{};
    return known;
}

}  // namespace tarvel_play
