/*
 * Registers the components, dialogs and screens in one call, installs the title road's services
 * and then makes the built-in title scene known to the scene table.
 */
#include "ui/framework/screens/RegisterScreens.h"

#include "platform/character/CharacterModel.h"
#include "platform/device/VideoPlayer.h"
#include "platform/engine/Scene.h"
#include "platform/engine/Template.h"
#include "ui/framework/BaseUI.h"
#include "ui/framework/ScreenServices.h"
#include "ui/framework/bars/FooterNav.h"
#include "ui/framework/screens/HomeUI.h"
#include "ui/framework/screens/PagedViews.h"
#include "ui/framework/screens/ProfileUI.h"
#include "ui/framework/screens/SettingDialogs.h"
#include "ui/framework/screens/TitleDialogs.h"
#include "ui/framework/screens/TopUI.h"

namespace Tarvel::UI {

void RegisterScreens() {
    platform::device::RegisterComponents();
    platform::character::CharacterModel::RegisterComponents();
    RegisterTitleDialogs();
    RegisterTitleScreen();
    RegisterSettingDialogs();
    RegisterFooterNav();
    RegisterHomeScreen();
    RegisterPagedViews();
    RegisterProfileScreen();
    ScreenServices::InstallTitleRoad();
    // The title scene ships with the application; every other scene comes
    // from a downloaded bundle.
    const std::string top = BaseUI::LayoutFile("Scenes/Top");
    // A "Top" scene registered earlier is kept, so a repeated call does not replace it. If the
    // layout file does not exist, the scene stays unregistered here and no error is raised.
    if (!platform::engine::Scenes::IsRegistered("Top") && platform::engine::Templates::Exists(top))
        platform::engine::Scenes::RegisterTemplate("Top", top);
}

}  // namespace Tarvel::UI
