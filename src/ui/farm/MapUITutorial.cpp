// The farm tutorial: its step runner, watchers, hints and level milestones.
#include "ui/farm/MapUI.h"

namespace Tarvel::UI {

void MapUI::showTutorialDialog(double delay) {
    (void)delay;
}
void MapUI::itemWatcher() {}
void MapUI::mapWatcher() {}
void MapUI::levelMilestone() {}
void MapUI::ShowBarnFinger(MapObjects::MapObject* barn) {
    (void)barn;
}

}  // namespace Tarvel::UI
