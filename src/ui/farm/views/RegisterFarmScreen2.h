#pragma once
// Registers the farm screen's small dialogs and the wagon, friend and gacha
// cells with the template and dialog registries.
namespace Tarvel::UI {

void RegisterFarmScreen2();

}  // namespace Tarvel::UI
