// A round on the real map and screen: tap a field, sow a seed, wait, harvest,
// then open the wish board and deliver; the balloons and boards are written to
// <build>/screenshots/ on the way.
#include "FarmFixture.h"
#include "map/Sprite.h"
#include "map/objects/Field.h"
#include "platform/physics2d/Collider2D.h"
#include "ui/framework/cells/BoardCells.h"

namespace Tarvel::UI::testing {
namespace {

using ::Data::MissionCategory;
using Tarvel::Map::EventState;
using Tarvel::Map::MapEvent;

::Data::Quest WheatWish() {
    ::Data::Quest q;
    q.Title = "小麦がほしいな";
    q.Client = "org";
    q.Coin = 50;
    q.Exp = 8;
    q.Love = 4;
    q.Offer = MakeArray<::Data::Gift>({::Data::Gift{"wheat", 1, 0, 0}});
    return q;
}

// Plays the map's part for the screen: one helper builds the object behind a placed entry, the
// other stands in for a drag, so that a test drives taps and drops without real input or a physics
// step.
class FarmScenarioTest : public FarmTest {
  protected:
    // The map object of a placed entry, from its map template.
    template <class T>
    T* Instantiate(const std::string& code, std::int32_t index) {
        // The object hangs under the map's foreground, and a template without a T gives null just
        // as a missing template does, so the caller asserts on the result.
        auto* object = platform::engine::Templates::Instantiate("templates/map/" + code,
                                                                &map->foreground()->Object());
        if (!object) return nullptr;
        auto* mo = object->GetComponent<T>();
        // Index ties the object to its placed entry and is set before the frame runs, so the
        // object's first frame already knows which entry it shows.
        if (mo) mo->Index = index;
        Frames(1);
        return mo;
    }
    // The map passes a dragged picture over the object.
    void Pass(platform::engine::Component& object, const std::string& code) {
        auto* o = platform::engine::Engine::CreateObject("drag " + code, mapRoot);
        // The item code travels as the sprite name; the object's own name carries the "drag "
        // prefix and would not match a code.
        o->AddComponent<Map::Sprite>()->SpriteName = code;
        auto* picture = o->AddComponent<platform::physics2d::BoxCollider2D>();
        // A cross-cast from the component to its trigger interface, null when the object takes no
        // triggers. The assertion below leaves only this helper, not the calling test.
        auto* receiver = dynamic_cast<platform::physics2d::TriggerReceiver2D*>(&object);
        auto* self = object.Object().GetComponent<platform::physics2d::Collider2D>();
        ASSERT_TRUE(receiver && self);
        // Calling the trigger directly makes the drop take effect before Pass returns, so callers
        // check the field's state on the next line.
        receiver->OnTriggerEnter2D(*self, *picture);
        platform::engine::Engine::Destroy(o);
    }
};

TEST_F(FarmScenarioTest, SowHarvestAndDeliverAWish) {
    const std::int32_t fieldIndex = Place("field");
    const std::int32_t boardIndex = Place("quest_board", {QuestSlot(WheatWish())});
    // Exactly one seed, so that sowing must bring the held count down to 0.
    Give("wheat", 1);
    MapUI* ui = MakeFarm();
    auto* field = Instantiate<MapObjects::Field>("field", fieldIndex);
    ASSERT_NE(field, nullptr);
    Settle();

    // Tap: the seed balloon opens over the field.
    EXPECT_TRUE(field->OnEvent(MapEvent{EventState::Clicked, {}}, {}));
    Settle();
    ASSERT_TRUE(Active(ui->Object(), "Balloon"));
    const auto seeds = Cells(*ui->Balloon().balloonView->Find("Scroll/Grid")->Child(0), "");
    ASSERT_FALSE(seeds.empty());
    EXPECT_EQ(seeds.front()->Name(), "wheat");
    WriteShot("farm_seed_balloon");

    // The seed dragged over the field sows it.
    Pass(*field, "wheat");
    EXPECT_EQ(field->state(), MapObjects::Field::State::seed);
    EXPECT_EQ(Held("wheat"), 0);
    ui->Close();
    Settle();

    // A tap while it grows shows its status bar.
    platform::Clock::Instance().SetUnixSeconds(kNow + 20);
    field->OnEvent(MapEvent{EventState::Clicked, {}}, {});
    Settle();
    EXPECT_TRUE(Active(ui->Object(), "Status"));
    WriteShot("farm_status_bar");
    ui->Close();

    // Ripe: the harvest balloon offers the basket, which harvests.
    platform::Clock::Instance().SetUnixSeconds(kNow + 61);
    // No tap ripens the field; it notices the new time while frames run, so the state is read
    // after them.
    Frames(3);
    ASSERT_EQ(field->state(), MapObjects::Field::State::harvest);
    field->OnEvent(MapEvent{EventState::Clicked, {}}, {});
    Settle();
    ASSERT_TRUE(Active(ui->Object(), "Balloon_s"));
    EXPECT_EQ(Cells(*ui->Balloon().balloonSView, "Scroll/Grid").front()->Name(), "basket");
    WriteShot("farm_harvest_balloon");
    Pass(*field, "basket");
    EXPECT_EQ(field->state(), MapObjects::Field::State::none);
    ui->Close();
    Settle();

    // The wish board: the quest's detail, then the delivery.
    Give("wheat", 1);
    // The callback holds this vector by reference, so it has to outlive the open board.
    std::vector<std::int32_t> delivered;
    Map::Screen().Request(Map::Ask::OpenBoard{
        {0.5f, 0.5f, 0}, boardIndex, MissionCategory::Solo, [&](std::int32_t key) {
            delivered.push_back(key);
        }});
    Settle();
    SceneObject& board = *ui->Board().boardView[MissionCategory::Solo];
    ClickAt(*Cells(board, "Grid").front(), "");
    Settle();
    // The held part is read live because it includes the harvest; with 2 held the label would read
    // 2/1 inside its colour markup.
    EXPECT_EQ(Text(board, "Detail/offer0/Count"),
              "[505050FF]" + std::to_string(Held("wheat")) + "/1[-]");
    WriteShot("farm_wish_board");
    ClickAt(board, "Detail/Positive");
    // Compared as a whole list: one call, for slot 0, and it has come by the time the click
    // returns. The board closes only during the settling that follows.
    EXPECT_EQ(delivered, std::vector<std::int32_t>{0});
    Settle();
    EXPECT_FALSE(board.ActiveSelf());
}

TEST_F(FarmScenarioTest, ScreenshotsOfTheProducerBalloonAndTheMissionBoard) {
    Give("wheat", 3);
    Give("egg", 1);
    // Bread takes 100 s, so 40 and 140 read as a queue: the first loaf is done in 40 s and the
    // second needs its full 100 s after that.
    const std::int32_t bakery =
        Place("bakery_house", {Running(Bread(), 40), Running(Bread(), 140)});
    ::Data::Quest mission = WheatWish();
    mission.Exp = 60;
    // Three offers in different states: 3 wheat held cover the 2 asked, 1 egg falls short of 3,
    // and no carrot was given at all.
    mission.Offer =
        MakeArray<::Data::Gift>({::Data::Gift{"wheat", 2, 20, 4}, ::Data::Gift{"egg", 3, 30, 6},
                                 ::Data::Gift{"carrot", 1, 10, 2}});
    // This is the index of the mission board entry, in spite of the variable's name; its slot
    // carries a time 5400 s, or 90 minutes, past kNow.
    const std::int32_t balloon =
        Place("mission_board", {QuestSlot(mission, static_cast<std::int64_t>(kNow + 5400))});
    MapUI* ui = MakeFarm();
    Settle();
    ui->Balloon().OpenBalloon({0.3f, 0.4f, 0}, bakery, nullptr);
    Settle();
    WriteShot("farm_producer_balloon");
    ui->Close();
    Settle();
    ui->Board().OpenBoard({0.5f, 0.5f, 0}, balloon, MissionCategory::Multi, [](std::int32_t) {});
    Settle();
    // The detail appears only for a chosen cell, so one is clicked before the picture is taken.
    ClickAt(*Cells(*ui->Board().boardView[MissionCategory::Multi], "Grid").front(), "");
    Settle();
    WriteShot("farm_mission_board");
    EXPECT_TRUE(std::filesystem::exists(ShotPath("farm_mission_board")));
}

}  // namespace
}  // namespace Tarvel::UI::testing
