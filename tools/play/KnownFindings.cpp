#include "tools/play/ScreenText.h"

namespace tarvel_play {

// Findings of the first day accepted for now, each with its reason: its shot
// (empty: any shot, for a screen that comes back through the day), its rule,
// a part of the text and a part of the path. --screens names entries that no
// longer match anything, so the list shrinks as the fixes land. The day has
// none today: a finding fails PlayFirstDayScreens.
const std::vector<KnownFinding>& KnownFindings() {
    static const std::vector<KnownFinding> known;
    return known;
}

}  // namespace tarvel_play
