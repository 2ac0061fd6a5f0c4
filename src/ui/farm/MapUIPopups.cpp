// The farm screen's small pop-ups over map objects: the status and finish-now
// bar, the move bar, the toast, the level gate and the building dialogs.
#include "ui/farm/MapUI.h"

namespace Tarvel::UI {

void MapUI::ShowStatus(Vector3, std::int32_t) {}
void MapUI::ShowStatus(Vector3, std::int32_t, std::int32_t, bool) {}
void MapUI::CloseStatus() {}
void MapUI::refreshStatus() {}
void MapUI::OpenMoved(MapObjects::MapObject*, std::int32_t) {}
void MapUI::CloseMoved() {}
void MapUI::ShowToast(Vector3, const std::string&) {}
void MapUI::ShowToast(Vector3, const ::Data::Item&) {}
bool MapUI::isShopUse(Vector3, std::int32_t) {
    return false;
}
void MapUI::OpenHome(Vector3, std::int32_t) {}
void MapUI::OpenBell(Vector3, std::int32_t) {}
void MapUI::OpenMailbox(Vector3, std::int32_t) {}
void MapUI::OpenSilo(Vector3, std::int32_t) {}
void MapUI::OpenWarehouse(Vector3, std::int32_t) {}
void MapUI::OpenTuple(const MapObjects::Tuple::SendParam&, std::function<void()>) {}
void MapUI::CloseBalloon() {}
MapUI::Vector3 MapUI::WorldToLocalPoint(Vector2) const {
    return {};
}
void MapUI::showTapPlease(Vector3, Vector3) {}
void MapUI::TutorialHelperDisabled() {}

}  // namespace Tarvel::UI
