/*
 * Fills the registry table with the formatters of the game-table rows. Containers go in through
 * AddStandard, which needs just the container type, while enumerations and records are paired with
 * the named formatter classes of RowLayouts.h. Registration is by exact C++ type: a record, its
 * array and its optional are three entries, and having one does not supply the others.
 */
#include "serialization/layouts/RowLayouts.h"

#include <cstdint>
#include <optional>

#include "platform/codec/Base64.h"
#include "serialization/GeneratedResolver.h"
#include "serialization/Serializer.h"

namespace Tarvel::Resolvers {

// Adds entries and nothing else; it neither reads nor resets the table. When a row gets a new
// nested type, add that type here together with each container form in which it is used, since the
// compiler does not point out a missing entry.
void RegisterRowFormatters(RegistryTable& table) {
    namespace F = ::Tarvel::Formatters::Data;
    using ::Tarvel::Array;

    // Lists, arrays and optionals of the rows (the list of 64-bit integers is a
    // shared entry of the table itself).
    table.AddStandard<Array<::Data::Gift>>();
    table.AddStandard<Array<::Data::Goal>>();
    // The optional and the array of the same record are unrelated types to the compiler, hence the
    // two entries for CharMotion, and likewise for Voice and Level.
    table.AddStandard<std::optional<::Data::CharMotion>>();
    table.AddStandard<Array<::Data::CharMotion>>();
    table.AddStandard<Array<::Data::Document>>();
    table.AddStandard<Array<::Data::Material>>();
    table.AddStandard<Array<::Data::Animation>>();
    table.AddStandard<Array<::Data::Badge>>();
    table.AddStandard<Array<::Data::Chapter>>();
    table.AddStandard<Array<::Data::EventReward>>();
    table.AddStandard<Array<::Data::Event>>();
    table.AddStandard<Array<::Data::Devote>>();
    table.AddStandard<Array<::Data::Ex>>();
    table.AddStandard<Array<::Data::Hero>>();
    table.AddStandard<Array<::Data::ItemLevel>>();
    table.AddStandard<Array<::Data::Crafting>>();
    // LoveBonus is entered as an optional and as a record, but not as an array.
    table.AddStandard<std::optional<::Data::LoveBonus>>();
    table.AddStandard<Array<::Data::Item>>();
    table.AddStandard<Array<::Data::Level>>();
    table.AddStandard<std::optional<::Data::Voice>>();
    table.AddStandard<Array<::Data::Voice>>();
    table.AddStandard<Array<::Data::Love>>();
    table.AddStandard<Array<::Data::Quest>>();
    table.AddStandard<Array<::Data::Store>>();
    table.AddStandard<Array<::Data::Section>>();
    table.AddStandard<std::optional<::Data::Level>>();

    // Enumerations.
    table.Add<::Data::StoryCategory, F::StoryCategoryFormatter>();
    // The first template argument is the key type, the second the formatter class that handles it;
    // the formatter's base must be instantiated with that same enumeration.
    table.Add<::Data::EventCategory, F::EventCategoryFormatter>();
    table.Add<::Data::ItemCategory, F::ItemCategoryFormatter>();
    table.Add<::Data::SaveCategory, F::SaveCategoryFormatter>();
    table.Add<::Data::ItemRare, F::ItemRareFormatter>();
    table.Add<::Data::MissionCategory, F::MissionCategoryFormatter>();
    table.Add<::Data::StoreCategory, F::StoreCategoryFormatter>();
    // SeType belongs to the top-level Tarvel namespace, so its formatter sits in the matching
    // Formatters::Tarvel and the alias F does not reach it.
    table.Add<::Tarvel::SeType, ::Tarvel::Formatters::Tarvel::SeTypeFormatter>();

    // Records.
    table.Add<::Data::Animation, F::AnimationFormatter>();
    table.Add<::Data::Gift, F::GiftFormatter>();
    table.Add<::Data::Goal, F::GoalFormatter>();
    table.Add<::Data::Badge, F::BadgeFormatter>();
    table.Add<::Data::CharMotion, F::CharMotionFormatter>();
    table.Add<::Data::Document, F::DocumentFormatter>();
    table.Add<::Data::Chapter, F::ChapterFormatter>();
    table.Add<::Data::Material, F::MaterialFormatter>();
    table.Add<::Data::Crafting, F::CraftingFormatter>();
    table.Add<::Data::Devote, F::DevoteFormatter>();
    table.Add<::Data::EventReward, F::EventRewardFormatter>();
    table.Add<::Data::Event, F::EventFormatter>();
    table.Add<::Data::Ex, F::ExFormatter>();
    table.Add<::Data::Hero, F::HeroFormatter>();
    table.Add<::Data::ItemLevel, F::ItemLevelFormatter>();
    table.Add<::Data::LoveBonus, F::LoveBonusFormatter>();
    table.Add<::Data::Item, F::ItemFormatter>();
    table.Add<::Data::Level, F::LevelFormatter>();
    table.Add<::Data::Voice, F::VoiceFormatter>();
    table.Add<::Data::Love, F::LoveFormatter>();
    table.Add<::Data::Quest, F::QuestFormatter>();
    table.Add<::Data::Store, F::StoreFormatter>();
    // Reader, like Story below, is entered as a record alone; this function adds no array or
    // optional of either.
    table.Add<::Data::Reader, F::ReaderFormatter>();
    table.Add<::Data::Section, F::SectionFormatter>();
    table.Add<::Data::Story, F::StoryFormatter>();
}

}  // namespace Tarvel::Resolvers
