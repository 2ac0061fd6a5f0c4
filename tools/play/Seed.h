#pragma once
// A second player for a scenario ("seed_player"): registered with the game
// server as a new player (who gets the starting farm there), then given a
// level and goods on sale in the wagon with the record upload the client
// uses (the whole record, under the topic Wagon: as on a device, a level
// travels in the record and makes no upload of its own). The own player can then follow them, as
// the follow button of a visit does, so that the wagon view offers their farm.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "data/player/User.h"

namespace tarvel_play {

// One line of goods on sale: `count` units of `code` at `price` coins each.
struct SeedGoods {
    std::string code;
    std::int64_t count = 0;
    std::int64_t price = 0;
};

struct SeedSpec {
    std::string name;      // the player's name
    std::string nickname;  // the farm's name
    std::string message;
    std::optional<std::int64_t> level;
    std::vector<SeedGoods> wagon;
    bool follow = false;
    bool followsMe = false;  // they follow the own player
};

// The seed of a "seed_player" or an "own_player" step (the step was checked by
// ParseScenario; the own player has no name in it).
SeedSpec SeedOf(const nlohmann::json& step);

// The record sent with the registration: names and message only, so that the
// server gives it the starting farm.
std::shared_ptr<::Data::User> RegistrationRecord(const SeedSpec& seed);

// What the seed needs of the game tables.
struct SeedTables {
    std::vector<::Data::Level> levels;
    // The storage of an item code (Silo or Warehouse for goods that can be
    // sold); none for a code the item table does not know.
    std::function<std::optional<::Data::SaveCategory>(const std::string&)> storage;
};

// Throws std::runtime_error naming a level or item the tables do not have, or
// goods that no storage takes (no one could buy them).
void CheckSeed(const SeedSpec& seed, const SeedTables& tables);

// Puts the seed over the record the server registered: the level row (and
// the next one) with at least the experience the row asks for, the goods on sale since `nowSeconds`
// in the wagon's empty slots in order (more goods than empty slots get slots of their own). Throws
// as CheckSeed does, before changing anything.
void ApplySeed(::Data::User& record, const SeedSpec& seed, const SeedTables& tables,
               std::int64_t nowSeconds);

}  // namespace tarvel_play
