#pragma once
// The story-text placeholders of the player's own names.
#include <string>
#include <utility>

#include "foundation/Types.h"

namespace Tarvel::CoreEx {

// Every "タルベル;" becomes the displayed player's Name, then every "＜店の名前＞"
// their NickName. Ordinal and left to right; inserted text is not searched
// again for the same placeholder.
// An absent text stays absent.
String TarvelReplace(const String& text);

// The same with the two names given.
String TarvelReplace(const String& text, const String& name, const String& nickName);

// The displayed player's Name and NickName; the application core installs it
// at start-up. Without one both names are empty.
using PlayerNames = std::pair<String, String> (*)();
// Installs the source of the names; returns the one before.
PlayerNames SetPlayerNames(PlayerNames source);
// The installed source, or null.
PlayerNames InstalledPlayerNames();

}  // namespace Tarvel::CoreEx
