#pragma once
// The farm the record benchmarks measure: 500 stock entries and 1,000 placed
// objects with three production slots each.
#include <string>
#include <vector>

#include "data/player/User.h"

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

}  // namespace bench
