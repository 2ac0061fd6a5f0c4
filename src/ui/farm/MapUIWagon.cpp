// The wagon view of the farm screen (built by the farm views).
#include "ui/farm/MapUI.h"
#include "ui/farm/views/MapUIViews.h"

namespace Tarvel::UI {

void MapUI::initWagon() {
    ViewsOf(*this).initWagon();
}
void MapUI::OpenWagon(Vector3 worldPos, std::int32_t index) {
    ViewsOf(*this).OpenWagon(worldPos, index);
}
void MapUI::createWagonGrid() {
    ViewsOf(*this).createWagonGrid();
}

}  // namespace Tarvel::UI
