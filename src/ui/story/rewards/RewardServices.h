#pragma once
// The reward screens' registration, which fills their members of
// ScreenServices (the draw request, the login bonus series, the curtain and
// the game tables) from the game-state manager.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/SceneName.h"
#include "core/Screens.h"
#include "data/player/User.h"
#include "data/records/Event.h"
#include "data/records/Item.h"
#include "data/records/ServerPayload.h"
#include "data/records/Store.h"
#include "data/records/Story.h"
#include "platform/engine/Scene.h"
#include "platform/rx/Observable.h"

namespace Tarvel::UI {

// Shorthand of the member that every caller guards the same way.
namespace Rewards {

std::optional<::Data::Item> GetItem(const std::string& code);
}  // namespace Rewards

// Fills the rewards' members of ScreenServices from the game-state manager and
// registers the reward screens and dialogs with the dialog table.
void RegisterRewardScreens();

}  // namespace Tarvel::UI
