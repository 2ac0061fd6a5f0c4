/*
 * Checks the values an Item derives from its raw row: the size parsed from text, ticket amounts by
 * list position, level thresholds, grain codes and category flags. Missing data has two outcomes
 * here: size and tickets fall back to an empty or zero result, while GetReleaseLv() throws. The
 * category table also runs the Tarvel::DataEx helpers on the same values, so the flags and cell
 * names are checked side by side.
 */
#include <gtest/gtest.h>

#include "data/DataExRows.h"
#include "data/records/Item.h"
#include "platform/base/Errors.h"

namespace {

using Data::Item;
using Data::ItemCategory;
using Data::ItemLevel;

// Takes the levels in the given order, unsorted, so tests can show that list order does not
// matter. An empty vector still produces a present, empty array, unlike a default Item.
Item WithLevels(std::vector<std::int64_t> lvs) {
    Item item;
    std::vector<ItemLevel> levels;
    for (auto lv : lvs) levels.push_back({lv, 0});
    item.Levels = Tarvel::MakeArray(levels);
    return item;
}

TEST(ItemSize, ParsesWidthAndHeight) {
    struct Case {
        Tarvel::String dimension;
        std::optional<platform::engine::Vector2Int> size;
    } cases[] = {
        {"2x2", platform::engine::Vector2Int{2, 2}},
        {"3x1", platform::engine::Vector2Int{3, 1}},
        {"3x2x9", platform::engine::Vector2Int{3, 2}},
        {"3", std::nullopt},
        {"", std::nullopt},
        {Tarvel::String(), std::nullopt},
        {"ax2", std::nullopt},
    };
    // Only the first two parts count, so "3x2x9" reads as 3 by 2. A single part, a non-numeric
    // part, and empty or null text give no size instead of an error.
    for (const auto& c : cases) {
        Item item;
        item.Dimension = c.dimension;
        EXPECT_EQ(item.Size(), c.size) << c.dimension;
    }
}

TEST(ItemTickets, MissingOrShortListReadsZero) {
    Item item;
    EXPECT_EQ(item.TicketA() + item.TicketB() + item.TicketC() + item.TicketD(), 0);
    EXPECT_EQ(item.Ticket(), 0);

    // Tickets A to D are positions 0 to 3 of the list. Positions past its end read as zero, so {0,
    // 30} sets only B and the sum is 30.
    item.Tickets = Tarvel::MakeArray<std::int64_t>({0, 30});
    EXPECT_EQ(item.TicketA(), 0);
    EXPECT_EQ(item.TicketB(), 30);
    EXPECT_EQ(item.TicketC(), 0);
    EXPECT_EQ(item.TicketD(), 0);
    EXPECT_EQ(item.Ticket(), 30);

    // A fifth entry belongs to no ticket and stays out of the sum: 1 + 2 + 3 + 4 = 10.
    item.Tickets = Tarvel::MakeArray<std::int64_t>({1, 2, 3, 4, 5});
    EXPECT_EQ(item.TicketD(), 4);
    EXPECT_EQ(item.Ticket(), 10);
}

TEST(ItemReleaseLv, SmallestAboveElseLargest) {
    // The result is the smallest level strictly above the user's: user level 5 gives 10, not 5. At
    // 10 or more nothing lies above, so the largest level, 10, is returned.
    const Item item = WithLevels({5, 10, 1});
    const std::pair<std::int64_t, std::int64_t> cases[] = {{0, 1},   {1, 5}, {5, 10}, {10, 10},
                                                           {30, 10}, {4, 5}, {-1, 1}};
    for (auto [userLv, expected] : cases) EXPECT_EQ(item.GetReleaseLv(userLv), expected) << userLv;
}

TEST(ItemReleaseLv, NoLevelsFails) {
    // An empty level list and an absent one fail with different exception types, so callers can
    // tell them apart.
    EXPECT_THROW(WithLevels({}).GetReleaseLv(1), platform::InvalidOperationException);
    EXPECT_THROW(Item{}.GetReleaseLv(1), platform::ArgumentNullException);
}

TEST(ItemShowLv, AnyLevelAtOrBelow) {
    // A level equal to the user's is enough, and one matching entry anywhere in the list decides:
    // {10, 3} shows at 3 although 10 is out of reach. With no levels the answer is false, not an
    // exception.
    EXPECT_FALSE(WithLevels({5}).IsShowLv(4));
    EXPECT_TRUE(WithLevels({5}).IsShowLv(5));
    EXPECT_TRUE(WithLevels({10, 3}).IsShowLv(3));
    EXPECT_FALSE(WithLevels({}).IsShowLv(100));
}

TEST(ItemGrain, ExactCropCodes) {
    Item item;
    EXPECT_FALSE(item.IsGrain());
    for (const char* code : {"wheat", "rye", "sugarcane", "carrot", "spinach", "tomato", "rose",
                             "potato", "pumpkin", "strawberry", "onion", "marigold"}) {
        item.Code = code;
        EXPECT_TRUE(item.IsGrain()) << code;
    }
    // The code is compared exactly, with no case folding and no trimming, so a capital letter or a
    // trailing space is enough to fail.
    for (const char* code : {"Wheat", "milk", "", "wheat "}) {
        item.Code = code;
        EXPECT_FALSE(item.IsGrain()) << code;
    }
}

// Category tests compare the whole value: a combined value matches nothing.
TEST(ItemCategoryTests, WholeValueComparisons) {
    using C = ItemCategory;
    // Each row gives the expected flags and cell for one category value. Hat and Hair are both
    // avatar parts sharing one cell, yet Hat | Hair is neither an avatar part nor given that cell,
    // so a bitwise test in place of equality would break the last three rows. Cape shows that an
    // avatar part may still use the default cell.
    struct Case {
        C category;
        bool buy, deco, avatar, craftDisplay;
        const char* cell;
    } cases[] = {
        {C::Tree, true, false, false, false, "Components/login_default"},
        {C::Deco_Default, true, true, false, false, "Components/login_default"},
        {C::Deco_Snow, true, true, false, false, "Components/login_default"},
        {C::Deco_Gacha, false, true, false, true, "Components/login_default"},
        {C::Deco_Event, false, true, false, true, "Components/login_default"},
        {C::Field, false, false, false, false, "Components/login_default"},
        {C::Hat, false, false, true, false, "Components/login_hair"},
        {C::Hair, false, false, true, false, "Components/login_hair"},
        {C::Face, false, false, true, false, "Components/login_face"},
        {C::Dress, false, false, true, false, "Components/login_dress"},
        {C::Necklace, false, false, true, false, "Components/login_necklace"},
        {C::Glasses, false, false, true, false, "Components/login_glasses"},
        {C::Earring, false, false, true, false, "Components/login_earling"},
        {C::Hand, false, false, true, false, "Components/login_hand"},
        {C::Bag, false, false, true, false, "Components/login_bag"},
        {C::Skin, false, false, true, false, "Components/login_skin"},
        {C::Cape, false, false, true, false, "Components/login_default"},
        {C::Hat | C::Hair, false, false, false, false, "Components/login_default"},
        {C::Deco_Gacha | C::Deco_Event, false, false, false, false, "Components/login_default"},
        {C::Tree | C::Deco_Default, false, false, false, false, "Components/login_default"},
    };
    for (const auto& c : cases) {
        Item item;
        item.Category = c.category;
        // Printed as a number on failure, because a combined value has no enumerator name of its
        // own.
        const auto v = static_cast<std::uint32_t>(c.category);
        EXPECT_EQ(item.IsBuy(), c.buy) << v;
        EXPECT_EQ(item.IsDeco(), c.deco) << v;
        EXPECT_EQ(Tarvel::DataEx::IsAvatar(c.category), c.avatar) << v;
        EXPECT_EQ(Tarvel::DataEx::IsCraftDisplay(c.category), c.craftDisplay) << v;
        EXPECT_EQ(Tarvel::DataEx::CellName(c.category), c.cell) << v;
    }
}

}  // namespace
