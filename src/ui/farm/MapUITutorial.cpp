// The farm tutorial: its step runner, watchers, hints and level milestones
// (built by the farm views).
#include "map/objects/MapObject.h"
#include "ui/farm/MapUI.h"
#include "ui/farm/views/MapUIViews.h"

namespace Tarvel::UI {

void MapUI::showTutorialDialog(double delay) {
    ViewsOf(*this).showTutorialDialog(delay);
}
void MapUI::itemWatcher() {
    ViewsOf(*this).OnItemChanged();
}
void MapUI::mapWatcher() {
    ViewsOf(*this).OnMappingChanged();
}
void MapUI::levelMilestone() {
    ViewsOf(*this).LevelMilestones();
}
void MapUI::ShowBarnFinger(MapObjects::MapObject* barn) {
    ViewsOf(*this).ShowBarnFinger(barn ? &barn->Object() : nullptr);
}
void MapUI::showTapPlease(Vector3 position, Vector3 labelOffset) {
    ViewsOf(*this).showTapPlease(position, labelOffset);
}
void MapUI::TutorialHelperDisabled() {
    ViewsOf(*this).TutorialHelperDisabled();
}

}  // namespace Tarvel::UI
