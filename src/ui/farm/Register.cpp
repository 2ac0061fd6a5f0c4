// Registration of the farm screen, its cells and its dialogs.
#include "map/Map.h"
#include "map/Registration.h"
#include "platform/engine/Template.h"
#include "ui/farm/MapUI.h"
#include "ui/farm/dialogs/FarmDialogs.h"
#include "ui/farm/dialogs/MissionWarningDialog.h"
#include "ui/framework/DialogRegistry.h"
#include "ui/framework/cells/BoardCells.h"
#include "ui/framework/cells/CraftCells.h"
#include "ui/framework/cells/DragCells.h"
#include "ui/framework/cells/FarmCells.h"

namespace Tarvel::UI {

void RegisterFarmScreen() {
    using platform::engine::ComponentRegistry;
    // The farm scene's map, its layer and its objects' components.
    Map::RegisterComponents();
    ComponentRegistry::Register<MapUI>("MapUI");
    ComponentRegistry::Register<Cells::Create>("Component.Create");
    ComponentRegistry::Register<Cells::Slot>("Component.Slot");
    ComponentRegistry::Register<Cells::Shop>("Component.Shop");
    ComponentRegistry::Register<Cells::Helper>("Component.Helper");
    ComponentRegistry::Register<Cells::Seed>("Component.Seed");
    ComponentRegistry::Register<Cells::Mission>("Component.Mission");
    ComponentRegistry::Register<Cells::Offer>("Component.Offer");
    ComponentRegistry::Register<Cells::Notice>("Component.Notice");
    DialogRegistry::Register<MissionWarningDialog>("MissionWarningDialog");
    // The farm's small dialogs and the wagon, friend and gacha cells.
    RegisterFarmDialogs();
    Cells::RegisterFarmCells();
    // Every dialog opening drops an object being dragged over the map.
    BaseUI::DialogOpening() = [](BaseDialog& dialog) {
        auto* map = Map::Map::Instance();
        if (!map) return;
        const std::string& name = dialog.ClassName();
        map->OnDialog(name == "ChallengeUpDialog" ? Map::DialogKind::ChallengeUp
                      : name == "ConfirmDialog"   ? Map::DialogKind::Confirm
                                                  : Map::DialogKind::Other);
    };
}

}  // namespace Tarvel::UI
