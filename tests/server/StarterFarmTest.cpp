#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "foundation/CoreEx.h"
#include "foundation/Define.h"
#include "serialization/Services.h"
#include "tools/server/StarterFarm.h"

namespace {

using Tarvel::Server::ContentTables;
using Tarvel::Server::GiveStarterFarm;

ContentTables Tables() {
    ContentTables t;
    Data::Item field;
    field.Code = "field";
    field.Dimension = "2x2";
    Data::Crafting carrot, wheat;
    carrot.Code = "carrot";
    carrot.FixSecond = 600;
    wheat.Code = "wheat";
    wheat.FixSecond = 120;
    field.Craftings = Tarvel::MakeArray<Data::Crafting>();
    field.Craftings->push_back(carrot);
    field.Craftings->push_back(wheat);
    t.items["field"] = field;
    Data::Item seed;
    seed.Code = "wheat";
    seed.InitCount = 6;
    seed.SaveCategory = Data::SaveCategory::Silo;
    t.items["wheat"] = seed;
    Data::Item home;
    home.Code = "home";
    home.Dimension = "4x4";
    home.FixSecond = 90;
    t.items["home"] = home;
    for (std::int64_t lv : {2, 1, 3}) {
        Data::Level l;
        l.Lv = lv;
        l.Exp = (lv - 1) * 40;
        t.levels.push_back(l);
    }
    t.starter.coin = 300;
    t.starter.gem = 10;
    t.starter.maxSilo = 50;
    t.starter.maxWarehouse = 40;
    t.starter.wagonSlots = 3;
    t.starter.objects = {
        {"home", 2, 3, "", true}, {"field", -7, -5, "wheat"}, {"windmill", 0, 0, ""}};
    return t;
}

TEST(StarterFarm, AFreshRecordGetsTheFirstLevelCoinsStockAndTheFarm) {
    Tarvel::Formatters::InstallServices();  // the recipe codec of the slots
    Data::User u;
    GiveStarterFarm(u, Tables(), 1'000'000);
    EXPECT_EQ(u.Lv().Lv, 1);
    ASSERT_TRUE(u.NextLv());
    EXPECT_EQ(u.NextLv()->Lv, 2);
    EXPECT_EQ(u.Coin().NonPurchase(), 300);
    EXPECT_EQ(u.Gem().NonPurchase(), 10);
    EXPECT_EQ(u.Gem().Purchase(), 0);
    EXPECT_EQ(u.MaxSilo(), 50);
    EXPECT_EQ(u.MaxWarehouse(), 40);
    ASSERT_TRUE(u.Wagon());
    ASSERT_EQ(u.Wagon()->Count(), 3);
    for (std::int32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(u.Wagon()->Get(i).State, Data::WagonState::None);
        EXPECT_FALSE(u.Wagon()->Get(i).Id.IsNullOrEmpty());
    }
    EXPECT_NE(u.Wagon()->Get(0).Id, u.Wagon()->Get(1).Id);
    ASSERT_TRUE(u.Item() && u.Item()->ContainsKey(Tarvel::String("wheat")));
    EXPECT_EQ(u.Item()->Get(Tarvel::String("wheat")).Count, 6);

    // The unknown "windmill" is left out; the field holds ripe wheat.
    ASSERT_EQ(u.Mapping()->Count(), 2);
    const Data::UserItem home = u.Mapping()->Get(0), field = u.Mapping()->Get(1);
    EXPECT_EQ(home.Code.str(), "home");
    EXPECT_TRUE(Tarvel::Length(home.Craftings) == 0);
    // The home is placed under construction, done after its build time.
    EXPECT_EQ(home.FixTime, 1'000'000 + 90);
    EXPECT_EQ(field.FixTime, 0);
    ASSERT_EQ(Tarvel::Length(field.Craftings), 1u);
    const Data::UserCrafting slot = field.Craftings->front();
    EXPECT_EQ(slot.Crafting().Code.str(), "wheat");
    EXPECT_EQ(slot.FixTime, 1'000'000);
    // Tile (-7, -5) of a 2 x 2 object stands one cell right of the point of
    // tiles x + y and y - x, as the map places it.
    const auto p = Tarvel::CoreEx::ToVector(field.Position);
    ASSERT_TRUE(p);
    const auto cell = Tarvel::Define::CellSize();
    EXPECT_NEAR(p->x, -11 * cell.x, 1e-4);
    EXPECT_NEAR(p->y, 2 * cell.y, 1e-4);
}

TEST(StarterFarm, ARecordThatAlreadyPlaysIsLeftAsItIs) {
    Data::User u;
    Data::Level lv;
    lv.Lv = 4;
    u.SetLv(lv);
    GiveStarterFarm(u, Tables(), 1'000'000);
    EXPECT_EQ(u.Lv().Lv, 4);
    EXPECT_EQ(u.Coin().NonPurchase(), 0);
    EXPECT_TRUE(!u.Mapping() || u.Mapping()->Count() == 0);
}

// A new player's record that already holds stock of a starting item (found by
// fuzzing the registration): the record's own entry stays, and the
// registration does not fail on a second entry of the code.
TEST(StarterFarm, StockTheRecordAlreadyHoldsIsKept) {
    Tarvel::Formatters::InstallServices();  // the recipe codec of the slots
    Data::User u;
    u.SetItem(std::make_shared<Data::User::ItemDictionary>());
    Data::UserItem own;
    own.Id = "own-wheat";
    own.Code = "wheat";
    own.Count = 2;
    u.Item()->Add(own.Code, own);
    ASSERT_NO_THROW(GiveStarterFarm(u, Tables(), 1'000'000));
    ASSERT_EQ(u.Item()->Count(), 1);
    EXPECT_EQ(u.Item()->Get("wheat").Id.str(), "own-wheat");
    EXPECT_EQ(u.Item()->Get("wheat").Count, 2);
}

}  // namespace

// The shipped starting record holds every option the options dialog lists, so
// that a player can switch them (a record without them shows none).
TEST(StarterFarm, TheShippedStartGivesEveryOptionOff) {
    namespace fs = std::filesystem;
    const fs::path dir =
        fs::temp_directory_path() / ("starter-options-" + std::to_string(::getpid()));
    fs::create_directories(dir / "tables");
    fs::copy_file(fs::path(TARVEL_SOURCE_DIR) / "resources/server/starter.json",
                  dir / "tables/starter.json", fs::copy_options::overwrite_existing);
    const ContentTables t = ContentTables::Load(dir.string());
    fs::remove_all(dir);
    Data::User u;
    GiveStarterFarm(u, t, 1'000'000);
    ASSERT_TRUE(u.Option());
    for (const char* code :
         {"Pay", "Grid", "NotificationField", "NotificationTree", "NotificationBarn",
          "NotificationIncubator", "NotificationBuiller", "NotificationMission"}) {
        Data::Option option;
        ASSERT_TRUE(u.Option()->TryGetValue(Tarvel::String(code), option)) << code;
        EXPECT_FALSE(option.Flag) << code;
        EXPECT_FALSE(option.Name().IsNullOrEmpty()) << code;
    }
    EXPECT_FALSE(u.PayOption());
    EXPECT_EQ(u.GridOption(), 0);
}
