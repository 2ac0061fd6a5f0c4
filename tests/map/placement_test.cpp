// Placing, moving and removing map objects, their footprints, and building the
// map objects of a record.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <utility>

#include "core/DataManager.h"
#include "data/DataExMap.h"
#include "foundation/Util.h"
#include "map/Area.h"
#include "map/Map.h"
#include "map/Registration.h"
#include "map/objects/Deco.h"
#include "map/objects/Field.h"
#include "map/objects/MapObject.h"
#include "map/objects/Tuple.h"
#include "platform/base/Log.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Layers.h"
#include "platform/engine/Resources.h"
#include "platform/engine/Template.h"
#include "tests/data/player/UserFixture.h"

namespace TarvelTest {
namespace {

using Data::ItemCategory;
using platform::engine::Engine;
using platform::engine::SceneObject;
using platform::engine::Vector3;
using Tarvel::Map::MapData;
using Cells = std::vector<std::pair<std::int32_t, std::int32_t>>;

// Positions written as multiples of these two sizes put an object at a known cell, so {2 * cx, 0,
// 0} is cell (2, 0) and the expected cells can be given as plain integers.
const float cx = Tarvel::Define::CellSize().x;
const float cy = Tarvel::Define::CellSize().y;
// The tests expect the clock to stand here: a placed item without FixSecond gets exactly this
// FixTime, and one with FixSecond gets this plus its seconds.
constexpr std::int64_t kNow = 1714554000;

// The dimension is text of the form width, "x", height. It is passed through unparsed, so a test
// can also hand in broken text and see how the footprint code answers. A price left out is 0.
Data::Item Sized(const char* code, ItemCategory category, const char* dimension,
                 std::int64_t coinPrice = 0) {
    auto item = MakeItem(code, category);
    item.Dimension = dimension;
    item.Coin = coinPrice;
    return item;
}

// The farm's items: a 1x2 field, a fruit tree, a 3x3 barn, a 2x2 producer, a
// bench, an animal, an obstacle, a locked-land patch, two event decorations,
// and the clearing tools.
std::vector<Data::Item> FarmItems() {
    // Prices and FixSecond differ between rows so that a wrong row shows in the sums: a field
    // costs 10 and finishes 30 seconds after placing, the producer costs 300 and needs 600
    // seconds. Tests that state charges or finish times depend on these values.
    std::vector<Data::Item> rows;
    auto field = Sized("field", ItemCategory::Field, "1x2", 10);
    field.FixSecond = 30;
    rows.push_back(field);
    rows.push_back(Sized("apple_tree", ItemCategory::Tree, "1x1", 50));
    rows.push_back(Sized("cow_house", ItemCategory::Barn, "3x3", 500));
    auto bakery = Sized("bakery_house", ItemCategory::Incubator, "2x2", 300);
    bakery.FixSecond = 600;
    rows.push_back(bakery);
    rows.push_back(Sized("bench", ItemCategory::Deco_Default, "1x1", 100));
    rows.push_back(Sized("cow", ItemCategory::Animal, "1x1", 80));
    rows.push_back(Sized("smallrock_a", ItemCategory::Obstacle, "1x1"));
    // Same category as smallrock_a, but no tool clears this code. The clearing test needs it to
    // reach the refusal for an obstacle whose code is not known to the clearing rules.
    rows.push_back(Sized("oddrock", ItemCategory::Obstacle, "1x1"));
    rows.push_back(Sized("grass_a", ItemCategory::Tuple, "2x2"));
    rows.push_back(Sized("silo", ItemCategory::Unique, "2x2", 0));
    rows.push_back(Sized("heart_arch", ItemCategory::Deco_Heart, "2x1", 40));
    rows.push_back(Sized("gacha_lamp", ItemCategory::Deco_Gacha, "1x1", 0));
    for (const char* tool : {"pickel", "scoop", "joro", "propeller", "tank"})
        rows.push_back(MakeItem(tool, ItemCategory::Component));
    return rows;
}

// Builds the list anew and returns a copy, so a test may change the row it gets (an empty
// Dimension, say) without touching the table given to the manager. It also still finds a row that
// a test has dropped from that table. An unknown code throws instead of giving an empty item.
Data::Item Row(const char* code) {
    for (const auto& row : FarmItems())
        if (row.Code == code) return row;
    throw std::runtime_error("no row");
}

// Keeps the order of the cells. Comparisons with a literal list therefore check the sequence in
// which a footprint is produced as well as its members.
Cells CellsOf(const std::vector<MapData>& cells) {
    Cells out;
    for (const auto& c : cells) out.emplace_back(c.X, c.Y);
    return out;
}

class PlacementTest : public UserTest {
  protected:
    void SetUp() override {
        UserTest::SetUp();
        Tarvel::Map::RegisterComponents();
        // The manager is made first: making it reloads the item table.
        Tarvel::DataManager::Instance().Ping();
        Tarvel::DataManager::SetItems(FarmItems());
        // The area is the parent of the objects the helpers create and of those LoadMap builds, so
        // counts of its children include previews made earlier in the same test.
        area = Engine::CreateObject("Foreground")->AddComponent<Tarvel::Map::Area>();
        area->category = Tarvel::Map::Area::Category::Foreground;
    }
    void TearDown() override {
        // Undoes what single tests change in shared state: one turns IsOwner off, another points
        // the templates at its own folder. The reload comes after the root is reset, so that
        // resources are read from the normal root again. The area goes before the base fixture is
        // torn down.
        Tarvel::DataManager::IsOwner = true;
        platform::engine::Templates::ResetRoot();
        platform::engine::Resources::Reload();
        Engine::DestroyImmediate(&area->Object());
        UserTest::TearDown();
    }

    // A new map object (a decoration) under the area at a local position.
    MapObjects::MapObject* NewObject(Vector3 local = Vector3::Zero()) {
        SceneObject* obj = Engine::CreateObject("preview", &area->Object());
        obj->GetTransform().SetLocalPosition(local);
        return obj->AddComponent<MapObjects::Deco>();
    }
    // Adds to what the user already has: stocking 2 tanks and later 1 more gives 3.
    void Stock(const char* code, std::int32_t count) {
        Data::UserAccess::userItemUpdate(*user, code, count, true);
    }
    // Returns a copy of the entry. Changing it has no effect on the record until it is written
    // back with Mapping()->Set.
    Data::UserItem Placed(std::int32_t i) const { return user->Mapping()->Get(i); }
    // Appends an entry directly, past PutShop: no stock is taken, no coins are charged and no
    // cells are claimed. The index of an entry is simply the number of entries before it, so the
    // order of Place calls decides the indexes used later in a test.
    void Place(const char* code, Vector3 local = Vector3::Zero()) {
        Data::UserItem entry;
        entry.Id = code;
        entry.Code = code;
        entry.Position = Tarvel::Util::VectorToString(local);
        entry.Craftings = Tarvel::MakeArray<Data::UserCrafting>();
        user->Mapping()->Add(entry);
    }
    void AddBadge(const char* code) {
        Data::Badge b;
        b.Id = code;
        b.Code = code;
        b.Goal = Tarvel::MakeArray<Data::Goal>();
        user->Badges()->Add(b);
    }
    // The -1 for a badge that was never added keeps that case apart from a badge whose progress is
    // still 0.
    std::int64_t Progress(const char* code) const {
        for (const auto& b : *user->Badges())
            if (b.Code == code) return b.Progress;
        return -1;
    }

    // Owned by the engine through its scene object; the pointer is good from SetUp until TearDown
    // destroys that object.
    Tarvel::Map::Area* area = nullptr;
    // The occupied cells that placing and loading append to. It starts empty for each test, and a
    // test that wants only the newest cells clears it first.
    std::vector<MapData> field;
};

// ---- Footprints -------------------------------------------------------------

TEST_F(PlacementTest, FootprintCellsOfEverySize) {
    struct Case {
        const char* size;
        Vector3 world;
        Cells cells;
    };
    // The base cell is the position rounded to whole cells, and an odd X + Y moves X up by one.
    // For 3x2 the anchor (-1.3, 0.6) rounds to (-1, 1), sum 0, and stays. For 2x3 the anchor
    // (-1.3, -0.4) rounds to (-1, 0), sum -1, and becomes (0, 0). The remaining cells follow from
    // that base.
    const Case cases[] = {
        {"1x1", {cx, 0, 0}, {{2, 0}}},  // (1, 0): an odd sum moves X
        {"1x2", {0, 0, 0}, {{0, 0}, {1, 1}}},
        {"2x1", {2 * cx, 0, 0}, {{2, 0}, {3, -1}}},
        {"3x3",
         {0, 0, 0},
         {{0, 2}, {1, 1}, {2, 0}, {-1, 1}, {0, 0}, {1, -1}, {-2, 0}, {-1, -1}, {0, -2}}},
        {"2x2", {4 * cx, 0, 5.0f}, {{4, 0}, {3, -1}, {2, 0}, {3, 1}}},  // z is ignored
        // Anchors (-1.3, 0.6) and (-1.3, -0.4) in cells: bases (-1, 1) and (0, 0).
        {"3x2", {0.2f * cx, 0.1f * cy, 0}, {{-1, 1}, {0, 2}, {0, 0}, {1, 1}, {1, -1}, {2, 0}}},
        {"2x3", {0.2f * cx, 0.1f * cy, 0}, {{0, 0}, {1, -1}, {1, 1}, {2, 0}, {2, 2}, {3, 1}}},
        {"4x2", {0, 0, 0}, {{0, 0}}},  // not a listed shape: the base cell only
    };
    auto* obj = NewObject();
    // An index unlike the default shows that it is copied from the object into every cell it
    // covers.
    obj->Index = 7;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        obj->GetTransform().SetPosition(c.world);
        const auto cells =
            Tarvel::DataEx::GetLockField(Sized("x", ItemCategory::Barn, c.size), obj);
        EXPECT_EQ(CellsOf(cells), c.cells);
        const auto size = Tarvel::CoreEx::ToVector2Int(c.size);
        for (const auto& cell : cells) {
            EXPECT_EQ(cell.Index, 7);
            // Each cell carries the size of the whole object, not its own. Even the 4x2 case,
            // which yields a single cell, must report 4 by 2.
            EXPECT_EQ(cell.Size, (platform::engine::Vector2{float(size->x), float(size->y)}));
            EXPECT_EQ(cell.offset, Vector3::Zero());
        }
    }
}

// Every listed shape is a W x H block along the grid directions (1, -1) and
// (1, 1) of cells with an even sum, wherever the object stands.
TEST_F(PlacementTest, FootprintsAreFullBlocksOnTileCentres) {
    auto* obj = NewObject();
    const std::pair<int, int> sizes[] = {{1, 1}, {2, 1}, {1, 2}, {3, 3}, {2, 2},
                                         {3, 2}, {2, 3}, {4, 4}, {5, 5}};
    // Besides the origin, the spots lie off the cell centres and on both sides of zero, so
    // rounding and the shift to an even sum are exercised with negative coordinates too.
    const Vector3 spots[] = {{0, 0, 0}, {3.3f * cx, -7.6f * cy, 0}, {-11.5f * cx, 4.5f * cy, 0}};
    for (const auto& [w, h] : sizes) {
        for (const auto& spot : spots) {
            obj->GetTransform().SetPosition(spot);
            const std::string dim = std::to_string(w) + "x" + std::to_string(h);
            const auto cells =
                Tarvel::DataEx::GetLockField(Sized("x", ItemCategory::Deco_Snow, dim.c_str()), obj);
            SCOPED_TRACE(dim);
            ASSERT_EQ(cells.size(), static_cast<std::size_t>(w * h));
            std::set<std::pair<int, int>> uv;
            for (const auto& c : cells) {
                // An odd negative sum gives -1 here, which is also unequal to 0, so the test holds
                // on both sides of the origin.
                ASSERT_EQ((c.X + c.Y) % 2, 0);
                // Turns the diagonal grid into plain columns and rows: a step of (1, -1) adds one
                // to the first number, a step of (1, 1) adds one to the second. Cell (3, -1)
                // becomes (2, 1). Both divisions are exact because the sum, and with it the
                // difference, is even.
                uv.emplace((c.X - c.Y) / 2, (c.X + c.Y) / 2);
            }
            // Fewer entries in the set would mean a repeated cell. With w * h distinct cells and
            // spans of exactly w and h, the block can have no hole and no cell outside it.
            ASSERT_EQ(uv.size(), cells.size());
            const auto [uMin, uMax] = std::minmax_element(
                uv.begin(), uv.end(), [](auto& a, auto& b) { return a.first < b.first; });
            const auto [vMin, vMax] = std::minmax_element(
                uv.begin(), uv.end(), [](auto& a, auto& b) { return a.second < b.second; });
            EXPECT_EQ(uMax->first - uMin->first + 1, w);
            EXPECT_EQ(vMax->second - vMin->second + 1, h);
        }
    }
    // The 5x5 block runs from (-4, 0) to (4, 0) around an object at the origin.
    obj->GetTransform().SetPosition(Vector3::Zero());
    const auto big =
        CellsOf(Tarvel::DataEx::GetLockField(Sized("x", ItemCategory::Field, "5x5"), obj));
    EXPECT_EQ(big.front(), (std::pair<std::int32_t, std::int32_t>{0, 4}));
    EXPECT_NE(std::find(big.begin(), big.end(), std::pair<std::int32_t, std::int32_t>{-4, 0}),
              big.end());
    EXPECT_NE(std::find(big.begin(), big.end(), std::pair<std::int32_t, std::int32_t>{4, 0}),
              big.end());
}

TEST_F(PlacementTest, KindsThatCoverNoGroundAndFootprintErrors) {
    auto* obj = NewObject();
    // The kind is looked at before the size and the object, so these kinds give an empty list even
    // with a null object. Field | Tree is here because a combination of kinds counts as none of
    // them.
    for (auto kind :
         {ItemCategory::Animal, ItemCategory::Hat, ItemCategory::Cape, ItemCategory::Component,
          ItemCategory::Mix, ItemCategory::Background, ItemCategory::Field | ItemCategory::Tree}) {
        EXPECT_TRUE(Tarvel::DataEx::GetLockField(Sized("x", kind, "3x3"), obj).empty());
        EXPECT_TRUE(Tarvel::DataEx::GetLockField(Sized("x", kind, "3x3"), nullptr).empty());
    }
    for (const char* bad : {"", "3", "axb"})
        EXPECT_THROW(Tarvel::DataEx::GetLockField(Sized("x", ItemCategory::Field, bad), obj),
                     platform::InvalidOperationException)
            << bad;
    // A kind that does cover ground needs the object for its position, so null is refused here,
    // unlike for the kinds above.
    EXPECT_THROW(Tarvel::DataEx::GetLockField(Sized("x", ItemCategory::Field, "1x1"), nullptr),
                 platform::ArgumentNullException);
}

TEST_F(PlacementTest, TwoFootprintsSharingACellRefuseTheSecond) {
    auto* first = NewObject();
    first->Index = 0;
    const auto cells = Tarvel::DataEx::GetLockField(Row("cow_house"), first);
    field.insert(field.end(), cells.begin(), cells.end());

    // The field would cover (2, 0) and (3, 1); sharing the first with the barn is enough to refuse
    // it. Six cells to the right it covers (6, 0) and (7, 1), while the barn's X ends at 2.
    auto* second = NewObject({2 * cx, 0, 0});  // a field on (2, 0), a cell of the barn
    EXPECT_THROW(second->CheckMap(&field, Row("field")), Tarvel::PutAreaException);
    second->GetTransform().SetPosition({6 * cx, 0, 0});
    EXPECT_NO_THROW(second->CheckMap(&field, Row("field")));
}

// ---- Build shop and templates ----------------------------------------------

TEST_F(PlacementTest, BuildShopKinds) {
    std::set<ItemCategory> shop = {
        ItemCategory::Field,         ItemCategory::Tree,        ItemCategory::Animal,
        ItemCategory::Barn,          ItemCategory::Incubator,   ItemCategory::Deco_Default,
        ItemCategory::Unique,        ItemCategory::Deco_Tarvel, ItemCategory::Deco_Heart,
        ItemCategory::Deco_Gorgeous, ItemCategory::Deco_Yume,   ItemCategory::Deco_Gothic,
        ItemCategory::Deco_Sweets,   ItemCategory::Deco_Snow,   ItemCategory::Deco_Gacha,
        ItemCategory::Deco_Event};
    // Walks through every single-bit kind, so a kind newly admitted to the shop, or dropped from
    // it, fails here until the list above is changed as well. The unsigned 1u keeps the shift to
    // bit 31 well defined.
    for (int bit = 0; bit < 32; ++bit) {
        const auto kind = static_cast<ItemCategory>(1u << bit);
        EXPECT_EQ(Tarvel::DataEx::IsMapShop(kind), shop.count(kind) == 1) << bit;
    }
    // The kind must equal one shop kind exactly; two shop kinds combined do not pass, so the check
    // cannot be a plain bit mask.
    EXPECT_FALSE(Tarvel::DataEx::IsMapShop(ItemCategory::Field | ItemCategory::Tree));
    EXPECT_FALSE(Tarvel::DataEx::IsMapShop(static_cast<ItemCategory>(0)));
}

TEST_F(PlacementTest, TemplatesByPlainItemCodeOnly) {
    const auto prefab =
        Tarvel::DataEx::CreateObject(Row("field")).Share<const platform::engine::Template>();
    ASSERT_TRUE(prefab);
    SceneObject* made = prefab->Instantiate(&area->Object());
    EXPECT_NE(made->GetComponent<MapObjects::Field>(), nullptr);

    Data::Item item;
    EXPECT_FALSE(Tarvel::DataEx::CreateObject(item));  // absent code
    // The code becomes part of a template's name. Codes with a slash, a dot or a space find
    // nothing, even where the text would otherwise lead to a file, and an unknown plain code gives
    // an empty result rather than an exception.
    for (const char* code :
         {"", "no_such_object", "../test/basic", "sub/field", "field.json", "..", "fi eld"}) {
        item.Code = code;
        EXPECT_FALSE(Tarvel::DataEx::CreateObject(item)) << code;
    }
}

// ---- Placing ------------------------------------------------------------------

TEST_F(PlacementTest, StockedTreeInStockChargesNothing) {
    Stock("apple_tree", 2);
    // Takes index 0, so that the tree's index 1 can be told from a default of 0 in the result, the
    // object and the cell.
    Place("bench");
    user->SetCoin(Amount(0, 1000));
    Recorder rec(*user);
    auto* obj = NewObject({1.5f, 2.0f, 0.0f});

    const auto cost = user->PutShop(Row("apple_tree"), &obj->Object(), field);

    // The last number is the index of the new entry in Mapping. The amount is 0 although the
    // tree's price is 50, because the unit came out of stock.
    EXPECT_EQ(cost, (Data::CostResult{Cost::COIN, 0, 1}));
    EXPECT_EQ(Count("apple_tree"), 1);
    EXPECT_EQ(user->Coin().Value(), 1000);
    EXPECT_TRUE(rec.behaviors.empty());
    ASSERT_EQ(user->Mapping()->Count(), 2);
    const auto placed = Placed(1);
    EXPECT_EQ(placed.Code, "apple_tree");
    EXPECT_EQ(placed.Position, "1.5x2x0");
    EXPECT_EQ(placed.FixTime, kNow);
    EXPECT_FALSE(placed.IsDeleted);
    EXPECT_EQ(placed.SaveCategory, Data::SaveCategory::Shop);
    ASSERT_TRUE(placed.Craftings);
    EXPECT_TRUE(placed.Craftings->empty());
    EXPECT_FALSE(placed.Id.IsNullOrEmpty());
    EXPECT_EQ(obj->Index, 1);
    ASSERT_EQ(field.size(), 1u);
    EXPECT_EQ(field[0].Index, 1);
    EXPECT_EQ(rec.Count(Target::Mapping), 1u);
}

TEST_F(PlacementTest, StockedDecorationWithoutStockIsBoughtThenPlaced) {
    user->SetCoin(Amount(0, 1000));
    Recorder rec(*user);
    auto* obj = NewObject();

    const auto cost = user->PutShop(Row("bench"), &obj->Object(), field);

    // With nothing in stock the price of 100 is paid, and the unit bought is used up in the same
    // call, so the count ends at 0 rather than 1.
    EXPECT_EQ(cost, (Data::CostResult{Cost::COIN, 100, 0}));
    EXPECT_EQ(user->Coin().Value(), 900);
    EXPECT_EQ(Count("bench"), 0);
    ASSERT_EQ(rec.behaviors.size(), 2u);
    EXPECT_EQ(rec.behaviors[0].action, "execItem");
    EXPECT_EQ(rec.behaviors[1].action, "userItemUpdate");
    EXPECT_EQ(user->Mapping()->Count(), 1);
}

TEST_F(PlacementTest, GrantedFieldMustBeInStock) {
    user->SetCoin(Amount(0, 1000));
    auto* obj = NewObject();
    // Enough coins do not help: a field is not bought on the spot as a bench is. The try block is
    // used because the exception's list of missing items has to be read, and the checks after it
    // show that nothing was changed before the throw.
    try {
        user->PutShop(Row("field"), &obj->Object(), field);
        FAIL() << "no NotItemException";
    } catch (const Tarvel::NotItemException& e) {
        EXPECT_EQ(*e.ItemList(), (std::vector<Tarvel::NotItem>{{"field", 1}}));
    }
    EXPECT_EQ(user->Coin().Value(), 1000);
    EXPECT_EQ(user->Mapping()->Count(), 0);
    EXPECT_TRUE(field.empty());
    EXPECT_EQ(obj->Index, -1);

    Stock("field", 1);
    platform::Clock::Instance().SetUnixSeconds(kNow + 0.75);
    // Uses the same object as the refused attempt, which left its Index at -1. Now both are taken,
    // the stocked unit and the price of 10.
    const auto cost = user->PutShop(Row("field"), &obj->Object(), field);
    EXPECT_EQ(cost, (Data::CostResult{Cost::COIN, 10, 0}));
    EXPECT_EQ(user->Coin().Value(), 990);
    EXPECT_EQ(Count("field"), 0);
    EXPECT_EQ(Placed(0).FixTime, kNow + 30);  // now, truncated, plus FixSecond
    EXPECT_EQ(CellsOf(field), (Cells{{0, 0}, {1, 1}}));
}

TEST_F(PlacementTest, AnimalIsChargedAndTakenButGetsNoEntry) {
    Stock("cow", 1);
    Place("cow_house");
    user->SetCoin(Amount(0, 100));
    const auto cost = user->PutShop(Row("cow"), nullptr, field);
    // The index is 1, the place an entry would have taken behind the barn, although none is added.
    // A null object is accepted because an animal stores no position and covers no cells.
    EXPECT_EQ(cost, (Data::CostResult{Cost::COIN, 80, 1}));
    EXPECT_EQ(Count("cow"), 0);
    EXPECT_EQ(user->Mapping()->Count(), 1);
    EXPECT_TRUE(field.empty());
}

TEST_F(PlacementTest, PlacingEveryKind) {
    // The charged flag marks kinds whose price is taken on top of the stocked unit; for the others
    // the unit alone is enough.
    struct Case {
        const char* code;
        bool charged;
        std::size_t cells;
    };
    const Case cases[] = {
        {"field", true, 2},        {"apple_tree", false, 1}, {"cow_house", true, 9},
        {"bakery_house", true, 4}, {"bench", false, 1},      {"silo", true, 4},
        {"heart_arch", false, 2},  {"gacha_lamp", true, 1},  {"cow", true, 0},
    };
    user->SetCoin(Amount(0, 100000));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        Stock(c.code, 1);
        // Leaves only the new object's cells to count, and keeps those of earlier cases from
        // blocking it.
        field.clear();
        const auto before = user->Coin().Value();
        const auto entries = user->Mapping()->Count();
        auto* obj = NewObject({4 * cx * entries, 0, 0});
        const auto cost = user->PutShop(Row(c.code), &obj->Object(), field);
        ASSERT_TRUE(cost);
        EXPECT_EQ(cost->index, entries);
        // The balance is read anew for each case, so the difference is this case's price alone.
        EXPECT_EQ(before - user->Coin().Value(), c.charged ? Row(c.code).Coin : 0);
        EXPECT_EQ(Count(c.code), 0);
        const bool animal = Row(c.code).Category == ItemCategory::Animal;
        EXPECT_EQ(user->Mapping()->Count(), entries + (animal ? 0 : 1));
        EXPECT_EQ(field.size(), c.cells);
    }
}

TEST_F(PlacementTest, ProducerAdvancesItsChallenge) {
    AddBadge("build_incubator");
    Stock("bakery_house", 1);
    user->SetCoin(Amount(0, 1000));
    user->PutShop(Row("bakery_house"), &NewObject()->Object(), field);
    EXPECT_EQ(Progress("build_incubator"), 1);
    EXPECT_EQ(Placed(0).FixTime, kNow + 600);
}

TEST_F(PlacementTest, UnpaidPriceChangesNothing) {
    // The unit is in stock, so only the missing coins can cause the refusal. It must still be
    // there afterwards: the price is settled before the unit is taken.
    Stock("field", 1);
    auto* obj = NewObject();
    EXPECT_THROW(user->PutShop(Row("field"), &obj->Object(), field), Tarvel::NotCoinException);
    EXPECT_EQ(Count("field"), 1);
    EXPECT_EQ(user->Mapping()->Count(), 0);
    EXPECT_TRUE(field.empty());
}

// Refusals that the entry or its cells would meet are met before the charge.
TEST_F(PlacementTest, NoChargeForAnObjectThatCannotBePlaced) {
    // Coins and stock are sufficient for each attempt, so every refusal comes from the object or
    // its size: one without a map object component, a null one, and an item without a dimension.
    Stock("field", 2);
    user->SetCoin(Amount(0, 1000));
    SceneObject* bare = Engine::CreateObject("bare", &area->Object());
    EXPECT_THROW(user->PutShop(Row("field"), bare, field), platform::ArgumentException);
    EXPECT_THROW(user->PutShop(Row("field"), nullptr, field), platform::ArgumentNullException);
    auto sizeless = Row("field");
    sizeless.Dimension = Tarvel::String();
    EXPECT_THROW(user->PutShop(sizeless, &NewObject()->Object(), field),
                 platform::InvalidOperationException);
    EXPECT_EQ(user->Coin().Value(), 1000);
    EXPECT_EQ(Count("field"), 2);
    EXPECT_EQ(user->Mapping()->Count(), 0);
}

// ---- Moving -------------------------------------------------------------------

TEST_F(PlacementTest, MovingStoresThePositionAndAddsTheCellsThere) {
    Stock("bench", 1);
    auto* obj = NewObject();
    user->PutShop(Row("bench"), &obj->Object(), field);
    const auto before = Placed(0);
    auto* map = Engine::CreateObject("Map", &area->Object())->AddComponent<Tarvel::Map::Map>();
    map->LockField = field;
    // Moving takes three steps in this order: give up the old cells, move the object, store the
    // new place. The update only adds cells, so the final list of just (4, 2) depends on (0, 0)
    // having been removed first.
    map->RemoveLockField(&obj->Object());
    EXPECT_TRUE(map->LockField.empty());

    Recorder rec(*user);
    obj->GetTransform().SetLocalPosition({4 * cx, 2 * cy, 0});
    user->PutShopUpdate(0, Row("bench"), &obj->Object(), map->LockField);
    const auto after = Placed(0);
    EXPECT_EQ(after.Position, Tarvel::Util::VectorToString({4 * cx, 2 * cy, 0}));
    EXPECT_EQ(after.Id, before.Id);
    EXPECT_EQ(after.FixTime, before.FixTime);
    EXPECT_EQ(after.Craftings, before.Craftings);
    EXPECT_EQ(CellsOf(map->LockField), (Cells{{4, 2}}));
    EXPECT_EQ(rec.Count(Target::Mapping), 1u);

    // An animal has no entry: nothing is stored or added.
    user->PutShopUpdate(5, Row("cow"), nullptr, map->LockField);
    // The index 5 lies beyond the single entry and the object is null, so the kind has to be
    // checked before either is used.
    EXPECT_EQ(map->LockField.size(), 1u);
}

// ---- Loading ------------------------------------------------------------------

TEST_F(PlacementTest, LoadMapBuildsOneObjectPerPlacedItem) {
    auto& manager = Tarvel::DataManager::Instance();
    const auto savedOwner = manager.Owner;
    manager.Owner = user;
    auto rows = FarmItems();
    // Removes only the item row; the tree's template can still be found. This separates an object
    // that can be built from one whose size is known.
    rows.erase(
        std::remove_if(rows.begin(), rows.end(), [](auto& r) { return r.Code == "apple_tree"; }),
        rows.end());
    Tarvel::DataManager::SetItems(rows);

    Place("field", {2 * cx, 0, 0});              // 0
    Place("bench", {cx, cy, 0});                 // 1: deleted below
    Place("grass_a", {30, 40, 0});               // 2: a locked-land patch
    Place("no_template_here");                   // 3: logged and skipped
    Place("bakery_house", {4 * cx, 2 * cy, 0});  // 4
    Place("apple_tree", {-2 * cx, 0, 0});        // 5: a template but no item row
    Place("cow_house");                          // 6: empty position: the template's
    auto deleted = Placed(1);
    deleted.IsDeleted = true;
    user->Mapping()->Set(1, deleted);
    Data::UserItem noPosition = Placed(6);
    noPosition.Position = Tarvel::String();
    user->Mapping()->Set(6, noPosition);

    field.push_back(MapData(0, 10 * cy));  // a background cell stays first
    // Has to exist before the load, since the skipped entry is reported during it.
    platform::engine::LogCapture log;
    user->LoadMap(*area, field);
    // Put back straight after the load and before the checks, because a failing ASSERT leaves the
    // test body at once and would skip a later restore.
    manager.Owner = savedOwner;

    const auto objects = area->Object().Children();
    // Seven entries less the deleted one and the one without a template.
    ASSERT_EQ(objects.size(), 5u);
    const std::int32_t mapLayer = platform::engine::Layers::NameToLayer("Map");
    std::vector<std::int32_t> indexes;
    for (SceneObject* o : objects) {
        auto* mo = o->GetComponent<MapObjects::MapObject>();
        ASSERT_NE(mo, nullptr);
        indexes.push_back(mo->Index);
        EXPECT_EQ(o->Layer(), mapLayer);
        for (SceneObject* child : o->Children()) EXPECT_EQ(child->Layer(), mapLayer);
        if (const auto pos = Tarvel::CoreEx::ToVector(Placed(mo->Index).Position))
            EXPECT_EQ(o->GetTransform().Position(), *pos);
        else
            EXPECT_EQ(o->GetTransform().Position(), Vector3::Zero());
    }
    // Skipped entries leave gaps: an object keeps the index of its entry in Mapping, which later
    // moves and removals use to find it.
    EXPECT_EQ(indexes, (std::vector<std::int32_t>{0, 2, 4, 5, 6}));

    // The producer's drawing order and cell come from its place; its size from
    // its entry's item.
    auto* bakery = objects[2]->GetComponent<MapObjects::MapObject>();
    EXPECT_EQ(bakery->X, 4);
    EXPECT_EQ(bakery->Y, 2);
    // The order is X - 180 * Y, here 4 - 360 = -356, so objects in a higher row get a lower order
    // and the column only decides within a row.
    EXPECT_EQ(bakery->SortingOrder(), 4 - 180 * 2);
    EXPECT_EQ(bakery->data().Size, (platform::engine::Vector2{2, 2}));
    // The patch keeps its template's order.
    auto* patch = objects[1]->GetComponent<MapObjects::Tuple>();
    ASSERT_NE(patch, nullptr);
    EXPECT_EQ(patch->SortingOrder(), 0);

    // Background cell, field, patch cells (with the patch's index), producer,
    // barn; the tree without a row blocks nothing.
    Cells expected = {{0, 10}, {2, 0}, {3, 1}, {20, 0}, {21, 1}, {21, -1},
                      {22, 0}, {4, 2}, {3, 1}, {2, 2},  {3, 3}};
    for (const auto& c : Tarvel::DataEx::GetLockField(
             Row("cow_house"), objects[4]->GetComponent<MapObjects::MapObject>()))
        expected.emplace_back(c.X, c.Y);
    // Loading appends cells in entry order and does not test them against each other: (3, 1) is
    // listed twice, once for the field and once for the producer.
    EXPECT_EQ(CellsOf(field), expected);
    for (std::size_t i = 3; i < 7; ++i) EXPECT_EQ(field[i].Index, 2);

    bool logged = false;
    for (const auto& e : log.Entries())
        logged |= e.level == platform::engine::LogLevel::Error &&
                  e.message.find("no_template_here") != std::string::npos;
    EXPECT_TRUE(logged);
}

// A template without a map object cannot stand on the map: it is logged and
// left out instead of failing the whole load.
TEST_F(PlacementTest, LoadMapSkipsATemplateWithoutAMapObject) {
    const auto root = folder.path() / "resources";
    std::filesystem::create_directories(root / "templates/map");
    std::ofstream(root / "templates/map/plain.json") << R"({ "name": "plain" })";
    std::ofstream(root / "templates/map/bench.json")
        << R"({ "name": "bench", "components": [ { "type": "Deco" } ] })";
    std::ofstream(root / "index.json") << R"({"entries": [{"name": "Prefabs", "type": "template",
        "folder": "templates", "extension": ".json"}]})";
    // The root is set before the reload, so that the index written above is the one read. TearDown
    // returns both to normal.
    platform::engine::Templates::SetRoot(root);
    platform::engine::Resources::Reload();
    Place("plain");
    Place("bench");
    platform::engine::LogCapture log;
    user->LoadMap(*area, field);
    ASSERT_EQ(area->Object().ChildCount(), 1u);
    // The bench keeps index 1 although it is the only object built.
    EXPECT_EQ(area->Object().Child(0)->GetComponent<MapObjects::MapObject>()->Index, 1);
    EXPECT_EQ(field.size(), 1u);
}

// ---- Putting back, clearing, unlocking ------------------------------------------

TEST_F(PlacementTest, PutBackKeepsTheEntryAndReturnsOneUnit) {
    Stock("bench", 1);
    user->PutShop(Row("bench"), &NewObject()->Object(), field);
    Place("field");
    EXPECT_EQ(Count("bench"), 0);

    // The entry is only marked as deleted. Erasing it would shift the field from index 1 to 0 and
    // break the link between objects and entries.
    user->MovedCraft(0);
    EXPECT_TRUE(Placed(0).IsDeleted);
    EXPECT_EQ(user->Mapping()->Count(), 2);
    EXPECT_EQ(Count("bench"), 1);

    field.clear();
    user->LoadMap(*area, field);
    ASSERT_EQ(area->Object().ChildCount(), 2u);  // the preview and the field
    EXPECT_EQ(area->Object().Child(1)->GetComponent<MapObjects::MapObject>()->Index, 1);
}

// An object that reached the map without an inventory entry still comes back
// as a unit instead of vanishing.
TEST_F(PlacementTest, PutBackWithoutAnInventoryEntryMakesOne) {
    // Place leaves the inventory alone, so the user has no entry for the bench when it is put
    // back.
    Place("bench");
    user->MovedCraft(0);
    EXPECT_TRUE(Placed(0).IsDeleted);
    ASSERT_TRUE(user->GetUserItem("bench"));
    EXPECT_EQ(Count("bench"), 1);
    EXPECT_FALSE(user->GetUserItem("bench")->Id.IsNullOrEmpty());
}

TEST_F(PlacementTest, ClearingObstaclesAndTrees) {
    AddBadge("remove_pickel");
    AddBadge("remove_scoop");
    // The five entries get the indexes 0 to 4 in this order, and the calls below refer to them by
    // number.
    Place("smallrock_a");
    Place("apple_tree");
    Place("bench");
    Place("oddrock");
    Place("unknown_code");

    // No tool: nothing changes.
    try {
        user->RemoveShop(0);
        FAIL() << "no NotItemException";
    } catch (const Tarvel::NotItemException& e) {
        EXPECT_EQ(*e.ItemList(), (std::vector<Tarvel::NotItem>{{"pickel", 1}}));
    }
    EXPECT_FALSE(Placed(0).IsDeleted);

    // One pickel more than needed: the count of 1 left over shows that clearing takes a single
    // tool.
    Stock("pickel", 2);
    Stock("scoop", 1);
    user->RemoveShop(0);
    user->RemoveShop(1);
    EXPECT_TRUE(Placed(0).IsDeleted);
    EXPECT_TRUE(Placed(1).IsDeleted);
    EXPECT_EQ(Count("pickel"), 1);
    EXPECT_EQ(Count("scoop"), 0);
    EXPECT_EQ(Progress("remove_pickel"), 1);
    EXPECT_EQ(Progress("remove_scoop"), 1);

    user->RemoveShop(2);  // another kind: only removed
    EXPECT_TRUE(Placed(2).IsDeleted);
    EXPECT_THROW(user->RemoveShop(3), Tarvel::NotItemCodeException);  // no clearing tool
    EXPECT_FALSE(Placed(3).IsDeleted);
    user->RemoveShop(4);  // no item row: nothing
    EXPECT_FALSE(Placed(4).IsDeleted);
}

TEST_F(PlacementTest, UnlockingLandTakesEveryToolOrNone) {
    AddBadge("remove_grass");
    Place("grass_a");
    Stock("joro", 3);
    Stock("propeller", 5);
    Stock("tank", 2);
    try {
        // The second argument is the number of each tool to spend. With 2 of 3 tanks only the
        // shortfall of 1 is reported, and the joro count stays at 3 although there were enough of
        // them.
        user->RemoveTuple(0, 3);
        FAIL() << "no NotItemException";
    } catch (const Tarvel::NotItemException& e) {
        EXPECT_EQ(*e.ItemList(), (std::vector<Tarvel::NotItem>{{"tank", 1}}));
    }
    EXPECT_EQ(Count("joro"), 3);
    EXPECT_FALSE(Placed(0).IsDeleted);

    Stock("tank", 1);
    user->RemoveTuple(0, 3);
    EXPECT_EQ(Count("joro"), 0);
    EXPECT_EQ(Count("propeller"), 2);
    EXPECT_EQ(Count("tank"), 0);
    EXPECT_TRUE(Placed(0).IsDeleted);
    EXPECT_EQ(Progress("remove_grass"), 1);

    // A wrong index spends nothing.
    Stock("joro", 1);
    // No tank is left at this point, yet the index is what is reported, so it is checked before
    // the tools are.
    EXPECT_THROW(user->RemoveTuple(9, 1), platform::ArgumentOutOfRangeException);
    EXPECT_EQ(Count("joro"), 1);
}

// ---- Recording ------------------------------------------------------------------

TEST_F(PlacementTest, RecordingStateFinishTimeAndCycles) {
    // Without entries a state is not recorded (and nothing fails).
    user->UpdateShop(0, 3);
    Place("cow_house");
    // Created after the entry is placed, so that it counts only what the updates publish.
    Recorder rec(*user);
    user->UpdateShop(0, 3);
    user->UpdateShop(0, 3);  // the same state publishes nothing
    EXPECT_EQ(Placed(0).State, 3);
    EXPECT_EQ(rec.Count(Target::Mapping), 1u);

    user->UpdateShop(0, Tarvel::CoreEx::DateTime(kNow + 90));
    EXPECT_EQ(Placed(0).FixTime, kNow + 90);
    user->ShopOperation(0);
    user->ShopOperation(0);
    EXPECT_EQ(Placed(0).OperationCount, 2);

    rec.Clear();
    // -1 is the index of an object that has not been placed. Each of the three calls ignores it
    // without throwing or publishing.
    user->UpdateShop(-1, 4);
    user->UpdateShop(-1, Tarvel::CoreEx::DateTime(kNow));
    user->ShopOperation(-1);
    EXPECT_TRUE(rec.topics.empty());
}

TEST_F(PlacementTest, AVisitedFarmIsNeverChanged) {
    Place("smallrock_a");
    Place("grass_a");
    // With every needed tool in stock, a missing tool cannot be the reason that nothing happens;
    // only IsOwner is.
    for (const char* tool : {"pickel", "joro", "propeller", "tank"}) Stock(tool, 5);
    Tarvel::DataManager::IsOwner = false;
    Recorder rec(*user);
    user->MovedCraft(0);
    user->RemoveShop(0);
    user->RemoveTuple(1, 1);
    user->UpdateShop(0, 2);
    user->UpdateShop(0, Tarvel::CoreEx::DateTime(kNow + 5));
    user->ShopOperation(0);
    // No topic at all may be published, so listeners are not told of a change on a farm that is
    // only visited.
    EXPECT_TRUE(rec.topics.empty());
    EXPECT_FALSE(Placed(0).IsDeleted);
    EXPECT_FALSE(Placed(1).IsDeleted);
    EXPECT_EQ(Placed(0).State, 0);
    EXPECT_EQ(Placed(0).OperationCount, 0);
    EXPECT_EQ(Count("pickel"), 5);
}

}  // namespace
}  // namespace TarvelTest
