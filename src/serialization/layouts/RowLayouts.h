/*
 * Ties each game-table record to a compile-time list of key names and member pointers, and gives
 * each record and enumeration a named formatter class. The tables come first, because the
 * formatter classes further down are built on the same records and need the specialised Layout
 * rather than the primary template. RowLayouts.cpp then enters the classes in the registry. A new
 * record therefore needs a table, a formatter class and a registry entry, and a member added to an
 * existing record stays off the wire until its table lists it.
 */
#pragma once
// Key tables of the game-table rows and their nested records, their named
// formatters and the formatters of their enumerations. Each table lists the keys
// in wire order.
//
// The namespace Tarvel::Formatters::Tarvel hides the top-level Tarvel inside
// Tarvel::Formatters, so the top-level namespaces are spelled with "::" here.
#include <tuple>

#include "data/records/Crafting.h"
#include "data/records/Event.h"
#include "data/records/Item.h"
#include "data/records/Quest.h"
#include "data/records/Store.h"
#include "data/records/Story.h"
#include "serialization/Formatter.h"
#include "serialization/Layout.h"
#include "serialization/RecordFormatter.h"

namespace Tarvel::Formatters {

// The member's spelling becomes the key: TARVEL_F(Gift, Code) expands to Field("Code",
// &::Data::Gift::Code). Renaming a member therefore renames its key, and bytes written under the
// old name no longer match. The leading "::" matters because Tarvel::Formatters has a Data
// namespace of its own, which an unqualified Data could find first.
#define TARVEL_F(R, name) Field(#name, &::Data::R::name)

// An explicit specialisation must be declared before anything instantiates Layout for that record;
// otherwise the program is ill-formed. Both members are constexpr, so the table is built by the
// compiler and needs no start-up step. The other tables follow the same shape.
template <>
struct Layout<::Data::Animation> {
    static constexpr bool kIsClass = false;
    static constexpr auto kFields =
        std::make_tuple(TARVEL_F(Animation, Text), TARVEL_F(Animation, FunctionID));
};

template <>
struct Layout<::Data::CharMotion> {
    static constexpr bool kIsClass = false;
    // A tuple keeps a separate type for each entry, as member pointers differ with the record and
    // the member type; an array would need one common type.
    static constexpr auto kFields = std::make_tuple(
        TARVEL_F(CharMotion, Char), TARVEL_F(CharMotion, Motion), TARVEL_F(CharMotion, Face));
};

template <>
struct Layout<::Data::Document> {
    static constexpr bool kIsClass = false;
    // The order here decides the order of the bytes and need not follow the order in which the
    // struct declares its members. Moving an entry changes the encoding of each document although
    // the record itself is unchanged.
    static constexpr auto kFields = std::make_tuple(
        TARVEL_F(Document, SelectNo), TARVEL_F(Document, SpeakName), TARVEL_F(Document, PopupName),
        TARVEL_F(Document, Text), TARVEL_F(Document, PresentCode), TARVEL_F(Document, PresentNum),
        TARVEL_F(Document, CharMotions), TARVEL_F(Document, Background), TARVEL_F(Document, Bgm),
        TARVEL_F(Document, Se), TARVEL_F(Document, Love), TARVEL_F(Document, Still),
        TARVEL_F(Document, TalkCode));
};

template <>
struct Layout<::Data::Chapter> {
    static constexpr bool kIsClass = false;
    // SectionId ends in a small d, while Animation's FunctionID ends in a capital one. The macro
    // copies the case as it stands, so evening out the spelling of the members would change the
    // keys.
    static constexpr auto kFields = std::make_tuple(
        TARVEL_F(Chapter, Id), TARVEL_F(Chapter, Title), TARVEL_F(Chapter, EndProduction),
        TARVEL_F(Chapter, Description), TARVEL_F(Chapter, Documents), TARVEL_F(Chapter, ImageActor),
        TARVEL_F(Chapter, Category), TARVEL_F(Chapter, SectionId));
};

template <>
struct Layout<::Data::Hero> {
    static constexpr bool kIsClass = false;
    static constexpr auto kFields = std::make_tuple(
        TARVEL_F(Hero, Code), TARVEL_F(Hero, Name), TARVEL_F(Hero, Hobby), TARVEL_F(Hero, Height),
        TARVEL_F(Hero, Bodyweight), TARVEL_F(Hero, Blood), TARVEL_F(Hero, Like),
        TARVEL_F(Hero, Hate), TARVEL_F(Hero, Exposition), TARVEL_F(Hero, CharacterVoice),
        TARVEL_F(Hero, IsDisplay), TARVEL_F(Hero, Chapters));
};

template <>
struct Layout<::Data::Voice> {
    static constexpr bool kIsClass = false;
    static constexpr auto kFields =
        std::make_tuple(TARVEL_F(Voice, Comment), TARVEL_F(Voice, Audio), TARVEL_F(Voice, Motion));
};

template <>
struct Layout<::Data::Love> {
    static constexpr bool kIsClass = false;
    static constexpr auto kFields = std::make_tuple(
        TARVEL_F(Love, Code), TARVEL_F(Love, Lv), TARVEL_F(Love, Exp), TARVEL_F(Love, ChapterId),
        TARVEL_F(Love, Title), TARVEL_F(Love, Description), TARVEL_F(Love, Profile),
        TARVEL_F(Love, Voices), TARVEL_F(Love, Category), TARVEL_F(Love, Gem),
        TARVEL_F(Love, Still));
};

template <>
struct Layout<::Data::Section> {
    static constexpr bool kIsClass = false;
    static constexpr auto kFields =
        std::make_tuple(TARVEL_F(Section, Id), TARVEL_F(Section, Chapters));
};

// RegisterRowFormatters enters Story as a single record; code that wants a list of stories has to
// add that container entry first.
template <>
struct Layout<::Data::Story> {
    static constexpr bool kIsClass = false;
    static constexpr auto kFields =
        std::make_tuple(TARVEL_F(Story, Sections), TARVEL_F(Story, Category));
};

template <>
struct Layout<::Data::Reader> {
    static constexpr bool kIsClass = false;
    static constexpr auto kFields =
        std::make_tuple(TARVEL_F(Reader, Id), TARVEL_F(Reader, Category), TARVEL_F(Reader, Code),
                        TARVEL_F(Reader, SectionId), TARVEL_F(Reader, ChapterId),
                        TARVEL_F(Reader, Still), TARVEL_F(Reader, Count));
};

template <>
struct Layout<::Data::Gift> {
    static constexpr bool kIsClass = false;
    // Keys belong to their record. Code, Count, Coin and Exp are independent of the same spellings
    // in other tables, so changing Gift's Exp leaves those of Level and Quest alone.
    static constexpr auto kFields = std::make_tuple(TARVEL_F(Gift, Code), TARVEL_F(Gift, Count),
                                                    TARVEL_F(Gift, Coin), TARVEL_F(Gift, Exp));
};

// Level is registered as a record, as an array and as an optional. All three forms carry records
// described by this one table, so a change here reaches each of them.
template <>
struct Layout<::Data::Level> {
    static constexpr bool kIsClass = false;
    static constexpr auto kFields =
        std::make_tuple(TARVEL_F(Level, Lv), TARVEL_F(Level, Exp), TARVEL_F(Level, Follow),
                        TARVEL_F(Level, ChapterId), TARVEL_F(Level, MissionCount));
};

// Quests are encoded through the LZ4 serializer, which leaves results under 64 bytes plain. The
// ten key names add up to 49 characters; with a length byte for each key, at least one byte for
// each value and one for the map header, that is 49 + 10 + 10 + 1 = 70 bytes, so a quest reaches
// the packing step even with the shortest values.
template <>
struct Layout<::Data::Quest> {
    static constexpr bool kIsClass = false;
    static constexpr auto kFields = std::make_tuple(
        TARVEL_F(Quest, Lv), TARVEL_F(Quest, Title), TARVEL_F(Quest, Category),
        TARVEL_F(Quest, Client), TARVEL_F(Quest, Coin), TARVEL_F(Quest, Exp), TARVEL_F(Quest, Love),
        TARVEL_F(Quest, Offer), TARVEL_F(Quest, Present), TARVEL_F(Quest, Point));
};

template <>
struct Layout<::Data::Goal> {
    static constexpr bool kIsClass = false;
    static constexpr auto kFields =
        std::make_tuple(TARVEL_F(Goal, Id), TARVEL_F(Goal, Description), TARVEL_F(Goal, Value),
                        TARVEL_F(Goal, IsReceived), TARVEL_F(Goal, Present), TARVEL_F(Goal, Name));
};

// Goal is a member here and also the name of the record above. The macro's first argument picks
// the record and its second the member, so the two do not clash.
template <>
struct Layout<::Data::Badge> {
    static constexpr bool kIsClass = false;
    static constexpr auto kFields =
        std::make_tuple(TARVEL_F(Badge, Id), TARVEL_F(Badge, Lv), TARVEL_F(Badge, Code),
                        TARVEL_F(Badge, Name), TARVEL_F(Badge, Progress), TARVEL_F(Badge, Week),
                        TARVEL_F(Badge, Limit), TARVEL_F(Badge, Goal), TARVEL_F(Badge, Index));
};

template <>
struct Layout<::Data::EventReward> {
    static constexpr bool kIsClass = false;
    static constexpr auto kFields = std::make_tuple(
        TARVEL_F(EventReward, Point), TARVEL_F(EventReward, Title), TARVEL_F(EventReward, Present));
};

template <>
struct Layout<::Data::Event> {
    static constexpr bool kIsClass = false;
    // BannerTime is last, apart from StartTime and EndTime. Grouping the three times would look
    // tidier but would change the encoded order.
    static constexpr auto kFields = std::make_tuple(
        TARVEL_F(Event, Code), TARVEL_F(Event, Category), TARVEL_F(Event, Title),
        TARVEL_F(Event, Description), TARVEL_F(Event, StartTime), TARVEL_F(Event, EndTime),
        TARVEL_F(Event, Reward), TARVEL_F(Event, BonusReward), TARVEL_F(Event, ChapterId),
        TARVEL_F(Event, BannerTime));
};

template <>
struct Layout<::Data::Material> {
    static constexpr bool kIsClass = false;
    static constexpr auto kFields = std::make_tuple(
        TARVEL_F(Material, Code), TARVEL_F(Material, Count), TARVEL_F(Material, CraftingCount));
};

// The recipe's Id has no key: it is never written and is skipped on reading.
template <>
struct Layout<::Data::Crafting> {
    static constexpr bool kIsClass = false;
    // The seven key names take 45 characters, so a recipe with very short values can stay below
    // the 64-byte limit of the LZ4 serializer: 45 + 7 length bytes + 7 one-byte values + 1 header
    // byte is 60. Such a recipe is returned plain, a larger one as a container.
    static constexpr auto kFields = std::make_tuple(
        TARVEL_F(Crafting, Code), TARVEL_F(Crafting, Lv), TARVEL_F(Crafting, FixSecond),
        TARVEL_F(Crafting, FixExp), TARVEL_F(Crafting, FixGem), TARVEL_F(Crafting, BonusRate),
        TARVEL_F(Crafting, Materials));
};

template <>
struct Layout<::Data::Devote> {
    static constexpr bool kIsClass = false;
    static constexpr auto kFields =
        std::make_tuple(TARVEL_F(Devote, Code), TARVEL_F(Devote, Count));
};

// As with Goal in Badge, Devote is both a key of this record and the name of the record just
// above, which has its own table.
template <>
struct Layout<::Data::Ex> {
    static constexpr bool kIsClass = false;
    static constexpr auto kFields = std::make_tuple(TARVEL_F(Ex, Limit), TARVEL_F(Ex, Devote));
};

template <>
struct Layout<::Data::Store> {
    static constexpr bool kIsClass = false;
    static constexpr auto kFields = std::make_tuple(
        TARVEL_F(Store, Icon), TARVEL_F(Store, Code), TARVEL_F(Store, Name),
        TARVEL_F(Store, Purchase), TARVEL_F(Store, Category), TARVEL_F(Store, Gate),
        TARVEL_F(Store, Limited), TARVEL_F(Store, Count), TARVEL_F(Store, Otoku),
        TARVEL_F(Store, StartTime), TARVEL_F(Store, EndTime), TARVEL_F(Store, Tickets));
};

template <>
struct Layout<::Data::ItemLevel> {
    static constexpr bool kIsClass = false;
    static constexpr auto kFields =
        std::make_tuple(TARVEL_F(ItemLevel, Lv), TARVEL_F(ItemLevel, Grant));
};

// Besides the record itself, the optional form is registered, but no array. Item uses the same
// spelling for one of its keys.
template <>
struct Layout<::Data::LoveBonus> {
    static constexpr bool kIsClass = false;
    static constexpr auto kFields = std::make_tuple(
        TARVEL_F(LoveBonus, Code), TARVEL_F(LoveBonus, Boost), TARVEL_F(LoveBonus, Description));
};

// With 22 keys this is the longest table here. MessagePack's one-byte map header counts up to 15
// pairs, so an item starts with the three-byte form, a marker followed by the 16-bit count 00 16
// in hex. FixSecond, FixExp, FixGem and Materials also occur in Crafting, but the two tables are
// separate and must be edited separately.
template <>
struct Layout<::Data::Item> {
    static constexpr bool kIsClass = false;
    static constexpr auto kFields = std::make_tuple(
        TARVEL_F(Item, Code), TARVEL_F(Item, Name), TARVEL_F(Item, Coin), TARVEL_F(Item, Tickets),
        TARVEL_F(Item, Gem), TARVEL_F(Item, SaleCoin), TARVEL_F(Item, Levels),
        TARVEL_F(Item, Category), TARVEL_F(Item, InitCount), TARVEL_F(Item, FixSecond),
        TARVEL_F(Item, FixExp), TARVEL_F(Item, FixGem), TARVEL_F(Item, Craftings),
        TARVEL_F(Item, Materials), TARVEL_F(Item, Dimension), TARVEL_F(Item, SaveCategory),
        TARVEL_F(Item, Rare), TARVEL_F(Item, Description), TARVEL_F(Item, LoveBonus),
        TARVEL_F(Item, PassingType), TARVEL_F(Item, SlotCount), TARVEL_F(Item, IsVisible));
};

#undef TARVEL_F

}  // namespace Tarvel::Formatters

namespace Tarvel::Formatters::Data {

// The classes are empty: their behaviour comes from the base, and they exist to give each
// instantiation a name that the registry can refer to. They are final, so a variation belongs in
// the record's Layout or in a different formatter, not in a subclass.
class AnimationFormatter final : public RecordFormatter<::Data::Animation> {};
class BadgeFormatter final : public RecordFormatter<::Data::Badge> {};
class ChapterFormatter final : public RecordFormatter<::Data::Chapter> {};
class CharMotionFormatter final : public RecordFormatter<::Data::CharMotion> {};
class CraftingFormatter final : public RecordFormatter<::Data::Crafting> {};
class DevoteFormatter final : public RecordFormatter<::Data::Devote> {};
class DocumentFormatter final : public RecordFormatter<::Data::Document> {};
class EventFormatter final : public RecordFormatter<::Data::Event> {};
class EventRewardFormatter final : public RecordFormatter<::Data::EventReward> {};
class ExFormatter final : public RecordFormatter<::Data::Ex> {};
class GiftFormatter final : public RecordFormatter<::Data::Gift> {};
class GoalFormatter final : public RecordFormatter<::Data::Goal> {};
class HeroFormatter final : public RecordFormatter<::Data::Hero> {};
class ItemFormatter final : public RecordFormatter<::Data::Item> {};
class ItemLevelFormatter final : public RecordFormatter<::Data::ItemLevel> {};
class LevelFormatter final : public RecordFormatter<::Data::Level> {};
class LoveFormatter final : public RecordFormatter<::Data::Love> {};
class LoveBonusFormatter final : public RecordFormatter<::Data::LoveBonus> {};
class MaterialFormatter final : public RecordFormatter<::Data::Material> {};
class QuestFormatter final : public RecordFormatter<::Data::Quest> {};
class ReaderFormatter final : public RecordFormatter<::Data::Reader> {};
class SectionFormatter final : public RecordFormatter<::Data::Section> {};
class StoreFormatter final : public RecordFormatter<::Data::Store> {};
class StoryFormatter final : public RecordFormatter<::Data::Story> {};
class VoiceFormatter final : public RecordFormatter<::Data::Voice> {};

// Enumerations need no Layout, as they have no keys; the enumeration type given to the base is all
// that tells these classes apart.
class EventCategoryFormatter final : public EnumFormatter<::Data::EventCategory> {};
class ItemCategoryFormatter final : public EnumFormatter<::Data::ItemCategory> {};
class ItemRareFormatter final : public EnumFormatter<::Data::ItemRare> {};
class MissionCategoryFormatter final : public EnumFormatter<::Data::MissionCategory> {};
class SaveCategoryFormatter final : public EnumFormatter<::Data::SaveCategory> {};
class StoreCategoryFormatter final : public EnumFormatter<::Data::StoreCategory> {};
class StoryCategoryFormatter final : public EnumFormatter<::Data::StoryCategory> {};

}  // namespace Tarvel::Formatters::Data

namespace Tarvel::Formatters::Tarvel {

// Inside this namespace a plain Tarvel means Formatters::Tarvel, where SeType is not declared, so
// the leading "::" is required.
class SeTypeFormatter final : public EnumFormatter<::Tarvel::SeType> {};

}  // namespace Tarvel::Formatters::Tarvel

namespace Tarvel::Resolvers {

// A forward declaration is enough for a reference parameter and spares the users of this header
// the include of GeneratedResolver.h; RowLayouts.cpp includes it because it calls members of the
// table.
class RegistryTable;

// Adds the rows' records, enumerations and their lists, arrays and optionals to
// the generated registry table.
void RegisterRowFormatters(RegistryTable& table);

}  // namespace Tarvel::Resolvers
