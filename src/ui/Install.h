#pragma once
// The client's composition root, at the top of src/ui: the one place that
// wires the screens into the layers below them and the areas of the screens
// into one another (the framework's dialogs and cells, the screens of
// framework/screens, the story player, the farm and the rewards, the links
// between the areas of FeatureLinks.h, and the hooks of the widget toolkit).
// Installing again is harmless.
#include <exception>

namespace Tarvel::UI {

// Installs what every layer provides below it: the registry entries of the
// screens' enumerations, after the map's services (Map::InstallServices),
// which install the application core's and the serialiser's; then the
// framework (InstallFramework) and the farm screen. The program calls it once
// at start-up, before any record is read; calling it again changes nothing.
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

// The framework's dialogs and cells, the screens of framework/screens and of
// the story player, the screens' services from the game-state manager and the
// links between the areas.
void InstallFramework();

// Shows a game error that escaped a handler on the current screen (posted to
// the main thread when it escaped elsewhere); other errors are left to the log.
void ShowEscapedFailure(std::exception_ptr error);

}  // namespace Tarvel::UI
