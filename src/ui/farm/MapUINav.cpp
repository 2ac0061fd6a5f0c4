// The build menu of the farm screen.
#include "ui/farm/MapUI.h"

namespace Tarvel::UI {

void MapUI::initNav() {}
void MapUI::TriggerNav(::Data::ItemCategory category) {
    openNav(category);
}
void MapUI::openNav(std::optional<::Data::ItemCategory> category) {
    (void)category;
}
void MapUI::CloseNav() {}
void MapUI::createShopGrid(bool fadeIn) {
    (void)fadeIn;
}

}  // namespace Tarvel::UI
