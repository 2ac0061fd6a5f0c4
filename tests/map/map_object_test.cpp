// The map object base (cell, drawing order, placement test), the locked-land
// patch's cells, the map's blocked-cell list, the areas and the registration.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/DataManager.h"
#include "data/DataExMap.h"
#include "map/Area.h"
#include "map/Map.h"
#include "map/Registration.h"
#include "map/objects/Deco.h"
#include "map/objects/MapObject.h"
#include "map/objects/Tuple.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Layers.h"
#include "platform/engine/Template.h"
#include "tests/data/player/UserFixture.h"

namespace TarvelTest {
namespace {

using platform::engine::Engine;
using platform::engine::SceneObject;
using platform::engine::Templates;
using platform::engine::Vector2;
using platform::engine::Vector3;
using Tarvel::Map::MapData;

// World width and height of one map cell, so that a cell count times these gives a scene position.
// Both are read before main runs, so CellSize() has to work without a fixture being set up.
const float cx = Tarvel::Define::CellSize().x;
const float cy = Tarvel::Define::CellSize().y;

// Dimension is text in the form "2x2"; the tests read it back from the map object as the vector
// (2, 2).
Data::Item Sized(const char* code, Data::ItemCategory category, const char* dimension) {
    auto item = MakeItem(code, category);
    item.Dimension = dimension;
    return item;
}

// A farm scene root with a map object to move around; the displayed record is
// the fixture's record, with one placed 2x2 producer.
class MapObjectTest : public UserTest {
  protected:
    // The base fixture runs first because user comes from it. The manager is one shared instance,
    // so its former owner is kept for TearDown to put back.
    void SetUp() override {
        UserTest::SetUp();
        Tarvel::Map::RegisterComponents();
        auto& manager = Tarvel::DataManager::Instance();
        savedOwner = manager.Owner;
        manager.Owner = user;
        Tarvel::DataManager::SetItems({Sized("bakery", Data::ItemCategory::Incubator, "2x2"),
                                       Sized("bench", Data::ItemCategory::Deco_Default, "1x1")});
        // The only entry, so it sits at index 0. The tests use Index 0 for a real entry and 3 or 5
        // for one past the end of the list.
        Data::UserItem placed;
        placed.Code = "bakery";
        user->Mapping()->Add(placed);

        root = Engine::CreateObject("root");
        object = Engine::CreateObject("deco", root)->AddComponent<MapObjects::Deco>();
    }
    // IsOwner is static and one test turns it off, so it is set back here or later tests would run
    // as visitors. Only root is destroyed, which is why the tests create their objects under it.
    void TearDown() override {
        Tarvel::DataManager::IsOwner = true;
        Tarvel::DataManager::Instance().Owner = savedOwner;
        Engine::DestroyImmediate(root);
        UserTest::TearDown();
    }
    // Takes cell units, not world units: MoveTo(4, 2) puts the object at (4 * cx, 2 * cy), which
    // CheckOrderLayer turns back into X 4 and Y 2.
    void MoveTo(float qx, float qy) { object->GetTransform().SetPosition({qx * cx, qy * cy, 0}); }

    std::shared_ptr<Data::User> savedOwner;
    SceneObject* root = nullptr;
    MapObjects::MapObject* object = nullptr;
};

// Index is left as created, which marks the object as not placed. CheckOrderLayer then gives the
// fixed order and leaves the cell and data() at their defaults, although the object stands at (4,
// 2).
TEST_F(MapObjectTest, APreviewDrawsAboveEverything) {
    MoveTo(4, 2);
    object->CheckOrderLayer();
    EXPECT_EQ(object->SortingOrder(), 10000);
    EXPECT_EQ(object->X, 0);  // the cell is not worked out for a preview
    EXPECT_EQ(object->data(), MapData{});
}

TEST_F(MapObjectTest, APlacedObjectDrawsByItsCell) {
    // Setting Index is what turns the preview into a placed object. It points at the bakery entry,
    // so the 2x2 size comes from that item even though the component is a Deco.
    object->Index = 0;
    MoveTo(4, 2);
    object->CheckOrderLayer();
    EXPECT_EQ(object->X, 4);
    EXPECT_EQ(object->Y, 2);
    // This is 4 - 360: X counts upwards by one, and the row Y = 2 contributes -360.
    EXPECT_EQ(object->SortingOrder(), -356);
    EXPECT_EQ(object->data().Index, 0);
    EXPECT_EQ(object->data().Size, (Vector2{2, 2}));  // from the entry's item
    EXPECT_EQ(object->data().offset, (Vector3{cx, 0, 0}));

    // The object's world position counts, through its parents.
    root->GetTransform().SetPosition({-2 * cx, 0, 0});
    // Root moved two cells left, so the object's world cell goes from X 4 to X 2 while its row
    // stays. The order drops by the same two, from -356 to -358.
    object->CheckOrderLayer();
    EXPECT_EQ(object->X, 2);
    EXPECT_EQ(object->SortingOrder(), 2 - 360);

    // Past the end of the list the entry is empty: a 1 x 1 size.
    object->Index = 5;
    object->CheckOrderLayer();
    EXPECT_EQ(object->data().Size, Vector2::One());
}

// Shop() has two different kinds of "nothing": no value when there is no index or no displayed
// record, and a default entry when the index lies past the end of the list.
TEST_F(MapObjectTest, TheEntryAtTheIndex) {
    EXPECT_FALSE(object->Shop());
    object->Index = 0;
    ASSERT_TRUE(object->Shop());
    EXPECT_EQ(object->Shop()->Code, "bakery");
    EXPECT_EQ(object->dimension(), (Vector2{2, 2}));
    // The list holds one entry, so index 3 yields a present but empty UserItem, and the dimension
    // falls back to 1 x 1 instead of failing.
    object->Index = 3;
    EXPECT_EQ(object->Shop(), Data::UserItem{});
    EXPECT_EQ(object->dimension(), Vector2::One());
    // A visited farm that is not loaded: no displayed record.
    Tarvel::DataManager::IsOwner = false;
    // Index 0 would name the bakery in the own record, so the empty result shows that the
    // displayed record is missing, not the entry.
    object->Index = 0;
    EXPECT_FALSE(object->Shop());
}

TEST_F(MapObjectTest, ThePlacementTestComparesCellsOnly) {
    const auto bench = Sized("bench", Data::ItemCategory::Deco_Default, "1x1");
    MapData blocked;  // a background cell: no owner, another size and offset
    blocked.X = 2;
    blocked.Y = 0;
    blocked.Size = {3, 3};
    blocked.offset = {1, 1, 0};
    // One cell far away and one at (2, 0). The second has its own size and offset, so a comparison
    // of whole MapData values would miss it.
    const std::vector<MapData> lockField = {MapData(10 * cx, 0), blocked};

    MoveTo(2, 0);
    EXPECT_THROW(object->CheckMap(&lockField, bench), Tarvel::PutAreaException);
    // A null list means no cell is blocked, so the same spot passes.
    EXPECT_NO_THROW(object->CheckMap(nullptr, bench));
    // Without an item there is no footprint to compare, so the blocked cell under the object does
    // not matter.
    EXPECT_NO_THROW(object->CheckMap(&lockField));
    // Animals cover no ground.
    EXPECT_NO_THROW(object->CheckMap(&lockField, Sized("cow", Data::ItemCategory::Animal, "1x1")));
    // Two cells to the right the 1x1 bench is clear of (2, 0). The same position fails for a 2x2
    // item, so the size that counts is that of the item passed in.
    MoveTo(4, 0);
    EXPECT_NO_THROW(object->CheckMap(&lockField, bench));
    // A 2x2 footprint based on (4, 0) reaches (2, 0).
    EXPECT_THROW(object->CheckMap(&lockField, Sized("b", Data::ItemCategory::Barn, "2x2")),
                 Tarvel::PutAreaException);
}

TEST_F(MapObjectTest, EditorValuesFromTheTemplate) {
    const auto t = platform::engine::Template::Parse(
        R"({ "name": "d", "components": [ { "type": "Deco", "Index": 3, "X": 5, "Y": 7 } ] })",
        "inline");
    // The lookup goes through the base class, so the fields shared by map objects are filled for a
    // concrete type such as Deco.
    auto* mo = t->Instantiate(root)->GetComponent<MapObjects::MapObject>();
    ASSERT_NE(mo, nullptr);
    EXPECT_EQ(mo->Index, 3);
    EXPECT_EQ(mo->X, 5);
    EXPECT_EQ(mo->Y, 7);
    // A number in quotes is not converted; the wrong JSON type is an error.
    EXPECT_THROW(
        platform::engine::Template::Parse(
            R"({ "name": "d", "components": [ { "type": "Deco", "Index": "3" } ] })", "inline")
            ->Instantiate(root),
        platform::FormatException);
}

TEST_F(MapObjectTest, APatchBringsItsOwnCells) {
    SceneObject* made = Templates::Instantiate("templates/map/grass_a", root);
    auto* patch = made->GetComponent<MapObjects::Tuple>();
    ASSERT_NE(patch, nullptr);
    EXPECT_EQ(patch->LevelData, (MapObjects::Tuple::SendParam{5, 0, 2}));
    ASSERT_EQ(patch->LockField.size(), 4u);
    // The template's own cells carry no owner. UserLockField stamps the patch's index on copies,
    // so the stored cells must still read -1 afterwards and the order must match.
    patch->Index = 3;
    const auto cells = patch->UserLockField();
    ASSERT_EQ(cells.size(), 4u);
    for (std::size_t i = 0; i < cells.size(); ++i) {
        EXPECT_EQ(cells[i].X, patch->LockField[i].X);
        EXPECT_EQ(cells[i].Y, patch->LockField[i].Y);
        EXPECT_EQ(cells[i].Index, 3);
        EXPECT_EQ(patch->LockField[i].Index, -1);  // a copy
    }
    EXPECT_EQ(cells[0].X, 20);

    // LevelData is a group of values, so a bare number is rejected.
    EXPECT_THROW(
        platform::engine::Template::Parse(
            R"({ "name": "t", "components": [ { "type": "Tuple", "LevelData": 5 } ] })", "inline")
            ->Instantiate(root),
        platform::FormatException);
}

// Every map-object template of the resources is a map object on its own root.
TEST_F(MapObjectTest, TheResourceTemplatesAreMapObjects) {
    for (const char* code :
         {"field", "apple_tree", "cow_house", "bakery_house", "bench", "smallrock_a", "grass_a"}) {
        // Only the code is filled in, so the template has to be found from that alone.
        Data::Item item;
        item.Code = code;
        const auto prefab =
            Tarvel::DataEx::CreateObject(item).Share<const platform::engine::Template>();
        // A missing template stops the test here because the next line dereferences it; a missing
        // component only fails its own code and the loop goes on.
        ASSERT_TRUE(prefab) << code;
        EXPECT_NE(prefab->Instantiate(root)->GetComponent<MapObjects::MapObject>(), nullptr)
            << code;
    }
}

// ---- The map's blocked cells -------------------------------------------------

TEST_F(MapObjectTest, StartingAMoveFreesEveryCellOfTheIndex) {
    // Adding the component makes it the map that Instance() returns.
    auto* map = Engine::CreateObject("Map", root)->AddComponent<Tarvel::Map::Map>();
    EXPECT_EQ(Tarvel::Map::Map::Instance(), map);
    auto cell = [](std::int32_t x, std::int32_t y, std::int32_t index) {
        MapData d;
        d.X = x;
        d.Y = y;
        d.Index = index;
        return d;
    };
    // The two cells of index 5 are not neighbours, so removal has to go through the whole list.
    // The equal cells of index 3 and the ownerless one must stay, in their order.
    map->LockField = {cell(0, 0, 5), cell(1, 1, 3), cell(8, 0, 5), cell(1, 1, 3), cell(2, 0, -1)};
    object->Index = 5;
    MoveTo(3, 1);
    map->RemoveLockField(&object->Object());
    EXPECT_EQ(map->LockField, (std::vector<MapData>{cell(1, 1, 3), cell(1, 1, 3), cell(2, 0, -1)}));
    // Besides freeing cells, the call remembers where the object stood when the move began.
    EXPECT_EQ(map->selectedPosition, object->GetTransform().Position());

    // Two separate errors: no object at all, and an object such as root that carries no map
    // object.
    EXPECT_THROW(map->RemoveLockField(nullptr), platform::ArgumentNullException);
    EXPECT_THROW(map->RemoveLockField(root), platform::ArgumentException);

    // Destroying the map must clear Instance(), or later code would reach a dead object.
    Engine::DestroyImmediate(&map->Object());
    EXPECT_EQ(Tarvel::Map::Map::Instance(), nullptr);
}

TEST_F(MapObjectTest, SceneDataOfTheMapAndTheAreas) {
    // The category is given once by name and once by number, and both forms must load; 1 stands
    // for Foreground.
    const auto t = platform::engine::Template::Parse(R"({
        "name": "Map",
        "components": [ { "type": "Map", "backgroundField": [ { "X": 7, "Y": 7 } ] } ],
        "children": [
            { "name": "Background", "components": [ { "type": "Area", "category": "Background" } ] },
            { "name": "Foreground", "components": [ { "type": "Area", "category": 1 } ] } ] })",
                                                     "scene");
    SceneObject* made = t->Instantiate(root);
    auto* map = made->GetComponent<Tarvel::Map::Map>();
    ASSERT_NE(map, nullptr);
    ASSERT_EQ(map->backgroundField.size(), 1u);
    EXPECT_EQ(map->backgroundField[0].X, 7);
    EXPECT_EQ(made->Find("Background")->GetComponent<Tarvel::Map::Area>()->category,
              Tarvel::Map::Area::Category::Background);
    EXPECT_EQ(made->Find("Foreground")->GetComponent<Tarvel::Map::Area>()->category,
              Tarvel::Map::Area::Category::Foreground);

    // Each string is pasted into the JSON as it is, so the first case keeps its quotes. They cover
    // an unknown name, a number without a category and a value of the wrong type.
    for (const char* bad : {R"("Middle")", "2", "true"}) {
        const std::string text =
            std::string(R"({ "name": "a", "components": [ { "type": "Area", "category": )") + bad +
            " } ] }";
        EXPECT_THROW(platform::engine::Template::Parse(text, "bad")->Instantiate(root),
                     platform::FormatException)
            << bad;
    }
}

// SetUp has already registered the components, so the call below is a repeat. It must keep the
// layer number, since objects hold layers by number.
TEST_F(MapObjectTest, RegistrationNamesTheMapLayerOnce) {
    const std::int32_t layer = platform::engine::Layers::NameToLayer("Map");
    EXPECT_GE(layer, 8);
    Tarvel::Map::RegisterComponents();
    EXPECT_EQ(platform::engine::Layers::NameToLayer("Map"), layer);
    // These are the names templates write as "type"; a template can only create a component whose
    // name is registered.
    for (const char* type :
         {"Map", "Area", "Field", "FarmTree", "Barn", "Incubator", "Deco", "Obstacle", "Tuple"})
        EXPECT_TRUE(platform::engine::ComponentRegistry::IsRegistered(type)) << type;
}

}  // namespace
}  // namespace TarvelTest
