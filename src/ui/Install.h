#pragma once
// The composition root of the screens, at the top of src/ui beside
// ui/Services.h: installs the framework's dialogs and cells, the screens of
// framework/screens and of the story player, and the links between the areas
// (FeatureLinks.h); the farm's and the rewards' screens follow in
// InstallServices and InstallClient. Installing again is harmless.
#include <exception>

namespace Tarvel::UI {

void InstallFramework();

// Shows a game error that escaped a handler on the current screen (posted to
// the main thread when it escaped elsewhere); other errors are left to the log.
void ShowEscapedFailure(std::exception_ptr error);

}  // namespace Tarvel::UI
