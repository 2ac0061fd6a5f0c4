#pragma once
// Shared fixture of the farm-operation tests: the player-record fixture with a
// small farm item table, a level table, silo and warehouse of 50 units each,
// and helpers that place objects and make recipes and quests.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/player/Guid.h"
#include "data/player/User.h"
#include "foundation/Define.h"
#include "tests/data/player/UserFixture.h"

namespace TarvelTest {

// field, apple_tree, cow_barn: growing objects; bakery: a producer (10 min to
// build, 30 crystals to finish); juicer: a one-per-farm producer for 500 coins;
// multi_board / wish_board: the two boards; bread and milk: warehouse goods;
// brick, log, nail: warehouse materials (crystal prices 3, 4, 5); rose_arch and
// tulip: decorations that boost c01 by 0.2; fountain: boosts c02 by 0.5;
// event_xmas_lamp: boosts "xmas" by 0.5; wardrobe parts dress_b (50 crystals),
// cape_c (100 coins) and hat_remove (free).
inline std::vector<Data::Item> FarmItems() {
    using C = Data::ItemCategory;
    using S = Data::SaveCategory;
    std::vector<Data::Item> rows = DefaultItems();
    auto add = [&](const char* code, C category, S save = S::Shop) -> Data::Item& {
        rows.push_back(MakeItem(code, category, save));
        return rows.back();
    };
    add("field", C::Field);
    add("apple_tree", C::Tree);
    add("cow_barn", C::Barn);
    auto& bakery = add("bakery", C::Incubator);
    bakery.FixSecond = 600;
    bakery.FixGem = 30;
    bakery.FixExp = 20;
    auto& juicer = add("juicer", C::Unique);
    juicer.Coin = 500;
    juicer.FixSecond = 3600;
    auto& board = add("multi_board", C::Unique);
    board.Coin = 1000;
    board.FixSecond = 7200;
    board.FixExp = 15;
    add("wish_board", C::Unique);
    auto& bread = add("bread", C::Component, S::Warehouse);
    bread.FixGem = 12;
    bread.SaleCoin = 12;
    add("milk", C::Component, S::Warehouse).SaleCoin = 5;
    add("apple", C::Component, S::Silo);
    add("brick", C::Component, S::Warehouse).Gem = 3;
    add("log", C::Component, S::Warehouse).Gem = 4;
    add("nail", C::Component, S::Warehouse).Gem = 5;
    for (const auto code : Tarvel::Define::BonusItems)
        if (code != "brick" && code != "log" && code != "nail" && code != "lantern")
            add(std::string(code).c_str(), C::Component, S::Warehouse);
    auto deco = [&](const char* code, const char* hero, float boost) {
        auto& d = add(code, C::Deco_Default);
        d.LoveBonus = Data::LoveBonus{hero, boost, ""};
    };
    deco("rose_arch", "c01", 0.2f);
    deco("tulip", "c01", 0.2f);
    deco("fountain", "c02", 0.5f);
    deco("event_xmas_lamp", "other", 0.5f);
    deco("stone", "c01", 0.0f);
    add("dress_b", C::Dress).Gem = 50;
    add("cape_c", C::Cape).Coin = 100;
    add("hat_remove", C::Hat);
    return rows;
}

inline Data::Crafting Recipe(const char* product, std::int32_t fixSecond, std::int64_t fixExp = 0,
                             float bonusRate = 0, std::int32_t craftingCount = 1) {
    Data::Crafting c;
    c.Code = product;
    c.Lv = 1;
    c.FixSecond = fixSecond;
    c.FixExp = fixExp;
    c.BonusRate = bonusRate;
    c.Materials = Tarvel::MakeArray<Data::Material>({Data::Material{"wheat", 1, craftingCount}});
    return c;
}

inline Data::Level Lv(std::int64_t lv, std::int64_t exp, std::int32_t follow = 2) {
    return Data::Level{lv, exp, follow, 0, 0};
}

class FarmTest : public UserTest {
  protected:
    static constexpr std::int64_t kNow = 1714554000;

    void SetUp() override {
        UserTest::SetUp();
        Tarvel::GameState::SetItems(FarmItems());
        // Makes the process's GUID state before any test replays the random source.
        Data::NewTimeGuid();
        WriteTable("levels.bytes",
                   Tarvel::MakeArray<Data::Level>({Lv(1, 0), Lv(2, 100), Lv(3, 1000)}));
        WriteTable("challenge.bytes", Tarvel::MakeArray<Data::Badge>());
        user->SetLv(Lv(1, 0));
        user->SetNextLv(Lv(2, 100));
        user->SetMaxSilo(50);
        user->SetMaxWarehouse(50);
    }

    // Appends a placed object and returns its index.
    std::int32_t Place(const char* code, Tarvel::Array<Data::UserCrafting> slots =
                                             Tarvel::MakeArray<Data::UserCrafting>()) {
        Data::UserItem placed;
        placed.Id = Data::NewTimeGuid();
        placed.Code = code;
        placed.Position = "0x0x0";
        placed.Craftings = std::move(slots);
        user->Mapping()->Add(placed);
        return user->Mapping()->Count() - 1;
    }
    Data::UserItem Placed(std::int32_t index) const { return user->Mapping()->Get(index); }
    Data::UserCrafting Slot(std::int32_t index, std::size_t key) const {
        return (*Placed(index).Craftings)[key];
    }
    std::size_t SlotCount(std::int32_t index) const {
        return Tarvel::Length(Placed(index).Craftings);
    }

    // A slot holding a recipe that finishes `secondsLeft` from now.
    static Data::UserCrafting Growing(const Data::Crafting& recipe, std::int64_t secondsLeft) {
        Data::UserCrafting slot;
        slot.Id = Data::NewTimeGuid();
        slot.Serialize = recipe.Serialize();
        slot.FixTime = kNow + secondsLeft;
        return slot;
    }

    void Give(const char* code, std::int32_t count) {
        Data::UserAccess::userItemUpdate(*user, code, count, true);
    }

    static std::vector<Data::Payload> Actions(const Recorder& rec, const char* action) {
        std::vector<Data::Payload> out;
        for (const auto& p : rec.behaviors)
            if (p.action == action) out.push_back(p);
        return out;
    }
    // A challenge of one step, active every day.
    void AddBadge(const char* code, std::int64_t goal = 100) {
        Data::Badge b;
        b.Code = code;
        b.Goal = Tarvel::MakeArray<Data::Goal>({Data::Goal{}});
        (*b.Goal)[0].Value = goal;
        user->Badges()->Add(b);
    }
    std::int64_t Progress(const char* code) const {
        for (const auto& b : *user->Badges())
            if (b.Code == code) return b.Progress;
        return -1;
    }
};

}  // namespace TarvelTest
