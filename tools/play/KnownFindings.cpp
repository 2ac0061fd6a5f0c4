#include "tools/play/ScreenText.h"

namespace tarvel_play {

// Findings of the first day accepted for now, each with the reason in a
// comment: its shot, its rule, a part of the text and a part of the path.
// Empty: every finding fails the check. --screens names entries that no
// longer match anything.
const std::vector<KnownFinding>& KnownFindings() {
    static const std::vector<KnownFinding> known{};
    return known;
}

}  // namespace tarvel_play
