/*
 * Registers the farm dialogs first, then the farm cells, in one call.
 */
#include "ui/farm/views/RegisterFarmScreen2.h"

#include "ui/farm/dialogs/FarmDialogs.h"
#include "ui/framework/cells/FarmCells.h"

namespace Tarvel::UI {

void RegisterFarmScreen2() {
    RegisterFarmDialogs();
    Cells::RegisterFarmCells();
}

}  // namespace Tarvel::UI
