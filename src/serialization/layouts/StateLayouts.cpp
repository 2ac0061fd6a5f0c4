#include "serialization/layouts/StateLayouts.h"

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/base/Errors.h"
#include "platform/codec/Base64.h"
#include "serialization/GeneratedResolver.h"
#include "serialization/Serializer.h"
#include "serialization/layouts/StateEnumFormatters.h"

namespace Data {

std::vector<std::uint8_t> Present::SizedByteArray() const {
    return Tarvel::LZ4MessagePackSerializer::Serialize(*this);
}

namespace {

// The slot copy's bytes: Base64 of the LZ4 container. A missing text fails like
// a conversion of nothing.
platform::codec::Bytes SlotCopyBytes(const Tarvel::String& serialize) {
    if (serialize.IsNull()) throw platform::ArgumentNullException("Serialize");
    return platform::codec::Base64Decode(serialize.view());
}

}  // namespace

::Data::Crafting UserCrafting::Crafting() const {
    return Tarvel::LZ4MessagePackSerializer::Deserialize<::Data::Crafting>(
        SlotCopyBytes(Serialize));
}

::Data::Quest UserCrafting::Quest() const {
    return Tarvel::LZ4MessagePackSerializer::Deserialize<::Data::Quest>(SlotCopyBytes(Serialize));
}

double UserCrafting::Countdown() const {
    const double seconds = TimeLimit().TotalSeconds();
    if (!(seconds > 0)) return 0;
    return RemainingFraction(seconds, Crafting().FixSecond);
}

}  // namespace Data

namespace Tarvel::Resolvers {

void RegisterStateFormatters(RegistryTable& table) {
    namespace F = ::Tarvel::Formatters::Data;
    namespace FT = ::Tarvel::Formatters::Tarvel;
    namespace FM = ::Tarvel::Formatters::Tarvel::Map;
    namespace FO = ::Tarvel::Formatters::MapObjects;
    namespace FU = ::Tarvel::Formatters::Tarvel::UI;
    using ::Tarvel::Array;

    // Lists, arrays and optionals of the payloads and the player-state parts.
    table.AddStandard<Array<::Data::Asset>>();
    table.AddStandard<Array<::Data::Banner>>();
    table.AddStandard<Array<::Data::Bonus>>();
    table.AddStandard<Array<::Data::Friend>>();
    table.AddStandard<Array<::Data::Present>>();
    table.AddStandard<Array<::Data::UserCrafting>>();
    table.AddStandard<Array<::Data::UserItem>>();
    table.AddStandard<Array<::Data::Gacha>>();  // list and array of Gacha
    table.AddStandard<std::optional<::Data::Property>>();
    table.AddStandard<Array<::Data::Property>>();

    // Enumerations of the records.
    table.Add<::Data::AssetCategory, F::AssetCategoryFormatter>();
    table.Add<::Data::BannerCategory, F::BannerCategoryFormatter>();
    table.Add<::Data::BonusCategory, F::BonusCategoryFormatter>();
    table.Add<::Data::GachaCategory, F::GachaCategoryFormatter>();
    table.Add<::Data::PostTarget, F::PostTargetFormatter>();
    table.Add<::Data::TutorialCode, F::TutorialCodeFormatter>();
    table.Add<::Data::WagonState, F::WagonStateFormatter>();

    // Enumerations that no record carries.
    table.Add<::Tarvel::CameraFade::FadeState, FT::FadeStateFormatter>();
    table.Add<::Tarvel::SceneName, FT::SceneNameFormatter>();
    table.Add<::Tarvel::Define::TweenTransactionType, FT::TweenTransactionTypeFormatter>();
    table.Add<::GetAnimation, ::Tarvel::Formatters::GetAnimationFormatter>();
    table.Add<::Tarvel::LazyThreadSafetyMode, FT::LazyThreadSafetyModeFormatter>();
    table.Add<::Tarvel::Map::Area::Category, FM::CategoryFormatter>();
    table.Add<::Tarvel::Map::EventState, FM::EventStateFormatter>();
    table.Add<::Tarvel::Map::MarkingType, FM::MarkingTypeFormatter>();
    table.Add<::Tarvel::Map::MarkingFookComponentType, FM::MarkingFookComponentTypeFormatter>();
    table.Add<::SingleMoveStaticInterval::MoveType, ::Tarvel::Formatters::MoveTypeFormatter>();
    table.Add<::MapObjects::Animal::State, FO::AnimalStateFormatter>();
    table.Add<::MapObjects::Barn::State, FO::BarnStateFormatter>();
    table.Add<::MapObjects::BaseActor::State, FO::BaseActorStateFormatter>();
    table.Add<::MapObjects::MapObject::MarkingType, FO::MarkingTypeFormatter>();
    table.Add<::MapObjects::MapObject::MarkingFookComponentType,
              FO::MarkingFookComponentTypeFormatter>();
    table.Add<::MapObjects::MapObject::MapState, FO::MapStateFormatter>();
    table.Add<::MapObjects::FarmTree::State, FO::FarmTreeStateFormatter>();
    table.Add<::MapObjects::Field::State, FO::FieldStateFormatter>();
    table.Add<::MapObjects::Home::State, FO::HomeStateFormatter>();
    table.Add<::MapObjects::Incubator::State, FO::IncubatorStateFormatter>();
    table.Add<::MapObjects::MissionBoard::State, FO::MissionBoardStateFormatter>();
    table.Add<::MapObjects::Obstacle::State, FO::ObstacleStateFormatter>();
    table.Add<::MapObjects::QuestBoard::State, FO::QuestBoardStateFormatter>();
    table.Add<::MapObjects::Silo::State, FO::SiloStateFormatter>();
    table.Add<::MapObjects::Tuple::State, FO::TupleStateFormatter>();
    table.Add<::MapObjects::UniqueIncubator::State, FO::UniqueIncubatorStateFormatter>();
    table.Add<::MapObjects::Wagon::State, FO::WagonStateFormatter>();
    table.Add<::MapObjects::Warehouse::State, FO::WarehouseStateFormatter>();
    table.Add<::Tarvel::UI::AlbumUI::Page, FU::PageFormatter>();
    table.Add<::Tarvel::UI::MailboxDialog::MailBoxTabType, FU::MailBoxTabTypeFormatter>();
    table.Add<::Cost, ::Tarvel::Formatters::CostFormatter>();
    table.Add<::Tarvel::UI::GachaAnimationRoot::GachaType, FU::GachaTypeFormatter>();

    // Records.
    table.Add<::Data::Asset, F::AssetFormatter>();
    table.Add<::Data::Audio, F::AudioFormatter>();
    table.Add<::Data::Avatar, F::AvatarFormatter>();
    table.Add<::Data::Banner, F::BannerFormatter>();
    table.Add<::Data::Bonus, F::BonusFormatter>();
    table.Add<::Data::Friend, F::FriendFormatter>();
    table.Add<::Data::Present, F::PresentFormatter>();
    table.Add<::Data::UserCrafting, F::UserCraftingFormatter>();
    table.Add<::Data::UserItem, F::UserItemFormatter>();
    table.Add<::Data::DummyGeneration, F::DummyGenerationFormatter>();
    table.Add<::Data::Gacha, F::GachaFormatter>();
    table.Add<::Data::Property, F::PropertyFormatter>();
    table.Add<::Data::GachaResult, F::GachaResultFormatter>();
    table.Add<::Data::Option, F::OptionFormatter>();
    table.Add<::Data::Payload, F::PayloadFormatter>();
    table.Add<::Data::Post, F::PostFormatter>();
    table.Add<::Data::UserEvent, F::UserEventFormatter>();
    table.Add<::Data::UserHero, F::UserHeroFormatter>();
    table.Add<::Data::Wagon, F::WagonFormatter>();
}

}  // namespace Tarvel::Resolvers
