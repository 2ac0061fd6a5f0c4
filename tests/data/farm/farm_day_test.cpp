// One farm day on a saved and reloaded record: planting, a producer queue,
// finishing early, harvests, a wagon sale, a wish-board quest, the mission
// board and a storage expansion, then saved and reloaded again.
#include "tests/data/farm/FarmFixture.h"

namespace TarvelTest {
namespace {

class FarmDayTest : public FarmTest {
  protected:
    void SetUp() override {
        FarmTest::SetUp();
        WriteTable("levels.bytes",
                   Tarvel::MakeArray<Data::Level>({Lv(1, 0), Lv(2, 90), Lv(3, 1000)}));
        user->SetNextLv(Lv(2, 90));

        Data::Quest wish;
        wish.Lv = 1;
        wish.Title = "a loaf for the road";
        wish.Category = Data::MissionCategory::Solo;
        wish.Client = "c01";
        wish.Coin = 50;
        wish.Exp = 20;
        wish.Love = 10;
        wish.Offer = Tarvel::MakeArray<Data::Gift>({Data::Gift{"wheat", 1, 0, 0}});
        auto next = wish;
        next.Title = "another day";
        WriteTable("Mission/Solo.bytes", Tarvel::MakeArray<Data::Quest>({wish, next}));

        Data::Quest mission;
        mission.Lv = 1;
        mission.Title = "harvest festival";
        mission.Category = Data::MissionCategory::Multi;
        mission.Coin = 300;
        mission.Exp = 40;
        mission.Offer = Tarvel::MakeArray<Data::Gift>({Data::Gift{"wheat", 1, 10, 5}});
        mission.Present = Data::Gift{"bread", 2, 0, 0};
        WriteTable("Mission/Multi.bytes", Tarvel::MakeArray<Data::Quest>({mission}));

        Data::Love story;
        story.Code = "c01";
        story.Lv = 1;
        story.Exp = 10;
        story.ChapterId = 5001;
        story.Category = Data::StoryCategory::LoveStory;
        WriteTable("Love/c01.bytes", Tarvel::MakeArray<Data::Love>({story}));
        WriteTable("boostWarehouse.bytes",
                   Tarvel::MakeArray<Data::Ex>(
                       {Data::Ex{75, Tarvel::MakeArray<Data::Devote>({Data::Devote{"brick", 2},
                                                                      Data::Devote{"log", 2},
                                                                      Data::Devote{"nail", 2}})}}));

        // The farm as the player left it yesterday.
        field = Place("field");
        bakery = Place("bakery");
        Data::UserCrafting slot;
        slot.Id = Data::NewTimeGuid();
        slot.Serialize = wish.Serialize();
        wishBoard = Place("wish_board", Tarvel::MakeArray<Data::UserCrafting>({slot}));
        missionBoard = Place("multi_board");
        user->Wagon()->Add(Data::Wagon{"w1", {}, 0, 0, 0, Data::WagonState::None});
        user->Characters()->Add("c01", Data::UserHero{"h1", "c01", 0, 1});
        user->SetCoin(Amount(0, 1000));
        user->SetGem(Amount(10, 40));
        Give("wheat", 5);
        Give("egg", 4);
    }

    void SaveAndReload() {
        user->Save();
        user->Dispose();
        user = User::Load();
        user->Relation();
    }

    std::int32_t field = -1, bakery = -1, wishBoard = -1, missionBoard = -1;
};

TEST_F(FarmDayTest, ADayOfFarmingSurvivesSavingAndReloading) {
    SaveAndReload();
    ASSERT_EQ(Count("wheat"), 5);
    ASSERT_EQ(user->SiloCount(), 5);
    Recorder rec(*user);

    Data::Crafting wheat;
    wheat.Code = "wheat";
    wheat.FixSecond = 120;
    wheat.FixExp = 2;
    wheat.Materials = Tarvel::MakeArray<Data::Material>({Data::Material{"wheat", 1, 2}});
    Data::Crafting bread;
    bread.Code = "bread";
    bread.FixSecond = 600;
    bread.FixExp = 10;
    bread.Materials = Tarvel::MakeArray<Data::Material>(
        {Data::Material{"wheat", 2, 1}, Data::Material{"egg", 1, 0}});

    // Morning: sow one field and book two loaves (the last wheat may go: the
    // field is growing more).
    user->ExecuteItemUse("wheat", 1, true);
    user->AddCrafting(field, wheat, false);
    for (int i = 0; i < 2; ++i) {
        user->ExecuteItemUse(bread.Materials, true);
        user->AddCrafting(bakery, bread, true);
    }
    EXPECT_EQ(Slot(bakery, 1).FixTime, kNow + 1200);
    EXPECT_EQ(Count("wheat"), 0);

    // Five minutes later: the wheat is ripe; the first loaf is finished early.
    platform::Clock::Instance().SetUnixSeconds(static_cast<double>(kNow + 300));
    EXPECT_EQ(user->Harvest(field).size(), 1u);
    EXPECT_EQ(user->ExecuteAbbreviated(bakery, 0, false, false),
              (Data::CostResult{Cost::GEM, 6, 0}));
    EXPECT_EQ(Slot(bakery, 1).FixTime, kNow + 900);
    ASSERT_TRUE(user->Harvest(bakery, Slot(bakery, 0), 0));

    // The loaf goes on the wagon and sells.
    user->ExecuteWagon(0, *user->GetUserItem("bread"), 1, true);
    auto sale = user->Wagon()->Get(0);
    sale.State = Data::WagonState::Sold;
    user->Wagon()->Set(0, sale);
    EXPECT_EQ(user->ExecuteWagonSold(0), (Data::PresentResult{"coin", 12}));

    // The wish board's quest is handed in and completed.
    user->DeliveryQuest(wishBoard, 0, true);
    EXPECT_EQ(user->CompleteQuest(wishBoard).size(), 1u);
    EXPECT_EQ(Slot(wishBoard, 0).State, 0);  // open again, with a fresh draw

    // The mission board opens; its one line would take the last wheat, which the
    // player confirms; the balloon departs.
    user->OpenMission(missionBoard);
    EXPECT_THROW(user->ExecuteOffer(missionBoard, 0, true), Tarvel::LastItemException);
    user->ExecuteOffer(missionBoard, 0, false);
    EXPECT_EQ(user->DeliveryMission(missionBoard, Tarvel::Define::MissionBackSecond),
              (Data::MissionResult{"bread", 40, 300}));

    // Evening: the warehouse grows, every material paid in crystals.
    user->ExecuteWarehouse(2 * 3 + 2 * 4 + 2 * 5);

    SaveAndReload();
    EXPECT_EQ(user->Coin().Value(), 1000 + 12 + 50 + 10 + 300);
    EXPECT_EQ(user->Gem().Value(), 50 - 6 - 24);
    EXPECT_EQ(user->Gem().Purchase(), 10);
    EXPECT_EQ(user->Exp(), 2 + 10 + 20 + 15 + 5 + 40);
    EXPECT_EQ(user->Lv().Lv, 2);
    EXPECT_EQ(user->MaxWarehouse(), 75);
    EXPECT_EQ(Count("wheat"), 0);
    EXPECT_EQ(Count("egg"), 2);
    EXPECT_EQ(Count("bread"), 2);
    EXPECT_EQ(Count("brick"), 0);
    EXPECT_EQ(user->SiloCount(), 0);
    EXPECT_EQ(user->WarehouseCount(), 4);
    EXPECT_EQ(SlotCount(field), 0u);
    ASSERT_EQ(SlotCount(bakery), 1u);
    EXPECT_EQ(Slot(bakery, 0).FixTime, kNow + 900);
    EXPECT_EQ(user->Wagon()->Get(0).State, Data::WagonState::None);
    EXPECT_EQ(user->Characters()->Get("c01").Lv, 2);
    EXPECT_TRUE(user->Reader()->ContainsKey(5001));
    EXPECT_EQ(Placed(missionBoard).FixTime, kNow + 300 + 10800);
    EXPECT_EQ(Placed(missionBoard).OperationCount, 0);

    // Behaviour records: the gains, every crystal spend and the level reached.
    std::vector<std::string> actions;
    for (const auto& p : rec.behaviors)
        if (p.action != "userItemUpdate") actions.push_back(p.action.str());
    EXPECT_EQ(actions,
              (std::vector<std::string>{"ExecuteAbbreviated", "LevelUp", "ExecuteWarehouse"}));
    std::vector<std::pair<std::string, std::int32_t>> gains;
    for (const auto& p : Actions(rec, "userItemUpdate")) gains.emplace_back(p.code.str(), p.volume);
    EXPECT_EQ(gains, (std::vector<std::pair<std::string, std::int32_t>>{
                         {"wheat", 2}, {"bread", 1}, {"bread", 2}}));
    const auto spend = Actions(rec, "ExecuteWarehouse");
    ASSERT_EQ(spend.size(), 1u);
    EXPECT_EQ(spend[0].gem_nonpurchase, 24);
}

}  // namespace
}  // namespace TarvelTest
