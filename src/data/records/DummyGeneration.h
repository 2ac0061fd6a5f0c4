#pragma once
// A record with one array per record type. Nothing creates, reads or sends it;
// it exists so that the formatter registry carries an array of each record.
#include <memory>

#include "data/records/Event.h"
#include "data/records/Item.h"
#include "data/records/PlayerParts.h"
#include "data/records/Quest.h"
#include "data/records/ServerPayload.h"
#include "data/records/Store.h"
#include "data/records/Story.h"
#include "data/records/UserItem.h"
#include "foundation/Types.h"

namespace Data {

class User;

struct DummyGeneration {
    Tarvel::Array<Animation> Dummy1;
    Tarvel::Array<Asset> Dummy2;
    Tarvel::Array<Badge> Dummy3;
    Tarvel::Array<Banner> Dummy4;
    Tarvel::Array<Bonus> Dummy5;
    Tarvel::Array<Chapter> Dummy6;
    Tarvel::Array<Event> Dummy7;
    Tarvel::Array<Ex> Dummy8;
    Tarvel::Array<Friend> Dummy9;
    Tarvel::Array<Hero> Dummy10;
    Tarvel::Array<Item> Dummy12;
    Tarvel::Array<Level> Dummy13;
    Tarvel::Array<Love> Dummy14;
    Tarvel::Array<Present> Dummy15;
    Tarvel::Array<Quest> Dummy16;
    Tarvel::Array<Store> Dummy17;
    Tarvel::Array<UserItem> Dummy18;
    // Never written; a key "Dummy19" in the input is skipped.
    Tarvel::Array<std::shared_ptr<User>> Dummy19;

    bool operator==(const DummyGeneration&) const = default;
};

}  // namespace Data
