// A farm day on the map loaded from the record: sow and harvest a field, feed
// a cow and collect its milk, bake bread, hand the bread in on the wish board
// and wheat on the mission board; the record is checked at the end.
#include <gtest/gtest.h>

#include "map/objects/Animal.h"
#include "map/objects/Barn.h"
#include "map/objects/Field.h"
#include "map/objects/Incubator.h"
#include "map/objects/MissionBoard.h"
#include "map/objects/QuestBoard.h"
#include "tests/map/objects/FarmObjectFixture.h"

namespace TarvelTest {
namespace {

using Tarvel::Map::EventState;
using Tarvel::Map::MapEvent;

class FarmDayOnTheMapTest : public FarmObjectTest {
  protected:
    void SetUp() override {
        FarmObjectTest::SetUp();
        WriteTable("levels.bytes", Tarvel::MakeArray<Data::Level>({Data::Level{1, 0, 2, 0, 0},
                                                                   Data::Level{2, 1000, 2, 0, 0}}));
        WriteTable("challenge.bytes", Tarvel::MakeArray<Data::Badge>());
        user->SetLv(Data::Level{1, 0, 2, 0, 0});
        user->SetNextLv(Data::Level{2, 1000, 2, 0, 0});

        wish.Lv = 1;
        wish.Title = "bread for the picnic";
        wish.Category = Data::MissionCategory::Solo;
        wish.Client = "c01";
        wish.Coin = 50;
        wish.Exp = 20;
        wish.Offer = Tarvel::MakeArray<Data::Gift>({Data::Gift{"bread", 1, 0, 0}});
        WriteTable("Mission/Solo.bytes", Tarvel::MakeArray<Data::Quest>({wish}));
        mission.Lv = 1;
        mission.Title = "harvest festival";
        mission.Category = Data::MissionCategory::Multi;
        mission.Coin = 300;
        mission.Exp = 40;
        mission.Offer = Tarvel::MakeArray<Data::Gift>({Data::Gift{"wheat", 1, 10, 5}});
        WriteTable("Mission/Multi.bytes", Tarvel::MakeArray<Data::Quest>({mission}));

        auto items = Items();
        auto boardItem = [](const char* code) {
            auto b = MakeItem(code, Data::ItemCategory::Unique);
            b.Dimension = "2x1";
            return b;
        };
        items.push_back(boardItem("wish_board"));
        items.push_back(boardItem("multi_board"));
        Tarvel::DataManager::SetItems(items);

        // The farm as the player left it: each object on its own cells.
        field = PlaceAt("field", "0x0x0");
        barn =
            PlaceAt("cow_house", "8x0x0", static_cast<std::int32_t>(MapObjects::Barn::State::wait));
        user->AddCrafting(barn);  // one cow
        bakery = PlaceAt("bakery_house", "16x0x0",
                         static_cast<std::int32_t>(MapObjects::Incubator::State::wait));
        Data::UserCrafting slot;
        slot.Id = "wish-slot";
        slot.Serialize = wish.Serialize();
        wishBoard = PlaceAt("wish_board", "0x8x0");
        {
            auto entry = user->Mapping()->Get(wishBoard);
            entry.Craftings = Tarvel::MakeArray<Data::UserCrafting>({slot});
            user->Mapping()->Set(wishBoard, entry);
        }
        missionBoard = PlaceAt("multi_board", "8x8x0",
                               static_cast<std::int32_t>(MapObjects::MissionBoard::State::wait));
        user->OpenMission(missionBoard);
        Data::Property coins;
        coins.nonPurchase = 100;
        user->SetCoin(coins);
        Give("wheat", 4);
        Give("cow_feed", 1);
    }
    std::int32_t PlaceAt(const std::string& code, const std::string& position,
                         std::int32_t state = 0) {
        const auto i = Place(code, state);
        auto entry = user->Mapping()->Get(i);
        entry.Position = position;
        user->Mapping()->Set(i, entry);
        return i;
    }
    // The map object of a placed index among the loaded ones.
    template <class T>
    T* Loaded(std::int32_t index) {
        for (auto* o : map->foreground()->Object().GetComponentsInChildren<T>(true))
            if (o->Index == index) return o;
        return nullptr;
    }
    // The board the map loaded; while the sample content has no template for
    // it, a bare object of its kind stands in.
    template <class T>
    T* Board(std::int32_t index) {
        if (auto* loaded = Loaded<T>(index)) return loaded;
        auto* object =
            platform::engine::Engine::CreateObject("board", &map->foreground()->Object());
        auto* board = object->AddComponent<T>();
        board->Index = index;
        return board;
    }
    void Tap(MapObjects::MapObject& object) {
        object.OnEvent(MapEvent{EventState::Clicked, {}}, {});
        Seconds(0.7);
    }

    Data::Quest wish, mission;
    std::int32_t field = -1, barn = -1, bakery = -1, wishBoard = -1, missionBoard = -1;
};

TEST_F(FarmDayOnTheMapTest, SowGrowHarvestFeedCollectProduceDeliver) {
    map->Load();
    Frames(2);
    auto* f = Loaded<MapObjects::Field>(field);
    auto* b = Loaded<MapObjects::Barn>(barn);
    auto* bake = Loaded<MapObjects::Incubator>(bakery);
    ASSERT_TRUE(f && b && bake);
    auto* cow = b->animal[0];
    ASSERT_TRUE(cow->Object().ActiveSelf());
    auto* questBoard = Board<MapObjects::QuestBoard>(wishBoard);
    auto* multiBoard = Board<MapObjects::MissionBoard>(missionBoard);
    Frames(1);

    // Morning: sow, feed, and reserve a loaf in the bakery's balloon.
    map->SelectedBalloon = Data::ItemCategory::Field;
    Pass(*f, "wheat");
    map->SelectedBalloon = Data::ItemCategory::Barn;
    Pass(*cow, "cow_feed");
    Tap(*bake);
    ASSERT_TRUE(screen->balloonAction);
    screen->balloonAction(Tarvel::DataManager::GetItem("bread"));
    EXPECT_EQ(Count("wheat"), 0);
    EXPECT_EQ(f->state(), MapObjects::Field::State::seed);
    EXPECT_EQ(cow->state(), MapObjects::Animal::State::making);
    EXPECT_EQ(bake->state(), MapObjects::Incubator::State::making);

    // An hour later everything is done.
    At(3600);
    Frames(2);
    EXPECT_EQ(f->state(), MapObjects::Field::State::harvest);
    EXPECT_EQ(cow->state(), MapObjects::Animal::State::harvest);
    EXPECT_EQ(bake->state(), MapObjects::Incubator::State::wait);
    map->SelectedBalloon = Data::ItemCategory::Field;
    Pass(*f, "basket");
    map->SelectedBalloon = Data::ItemCategory::Barn;
    Pass(*cow, "basket");
    Tap(*bake);
    EXPECT_EQ(Count("wheat"), 2);
    EXPECT_EQ(Count("milk"), 1);
    EXPECT_EQ(Count("bread"), 1);

    // The bread goes to the wish board, whose basket comes back with the reward.
    Tap(*questBoard);
    ASSERT_TRUE(screen->boardDelivery);
    screen->boardDelivery(0);
    EXPECT_EQ(Count("bread"), 0);
    EXPECT_EQ(questBoard->state(), MapObjects::QuestBoard::State::transport);
    Seconds(MapObjects::QuestBoard::kFlightSeconds + 1);
    EXPECT_EQ(questBoard->state(), MapObjects::QuestBoard::State::reward);
    Tap(*questBoard);

    // A wheat line goes up with the mission board's balloon.
    screen->boardDelivery = nullptr;
    Tap(*multiBoard);
    ASSERT_TRUE(screen->boardDelivery);
    user->ExecuteOffer(missionBoard, 0, false);  // the board screen hands the line in
    screen->boardDelivery(0);
    EXPECT_EQ(multiBoard->state(), MapObjects::MissionBoard::State::transport);

    // The record at the end of the day.
    EXPECT_EQ(Count("wheat"), 1);
    EXPECT_EQ(Count("cow_feed"), 0);
    // Coins: the wish, the mission line and the mission; experience: the
    // wheat, milk and bread harvests, the wish, the mission line, the mission.
    EXPECT_EQ(user->Coin().Value(), 100 + 50 + 10 + 300);
    EXPECT_EQ(user->Exp(), 1 + 4 + 3 + 20 + 5 + 40);
    EXPECT_TRUE(Entry(field).Craftings->empty());
    ASSERT_EQ(Entry(barn).Craftings->size(), 1u);
    EXPECT_TRUE(Entry(barn).Craftings->front().Serialize.IsNullOrEmpty());
    EXPECT_TRUE(Entry(bakery).Craftings->empty());
    EXPECT_EQ(Entry(bakery).State, static_cast<std::int32_t>(MapObjects::Incubator::State::wait));
    EXPECT_EQ(Entry(barn).State, static_cast<std::int32_t>(MapObjects::Barn::State::wait));
    EXPECT_EQ(Entry(missionBoard).FixTime,
              static_cast<std::int64_t>(kStart) + 3600 + Tarvel::Define::MissionBackSecond);
    EXPECT_FALSE(screen->Has("error"));
}

// Going home from a visited farm: the visited farm's objects still run the
// frame in which the own record is displayed again, and a visited barn that
// finishes its building then must not write its state into the own record's
// entry of the same index.
TEST_F(FarmDayOnTheMapTest, GoingHomeFromAVisitLeavesTheOwnObjectsStatesAlone) {
    auto other = Data::User::Deserialize(user->SizedByteArray(), false);
    ASSERT_TRUE(other);
    auto entry = other->Mapping()->Get(barn);
    entry.State = static_cast<std::int32_t>(MapObjects::Barn::State::koujichu);
    entry.FixTime = 0;  // its building time is over
    other->Mapping()->Set(barn, entry);
    Tarvel::DataManager::Instance().OtherDataLoad(other);
    map->Load();
    Frames(2);
    ASSERT_NE(Loaded<MapObjects::Barn>(barn), nullptr);

    Tarvel::DataManager::Instance().ChangeOwner();
    map->Load();
    Frames(2);
    EXPECT_EQ(user->Mapping()->Get(barn).State,
              static_cast<std::int32_t>(MapObjects::Barn::State::wait));
    auto* home = Loaded<MapObjects::Barn>(barn);
    ASSERT_NE(home, nullptr);
    EXPECT_EQ(home->stateSave, MapObjects::Barn::State::wait);
}

}  // namespace
}  // namespace TarvelTest
