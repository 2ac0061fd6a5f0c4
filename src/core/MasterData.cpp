/*
 * Loads the game's tables by building a file name, reading the file through AssetManager and
 * decoding it from LZ4 MessagePack. Nearly all loaders go through Decode, which turns a missing
 * file into an exception; LoadShop and LoadMission treat failure in their own way. The Name
 * overloads supply the enumeration part of the file names. No state is kept between calls.
 */
#include "core/MasterData.h"

#include <exception>

#include "core/assets/AssetManager.h"
#include "foundation/Exceptions.h"
#include "platform/base/Errors.h"
#include "platform/base/Format.h"
#include "serialization/Serializer.h"

namespace Tarvel {

namespace {

// Reads and decodes one table. A missing file reaches the decoder as no bytes,
// which it refuses (LoadData has logged the name already).
template <class T>
T Decode(const std::string& file) {
    const auto bytes = AssetManager::LoadData(file);
    // Stops here so that the dereference below never meets an absent result.
    if (!bytes) throw platform::ArgumentNullException("bytes");
    return LZ4MessagePackSerializer::Deserialize<T>(*bytes);
}

std::string Number(std::int64_t v) {
    return platform::Format("{0}", v);
}

}  // namespace

// The returned text becomes part of a path, so it must match the files: EventStory with code "abc"
// leads to "Story/abc/EventStory.bytes".
std::string MasterData::Name(::Data::StoryCategory category) {
    using C = ::Data::StoryCategory;
    switch (category) {
        case C::NoneStory:
            return "NoneStory";
        case C::MainStory:
            return "MainStory";
        case C::LoveStory:
            return "LoveStory";
        case C::AfterStory:
            return "AfterStory";
        case C::GachaStory:
            return "GachaStory";
        case C::EventStory:
            return "EventStory";
    }
    // Reached only by a value outside the enumeration, since each case above returns. The number
    // then ends up in the file name.
    return Number(static_cast<std::int32_t>(category));
}

std::string MasterData::Name(::Data::MissionCategory category) {
    using C = ::Data::MissionCategory;
    switch (category) {
        case C::Solo:
            return "Solo";
        case C::Multi:
            return "Multi";
    }
    return Number(static_cast<std::int32_t>(category));
}

// Used by LoadStore directly after "store", with no separator: Gem gives "storeGem.bytes".
std::string MasterData::Name(::Data::StoreCategory category) {
    using C = ::Data::StoreCategory;
    switch (category) {
        case C::Coin:
            return "Coin";
        case C::Gem:
            return "Gem";
        case C::Ticket:
            return "Ticket";
        case C::Special:
            return "Special";
    }
    return Number(static_cast<std::int32_t>(category));
}

// Used by LoadBoost in the same way: Silo gives "boostSilo.bytes".
std::string MasterData::Name(::Data::SaveCategory category) {
    using C = ::Data::SaveCategory;
    switch (category) {
        case C::Shop:
            return "Shop";
        case C::Silo:
            return "Silo";
        case C::Warehouse:
            return "Warehouse";
    }
    return Number(static_cast<std::int32_t>(category));
}

Array<::Data::UserItem> MasterData::LoadWorld() {
    return Decode<Array<::Data::UserItem>>("tarvel.bytes");
}

Array<::Data::Hero> MasterData::LoadActor() {
    return Decode<Array<::Data::Hero>>("actor.bytes");
}

// Does not use Decode, because a missing file is a normal answer here and gives null. Callers must
// test for that. A file that exists but cannot be decoded is not softened to null.
Array<::Data::Item> MasterData::LoadShop() {
    const auto bytes = AssetManager::LoadData("shop.bytes");
    if (!bytes) return nullptr;
    return LZ4MessagePackSerializer::Deserialize<Array<::Data::Item>>(*bytes);
}

::Data::Story MasterData::LoadStory(::Data::StoryCategory category, const String& code) {
    // Tested before the code, because the main story's path contains none and an empty code is
    // therefore acceptable.
    if (category == ::Data::StoryCategory::MainStory)
        return Decode<::Data::Story>(platform::Format("Story/{0}.bytes", Name(category)));
    // Without this check an empty code would produce a path with an empty folder, such as
    // "Story//LoveStory.bytes".
    if (code.IsNullOrEmpty())
        throw platform::ArgumentException("a story of this category needs a code", "code");
    return Decode<::Data::Story>(platform::Format("Story/{0}/{1}.bytes", code, Name(category)));
}

Array<::Data::Event> MasterData::LoadEvents() {
    return Decode<Array<::Data::Event>>("events.bytes");
}

::Data::Chapter MasterData::LoadChapter(std::int64_t chapterId) {
    // The id is not range-checked; one without a file ends in the missing-file exception of
    // Decode.
    return Decode<::Data::Chapter>(platform::Format("Chapter/{0}.bytes", chapterId));
}

Array<::Data::Love> MasterData::LoadLove(::Data::StoryCategory category) {
    return Decode<Array<::Data::Love>>(platform::Format("Love/{0}.bytes", Name(category)));
}

// Shares the "Love/" folder with the overload above, so a code spelled like a category name would
// read that category's file.
Array<::Data::Love> MasterData::LoadLove(const String& code) {
    return Decode<Array<::Data::Love>>(platform::Format("Love/{0}.bytes", code));
}

Array<::Data::Quest> MasterData::LoadMission(::Data::MissionCategory category) {
    // Built outside the try block because the handler needs the same name for Sign.
    const std::string file = platform::Format("Mission/{0}.bytes", Name(category));
    try {
        return Decode<Array<::Data::Quest>>(file);
    } catch (const std::exception&) {
        // Replaces the cause, so callers cannot tell a missing file from a damaged one; only the
        // signed file name is passed on.
        throw BadDataException(String(AssetManager::Sign(file)));
    }
}

Array<::Data::Store> MasterData::LoadStore(::Data::StoreCategory category) {
    return Decode<Array<::Data::Store>>(platform::Format("store{0}.bytes", Name(category)));
}

Array<::Data::Level> MasterData::LoadLevel() {
    return Decode<Array<::Data::Level>>("levels.bytes");
}

Array<::Data::Animation> MasterData::LoadAnimation() {
    return Decode<Array<::Data::Animation>>("animation.bytes");
}

Array<::Data::Ex> MasterData::LoadBoost(::Data::SaveCategory category) {
    return Decode<Array<::Data::Ex>>(platform::Format("boost{0}.bytes", Name(category)));
}

::Data::Hero MasterData::LoadHero(const String& code) {
    return Decode<::Data::Hero>(platform::Format("Hero/{0}.bytes", code));
}

// Like the other plain loaders, throws on a missing file instead of returning null.
Array<::Data::Badge> MasterData::LoadChallenge() {
    return Decode<Array<::Data::Badge>>("challenge.bytes");
}

}  // namespace Tarvel
