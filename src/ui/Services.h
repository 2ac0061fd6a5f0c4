#pragma once
// Start-up wiring of the screens into the layers below them.
namespace Tarvel::UI {

// Installs what every layer provides below it: the registry entries of the
// screens' enumerations, after the map's services (Map::InstallServices),
// which install the application core's and the serialiser's. The program calls
// it once at start-up, before any record is read; calling it again changes
// nothing.
void InstallServices();

// What the game client adds at start-up, after InstallServices: the template
// components of the widgets, 2D physics, skeletons and characters; the sorting
// layers ("Dialog" above "Default"); and the hooks of the widget toolkit into
// the layers beside it: the input router's world hit test on the 2D physics,
// texture downloads on the installed HTTPS transport, and widget sounds on the
// audio back-end; the farm screen's move sparkle and the storage-full dialogs'
// way to the wagon; and the touch feedback (built once, kept across scene
// loads). Calling it again changes nothing.
void InstallClient();

}  // namespace Tarvel::UI
