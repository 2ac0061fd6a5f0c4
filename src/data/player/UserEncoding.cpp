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
    // A reduced record without subjects: its setters publish nothing. It holds
    // what the friend and wagon lists show (names, level, likes), not the farm
    // or the wagons: a follow entry is uploaded with the follower's record and
    // must not carry the followed player's farm (a visit loads that itself).
    User snapshot;
    snapshot.SetId(Id());
    snapshot.SetName(Name());
    snapshot.SetNickName(NickName());
    snapshot.SetLike(Like());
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
