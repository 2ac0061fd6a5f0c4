#pragma once
// Installs the screen framework at start-up (again is harmless).
namespace Tarvel::UI {

void InstallFramework();

}  // namespace Tarvel::UI
