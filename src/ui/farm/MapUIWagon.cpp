// The wagon view of the farm screen.
#include "ui/farm/MapUI.h"

namespace Tarvel::UI {

void MapUI::initWagon() {}
void MapUI::OpenWagon(Vector3 worldPos, std::int32_t index) {
    (void)worldPos;
    (void)index;
}
void MapUI::createWagonGrid() {}

}  // namespace Tarvel::UI
