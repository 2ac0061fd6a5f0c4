#pragma once
// Start-up wiring of the screens into the layers below them.
namespace Tarvel::UI {

// Installs what every layer provides below it: the registry entries of the
// screens' enumerations, after the map's services (Map::InstallServices),
// which install the application core's and the serialiser's. The program calls
// it once at start-up, before any record is read; calling it again changes
// nothing.
void InstallServices();

}  // namespace Tarvel::UI
