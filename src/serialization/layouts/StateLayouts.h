/*
 * Describes the wire form of the server payloads and the player-state records, using the same
 * scheme as RowLayouts.h: a key table for each record, then an empty named formatter class on top
 * of it. Most entries point straight at a data member. Property and the Flag of Audio go through a
 * getter and a setter instead, since their values are computed or checked by the record's own
 * methods. StateLayouts.cpp registers the classes, so a new record needs a table, a class and an
 * entry there.
 */
#pragma once
// Key tables of the server payloads and of the player-state records, and their
// named formatters (the enumeration formatters are in StateEnumFormatters.h).
#include <cstdint>
#include <tuple>

#include "data/records/DummyGeneration.h"
#include "data/records/PlayerParts.h"
#include "data/records/PlayerState.h"
#include "data/records/Property.h"
#include "data/records/ServerPayload.h"
#include "data/records/UserItem.h"
#include "serialization/Formatter.h"
#include "serialization/Layout.h"
#include "serialization/RecordFormatter.h"
#include "serialization/layouts/RowLayouts.h"

namespace Tarvel::Formatters {

// The same macro as in RowLayouts.h, which this header includes. That header undefines it at its
// end, and this one does so too, so the short name does not leak into the files that include them.
#define TARVEL_F(R, name) Field(#name, &::Data::R::name)

// Reordering these entries reorders the bytes of each encoded asset, and renaming a member changes
// its key. The sender of the payload has to agree on both.
template <>
struct Layout<::Data::Asset> {
    static constexpr bool kIsClass = false;
    static constexpr auto kFields =
        std::make_tuple(TARVEL_F(Asset, Version), TARVEL_F(Asset, Category), TARVEL_F(Asset, Key),
                        TARVEL_F(Asset, Url));
};

template <>
struct Layout<::Data::Banner> {
    static constexpr bool kIsClass = false;
    static constexpr auto kFields =
        std::make_tuple(TARVEL_F(Banner, Url), TARVEL_F(Banner, Category));
};

template <>
struct Layout<::Data::Bonus> {
    static constexpr bool kIsClass = false;
    // Hero, Voice and Present are members of Bonus here, although records with these names have
    // tables of their own. The key comes from the member's name, not from its type.
    static constexpr auto kFields = std::make_tuple(
        TARVEL_F(Bonus, Category), TARVEL_F(Bonus, Day), TARVEL_F(Bonus, Hero),
        TARVEL_F(Bonus, Comment), TARVEL_F(Bonus, Voice), TARVEL_F(Bonus, Present),
        TARVEL_F(Bonus, Background), TARVEL_F(Bonus, Currently), TARVEL_F(Bonus, EndTime));
};

template <>
struct Layout<::Data::Gacha> {
    static constexpr bool kIsClass = false;
    static constexpr auto kFields =
        std::make_tuple(TARVEL_F(Gacha, Rate), TARVEL_F(Gacha, Category), TARVEL_F(Gacha, Code),
                        TARVEL_F(Gacha, ChapterId), TARVEL_F(Gacha, Sub));
};

// IsSub and the Sub of Gacha are different keys in different records; neither is derived from the
// other in these tables.
template <>
struct Layout<::Data::GachaResult> {
    static constexpr bool kIsClass = false;
    static constexpr auto kFields = std::make_tuple(
        TARVEL_F(GachaResult, Gachas), TARVEL_F(GachaResult, Gem), TARVEL_F(GachaResult, IsSub));
};

// Present::SizedByteArray encodes through this table, so a change here also alters the bytes it
// returns.
template <>
struct Layout<::Data::Present> {
    static constexpr bool kIsClass = false;
    static constexpr auto kFields = std::make_tuple(
        TARVEL_F(Present, Id), TARVEL_F(Present, Title), TARVEL_F(Present, Description),
        TARVEL_F(Present, Code), TARVEL_F(Present, Count), TARVEL_F(Present, State),
        TARVEL_F(Present, CreatedTime));
};

// Serialize is a member of the record and a key like the others; listing it does not call the
// serializers' functions of that name. Friend and UserCrafting have such a key as well.
template <>
struct Layout<::Data::Post> {
    static constexpr bool kIsClass = false;
    static constexpr auto kFields =
        std::make_tuple(TARVEL_F(Post, UserId), TARVEL_F(Post, Index), TARVEL_F(Post, Target),
                        TARVEL_F(Post, Serialize));
};

// The part setters run on reading (Purchase first, then NonPurchase), so the
// cap applies to amounts read from bytes.
template <>
struct Layout<::Data::Property> {
    static constexpr bool kIsClass = false;
    // The amounts are reached through methods, not member pointers, so the value type std::int64_t
    // has to be spelled out for each Accessor. The lambdas capture nothing, which lets them be
    // part of a constexpr table. Replacing an entry with a plain field would bypass the setter and
    // with it the cap.
    static constexpr auto kFields = std::make_tuple(
        Accessor<::Data::Property, std::int64_t>(
            "Purchase", [](const ::Data::Property& p) { return p.Purchase(); },
            [](::Data::Property& p, std::int64_t v) { p.SetPurchase(v); }),
        Accessor<::Data::Property, std::int64_t>(
            "NonPurchase", [](const ::Data::Property& p) { return p.NonPurchase(); },
            [](::Data::Property& p, std::int64_t v) { p.SetNonPurchase(v); }));
};

template <>
struct Layout<::Data::Friend> {
    static constexpr bool kIsClass = false;
    static constexpr auto kFields = std::make_tuple(
        TARVEL_F(Friend, Id), TARVEL_F(Friend, FriendUserId), TARVEL_F(Friend, Serialize));
};

// "Flag" is written from the volume; on reading it must be a boolean and is
// dropped, so a read volume setting takes its flag from its volume.
template <>
struct Layout<::Data::Audio> {
    static constexpr bool kIsClass = false;
    // The getter computes the flag at the time of writing, and the empty setter throws the read
    // value away. For example, bytes holding Flag true and Volume 0 give a record whose Flag() is
    // whatever follows from volume 0, not the true that was read. The key still has to stay in the
    // table, or it would vanish from the output.
    static constexpr auto kFields = std::make_tuple(
        Accessor<::Data::Audio, bool>(
            "Flag", [](const ::Data::Audio& a) { return a.Flag(); }, [](::Data::Audio&, bool) {}),
        TARVEL_F(Audio, Volume));
};

// Unlike the Flag of Audio, this one is an ordinary member: what is read is stored and is written
// back unchanged.
template <>
struct Layout<::Data::Option> {
    static constexpr bool kIsClass = false;
    static constexpr auto kFields =
        std::make_tuple(TARVEL_F(Option, Id), TARVEL_F(Option, Code), TARVEL_F(Option, Flag));
};

// The slots are separate keys rather than a list, so another slot means a new member in the record
// and a new entry here.
template <>
struct Layout<::Data::Avatar> {
    static constexpr bool kIsClass = false;
    static constexpr auto kFields =
        std::make_tuple(TARVEL_F(Avatar, Id), TARVEL_F(Avatar, Hair), TARVEL_F(Avatar, Face),
                        TARVEL_F(Avatar, Dress), TARVEL_F(Avatar, Skin), TARVEL_F(Avatar, Hat),
                        TARVEL_F(Avatar, Necklace), TARVEL_F(Avatar, Glasses),
                        TARVEL_F(Avatar, Earring), TARVEL_F(Avatar, Hand), TARVEL_F(Avatar, Bag));
};

template <>
struct Layout<::Data::Wagon> {
    static constexpr bool kIsClass = false;
    static constexpr auto kFields = std::make_tuple(
        TARVEL_F(Wagon, Id), TARVEL_F(Wagon, Code), TARVEL_F(Wagon, Count), TARVEL_F(Wagon, Coin),
        TARVEL_F(Wagon, CreatedTime), TARVEL_F(Wagon, State));
};

// A hero's level state for one player; the descriptive row of the same hero is the separate Hero
// record in RowLayouts.h, and the two tables share the key Code.
template <>
struct Layout<::Data::UserHero> {
    static constexpr bool kIsClass = false;
    static constexpr auto kFields =
        std::make_tuple(TARVEL_F(UserHero, Id), TARVEL_F(UserHero, Code), TARVEL_F(UserHero, Love),
                        TARVEL_F(UserHero, Lv));
};

template <>
struct Layout<::Data::UserEvent> {
    static constexpr bool kIsClass = false;
    static constexpr auto kFields =
        std::make_tuple(TARVEL_F(UserEvent, Id), TARVEL_F(UserEvent, Code),
                        TARVEL_F(UserEvent, Point), TARVEL_F(UserEvent, KeepPoint));
};

// The keys are in lower case with underscores because the macro copies the member names, so these
// members cannot be renamed to match the style of the other records without changing the wire
// keys. The table has three general keys and six purchase and nonpurchase pairs, 3 + 12 = 15,
// which is the most that MessagePack's one-byte map header can count; a sixteenth key would
// lengthen the header to three bytes.
template <>
struct Layout<::Data::Payload> {
    static constexpr bool kIsClass = false;
    static constexpr auto kFields = std::make_tuple(
        TARVEL_F(Payload, action), TARVEL_F(Payload, code), TARVEL_F(Payload, volume),
        TARVEL_F(Payload, gem_purchase), TARVEL_F(Payload, gem_nonpurchase),
        TARVEL_F(Payload, coin_purchase), TARVEL_F(Payload, coin_nonpurchase),
        TARVEL_F(Payload, ticket_a_purchase), TARVEL_F(Payload, ticket_a_nonpurchase),
        TARVEL_F(Payload, ticket_b_purchase), TARVEL_F(Payload, ticket_b_nonpurchase),
        TARVEL_F(Payload, ticket_c_purchase), TARVEL_F(Payload, ticket_c_nonpurchase),
        TARVEL_F(Payload, ticket_d_purchase), TARVEL_F(Payload, ticket_d_nonpurchase));
};

// Crafting, the recipe row, and UserCrafting, the player's entry, are different records with
// different tables; of the two, this one does write its Id.
template <>
struct Layout<::Data::UserCrafting> {
    static constexpr bool kIsClass = false;
    static constexpr auto kFields =
        std::make_tuple(TARVEL_F(UserCrafting, Id), TARVEL_F(UserCrafting, Serialize),
                        TARVEL_F(UserCrafting, FixTime), TARVEL_F(UserCrafting, State),
                        TARVEL_F(UserCrafting, IsBooking));
};

template <>
struct Layout<::Data::UserItem> {
    static constexpr bool kIsClass = false;
    // State, IsDeleted and FixTime are written as stored, with no check that they fit together; a
    // reader of these bytes gets the same combination back.
    static constexpr auto kFields =
        std::make_tuple(TARVEL_F(UserItem, Id), TARVEL_F(UserItem, Code), TARVEL_F(UserItem, Count),
                        TARVEL_F(UserItem, Limit), TARVEL_F(UserItem, Position),
                        TARVEL_F(UserItem, FixTime), TARVEL_F(UserItem, OperationCount),
                        TARVEL_F(UserItem, State), TARVEL_F(UserItem, IsDeleted),
                        TARVEL_F(UserItem, Craftings), TARVEL_F(UserItem, SaveCategory));
};

// Dummy19 (the array of player records) has no key.
template <>
struct Layout<::Data::DummyGeneration> {
    static constexpr bool kIsClass = false;
    // The numbering jumps from Dummy10 to Dummy12, so the table has 17 entries although the last
    // is Dummy18. Do not derive the count from the last number, and keep the gap, since
    // renumbering the members would rename the keys.
    static constexpr auto kFields =
        std::make_tuple(TARVEL_F(DummyGeneration, Dummy1), TARVEL_F(DummyGeneration, Dummy2),
                        TARVEL_F(DummyGeneration, Dummy3), TARVEL_F(DummyGeneration, Dummy4),
                        TARVEL_F(DummyGeneration, Dummy5), TARVEL_F(DummyGeneration, Dummy6),
                        TARVEL_F(DummyGeneration, Dummy7), TARVEL_F(DummyGeneration, Dummy8),
                        TARVEL_F(DummyGeneration, Dummy9), TARVEL_F(DummyGeneration, Dummy10),
                        TARVEL_F(DummyGeneration, Dummy12), TARVEL_F(DummyGeneration, Dummy13),
                        TARVEL_F(DummyGeneration, Dummy14), TARVEL_F(DummyGeneration, Dummy15),
                        TARVEL_F(DummyGeneration, Dummy16), TARVEL_F(DummyGeneration, Dummy17),
                        TARVEL_F(DummyGeneration, Dummy18));
};

#undef TARVEL_F

}  // namespace Tarvel::Formatters

namespace Tarvel::Formatters::Data {

// As in RowLayouts.h, these classes add nothing to their base and serve as names for the registry.
// The argument of the base must be the record that the class is registered for in
// StateLayouts.cpp.
class AssetFormatter final : public RecordFormatter<::Data::Asset> {};
class BannerFormatter final : public RecordFormatter<::Data::Banner> {};
class BonusFormatter final : public RecordFormatter<::Data::Bonus> {};
class GachaFormatter final : public RecordFormatter<::Data::Gacha> {};
class GachaResultFormatter final : public RecordFormatter<::Data::GachaResult> {};
class PresentFormatter final : public RecordFormatter<::Data::Present> {};
class PostFormatter final : public RecordFormatter<::Data::Post> {};
class PropertyFormatter final : public RecordFormatter<::Data::Property> {};
class FriendFormatter final : public RecordFormatter<::Data::Friend> {};
class AudioFormatter final : public RecordFormatter<::Data::Audio> {};
class OptionFormatter final : public RecordFormatter<::Data::Option> {};
class AvatarFormatter final : public RecordFormatter<::Data::Avatar> {};
class WagonFormatter final : public RecordFormatter<::Data::Wagon> {};
class UserHeroFormatter final : public RecordFormatter<::Data::UserHero> {};
class UserEventFormatter final : public RecordFormatter<::Data::UserEvent> {};
class PayloadFormatter final : public RecordFormatter<::Data::Payload> {};
class UserCraftingFormatter final : public RecordFormatter<::Data::UserCrafting> {};
class UserItemFormatter final : public RecordFormatter<::Data::UserItem> {};
class DummyGenerationFormatter final : public RecordFormatter<::Data::DummyGeneration> {};

}  // namespace Tarvel::Formatters::Data

namespace Tarvel::Resolvers {

// Repeats the declaration in RowLayouts.h, which the language allows, so this part of the header
// does not depend on that include.
class RegistryTable;

// Adds the payload and player-state records, their lists, arrays and optionals,
// and the enumerations of StateEnumFormatters.h to the generated registry table.
void RegisterStateFormatters(RegistryTable& table);

}  // namespace Tarvel::Resolvers
