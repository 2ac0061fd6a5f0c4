#pragma once
// The first record of a new player: the starting farm (placed buildings,
// fields with ripe wheat), the first level, the starting coins, the storage
// capacities, the empty wagon slots and the starting stock of every item with
// an initial count. The farm tutorial begins on this farm: it has the player
// harvest the wheat, sow again and feed the chickens.
#include <cstdint>

#include "data/player/User.h"
#include "tools/server/ContentTables.h"

namespace Tarvel::Server {

// Fills a fresh record (level 0, nothing placed). A record that already has
// a level or placed objects is left as it is. `now` is in Unix seconds.
void GiveStarterFarm(::Data::User& u, const ContentTables& tables, std::int64_t now);

// Adds the starting options the record lacks (a record made before they were
// given has none, and the options dialog then lists nothing to switch);
// false when it had them all.
bool GiveStarterOptions(::Data::User& u, const ContentTables& tables);

}  // namespace Tarvel::Server
