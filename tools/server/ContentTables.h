#pragma once
// What the server reads from the built content folder:
//   manifest.json                  the asset index (entries by chapter)
//   tables/shop.bytes              the item table (trade checks)
//   tables/gacha/{Deco,Story,Event}.bytes   gacha tables (Gacha[]; Rate is the weight)
//   tables/loginbonus.bytes        login-bonus days (Bonus[], grouped by Category)
//   tables/starter.json            a new player's farm, coins (see StarterTables)
//   levels.bytes (by the manifest) the level table (Level[])
// Missing files leave their table empty; a file that does not decode is an
// error at start-up.
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "data/records/Item.h"
#include "data/records/Quest.h"
#include "data/records/ServerPayload.h"

namespace Tarvel::Server {

struct ManifestEntry {
    std::int64_t chapter = 0;  // 0: needed by every chapter
    ::Data::Asset asset;       // Url holds the file name under the content folder
};

// What a new player starts with besides the first level and the items'
// initial counts: {"Coin": n, "Objects": [{"Code": c, "Tile": [x, y],
// "Crop": recipe code (optional, ripe at the start)}], "Options": [{"Code":
// option code, "Flag": on}]}.
struct StarterObject {
    std::string code;
    std::int32_t x = 0, y = 0;
    std::string crop;
    // Placed under construction: done the item's build time after the start.
    bool building = false;
};
struct StarterTables {
    std::int64_t coin = 0;
    // Free crystals of a new player.
    std::int64_t gem = 0;
    // Storage capacities of a new player (0: left as the record has them).
    std::int64_t maxSilo = 0;
    std::int64_t maxWarehouse = 0;
    // Empty sale slots of a new player's wagon.
    std::int64_t wagonSlots = 0;
    std::vector<StarterObject> objects;
    // The on/off options of a new player, in the order the options dialog
    // lists them.
    std::vector<std::pair<std::string, bool>> options;
};

struct ContentTables {
    std::vector<ManifestEntry> manifest;
    std::map<std::string, ::Data::Item> items;
    std::map<::Data::GachaCategory, std::vector<::Data::Gacha>> gacha;
    // Series in category order, each day list in table order.
    std::map<::Data::BonusCategory, std::vector<::Data::Bonus>> loginBonus;
    std::vector<::Data::Level> levels;
    // The story characters, by code: those with a profile "Hero/{code}.bytes".
    std::set<std::string> heroes;
    StarterTables starter;

    // Reads the folder (an empty path gives empty tables). Throws
    // std::runtime_error naming the file that does not read.
    static ContentTables Load(const std::string& folder);
};

}  // namespace Tarvel::Server
