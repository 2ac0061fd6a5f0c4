#pragma once
// The layout of the player record: a map of 40 keys in the record's key order.
//
// Writing reads every value through the record's getters. Reading constructs a
// record (its lock only) and assigns the 40 values in key order:
//  - plain properties through their plain setters;
//  - collections through the collection rule, so their change hooks are bound
//    to the decoded record;
//  - every value-rule property, Exp included, is stored as it was read: no rule
//    with side effects runs inside a decode (no level-up, no challenge step, no
//    behaviour record, no change of the global sound-effect volume), and a
//    record at the top level keeps its experience.
#include <cstdint>
#include <memory>
#include <optional>

#include "data/player/User.h"
#include "serialization/BuiltinFormatters.h"
#include "serialization/Layout.h"
#include "serialization/RecordFormatter.h"
#include "serialization/layouts/RowLayouts.h"
#include "serialization/layouts/StateLayouts.h"

namespace Data {

// Stores decoded values into a record without running the value rules.
struct UserFieldAccess {
    static void Name(User& u, Tarvel::String v) { u.name_ = std::move(v); }
    static void NickName(User& u, Tarvel::String v) { u.nickName_ = std::move(v); }
    static void Message(User& u, Tarvel::String v) { u.message_ = std::move(v); }
    static void MaxSilo(User& u, std::int64_t v) { u.maxSilo_ = v; }
    static void MaxWarehouse(User& u, std::int64_t v) { u.maxWarehouse_ = v; }
    static void MainChapterId(User& u, std::int64_t v) { u.mainChapterId_ = v; }
    static void TutorialCode(User& u, ::Data::TutorialCode v) { u.tutorialCode_ = v; }
    static void Lv(User& u, ::Data::Level v) { u.lv_ = v; }
    static void NextLv(User& u, std::optional<::Data::Level> v) { u.nextLv_ = v; }
    static void Coin(User& u, ::Data::Property v) { u.coin_ = v; }
    static void Gem(User& u, ::Data::Property v) { u.gem_ = v; }
    static void Tickets(User& u, Tarvel::Array<::Data::Property> v) { u.tickets_ = std::move(v); }
    static void TargetHeroCode(User& u, Tarvel::String v) { u.targetHeroCode_ = std::move(v); }
    static void Exp(User& u, std::int64_t v) { u.exp_ = v; }
    static void Avatar(User& u, ::Data::Avatar v) { u.avatar_ = std::move(v); }
    static void Voice(User& u, ::Data::Audio v) { u.voice_ = v; }
    static void Se(User& u, ::Data::Audio v) { u.se_ = v; }
    static void Bgm(User& u, ::Data::Audio v) { u.bgm_ = v; }
};

}  // namespace Data

namespace Tarvel::Formatters {

// Key "K" read through the getter K() and stored through SetK() (plain and
// collection properties: collections get their change hook).
#define TARVEL_USER_PLAIN(K, V)                               \
    Accessor<::Data::User, V>(                                \
        #K, [](const ::Data::User& u) -> V { return u.K(); }, \
        [](::Data::User& u, V v) { u.Set##K(std::move(v)); })
// Key "K" read through the getter K() and stored as read, without its rule.
#define TARVEL_USER_STORE(K, V)                               \
    Accessor<::Data::User, V>(                                \
        #K, [](const ::Data::User& u) -> V { return u.K(); }, \
        [](::Data::User& u, V v) { ::Data::UserFieldAccess::K(u, std::move(v)); })

template <>
struct Layout<::Data::User> {
    using U = ::Data::User;
    static constexpr bool kIsClass = true;
    // clang-format off
    static constexpr auto kFields = std::make_tuple(
        TARVEL_USER_PLAIN(Id, std::int64_t),
        TARVEL_USER_PLAIN(UUID, ::Tarvel::String),
        TARVEL_USER_STORE(Name, ::Tarvel::String),
        TARVEL_USER_STORE(NickName, ::Tarvel::String),
        TARVEL_USER_STORE(Message, ::Tarvel::String),
        TARVEL_USER_PLAIN(Birthday, ::Tarvel::String),
        TARVEL_USER_PLAIN(Incentive, std::int16_t),
        TARVEL_USER_STORE(MaxSilo, std::int64_t),
        TARVEL_USER_STORE(MaxWarehouse, std::int64_t),
        TARVEL_USER_STORE(MainChapterId, std::int64_t),
        TARVEL_USER_STORE(TutorialCode, ::Data::TutorialCode),
        TARVEL_USER_STORE(Lv, ::Data::Level),
        TARVEL_USER_STORE(NextLv, std::optional<::Data::Level>),
        TARVEL_USER_STORE(Coin, ::Data::Property),
        TARVEL_USER_STORE(Gem, ::Data::Property),
        TARVEL_USER_STORE(Tickets, ::Tarvel::Array<::Data::Property>),
        TARVEL_USER_STORE(TargetHeroCode, ::Tarvel::String),
        TARVEL_USER_STORE(Exp, std::int64_t),
        TARVEL_USER_PLAIN(Badges, std::shared_ptr<U::BadgeList>),
        TARVEL_USER_STORE(Avatar, ::Data::Avatar),
        TARVEL_USER_PLAIN(Item, std::shared_ptr<U::ItemDictionary>),
        TARVEL_USER_PLAIN(Option, std::shared_ptr<U::OptionDictionary>),
        TARVEL_USER_PLAIN(Events, std::shared_ptr<U::EventDictionary>),
        TARVEL_USER_PLAIN(Reader, std::shared_ptr<U::ReaderDictionary>),
        TARVEL_USER_PLAIN(Present, std::shared_ptr<U::PresentList>),
        TARVEL_USER_PLAIN(Wagon, std::shared_ptr<U::WagonList>),
        TARVEL_USER_PLAIN(Mapping, std::shared_ptr<U::MappingList>),
        TARVEL_USER_PLAIN(Characters, std::shared_ptr<U::CharacterDictionary>),
        TARVEL_USER_PLAIN(Follows, std::shared_ptr<U::FriendList>),
        TARVEL_USER_PLAIN(Followers, std::shared_ptr<U::FriendList>),
        TARVEL_USER_PLAIN(ExtendCode, ::Tarvel::String),
        TARVEL_USER_PLAIN(Like, std::int64_t),
        TARVEL_USER_PLAIN(ExecLike, std::int64_t),
        TARVEL_USER_STORE(Voice, ::Data::Audio),
        TARVEL_USER_STORE(Se, ::Data::Audio),
        TARVEL_USER_STORE(Bgm, ::Data::Audio),
        TARVEL_USER_PLAIN(IsBot, bool),
        TARVEL_USER_PLAIN(LastLoginTime, std::int64_t),
        TARVEL_USER_PLAIN(Platform, ::Tarvel::String),
        TARVEL_USER_PLAIN(Language, ::Tarvel::String));
    // clang-format on
};

#undef TARVEL_USER_PLAIN
#undef TARVEL_USER_STORE

}  // namespace Tarvel::Formatters

namespace Tarvel::Formatters::Data {

// The player record; its value is std::shared_ptr<::Data::User> (nil <-> none).
class UserFormatter final : public RecordFormatter<std::shared_ptr<::Data::User>> {};
// The change topics, as a 32-bit integer.
class TargetFormatter final : public EnumFormatter<::Data::User::Target> {};

}  // namespace Tarvel::Formatters::Data

namespace Tarvel::Resolvers {

class RegistryTable;

// Adds the change topics, the player record, its ten observable collections and
// the array of player records to the generated registry table.
void RegisterUserFormatters(RegistryTable& table);

}  // namespace Tarvel::Resolvers
