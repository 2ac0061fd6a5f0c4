#pragma once
// The scenes of the game; a scene's engine name is the member's name. The
// game-state manager names it as DataManager::SceneName.
#include <cstdint>
#include <string>

namespace Tarvel {

enum class SceneName : std::int32_t {
    Top = 0,
    Story = 1,
    Map = 2,
    Dress = 3,
    Home = 4,
    Album = 5,
    Profile = 6,
    Gacha = 7,
    GachaAnimation = 8,
    Shop = 9,
    BookOpen = 10,
    DrugAnimation = 11,
    LoginBonus = 12,
};

// The name of a scene: the member's name ("GachaAnimation").
std::string ToString(SceneName scene);

}  // namespace Tarvel
