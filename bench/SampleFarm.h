#pragma once
// Sample farms for the benchmarks.
//   AddSampleFarm      the record benchmarks' farm: 500 stock entries and
//                      1,000 placed objects with three production slots each
//   AddGrownFarm       a grown farm of shipped decorations and obstacles, one
//                      on every other cell, spiralling out from the centre
//                      (as the play driver's "farm" step grows one)
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "data/player/User.h"
#include "foundation/Util.h"
#include "map/TemplateCells.h"

namespace bench {

inline void AddSampleFarm(Data::User& user) {
    for (int i = 0; i < 500; ++i) {
        Data::UserItem entry;
        entry.Id = "0e5f7a2c-1b3d-11ef-9a4e-0242ac12" + std::to_string(1000 + i);
        entry.Code = "item_" + std::to_string(i);
        entry.Count = i * 3;
        entry.Limit = i;
        user.Item()->Add(entry.Code, entry);
    }
    for (int i = 0; i < 1000; ++i) {
        Data::UserItem placed;
        placed.Id = "7c1d9e40-1b3d-11ef-8f2a-0242ac13" + std::to_string(1000 + i);
        placed.Code = i % 3 == 0 ? "field" : "bakery";
        placed.Position = std::to_string(i % 40) + "x" + std::to_string(i / 40) + "x0";
        placed.FixTime = 1714554000 + i;
        placed.State = i % 5;
        std::vector<Data::UserCrafting> slots;
        for (int s = 0; s < 3; ++s) {
            Data::UserCrafting slot;
            slot.Id = "9a8b7c6d-1b3d-11ef-b1c2-0242ac14" + std::to_string(1000 + s);
            // A realistic Base64 recipe copy (about 120 characters).
            slot.Serialize =
                "haRDb2RlpWJyZWFkokx2AalGaXhTZWNvbmTNDhCmRml4RXhwCqZGaXhHZW0Bqk"
                "JvbnVzUmF0ZcoAAAAAqU1hdGVyaWFsc5GDpENvZGWld2hlYXSlQ291bnQD";
            slot.FixTime = 1714554000 + i + s * 60;
            slots.push_back(slot);
        }
        placed.Craftings = Tarvel::MakeArray(slots);
        user.Mapping()->Add(placed);
    }
}

// The cell of a grown farm's i-th object on a square of `side` objects a side.
inline Tarvel::Map::MapData GrownFarmCell(std::int32_t i, std::int32_t side) {
    Tarvel::Map::MapData m;
    m.X = (i % side) * 2 - side + 1;
    m.Y = (i / side) * 2 - side + 1;
    return m;
}

inline std::int32_t GrownFarmSide(std::int32_t objects) {
    return static_cast<std::int32_t>(std::ceil(std::sqrt(static_cast<double>(objects))));
}

// `objects` placed entries of shipped map templates, each with its skeleton
// and picture: benches and flower beds (decorations) and trees (obstacles).
inline void AddGrownFarm(Data::User& user, std::int32_t objects) {
    static const char* const kCodes[] = {"bench", "flower_bed", "tree_a"};
    const std::int32_t side = GrownFarmSide(objects);
    for (std::int32_t i = 0; i < objects; ++i) {
        Data::UserItem e;
        e.Code = kCodes[i % 3];
        e.Position = Tarvel::Util::VectorToString(GrownFarmCell(i, side).Position());
        user.Mapping()->Add(e);
    }
}

}  // namespace bench
