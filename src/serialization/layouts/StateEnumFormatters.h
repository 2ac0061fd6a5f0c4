#pragma once
// Formatters of the enumerations of the server payloads and the player state,
// and of the enumerations of the application core, the farm map and the screens
// that the registry carries. Each lives in the formatter namespace that mirrors
// its enumeration's namespace.
//
// The namespaces Tarvel::Formatters::Tarvel, ::Data and ::MapObjects hide the
// top-level names inside Tarvel::Formatters: code there that includes this
// header spells the top-level namespaces with a leading "::".
#include "core/CameraFade.h"
#include "core/SceneName.h"
#include "data/records/PlayerParts.h"
#include "data/records/PlayerState.h"
#include "data/records/Property.h"
#include "data/records/ServerPayload.h"
#include "foundation/Define.h"
#include "foundation/LazyThreadSafetyMode.h"
#include "map/Area.h"
#include "map/MapEnums.h"
#include "map/actors/BaseActor.h"
#include "map/objects/Animal.h"
#include "map/objects/Barn.h"
#include "map/objects/FarmTree.h"
#include "map/objects/Field.h"
#include "map/objects/Home.h"
#include "map/objects/Incubator.h"
#include "map/objects/MapObject.h"
#include "map/objects/MissionBoard.h"
#include "map/objects/Obstacle.h"
#include "map/objects/QuestBoard.h"
#include "map/objects/Silo.h"
#include "map/objects/Tuple.h"
#include "map/objects/UniqueIncubator.h"
#include "map/objects/Wagon.h"
#include "map/objects/Warehouse.h"
#include "serialization/Formatter.h"
#include "ui/effects/GetAnimation.h"
#include "ui/effects/SingleMoveStaticInterval.h"
#include "ui/story/AlbumUI.h"
#include "ui/story/GachaAnimationRoot.h"
#include "ui/story/MailboxDialog.h"

namespace Tarvel::Formatters {

class CostFormatter final : public EnumFormatter<::Cost> {};
class GetAnimationFormatter final : public EnumFormatter<::GetAnimation> {};
class MoveTypeFormatter final : public EnumFormatter<::SingleMoveStaticInterval::MoveType> {};

}  // namespace Tarvel::Formatters

namespace Tarvel::Formatters::Data {

class AssetCategoryFormatter final : public EnumFormatter<::Data::AssetCategory> {};
class BannerCategoryFormatter final : public EnumFormatter<::Data::BannerCategory> {};
class BonusCategoryFormatter final : public EnumFormatter<::Data::BonusCategory> {};
class GachaCategoryFormatter final : public EnumFormatter<::Data::GachaCategory> {};
class PostTargetFormatter final : public EnumFormatter<::Data::PostTarget> {};
class TutorialCodeFormatter final : public EnumFormatter<::Data::TutorialCode> {};
class WagonStateFormatter final : public EnumFormatter<::Data::WagonState> {};

}  // namespace Tarvel::Formatters::Data

namespace Tarvel::Formatters::Tarvel {

class FadeStateFormatter final : public EnumFormatter<::Tarvel::CameraFade::FadeState> {};
class LazyThreadSafetyModeFormatter final : public EnumFormatter<::Tarvel::LazyThreadSafetyMode> {};
class SceneNameFormatter final : public EnumFormatter<::Tarvel::SceneName> {};
class TweenTransactionTypeFormatter final
    : public EnumFormatter<::Tarvel::Define::TweenTransactionType> {};

}  // namespace Tarvel::Formatters::Tarvel

namespace Tarvel::Formatters::Tarvel::Map {

class CategoryFormatter final : public EnumFormatter<::Tarvel::Map::Area::Category> {};
class EventStateFormatter final : public EnumFormatter<::Tarvel::Map::EventState> {};
class MarkingFookComponentTypeFormatter final
    : public EnumFormatter<::Tarvel::Map::MarkingFookComponentType> {};
class MarkingTypeFormatter final : public EnumFormatter<::Tarvel::Map::MarkingType> {};

}  // namespace Tarvel::Formatters::Tarvel::Map

namespace Tarvel::Formatters::MapObjects {

class AnimalStateFormatter final : public EnumFormatter<::MapObjects::Animal::State> {};
class BarnStateFormatter final : public EnumFormatter<::MapObjects::Barn::State> {};
class BaseActorStateFormatter final : public EnumFormatter<::MapObjects::BaseActor::State> {};
class FarmTreeStateFormatter final : public EnumFormatter<::MapObjects::FarmTree::State> {};
class FieldStateFormatter final : public EnumFormatter<::MapObjects::Field::State> {};
class HomeStateFormatter final : public EnumFormatter<::MapObjects::Home::State> {};
class IncubatorStateFormatter final : public EnumFormatter<::MapObjects::Incubator::State> {};
class MapStateFormatter final : public EnumFormatter<::MapObjects::MapObject::MapState> {};
class MarkingFookComponentTypeFormatter final
    : public EnumFormatter<::MapObjects::MapObject::MarkingFookComponentType> {};
class MarkingTypeFormatter final : public EnumFormatter<::MapObjects::MapObject::MarkingType> {};
class MissionBoardStateFormatter final : public EnumFormatter<::MapObjects::MissionBoard::State> {};
class ObstacleStateFormatter final : public EnumFormatter<::MapObjects::Obstacle::State> {};
class QuestBoardStateFormatter final : public EnumFormatter<::MapObjects::QuestBoard::State> {};
class SiloStateFormatter final : public EnumFormatter<::MapObjects::Silo::State> {};
class TupleStateFormatter final : public EnumFormatter<::MapObjects::Tuple::State> {};
class UniqueIncubatorStateFormatter final
    : public EnumFormatter<::MapObjects::UniqueIncubator::State> {};
class WagonStateFormatter final : public EnumFormatter<::MapObjects::Wagon::State> {};
class WarehouseStateFormatter final : public EnumFormatter<::MapObjects::Warehouse::State> {};

}  // namespace Tarvel::Formatters::MapObjects

namespace Tarvel::Formatters::Tarvel::UI {

class GachaTypeFormatter final : public EnumFormatter<::Tarvel::UI::GachaAnimationRoot::GachaType> {
};
class MailBoxTabTypeFormatter final
    : public EnumFormatter<::Tarvel::UI::MailboxDialog::MailBoxTabType> {};
class PageFormatter final : public EnumFormatter<::Tarvel::UI::AlbumUI::Page> {};

}  // namespace Tarvel::Formatters::Tarvel::UI
