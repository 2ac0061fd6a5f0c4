#pragma once
// The record encodings the player rules use: the whole player record (player
// file, snapshots, friend copies) and the LZ4 copies of a recipe or quest kept
// in a production slot. The record serialiser sits above the rules and
// installs its implementation at start-up (Formatters::InstallRecordCodec,
// serialization/Serializer.h).
#include <memory>

#include "data/records/Crafting.h"
#include "data/records/Quest.h"
#include "platform/codec/MsgPack.h"

namespace Data {
class User;
}

namespace Tarvel {

class RecordCodec {
  public:
    virtual ~RecordCodec() = default;

    // The whole record as plain MessagePack, or with lz4 in the LZ4 container.
    virtual platform::codec::Bytes EncodeUser(const ::Data::User& user, bool lz4) const = 0;
    // The plain encoding into `out`, whose content it replaces and whose
    // capacity it keeps.
    virtual void EncodeUserInto(const ::Data::User& user, platform::codec::Bytes& out) const = 0;
    // A new record decoded from plain MessagePack or the LZ4 container; null
    // for nil. A format error passes to the caller.
    virtual std::shared_ptr<::Data::User> DecodeUser(platform::codec::ByteView bytes,
                                                     bool lz4) const = 0;
    // A recipe or quest in the LZ4 container, and back.
    virtual platform::codec::Bytes EncodeCrafting(const ::Data::Crafting& crafting) const = 0;
    virtual ::Data::Crafting DecodeCrafting(platform::codec::ByteView bytes) const = 0;
    virtual platform::codec::Bytes EncodeQuest(const ::Data::Quest& quest) const = 0;
    virtual ::Data::Quest DecodeQuest(platform::codec::ByteView bytes) const = 0;

    // The installed codec; without one a NotSupportedException.
    static std::shared_ptr<const RecordCodec> Get();
    // Installs a codec (null removes it); returns the one installed before.
    static std::shared_ptr<const RecordCodec> Install(std::shared_ptr<const RecordCodec> codec);
};

}  // namespace Tarvel
