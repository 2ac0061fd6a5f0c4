#include "tools/play/ScreenText.h"

namespace tarvel_play {

// Findings of the first day that lie in files other changes are fixing right
// now. Each entry names its rule, a part of the text and a part of the path.
// When those changes are in, this list empties; --screens says which entries
// no longer match anything.
const std::vector<KnownFinding>& KnownFindings() {
    static const std::vector<KnownFinding> known{
        // resources/play/first-day.json: step 65 shoots as soon as the first
        // cell exists, while the build menu still slides up from the bottom
        // edge (step 66 waits for it); the shot belongs after the slide.
        {"65_chickens_for_sale", "off_screen", "(tap area)", "MapUI/Nav/CraftContent/Tab/"},
    };
    return known;
}

}  // namespace tarvel_play
