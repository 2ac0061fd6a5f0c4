#pragma once
// Registers the title road, the home and profile screens and their dialogs
// with the dialog table and the template components, installs the title
// road's services and the built-in title scene.
namespace Tarvel::UI {

void RegisterScreens();

}  // namespace Tarvel::UI
