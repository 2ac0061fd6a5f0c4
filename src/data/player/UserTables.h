#pragma once
// Names of the game tables the player record's rules read.
#include <string>

namespace Data::UserTables {

// The file name of the solo quest table ("Mission/Solo.bytes"); its cache key
// (AssetManager::Sign) names the BadDataException of a failed read.
std::string SoloQuestKey();

}  // namespace Data::UserTables
