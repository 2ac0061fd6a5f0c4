// Taking over a server copy settles mission boards that waited for their mission.
#include "core/DataManager.h"
#include "tests/data/farm/FarmFixture.h"

namespace TarvelTest {
namespace {

// Missions differ only in their title, which is how the tests tell the old one from its successor.
Data::Quest Mission(const char* title) {
    Data::Quest q;
    q.Lv = 1;
    q.Title = title;
    q.Category = Data::MissionCategory::Multi;
    q.Client = "c01";
    q.Offer = Tarvel::MakeArray<Data::Gift>({Data::Gift{"wheat", 2, 10, 5}});
    return q;
}

class MissionFixUpTest : public FarmTest {
  protected:
    // The table holds a single mission, so a newly opened one can only be "next". The base SetUp
    // runs first.
    void SetUp() override {
        FarmTest::SetUp();
        WriteTable("Mission/Multi.bytes", Tarvel::MakeArray<Data::Quest>({Mission("next")}));
    }
    // A waiting board (state 4) whose mission is due `secondsLeft` from now.
    std::int32_t WaitingBoard(std::optional<std::int64_t> secondsLeft) {
        // Without a time the array stays empty, which gives a board with no slot.
        auto slots = Tarvel::MakeArray<Data::UserCrafting>();
        if (secondsLeft) {
            Data::UserCrafting slot;
            slot.Serialize = Mission("old").Serialize();
            // A negative value puts the due time in the past: -600 means ten minutes overdue.
            slot.FixTime = kNow + *secondsLeft;
            slots->push_back(slot);
        }
        const auto index = Place("multi_board", slots);
        // This is a copy, so the new state takes effect only through the Set below.
        auto placed = Placed(index);
        placed.State = 4;
        user->Mapping()->Set(index, placed);
        return index;
    }
};

// The slot is replaced, not added to: the count stays 1 while the title changes.
TEST_F(MissionFixUpTest, AnOverdueMissionDepartsAndTheNextOneFollows) {
    const auto board = WaitingBoard(-600);
    Tarvel::DataManager::FixUpMissionBoards(*user);
    ASSERT_EQ(SlotCount(board), 1u);
    EXPECT_EQ(Slot(board, 0).Quest().Title, "next");
}

// Same board, but due in 600 seconds, so the old mission must survive.
TEST_F(MissionFixUpTest, AMissionStillUnderWayIsLeftAlone) {
    const auto board = WaitingBoard(600);
    Tarvel::DataManager::FixUpMissionBoards(*user);
    ASSERT_EQ(SlotCount(board), 1u);
    EXPECT_EQ(Slot(board, 0).Quest().Title, "old");
}

// No earlier mission is needed for a new one to open.
TEST_F(MissionFixUpTest, ABoardWithoutASlotOpensAMission) {
    const auto board = WaitingBoard(std::nullopt);
    Tarvel::DataManager::FixUpMissionBoards(*user);
    ASSERT_EQ(SlotCount(board), 1u);
    EXPECT_EQ(Slot(board, 0).Quest().Title, "next");
}

}  // namespace
}  // namespace TarvelTest
