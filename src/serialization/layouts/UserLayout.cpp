// The player record's encodings: the player file, the request body, the friend
// snapshot and the decoding of server replies.
#include "serialization/layouts/UserLayout.h"

#include "platform/codec/Base64.h"
#include "serialization/GeneratedResolver.h"
#include "serialization/SelectableFormatters.h"
#include "serialization/Serializer.h"

namespace Data {

using Tarvel::Formatters::LZ4MessagePackSerializer;
using Tarvel::Formatters::MessagePackSerializer;
using UserPtr = std::shared_ptr<User>;

platform::codec::Bytes User::encodePlain(const User& u) {
    // The formatter takes the record by shared pointer; this one only borrows it.
    const UserPtr borrowed(std::shared_ptr<User>(), const_cast<User*>(&u));
    return MessagePackSerializer::Serialize<UserPtr>(borrowed);
}

platform::codec::Bytes User::encodeFile() const {
    const UserPtr borrowed(std::shared_ptr<User>(), const_cast<User*>(this));
    return LZ4MessagePackSerializer::Serialize<UserPtr>(borrowed);
}

platform::codec::Bytes User::SizedByteArray() const {
    return encodePlain(*this);
}

std::string User::Serialize() const {
    // A reduced record without subjects: its setters publish nothing. The wagon
    // and placed-object lists are shared with this record but keep their hooks
    // here (they are stored into the reduced record's fields directly).
    User snapshot;
    snapshot.SetId(Id());
    snapshot.SetName(Name());
    snapshot.SetNickName(NickName());
    snapshot.SetLike(Like());
    snapshot.wagon_ = wagon_;
    snapshot.mapping_ = mapping_;
    snapshot.SetIsBot(IsBot());
    snapshot.SetTargetHeroCode(TargetHeroCode());
    snapshot.SetTutorialCode(TutorialCode());
    snapshot.SetLv(Lv());
    return platform::codec::Base64Encode(encodePlain(snapshot));
}

UserPtr User::Deserialize(platform::codec::ByteView buf, bool lz4) {
    if (lz4) return LZ4MessagePackSerializer::Deserialize<UserPtr>(buf);
    return MessagePackSerializer::Deserialize<UserPtr>(buf);
}

UserPtr User::DeserializeOther(platform::codec::ByteView buf) {
    UserPtr u = Deserialize(buf, false);
    if (u) {
        u->SetUUID(Tarvel::String());
        u->SetExtendCode(Tarvel::String());
    }
    return u;
}

std::shared_ptr<User> Friend::User() const {
    if (Serialize.IsNull()) throw platform::ArgumentNullException("Serialize");
    const auto bytes = platform::codec::Base64Decode(Serialize.view());
    return ::Data::User::DeserializeOther(bytes);
}

}  // namespace Data

namespace Tarvel::Resolvers {

void RegisterUserFormatters(RegistryTable& table) {
    using U = ::Data::User;
    table.Add<U::Target, Formatters::Data::TargetFormatter>();
    table.Add<std::shared_ptr<U>, Formatters::Data::UserFormatter>();
    // The ten observable collections of the record.
    table.Add<std::shared_ptr<U::BadgeList>, SelectableListFormatter<::Data::Badge>>();
    table.Add<std::shared_ptr<U::ItemDictionary>,
              SelectableDictionaryFormatter<String, ::Data::UserItem>>();
    table.Add<std::shared_ptr<U::OptionDictionary>,
              SelectableDictionaryFormatter<String, ::Data::Option>>();
    table.Add<std::shared_ptr<U::EventDictionary>,
              SelectableDictionaryFormatter<String, ::Data::UserEvent>>();
    table.Add<std::shared_ptr<U::ReaderDictionary>,
              SelectableDictionaryFormatter<std::int64_t, ::Data::Reader>>();
    table.Add<std::shared_ptr<U::PresentList>, SelectableListFormatter<::Data::Present>>();
    table.Add<std::shared_ptr<U::WagonList>, SelectableListFormatter<::Data::Wagon>>();
    table.Add<std::shared_ptr<U::MappingList>, SelectableListFormatter<::Data::UserItem>>();
    table.Add<std::shared_ptr<U::CharacterDictionary>,
              SelectableDictionaryFormatter<String, ::Data::UserHero>>();
    table.Add<std::shared_ptr<U::FriendList>, SelectableListFormatter<::Data::Friend>>();
    // Arrays of whole records.
    table.AddStandard<Array<std::shared_ptr<U>>>();
}

}  // namespace Tarvel::Resolvers
