// Registration of the farm screen, its cells and its dialogs.
#include "map/Map.h"
#include "platform/engine/Template.h"
#include "ui/farm/MapUI.h"
#include "ui/farm/dialogs/MissionWarningDialog.h"
#include "ui/framework/DialogRegistry.h"

namespace Tarvel::UI {

void RegisterFarmScreen() {
    platform::engine::ComponentRegistry::Register<MapUI>("MapUI");
    DialogRegistry::Register<MissionWarningDialog>("MissionWarningDialog");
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
