/*
 * Makes the map's types known to the rest of the program by name. InstallServices covers the
 * enumerations: it sets up the core services and hands over a function that pairs each enumeration
 * with its formatter. RegisterComponents covers the scene side: it reserves the layers, registers
 * the platform's physics and skeleton components, tells skeletons where their data comes from, and
 * binds component names to classes. The two lists are independent: Deco, Mailbox and Bell, for
 * example, are components without a state formatter.
 */
#include "map/Registration.h"

#include "core/CoreServices.h"
#include "core/assets/AssetManager.h"
#include "map/Area.h"
#include "map/Map.h"
#include "map/MapEnums.h"
#include "map/Piece.h"
#include "map/Sprite.h"
#include "map/actors/BaseActor.h"
#include "map/actors/Hero.h"
#include "map/actors/Player.h"
#include "map/actors/Snapshot.h"
#include "map/actors/Transport.h"
#include "map/objects/Animal.h"
#include "map/objects/Barn.h"
#include "map/objects/Bell.h"
#include "map/objects/Deco.h"
#include "map/objects/FarmTree.h"
#include "map/objects/Field.h"
#include "map/objects/Home.h"
#include "map/objects/Incubator.h"
#include "map/objects/Mailbox.h"
#include "map/objects/MissionBoard.h"
#include "map/objects/Obstacle.h"
#include "map/objects/QuestBoard.h"
#include "map/objects/Silo.h"
#include "map/objects/Tuple.h"
#include "map/objects/UniqueIncubator.h"
#include "map/objects/Wagon.h"
#include "map/objects/Warehouse.h"
#include "platform/base/Errors.h"
#include "platform/engine/Layers.h"
#include "platform/engine/Template.h"
#include "platform/physics2d/Physics2D.h"
#include "platform/render/Renderer.h"
#include "platform/skeleton/SkeletonAnimation.h"
#include "platform/skeleton/SkeletonData.h"

#include "serialization/GeneratedResolver.h"

// Formatters of the map's enumerations, in the formatter namespaces that mirror
// theirs.
namespace Tarvel::Formatters::Tarvel::Map {

// The formatters add nothing to EnumFormatter; they give each enumeration a class of its own to
// pass to Fill. The leading :: is needed, because inside this namespace a plain Tarvel would find
// Tarvel::Formatters::Tarvel, which has no Area.
class CategoryFormatter final : public EnumFormatter<::Tarvel::Map::Area::Category> {};
class EventStateFormatter final : public EnumFormatter<::Tarvel::Map::EventState> {};
class MarkingFookComponentTypeFormatter final
    : public EnumFormatter<::Tarvel::Map::MarkingFookComponentType> {};
class MarkingTypeFormatter final : public EnumFormatter<::Tarvel::Map::MarkingType> {};

}  // namespace Tarvel::Formatters::Tarvel::Map

namespace Tarvel::Formatters::MapObjects {

// Here too the leading :: matters: a plain MapObjects would name this formatter namespace and not
// the one that holds the game classes.
class AnimalStateFormatter final : public EnumFormatter<::MapObjects::Animal::State> {};
class BarnStateFormatter final : public EnumFormatter<::MapObjects::Barn::State> {};
class BaseActorStateFormatter final : public EnumFormatter<::MapObjects::BaseActor::State> {};
class FarmTreeStateFormatter final : public EnumFormatter<::MapObjects::FarmTree::State> {};
class FieldStateFormatter final : public EnumFormatter<::MapObjects::Field::State> {};
class HomeStateFormatter final : public EnumFormatter<::MapObjects::Home::State> {};
class IncubatorStateFormatter final : public EnumFormatter<::MapObjects::Incubator::State> {};
class MapStateFormatter final : public EnumFormatter<::MapObjects::MapObject::MapState> {};
// Shares its class name, as MarkingTypeFormatter does, with a formatter in the namespace above.
// Only the namespace tells them apart, which is why FillMapEntries uses the two aliases FM and FO.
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

namespace Tarvel::Map {

namespace {

void FillMapEntries(Resolvers::RegistryTable& table) {
    namespace FM = ::Tarvel::Formatters::Tarvel::Map;
    namespace FO = ::Tarvel::Formatters::MapObjects;
    // Each open entry is named by its type as spelt here.
#define TARVEL_FILL(T, F) table.Fill<T, F>(#T)
    // The macro passes the text of its first argument as the entry's name. Respelling a type, even
    // just by adding a leading ::, would therefore change the name although the type stays the
    // same. The aliases appear only in the second argument and so never get into a name.
    TARVEL_FILL(Tarvel::Map::Area::Category, FM::CategoryFormatter);
    TARVEL_FILL(Tarvel::Map::EventState, FM::EventStateFormatter);
    TARVEL_FILL(Tarvel::Map::MarkingType, FM::MarkingTypeFormatter);
    TARVEL_FILL(Tarvel::Map::MarkingFookComponentType, FM::MarkingFookComponentTypeFormatter);
    TARVEL_FILL(MapObjects::Animal::State, FO::AnimalStateFormatter);
    TARVEL_FILL(MapObjects::Barn::State, FO::BarnStateFormatter);
    TARVEL_FILL(MapObjects::BaseActor::State, FO::BaseActorStateFormatter);
    // The same short name as the Tarvel::Map entry above, but the full spelling gives this entry a
    // name of its own.
    TARVEL_FILL(MapObjects::MapObject::MarkingType, FO::MarkingTypeFormatter);
    TARVEL_FILL(MapObjects::MapObject::MarkingFookComponentType,
                FO::MarkingFookComponentTypeFormatter);
    TARVEL_FILL(MapObjects::MapObject::MapState, FO::MapStateFormatter);
    TARVEL_FILL(MapObjects::FarmTree::State, FO::FarmTreeStateFormatter);
    TARVEL_FILL(MapObjects::Field::State, FO::FieldStateFormatter);
    TARVEL_FILL(MapObjects::Home::State, FO::HomeStateFormatter);
    TARVEL_FILL(MapObjects::Incubator::State, FO::IncubatorStateFormatter);
    TARVEL_FILL(MapObjects::MissionBoard::State, FO::MissionBoardStateFormatter);
    TARVEL_FILL(MapObjects::Obstacle::State, FO::ObstacleStateFormatter);
    TARVEL_FILL(MapObjects::QuestBoard::State, FO::QuestBoardStateFormatter);
    TARVEL_FILL(MapObjects::Silo::State, FO::SiloStateFormatter);
    TARVEL_FILL(MapObjects::Tuple::State, FO::TupleStateFormatter);
    TARVEL_FILL(MapObjects::UniqueIncubator::State, FO::UniqueIncubatorStateFormatter);
    TARVEL_FILL(MapObjects::Wagon::State, FO::WagonStateFormatter);
    // A new enumeration needs both a formatter class above and a line in this list.
    TARVEL_FILL(MapObjects::Warehouse::State, FO::WarehouseStateFormatter);
#undef TARVEL_FILL
}

// Names the first unnamed layer from 8 on, unless a layer has the name.
void DefineLayer(const char* name) {
    using platform::engine::Layers;
    // A name that is already defined keeps its layer, so a repeated call does not use up a second
    // one.
    if (Layers::NameToLayer(name) >= 0) return;
    // Takes the lowest free number: if 8 and 9 are named and 10 is not, the name goes to 10.
    // Layers below 8 are never handed out here.
    for (std::int32_t layer = 8; layer < Layers::kCount; ++layer) {
        if (Layers::LayerToName(layer).empty()) {
            Layers::Define(layer, name);
            return;
        }
    }
    // Reached when each layer from 8 to kCount - 1 has a name. RegisterComponents defines its
    // layers first, so it then stops before any component is registered.
    throw platform::InvalidOperationException(std::string("No free layer for ") + name);
}

}  // namespace

// The core services go in before the map adds its entries. FillMapEntries is passed on as a
// function and is not called here.
void InstallServices() {
    InstallCoreServices();
    Resolvers::AddTableEntries(&FillMapEntries);
}

void RegisterComponents() {
    // The layer numbers depend on what was named earlier, so code should look them up by name.
    // With both names new and all layers from 8 on free, this one gets 8 and "Snapshot" gets 9.
    DefineLayer(MapLayerName);
    DefineLayer("Snapshot");
    // The map's templates carry colliders, skeletons, and particle systems
    // for sparkles and flags.
    platform::physics2d::Physics2D::RegisterComponents();
    platform::skeleton::SkeletonAnimation::RegisterComponents();
    // A template's skeleton names its data as "{folder}/{code}": the skeleton
    // entry of that code in the sprite atlas bundle of that name.
    platform::skeleton::SkeletonAnimation::SetDataResolver([](const std::string& name) {
        // The resolver gets the whole "{folder}/{code}" name and passes it on unsplit. It captures
        // nothing, so it can outlive this call. The result is shared as const, so users of the
        // skeleton data cannot change it through this pointer.
        return std::shared_ptr<const platform::skeleton::SkeletonData>(
            AssetManager::Load<platform::skeleton::SkeletonData>(name,
                                                                 ::Data::AssetCategory::Atlas));
    });
    using platform::engine::ComponentRegistry;
    // The string is what a template refers to, and it is independent of the class name: a class
    // can be renamed freely, but a changed string no longer matches templates that use the old
    // one.
    ComponentRegistry::Register<platform::render::ParticleSystem>("ParticleSystem");
    // A Piece searches its parents for the Map and the Area by class, so the three work together
    // in one object tree.
    ComponentRegistry::Register<Map>("Map");
    ComponentRegistry::Register<Area>("Area");
    ComponentRegistry::Register<Piece>("Piece");
    // The ground pieces' mesh holder.
    ComponentRegistry::Register<platform::render::MeshRenderer>("MeshRenderer");
    // Named apart from the widgets' "Sprite", which UI layouts use.
    ComponentRegistry::Register<Sprite>("MapSprite");
    ComponentRegistry::Register<MapObjects::Field>("Field");
    ComponentRegistry::Register<MapObjects::FarmTree>("FarmTree");
    ComponentRegistry::Register<MapObjects::Barn>("Barn");
    ComponentRegistry::Register<MapObjects::Incubator>("Incubator");
    ComponentRegistry::Register<MapObjects::Animal>("Animal");
    // Beach, Mountain and Fishing have no include of their own name above; they come in through
    // one of the other headers. The same goes for TransportController and Gateway below.
    ComponentRegistry::Register<MapObjects::Beach>("Beach");
    ComponentRegistry::Register<MapObjects::Mountain>("Mountain");
    ComponentRegistry::Register<MapObjects::Fishing>("Fishing");
    ComponentRegistry::Register<MapObjects::Deco>("Deco");
    ComponentRegistry::Register<MapObjects::Obstacle>("Obstacle");
    ComponentRegistry::Register<MapObjects::Tuple>("Tuple");
    ComponentRegistry::Register<MapObjects::Player>("Player");
    ComponentRegistry::Register<MapObjects::Hero>("Hero");
    ComponentRegistry::Register<MapObjects::Transport>("Transport");
    ComponentRegistry::Register<MapObjects::TransportController>("TransportController");
    ComponentRegistry::Register<MapObjects::Gateway>("Gateway");
    // This is a component name; the "Snapshot" defined at the top of this function is a layer,
    // kept in a separate table.
    ComponentRegistry::Register<MapObjects::Snapshot>("Snapshot");
    ComponentRegistry::Register<MapObjects::Silo>("Silo");
    ComponentRegistry::Register<MapObjects::Warehouse>("Warehouse");
    ComponentRegistry::Register<MapObjects::Home>("Home");
    ComponentRegistry::Register<MapObjects::Mailbox>("Mailbox");
    ComponentRegistry::Register<MapObjects::Bell>("Bell");
    ComponentRegistry::Register<MapObjects::Wagon>("Wagon");
    ComponentRegistry::Register<MapObjects::QuestBoard>("QuestBoard");
    ComponentRegistry::Register<MapObjects::MissionBoard>("MissionBoard");
}

}  // namespace Tarvel::Map
