// Members that reach past the record: the Base64 copies a record keeps of
// another (a production or quest slot's recipe or quest, a friend's snapshot,
// through the record codec the serialiser installs), the item row of an entry
// and a reader's chapter.
#include <string_view>

#include "data/CoreServices.h"
#include "data/GameState.h"
#include "data/RecordCodec.h"
#include "data/player/User.h"
#include "data/records/Crafting.h"
#include "data/records/PlayerParts.h"
#include "data/records/Quest.h"
#include "data/records/Story.h"
#include "data/records/UserItem.h"
#include "platform/base/Errors.h"
#include "platform/codec/Base64.h"

namespace Data {

namespace {

// The slot copy's bytes: Base64 of the LZ4 container. A missing text fails like
// a conversion of nothing.
platform::codec::Bytes SlotCopyBytes(const Tarvel::String& serialize) {
    if (serialize.IsNull()) throw platform::ArgumentNullException("Serialize");
    return platform::codec::Base64Decode(serialize.view());
}

}  // namespace

Tarvel::String Crafting::Serialize() const {
    return Tarvel::String(
        platform::codec::Base64Encode(Tarvel::RecordCodec::Get()->EncodeCrafting(*this)));
}

Tarvel::String Quest::Serialize() const {
    return Tarvel::String(
        platform::codec::Base64Encode(Tarvel::RecordCodec::Get()->EncodeQuest(*this)));
}

::Data::Crafting UserCrafting::Crafting() const {
    return Tarvel::RecordCodec::Get()->DecodeCrafting(SlotCopyBytes(Serialize));
}

::Data::Quest UserCrafting::Quest() const {
    return Tarvel::RecordCodec::Get()->DecodeQuest(SlotCopyBytes(Serialize));
}

double UserCrafting::Countdown() const {
    const double seconds = TimeLimit().TotalSeconds();
    if (!(seconds > 0)) return 0;
    return RemainingFraction(seconds, Crafting().FixSecond);
}

std::optional<::Data::Item> UserItem::Item() const {
    return Tarvel::GameState::GetItem(Code);
}

std::optional<::Data::Item> UserCrafting::Item() const {
    return Tarvel::GameState::GetItem(Crafting().Code);
}

::Data::Chapter Reader::Chapter() const {
    return Tarvel::CoreServices::Get()->LoadChapter(ChapterId);
}

std::shared_ptr<User> Friend::User() const {
    if (Serialize.IsNull()) throw platform::ArgumentNullException("Serialize");
    const auto bytes = platform::codec::Base64Decode(Serialize.view());
    return ::Data::User::DeserializeOther(bytes);
}

}  // namespace Data
