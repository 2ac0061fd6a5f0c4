// The build menu of the farm screen (built by the farm views).
#include "ui/farm/MapUI.h"
#include "ui/farm/views/MapUIViews.h"

namespace Tarvel::UI {

void MapUI::initNav() {
    ViewsOf(*this).initNav();
}
void MapUI::TriggerNav(::Data::ItemCategory category) {
    ViewsOf(*this).TriggerNav(category);
}
void MapUI::openNav(std::optional<::Data::ItemCategory> category) {
    ViewsOf(*this).openNav(category);
}
void MapUI::CloseNav() {
    ViewsOf(*this).CloseNav();
}
void MapUI::createShopGrid(bool fadeIn) {
    ViewsOf(*this).createShopGrid(fadeIn);
}

}  // namespace Tarvel::UI
