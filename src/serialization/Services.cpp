/*
 * Implements the record codec interface on top of the two serializers and installs it for the
 * layers below. Users are coded plain or with LZ4 as the caller asks, while crafting recipes and
 * quests go through the LZ4 serializer. These calls use the default resolver, so the first of them
 * also fixes it; a replacement has to be set earlier.
 */
#include "serialization/Services.h"

#include <memory>

#include "data/RecordCodec.h"
#include "serialization/Serializer.h"
#include "serialization/layouts/RowLayouts.h"
#include "serialization/layouts/UserLayout.h"

namespace Tarvel::Formatters {

namespace {

using UserPtr = std::shared_ptr<::Data::User>;

class SerializerRecordCodec final : public RecordCodec {
  public:
    // The aliasing constructor with an empty owner gives a non-null pointer that deletes nothing.
    // It is valid only while the caller's record lives, and encoding must not write through it,
    // since the const was cast away.
    Bytes EncodeUser(const ::Data::User& user, bool lz4) const override {
        // The formatter takes the record by shared pointer; this one only borrows it.
        const UserPtr borrowed(UserPtr(), const_cast<::Data::User*>(&user));
        return lz4 ? LZ4MessagePackSerializer::Serialize<UserPtr>(borrowed)
                   : MessagePackSerializer::Serialize<UserPtr>(borrowed);
    }
    // If encoding throws, SerializeInto leaves the buffer empty, so the previous content is lost.
    void EncodeUserInto(const ::Data::User& user, Bytes& out) const override {
        const UserPtr borrowed(UserPtr(), const_cast<::Data::User*>(&user));
        MessagePackSerializer::SerializeInto<UserPtr>(borrowed, out);
    }
    // With lz4 set, plain bytes are accepted too, because the LZ4 serializer tests for a container
    // first. Without it, a container is not unpacked.
    UserPtr DecodeUser(ByteView bytes, bool lz4) const override {
        return lz4 ? LZ4MessagePackSerializer::Deserialize<UserPtr>(bytes)
                   : MessagePackSerializer::Deserialize<UserPtr>(bytes);
    }
    // An encoding under 64 bytes comes back plain, so read the result with DecodeCrafting, which
    // takes both forms.
    Bytes EncodeCrafting(const ::Data::Crafting& crafting) const override {
        return LZ4MessagePackSerializer::Serialize(crafting);
    }
    ::Data::Crafting DecodeCrafting(ByteView bytes) const override {
        return LZ4MessagePackSerializer::Deserialize<::Data::Crafting>(bytes);
    }
    Bytes EncodeQuest(const ::Data::Quest& quest) const override {
        return LZ4MessagePackSerializer::Serialize(quest);
    }
    ::Data::Quest DecodeQuest(ByteView bytes) const override {
        return LZ4MessagePackSerializer::Deserialize<::Data::Quest>(bytes);
    }
};

}  // namespace

void InstallServices() {
    // The static keeps one codec for the whole process, so a repeated call installs the same
    // object again.
    static const auto codec = std::make_shared<const SerializerRecordCodec>();
    RecordCodec::Install(codec);
}

}  // namespace Tarvel::Formatters
