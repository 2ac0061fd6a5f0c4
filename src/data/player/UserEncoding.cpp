// The player record's encodings: the player file, the request body, the friend
// snapshot and the decoding of server replies, through the installed record
// codec.
#include "data/RecordCodec.h"
#include "data/player/User.h"
#include "platform/base/Errors.h"
#include "platform/base/Format.h"
#include "platform/codec/Base64.h"

namespace Data {

using UserPtr = std::shared_ptr<User>;

namespace {

// 0001-01-01 00:00:00 and the first second after 9999-12-31 23:59:59, as Unix
// seconds: the moments a date-time can hold.
constexpr std::int64_t kFirstSecond = -62135596800;
constexpr std::int64_t kEndSecond = 253402300800;

bool OutOfRange(std::int64_t unixSeconds) {
    return unixSeconds < kFirstSecond || unixSeconds >= kEndSecond;
}

// Every object on the farm turns its times into date-times each frame; a time
// no date-time can hold would fail it on every frame, so a record holding one
// is refused where it is read.
void CheckTimes(const User& u) {
    const auto& mapping = u.Mapping();
    if (!mapping) return;
    std::int32_t i = 0;
    for (const UserItem& placed : *mapping) {
        auto refuse = [&](std::int64_t t) {
            throw platform::FormatException(platform::Format(
                "placed object {0} ({1}) holds the time {2}, outside the years 1 to 9999", i,
                placed.Code.str(), t));
        };
        if (OutOfRange(placed.FixTime)) refuse(placed.FixTime);
        if (placed.Craftings)
            for (const UserCrafting& slot : *placed.Craftings)
                if (OutOfRange(slot.FixTime)) refuse(slot.FixTime);
        ++i;
    }
}

}  // namespace

platform::codec::Bytes User::encodePlain(const User& u) {
    return Tarvel::RecordCodec::Get()->EncodeUser(u, false);
}

platform::codec::Bytes User::encodeFile() const {
    return Tarvel::RecordCodec::Get()->EncodeUser(*this, true);
}

platform::codec::Bytes User::SizedByteArray() const {
    return encodePlain(*this);
}

void User::SizedByteArrayInto(platform::codec::Bytes& out) const {
    Tarvel::RecordCodec::Get()->EncodeUserInto(*this, out);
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
    UserPtr u = Tarvel::RecordCodec::Get()->DecodeUser(buf, lz4);
    if (u) CheckTimes(*u);
    return u;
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
