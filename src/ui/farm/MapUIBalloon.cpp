// The production balloons: seed, material and recipe pagers, feed, tool and
// harvest balloons, and the production slot cells.
#include "ui/farm/MapUI.h"

namespace Tarvel::UI {

void MapUI::initBalloon() {}
void MapUI::OpenBalloon(Vector3, std::int32_t, ItemAction) {}
void MapUI::OpenHarvest(Vector3, std::int32_t, ItemAction) {}
bool MapUI::AddSlot(std::int32_t, std::int32_t) {
    return false;
}
void MapUI::showFingerGesture(const std::string&, Vector3) {}
void MapUI::createCraftingGrid(const ::Data::Item&) {}
void MapUI::createIncubatorGrid(std::int32_t) {}
void MapUI::createBalloonAnimal(const ::Data::Item&) {}
void MapUI::createBalloonObstacle(const ::Data::Item&) {}
void MapUI::createHarvest() {}
void MapUI::createSlot(SceneObject*, std::int32_t, std::int32_t) {}

}  // namespace Tarvel::UI
