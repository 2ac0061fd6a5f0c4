// The contents of the generated registry table, in entry order.
//
// Entry numbers are fixed: they follow the table below from 0 to 253. Entries
// whose type this client does not have (the platform packages' enumerations),
// and the second entry of a type that appears twice under two names ("list of
// Chapter" and "array of Chapter" are one C++ type, as are the list and the
// array of Gacha), keep their number through a placeholder type that only this
// file can name, so nothing outside can ever be served by one.
//
// The layout files' own registration functions (RegisterRowFormatters, ...) fill
// tables of their own in their tests; this table names every formatter itself so
// that the numbering does not depend on their order.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "foundation/Types.h"
#include "platform/base/Errors.h"
#include "serialization/GeneratedResolver.h"
#include "serialization/SelectableFormatters.h"
#include "serialization/layouts/RowLayouts.h"
#include "serialization/layouts/StateEnumFormatters.h"
#include "serialization/layouts/StateLayouts.h"
#include "serialization/layouts/UserLayout.h"

namespace Tarvel::Resolvers {

namespace {

// A reserved entry number: a distinct enumeration type per number.
template <int N>
struct Reserved {
    enum class Type : std::int32_t {};
};

template <int N>
void Reserve(RegistryTable& table) {
    using T = typename Reserved<N>::Type;
    table.Add<T, Formatters::EnumFormatter<T>>();
}

template <int First, int... I>
void ReserveRange(RegistryTable& table, std::integer_sequence<int, I...>) {
    (Reserve<First + I>(table), ...);
}

// Guards the numbering: the next entry must get the number `expected`.
void ExpectNext(const RegistryTable& table, std::size_t expected) {
    if (table.Count() != expected)
        throw platform::InvalidOperationException("registry table: entry " +
                                                  std::to_string(table.Count()) + " where entry " +
                                                  std::to_string(expected) + " was expected");
}

}  // namespace

void FillGeneratedResolverTable(RegistryTable& table) {
    namespace F = ::Tarvel::Formatters::Data;
    namespace FT = ::Tarvel::Formatters::Tarvel;
    namespace FG = ::Tarvel::Formatters;
    namespace D = ::Data;
    using U = ::Data::User;
    using std::optional;
    using ::Tarvel::Array;

    // ---- 0-37: lists, arrays and optionals of records -----------------------
    ExpectNext(table, 0);
    table.AddStandard<Array<D::Gift>>();
    table.AddStandard<Array<D::Goal>>();
    table.AddStandard<optional<D::CharMotion>>();
    table.AddStandard<Array<D::CharMotion>>();
    table.AddStandard<Array<D::Document>>();
    table.AddStandard<Array<D::Material>>();
    table.AddStandard<Array<D::Animation>>();
    table.AddStandard<Array<D::Asset>>();
    table.AddStandard<Array<D::Badge>>();
    table.AddStandard<Array<D::Banner>>();
    table.AddStandard<Array<D::Bonus>>();
    table.AddStandard<Array<D::Chapter>>();  // 11: also the list of Chapter
    table.AddStandard<Array<D::EventReward>>();
    table.AddStandard<Array<D::Event>>();
    table.AddStandard<Array<D::Devote>>();
    table.AddStandard<Array<D::Ex>>();
    table.AddStandard<Array<D::Friend>>();
    Reserve<17>(table);  // list of Chapter: entry 11 serves it
    table.AddStandard<Array<D::Hero>>();
    table.AddStandard<Array<std::int64_t>>();
    table.AddStandard<Array<D::ItemLevel>>();
    table.AddStandard<Array<D::Crafting>>();
    table.AddStandard<optional<D::LoveBonus>>();
    table.AddStandard<Array<D::Item>>();
    table.AddStandard<Array<D::Level>>();
    table.AddStandard<optional<D::Voice>>();
    table.AddStandard<Array<D::Voice>>();
    table.AddStandard<Array<D::Love>>();
    table.AddStandard<Array<D::Present>>();
    table.AddStandard<Array<D::Quest>>();
    table.AddStandard<Array<D::Store>>();
    table.AddStandard<Array<D::UserCrafting>>();
    table.AddStandard<Array<D::UserItem>>();
    table.AddStandard<Array<D::Gacha>>();  // 33: also the array of Gacha
    table.AddStandard<optional<D::Property>>();
    table.AddStandard<Array<D::Section>>();
    table.AddStandard<optional<D::Level>>();
    table.AddStandard<Array<D::Property>>();

    // ---- 38-85: enumerations of the game ------------------------------------
    // The application core's, the map's and the screens' own enumerations are
    // open entries: those layers fill them at start-up (AddTableEntries).
    ExpectNext(table, 38);
    table.Open("Tarvel::CameraFade::FadeState");
    table.Add<D::AssetCategory, F::AssetCategoryFormatter>();
    table.Add<D::BannerCategory, F::BannerCategoryFormatter>();
    table.Add<D::BonusCategory, F::BonusCategoryFormatter>();
    table.Add<D::StoryCategory, F::StoryCategoryFormatter>();
    table.Add<D::EventCategory, F::EventCategoryFormatter>();
    table.Add<D::ItemCategory, F::ItemCategoryFormatter>();
    table.Add<D::SaveCategory, F::SaveCategoryFormatter>();
    table.Add<D::ItemRare, F::ItemRareFormatter>();
    table.Add<D::MissionCategory, F::MissionCategoryFormatter>();
    table.Add<D::StoreCategory, F::StoreCategoryFormatter>();
    table.Add<D::GachaCategory, F::GachaCategoryFormatter>();
    table.Add<D::PostTarget, F::PostTargetFormatter>();
    table.Add<D::TutorialCode, F::TutorialCodeFormatter>();
    table.Add<U::Target, F::TargetFormatter>();
    table.Add<D::WagonState, F::WagonStateFormatter>();
    table.Open("Tarvel::SceneName");
    table.Add<::Tarvel::Define::TweenTransactionType, FT::TweenTransactionTypeFormatter>();
    table.Add<::Tarvel::SeType, FT::SeTypeFormatter>();
    table.Open("GetAnimation");
    table.Add<::Tarvel::LazyThreadSafetyMode, FT::LazyThreadSafetyModeFormatter>();
    table.Open("Tarvel::Map::Area::Category");
    table.Open("Tarvel::Map::EventState");
    table.Open("Tarvel::Map::MarkingType");
    table.Open("Tarvel::Map::MarkingFookComponentType");
    table.Open("SingleMoveStaticInterval::MoveType");
    table.Open("MapObjects::Animal::State");
    table.Open("MapObjects::Barn::State");
    table.Open("MapObjects::BaseActor::State");
    table.Open("MapObjects::MapObject::MarkingType");
    table.Open("MapObjects::MapObject::MarkingFookComponentType");
    table.Open("MapObjects::MapObject::MapState");
    table.Open("MapObjects::FarmTree::State");
    table.Open("MapObjects::Field::State");
    table.Open("MapObjects::Home::State");
    table.Open("MapObjects::Incubator::State");
    table.Open("MapObjects::MissionBoard::State");
    table.Open("MapObjects::Obstacle::State");
    table.Open("MapObjects::QuestBoard::State");
    table.Open("MapObjects::Silo::State");
    table.Open("MapObjects::Tuple::State");
    table.Open("MapObjects::UniqueIncubator::State");
    table.Open("MapObjects::Wagon::State");
    table.Open("MapObjects::Warehouse::State");
    table.Open("Tarvel::UI::AlbumUI::Page");
    table.Open("Tarvel::UI::MailboxDialog::MailBoxTabType");
    table.Add<::Cost, FG::CostFormatter>();
    table.Open("Tarvel::UI::GachaAnimationRoot::GachaType");

    // ---- 86-196: enumerations of the platform packages ----------------------
    // No record carries them and nothing asks for them: numbers kept only.
    ExpectNext(table, 86);
    ReserveRange<86>(table, std::make_integer_sequence<int, 111>{});

    // ---- 197-241: records of the game ---------------------------------------
    ExpectNext(table, 197);
    table.Add<D::Animation, F::AnimationFormatter>();
    table.Add<D::Asset, F::AssetFormatter>();
    table.Add<D::Audio, F::AudioFormatter>();
    table.Add<D::Avatar, F::AvatarFormatter>();
    table.Add<D::Gift, F::GiftFormatter>();
    table.Add<D::Goal, F::GoalFormatter>();
    table.Add<D::Badge, F::BadgeFormatter>();
    table.Add<D::Banner, F::BannerFormatter>();
    table.Add<D::CharMotion, F::CharMotionFormatter>();
    table.Add<D::Bonus, F::BonusFormatter>();
    table.Add<D::Document, F::DocumentFormatter>();
    table.Add<D::Chapter, F::ChapterFormatter>();
    table.Add<D::Material, F::MaterialFormatter>();
    table.Add<D::Crafting, F::CraftingFormatter>();
    table.Add<D::Devote, F::DevoteFormatter>();
    table.Add<D::EventReward, F::EventRewardFormatter>();
    table.Add<D::Event, F::EventFormatter>();
    table.Add<D::Ex, F::ExFormatter>();
    table.Add<D::Friend, F::FriendFormatter>();
    table.Add<D::Hero, F::HeroFormatter>();
    table.Add<D::ItemLevel, F::ItemLevelFormatter>();
    table.Add<D::LoveBonus, F::LoveBonusFormatter>();
    table.Add<D::Item, F::ItemFormatter>();
    table.Add<D::Level, F::LevelFormatter>();
    table.Add<D::Voice, F::VoiceFormatter>();
    table.Add<D::Love, F::LoveFormatter>();
    table.Add<D::Present, F::PresentFormatter>();
    table.Add<D::Quest, F::QuestFormatter>();
    table.Add<D::Store, F::StoreFormatter>();
    table.Add<D::UserCrafting, F::UserCraftingFormatter>();
    table.Add<D::UserItem, F::UserItemFormatter>();
    table.Add<D::DummyGeneration, F::DummyGenerationFormatter>();
    table.Add<D::Gacha, F::GachaFormatter>();
    table.Add<D::Property, F::PropertyFormatter>();
    table.Add<D::GachaResult, F::GachaResultFormatter>();
    table.Add<D::Option, F::OptionFormatter>();
    table.Add<D::Payload, F::PayloadFormatter>();
    table.Add<D::Post, F::PostFormatter>();
    table.Add<D::Reader, F::ReaderFormatter>();
    table.Add<D::Section, F::SectionFormatter>();
    table.Add<D::Story, F::StoryFormatter>();
    table.Add<std::shared_ptr<U>, F::UserFormatter>();
    table.Add<D::UserEvent, F::UserEventFormatter>();
    table.Add<D::UserHero, F::UserHeroFormatter>();
    table.Add<D::Wagon, F::WagonFormatter>();

    // ---- 242-251: the player record's observable collections ----------------
    ExpectNext(table, 242);
    table.Add<std::shared_ptr<U::BadgeList>, SelectableListFormatter<D::Badge>>();
    table.Add<std::shared_ptr<U::ItemDictionary>,
              SelectableDictionaryFormatter<String, D::UserItem>>();
    table.Add<std::shared_ptr<U::OptionDictionary>,
              SelectableDictionaryFormatter<String, D::Option>>();
    table.Add<std::shared_ptr<U::EventDictionary>,
              SelectableDictionaryFormatter<String, D::UserEvent>>();
    table.Add<std::shared_ptr<U::ReaderDictionary>,
              SelectableDictionaryFormatter<std::int64_t, D::Reader>>();
    table.Add<std::shared_ptr<U::PresentList>, SelectableListFormatter<D::Present>>();
    table.Add<std::shared_ptr<U::WagonList>, SelectableListFormatter<D::Wagon>>();
    table.Add<std::shared_ptr<U::MappingList>, SelectableListFormatter<D::UserItem>>();
    table.Add<std::shared_ptr<U::CharacterDictionary>,
              SelectableDictionaryFormatter<String, D::UserHero>>();
    table.Add<std::shared_ptr<U::FriendList>, SelectableListFormatter<D::Friend>>();

    // ---- 252-253: arrays of whole records -----------------------------------
    ExpectNext(table, 252);
    table.AddStandard<Array<std::shared_ptr<U>>>();
    Reserve<253>(table);  // array of Gacha: entry 33 serves it

    ExpectNext(table, 254);
}

}  // namespace Tarvel::Resolvers
