/*
 * Checks how static item data is read: which price an item has, which recipes and materials it
 * offers and which helper tool works on it. The tests build items in memory and hand them to
 * DataEx lookups. The recipe lookups treat absence in two ways: a search without a match gives an
 * empty result, while a list that was not set at all throws. Tool lookups go by category or by
 * item, and for obstacles the item's code decides. The item form writes an error line before it
 * throws; the category form just throws.
 */
#include <gtest/gtest.h>

#include "data/DataExRows.h"
#include "foundation/Exceptions.h"
#include "platform/base/Errors.h"
#include "platform/base/Log.h"

namespace {

using Data::Crafting;
using Data::Item;
using Data::ItemCategory;
using Data::Material;

Crafting Recipe(const char* code, std::vector<Material> materials) {
    Crafting c;
    c.Code = code;
    c.FixSecond = 60;
    c.Materials = Tarvel::MakeArray(std::move(materials));
    return c;
}

Item Producer(std::vector<Crafting> recipes) {
    Item item;
    item.Code = "dairy";
    item.Category = ItemCategory::Incubator;
    item.Craftings = Tarvel::MakeArray(std::move(recipes));
    return item;
}

TEST(DataExPrice, FirstPositiveInOrder) {
    Item item;
    EXPECT_EQ(Tarvel::DataEx::GetPrice(item), 0);

    // The zero entries for tickets A and B are passed over, and the two set prices are not added
    // up to 15.
    item.Tickets = Tarvel::MakeArray<std::int64_t>({0, 0, 5});
    item.Gem = 10;
    EXPECT_EQ(Tarvel::DataEx::GetPrice(item), 5);  // ticket C before crystals

    Item negative;
    // A negative price counts as not set, just like zero.
    negative.Coin = -1;
    negative.Gem = 3;
    EXPECT_EQ(Tarvel::DataEx::GetPrice(negative), 3);

    Item coin;
    coin.Coin = 7;
    coin.Tickets = Tarvel::MakeArray<std::int64_t>({9});
    EXPECT_EQ(Tarvel::DataEx::GetPrice(coin), 7);
}

TEST(DataExCraftingMaterials, DistinctCodesFirstOccurrenceKept) {
    const Item item = Producer(
        {Recipe("butter", {{"milk", 2, 1}}), Recipe("cake", {{"milk", 3, 2}, {"sugar", 1, 0}})});
    // Milk is kept as the first recipe lists it, with 2 and 1; the numbers from the second recipe
    // are dropped and not added. Sugar follows in recipe order.
    const std::vector<Material> expected = {{"milk", 2, 1}, {"sugar", 1, 0}};
    EXPECT_EQ(Tarvel::DataEx::GetCraftingMaterials(item), expected);
}

TEST(DataExCrafting, FirstRecipeOfTheProductOrEmpty) {
    Crafting first = Recipe("cake", {{"milk", 1, 0}});
    first.Lv = 1;
    Crafting second = Recipe("cake", {});
    second.Lv = 2;
    const Item item = Producer({Recipe("butter", {}), first, second});

    EXPECT_EQ(Tarvel::DataEx::GetCrafting(item, "cake").Lv, 1);

    // An unknown product gives a default Crafting and no exception, so a caller has to look at the
    // null code to notice.
    const Crafting none = Tarvel::DataEx::GetCrafting(item, "bread");
    EXPECT_TRUE(none.Code.IsNull());
    EXPECT_EQ(none.FixSecond, 0);
    EXPECT_FALSE(none.Materials);
}

TEST(DataExCraftingMaterialCode, OneEntryPerMatchingLine) {
    const Item item = Producer({Recipe("butter", {{"milk", 2, 0}}),
                                Recipe("cream", {{"milk", 1, 0}, {"milk", 1, 0}}),
                                Recipe("cake", {{"Milk", 1, 0}})});
    const auto uses = Tarvel::DataEx::GetCraftingMaterialCode(item, "milk");
    // Butter gives one entry and cream two, one for each of its milk lines. Cake is left out
    // because "Milk" differs in case.
    ASSERT_EQ(uses.size(), 3u);
    EXPECT_EQ(uses[0].Code, "butter");
    EXPECT_EQ(uses[1].Code, "cream");
    EXPECT_EQ(uses[2].Code, "cream");
    EXPECT_TRUE(Tarvel::DataEx::GetCraftingMaterialCode(item, "egg").empty());
}

TEST(DataExRecipes, MissingListsAreErrors) {
    Item noRecipes;
    EXPECT_THROW(Tarvel::DataEx::GetCraftingMaterials(noRecipes), platform::ArgumentNullException);
    EXPECT_THROW(Tarvel::DataEx::GetCrafting(noRecipes, "x"), platform::ArgumentNullException);
    Crafting noMaterials;
    noMaterials.Code = "x";
    const Item item = Producer({noMaterials});
    // Here the recipe list is set but the recipe's own material list is null, which throws too
    // instead of counting as no match.
    EXPECT_THROW(Tarvel::DataEx::GetCraftingMaterialCode(item, "x"),
                 platform::ArgumentNullException);
}

TEST(DataExHelperCode, ByCategory) {
    const std::vector<Tarvel::String> tuple = {"joro", "propeller", "tank"};
    EXPECT_EQ(Tarvel::DataEx::GetHelperCode(ItemCategory::Tuple), tuple);
    EXPECT_EQ(Tarvel::DataEx::GetHelperCode(ItemCategory::Tree),
              std::vector<Tarvel::String>{"scoop"});
    EXPECT_THROW(Tarvel::DataEx::GetHelperCode(ItemCategory::Obstacle),
                 Tarvel::NotItemCodeException);
    // Each of the two categories has tools on its own, but combined flags match neither and aren't
    // answered with a joint list.
    EXPECT_THROW(Tarvel::DataEx::GetHelperCode(ItemCategory::Tree | ItemCategory::Tuple),
                 Tarvel::NotItemCodeException);
}

TEST(DataExHelperCode, ObstacleToolTable) {
    const std::pair<const char*, const char*> table[] = {
        {"tree", "scoop"},         {"tree_a", "scoop"},       {"tree_b", "scoop"},
        {"tree_c", "scoop"},       {"mushroom_a", "rake"},    {"mushroom_b", "rake"},
        {"bigmushroom_a", "rake"}, {"pond", "glove"},         {"stump", "lantern"},
        {"drillrock", "lantern"},  {"smallrock_a", "pickel"}, {"smallrock_b", "pickel"},
        {"bigrock_a", "hammer"},   {"bigrock_b", "hammer"},
    };
    for (auto [code, tool] : table) {
        Item item;
        item.Category = ItemCategory::Obstacle;
        item.Code = code;
        EXPECT_EQ(Tarvel::DataEx::GetHelperCode(item), std::vector<Tarvel::String>{tool}) << code;
    }
    Item tree;
    tree.Category = ItemCategory::Tree;
    // This code isn't in the table above; for a tree the category alone settles the tool.
    tree.Code = "apple_tree";
    EXPECT_EQ(Tarvel::DataEx::GetHelperCode(tree), std::vector<Tarvel::String>{"scoop"});
}

TEST(DataExHelperCode, RejectedItemIsLoggedThenThrown) {
    using platform::engine::LogLevel;
    // "bigrock_c" shows that the code has to match in full, as bigrock_a and bigrock_b do have a
    // tool. A null code logs nothing after the colon. Tuple has tools by category, yet the Tuple
    // item "land_1" is rejected.
    struct Case {
        ItemCategory category;
        Tarvel::String code;
        const char* line;
    } cases[] = {
        {ItemCategory::Obstacle, "bigrock_c", "NotItemCodeException:bigrock_c"},
        {ItemCategory::Obstacle, Tarvel::String(), "NotItemCodeException:"},
        {ItemCategory::Field, "wheat", "NotItemCodeException:wheat"},
        {ItemCategory::Tuple, "land_1", "NotItemCodeException:land_1"},
    };
    for (const auto& c : cases) {
        platform::engine::LogCapture log;
        Item item;
        item.Category = c.category;
        item.Code = c.code;
        EXPECT_THROW(Tarvel::DataEx::GetHelperCode(item), Tarvel::NotItemCodeException) << c.line;
        EXPECT_EQ(log.Lines(LogLevel::Error), std::vector<std::string>{c.line});
    }
    platform::engine::LogCapture log;
    EXPECT_THROW(Tarvel::DataEx::GetHelperCode(ItemCategory::Field), Tarvel::NotItemCodeException);
    EXPECT_EQ(log.Count(LogLevel::Error), 0u);  // the category form does not log
}

}  // namespace
