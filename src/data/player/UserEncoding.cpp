// The player record's encodings: the player file, the request body, the friend
// snapshot and the decoding of server replies, through the installed record
// codec.
#include "data/RecordCodec.h"
#include "data/player/User.h"
#include "platform/codec/Base64.h"

namespace Data {

using UserPtr = std::shared_ptr<User>;

platform::codec::Bytes User::encodePlain(const User& u) {
    return Tarvel::RecordCodec::Get()->EncodeUser(u, false);
}

platform::codec::Bytes User::encodeFile() const {
    return Tarvel::RecordCodec::Get()->EncodeUser(*this, true);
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
    return Tarvel::RecordCodec::Get()->DecodeUser(buf, lz4);
}

UserPtr User::DeserializeOther(platform::codec::ByteView buf) {
    UserPtr u = Deserialize(buf, false);
    if (u) {
        u->SetUUID(Tarvel::String());
        u->SetExtendCode(Tarvel::String());
    }
    return u;
}

}  // namespace Data
