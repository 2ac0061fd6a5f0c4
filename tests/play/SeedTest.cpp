// A seeded player's record: the level row and the goods in the wagon's empty
// slots, and the refusals that name what the game tables lack.
#include <gtest/gtest.h>

#include <limits>

#include "tools/play/Seed.h"

namespace tarvel_play {
namespace {

// Levels 1 to 3 get Follow 10, 12 and 14 and Exp 0, 100 and 200, so the values tell which row was
// used.
SeedTables Tables() {
    SeedTables t;
    for (std::int64_t lv = 1; lv <= 3; ++lv) {
        ::Data::Level l;
        l.Lv = lv;
        l.Follow = 8 + 2 * static_cast<std::int32_t>(lv);
        l.Exp = 100 * (lv - 1);
        t.levels.push_back(l);
    }
    // The last level a 64-bit level can name: no row after it.
    ::Data::Level top;
    top.Lv = std::numeric_limits<std::int64_t>::max();
    t.levels.push_back(top);
    t.storage = [](const std::string& code) -> std::optional<::Data::SaveCategory> {
        if (code == "wheat" || code == "egg") return ::Data::SaveCategory::Silo;
        if (code == "nail") return ::Data::SaveCategory::Warehouse;
        // Known to the item table but of a third category, so it meets a different refusal than an
        // unknown code does.
        if (code == "bench") return ::Data::SaveCategory::Shop;
        return std::nullopt;
    };
    return t;
}

::Data::Wagon Slot(const char* id, ::Data::WagonState state = ::Data::WagonState::None) {
    ::Data::Wagon w;
    w.Id = Tarvel::String(id);
    w.State = state;
    // State None leaves Code and Count at their defaults. Any other state loads one egg, so a
    // loaded slot that seeding changed would no longer compare equal.
    if (state != ::Data::WagonState::None) {
        w.Code = Tarvel::String("egg");
        w.Count = 1;
    }
    return w;
}

TEST(Seed, TheRegistrationCarriesNamesOnlySoTheServerGivesTheStartingFarm) {
    SeedSpec s;
    s.name = "さくら";
    s.nickname = "さくら農園";
    s.message = "こんにちは";
    const auto u = RegistrationRecord(s);
    EXPECT_EQ(u->Name().str(), "さくら");
    EXPECT_EQ(u->NickName().str(), "さくら農園");
    EXPECT_EQ(u->Message().str(), "こんにちは");
    EXPECT_EQ(u->Lv().Lv, 0);
    // A null mapping and an empty one both pass: the record must place nothing, whichever form it
    // takes.
    EXPECT_TRUE(!u->Mapping() || u->Mapping()->Count() == 0);
}

TEST(Seed, GoodsFillTheEmptySlotsInOrderAndThenSlotsOfTheirOwn) {
    ::Data::User u;
    auto slots = std::make_shared<::Data::User::WagonList>();
    // Loaded and empty slots alternate, so three goods must take index 1, then 3, then a new slot
    // at 4.
    slots->Add(Slot("a", ::Data::WagonState::Sold));
    slots->Add(Slot("b"));
    slots->Add(Slot("c", ::Data::WagonState::Shipping));
    slots->Add(Slot("d"));
    u.SetWagon(slots);
    SeedSpec s;
    s.level = 2;
    s.wagon = {{"wheat", 2, 10}, {"nail", 1, 30}, {"egg", 3, 8}};
    ApplySeed(u, s, Tables(), 1'767'225'600);

    EXPECT_EQ(u.Lv().Lv, 2);
    EXPECT_EQ(u.Lv().Follow, 12);
    // The experience the level asks for, as a player who reached it has.
    EXPECT_EQ(u.Exp(), 100);
    ASSERT_TRUE(u.NextLv());
    EXPECT_EQ(u.NextLv()->Lv, 3);
    ASSERT_EQ(u.Wagon()->Count(), 5);
    // The loaded slots stay as they were.
    EXPECT_EQ(u.Wagon()->Get(0), Slot("a", ::Data::WagonState::Sold));
    EXPECT_EQ(u.Wagon()->Get(2), Slot("c", ::Data::WagonState::Shipping));
    const struct {
        std::int32_t at;
        const char* code;
        std::int64_t count, coin;
    } loads[] = {{1, "wheat", 2, 10}, {3, "nail", 1, 30}, {4, "egg", 3, 8}};
    for (const auto& l : loads) {
        SCOPED_TRACE(l.code);
        const ::Data::Wagon w = u.Wagon()->Get(l.at);
        EXPECT_EQ(w.Code.str(), l.code);
        EXPECT_EQ(w.Count, l.count);
        EXPECT_EQ(w.Coin, l.coin);
        EXPECT_EQ(w.State, ::Data::WagonState::Shipping);
        // The last argument of ApplySeed, stored unchanged.
        EXPECT_EQ(w.CreatedTime, 1'767'225'600);
    }
    EXPECT_EQ(u.Wagon()->Get(1).Id.str(), "b");
    EXPECT_EQ(u.Wagon()->Get(3).Id.str(), "d");
    // The added slot has no id from the fixture, so only the presence of one is checked.
    EXPECT_FALSE(u.Wagon()->Get(4).Id.IsNullOrEmpty());

    // After the last level there is no next one.
    s.level = std::numeric_limits<std::int64_t>::max();
    s.wagon.clear();
    // The same record is seeded again, so the NextLv left by level 2 has to be cleared. Level + 1
    // would overflow here, which makes this the edge case for finding the next row.
    ApplySeed(u, s, Tables(), 0);
    EXPECT_FALSE(u.NextLv());
}

TEST(Seed, WhatTheTablesLackIsNamed) {
    const struct {
        std::optional<std::int64_t> level;
        const char* code;
        const char* message;
    } cases[] = {
        {9, nullptr, "the level table has no level 9"},
        {std::nullopt, "gold", "the item table has no \"gold\""},
        {std::nullopt, "bench", "\"bench\" is kept in neither silo nor warehouse"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        ::Data::User u;
        SeedSpec s;
        // With no level set, the level table raises no refusal and the goods cases reach their
        // own.
        s.level = c.level;
        // A null code leaves the wagon empty, so only the level can be refused.
        if (c.code) s.wagon = {{c.code, 1, 1}};
        try {
            ApplySeed(u, s, Tables(), 0);
            ADD_FAILURE() << "accepted";
        } catch (const std::runtime_error& e) {
            // The whole text must match, including the quotes around the code.
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
}

}  // namespace
}  // namespace tarvel_play
