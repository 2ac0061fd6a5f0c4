#pragma once
// Loaders of the read-only game tables. Each reads its file through
// AssetManager::LoadData (the downloaded copy, else the built-in one) and
// decodes it as LZ4-container MessagePack. Nothing is cached: every call reads
// and decodes the file again.
//
// Where a file name holds an enumeration value it is the member's name
// (MissionCategory::Multi -> "Mission/Multi.bytes"); ids are decimal.
#include <cstdint>
#include <string>

#include "data/records/Event.h"
#include "data/records/Item.h"
#include "data/records/Quest.h"
#include "data/records/Store.h"
#include "data/records/Story.h"
#include "data/records/UserItem.h"
#include "foundation/Types.h"

namespace Tarvel {

class MasterData {
  public:
    MasterData() = delete;

    // "tarvel.bytes": the starting world.
    static Array<::Data::UserItem> LoadWorld();
    // "actor.bytes": every character.
    static Array<::Data::Hero> LoadActor();
    // "shop.bytes": the item table; null when the file exists nowhere.
    static Array<::Data::Item> LoadShop();
    // MainStory: "Story/MainStory.bytes" (the code is ignored); any other
    // category: "Story/{code}/{category}.bytes", and an empty or absent code is
    // an ArgumentException before anything is read.
    static ::Data::Story LoadStory(::Data::StoryCategory category, const String& code);
    // "events.bytes".
    static Array<::Data::Event> LoadEvents();
    // "Chapter/{chapterId}.bytes".
    static ::Data::Chapter LoadChapter(std::int64_t chapterId);
    // "Love/{category}.bytes".
    static Array<::Data::Love> LoadLove(::Data::StoryCategory category);
    // "Love/{code}.bytes" (a character or event code).
    static Array<::Data::Love> LoadLove(const String& code);
    // "Mission/{category}.bytes"; any failure (a missing file included) is a
    // BadDataException carrying AssetManager::Sign of that file name.
    static Array<::Data::Quest> LoadMission(::Data::MissionCategory category);
    // "store{category}.bytes".
    static Array<::Data::Store> LoadStore(::Data::StoreCategory category);
    // "levels.bytes".
    static Array<::Data::Level> LoadLevel();
    // "animation.bytes": the book-scene scripts.
    static Array<::Data::Animation> LoadAnimation();
    // "boost{category}.bytes": the storage expansion steps.
    static Array<::Data::Ex> LoadBoost(::Data::SaveCategory category);
    // "Hero/{code}.bytes".
    static ::Data::Hero LoadHero(const String& code);
    // "challenge.bytes".
    static Array<::Data::Badge> LoadChallenge();

    // Member names as they appear in file names; a value that names no member
    // gives its decimal number.
    static std::string Name(::Data::StoryCategory category);
    static std::string Name(::Data::MissionCategory category);
    static std::string Name(::Data::StoreCategory category);
    static std::string Name(::Data::SaveCategory category);
};

}  // namespace Tarvel
