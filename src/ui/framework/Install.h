#pragma once
// Installs the screen framework at start-up (again is harmless).
#include <exception>

namespace Tarvel::UI {

void InstallFramework();

// Shows a game error that escaped a handler on the current screen (posted to
// the main thread when it escaped elsewhere); other errors are left to the log.
void ShowEscapedFailure(std::exception_ptr error);

}  // namespace Tarvel::UI
