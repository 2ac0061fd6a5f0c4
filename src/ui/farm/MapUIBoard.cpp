// The wish board and the mission board of the farm screen.
#include "ui/farm/MapUI.h"

namespace Tarvel::UI {

void MapUI::initBoard() {}
void MapUI::OpenBoard(Vector3, std::int32_t, ::Data::MissionCategory, DeliveryAction) {}
void MapUI::CloseBoard(::Data::MissionCategory) {}
void MapUI::BoardOverlayOpen(::Data::MissionCategory) {}
void MapUI::BoardOverlayDelete(::Data::MissionCategory) {}
void MapUI::OnBoardReward() {}
void MapUI::createQuest(std::int32_t) {}
void MapUI::createMission(std::int32_t) {}
std::function<void()> MapUI::showDetail(SceneObject*, const ::Data::Quest&, std::int32_t) {
    return [] {};
}
void MapUI::showTimer(SceneObject*, std::int32_t) {}

}  // namespace Tarvel::UI
