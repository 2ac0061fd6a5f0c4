// The wish board and the mission board: their stored states, the flights of
// basket and balloon, taps and hand-ins.
#include <gtest/gtest.h>

#include <cmath>

#include "map/objects/MissionBoard.h"
#include "map/objects/QuestBoard.h"
#include "platform/base/Clock.h"
#include "platform/engine/Prefs.h"
#include "tests/map/objects/ObjectsFixture.h"

namespace TarvelTest {
namespace {

using MapObjects::MissionBoard;
using MapObjects::QuestBoard;

// Compares each axis within 0.001, as the positions come from float sines. A failure is reported
// from inside here, which is why callers with several cases add a trace.
void ExpectNear(Vector3 got, Vector3 want) {
    EXPECT_NEAR(got.x, want.x, 1e-3f);
    EXPECT_NEAR(got.y, want.y, 1e-3f);
    EXPECT_NEAR(got.z, want.z, 1e-3f);
}

TEST(BoardFlights, BasketAndBalloonPositions) {
    // c measures the flight in half turns, with the angle c times pi, so 2 is a full round and
    // ends where 0 began. The basket runs on an ellipse, x = 1 - 15 sin and y = 39.5 - 40 cos. The
    // balloon runs on a circle, x = 80 - 80 cos and y = 80 sin + 1.8. At 0.5 the sine is 1 and the
    // cosine 0, which gives (-14, 39.5) and (80, 81.8). At 1.8 the sine is negative, so the
    // balloon is below its home.
    struct Case {
        float c;
        Vector3 basket, balloon;
    };
    const Case cases[] = {
        {0, {1, -0.5f, 0}, {0, 1.8f, 0}},
        {0.05f,
         {1 - 15 * std::sin(0.05f * 3.14159265f), 39.5f - 40 * std::cos(0.05f * 3.14159265f), 0},
         {80 - 80 * std::cos(0.05f * 3.14159265f), 80 * std::sin(0.05f * 3.14159265f) + 1.8f, 0}},
        {0.2f, {1 - 15 * 0.5877853f, 39.5f - 40 * 0.809017f, 0}, {15.278641f, 48.82282f, 0}},
        {0.5f, {-14, 39.5f, 0}, {80, 81.8f, 0}},
        {1, {1, 79.5f, 0}, {160, 1.8f, 0}},
        {1.8f, {1 + 15 * 0.5877853f, 39.5f - 40 * 0.809017f, 0}, {15.278641f, -45.22282f, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.c);
        ExpectNear(QuestBoard::FlightPosition(c.c), c.basket);
        ExpectNear(MissionBoard::FlightPosition(c.c), c.balloon);
    }
}

class BoardTest : public ObjectsTest {
  protected:
    void SetUp() override {
        ObjectsTest::SetUp();
        auto items = DefaultItems();
        // The tests count on these numbers: unlocking costs 100 coins, building takes 60 seconds
        // and opening gives 3 experience.
        auto multi = MakeItem("multi_board", Data::ItemCategory::Unique);
        multi.Name = "ミッションボード";
        multi.Dimension = "2x1";
        multi.Coin = 100;
        multi.FixSecond = 60;
        multi.FixExp = 3;
        items.push_back(multi);
        // The only mission in the table, so it is the one a newly opened mission board puts in its
        // slot.
        Data::Quest mission;
        mission.Category = Data::MissionCategory::Multi;
        mission.Title = "next";
        WriteTable("Mission/Multi.bytes", Tarvel::MakeArray<Data::Quest>({mission}));
        items.push_back(MakeItem("wish_board", Data::ItemCategory::Unique));
        Tarvel::DataManager::SetItems(items);
    }
    // The quest is stored in its serialized form. State 1 marks it as handed in, and fixTime is a
    // point in Unix seconds, not a duration.
    static Data::UserCrafting Slot(const Data::Quest& quest, std::int32_t state = 0,
                                   std::int64_t fixTime = 0) {
        Data::UserCrafting slot;
        slot.Id = "slot";
        slot.Serialize = quest.Serialize();
        slot.State = state;
        slot.FixTime = fixTime;
        return slot;
    }
    // Asks for two wheat. A wish with 0 coins shows no "icon 0" when collected; its other icons
    // stay.
    static Data::Quest Wish(const char* client, std::int64_t coin) {
        Data::Quest q;
        q.Category = Data::MissionCategory::Solo;
        q.Client = client;
        q.Coin = coin;
        q.Love = 2;
        q.Present = Data::Gift{"ticket_a", 1, 0, 0};
        q.Offer = Tarvel::MakeArray<Data::Gift>({Data::Gift{"wheat", 2, 0, 0}});
        return q;
    }
    // The placed entry's fields after the board was made.
    Data::UserItem Entry(std::int32_t index) { return user->Mapping()->Get(index); }
    void SetEntry(std::int32_t index, const Data::UserItem& e) { user->Mapping()->Set(index, e); }
    // Cut to whole seconds, as the stored times are.
    std::int64_t Now() const {
        return static_cast<std::int64_t>(platform::Clock::Instance().UnixSeconds());
    }
};

class QuestBoardTest : public BoardTest {
  protected:
    // The entry gets its slots before the board is created, and the skeletons are in place before
    // the first frame, because the board settles its state and looks on that frame. The reward and
    // happy animations last half a second, so a run of 0.6 s outlasts either.
    QuestBoard* Board(std::int32_t stored, std::vector<Data::UserCrafting> slots = {}) {
        const auto index = Place("wish_board", stored);
        auto entry = Entry(index);
        entry.Craftings = Tarvel::MakeArray<Data::UserCrafting>(std::move(slots));
        SetEntry(index, entry);
        auto* board = Create<QuestBoard>("wish_board", index);
        torso = Skeleton(&board->Object(), "torso", {{"1wait", 1}});
        busket = Skeleton(&board->Object(), "busket",
                          {{"1wait", 1}, {"2transport", 1}, {"3reward", 0.5f}, {"4happy", 0.5f}});
        particle = Particle(&board->Object());
        Engine::Frame();
        return board;
    }
    // These belong to the board made last and are replaced with each new one.
    SkeletonAnimation *torso = nullptr, *busket = nullptr;
    platform::render::ParticleSystem* particle = nullptr;
};

// (stored state, a handed-in slot) -> state and looks once on the map.
TEST_F(QuestBoardTest, StoredStatesComeBackWithTheRewardWaiting) {
    struct Case {
        std::int32_t stored;
        bool handedIn;
        QuestBoard::State state;
        const char* basket;
        bool sparkle;
    };
    // A flight is not taken up again after a reload: a basket stored as away is back with its
    // reward. A handed-in slot outweighs a stored 0, so a reward cannot be lost by leaving in
    // between.
    const Case cases[] = {
        {0, false, QuestBoard::State::wait, "1wait", false},
        {1, false, QuestBoard::State::reward, "3reward once", true},  // was away
        {2, false, QuestBoard::State::reward, "3reward once", true},
        {3, false, QuestBoard::State::happy, "4happy once", false},
        {0, true, QuestBoard::State::reward, "3reward once", true},
        {9, false, QuestBoard::State::reward, "3reward once", true},  // no meaning
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        std::vector<Data::UserCrafting> slots{Slot(Wish("hero_a", 5), c.handedIn ? 1 : 0)};
        auto* board = Board(c.stored, slots);
        EXPECT_EQ(board->state(), c.state);
        EXPECT_EQ(Playing(busket), c.basket);
        EXPECT_EQ(particle->Object().ActiveSelf(), c.sparkle);
        // The corrected state goes back into the entry, so the stored 1, 2 and 9 all end as the
        // number of reward.
        EXPECT_EQ(Entry(board->Index).State, static_cast<std::int32_t>(c.state));
        // Removed with a frame to finish it, so that the next case starts without this board.
        Engine::Destroy(&board->Object());
        Engine::Frame();
    }
    // Without a placed entry the board keeps its template's looks.
    auto* preview = Create<QuestBoard>("wish_board", -1);
    auto* s = Skeleton(&preview->Object(), "busket", {{"1wait", 1}});
    Engine::Frame();
    EXPECT_EQ(Playing(s), "shown");
}

TEST_F(QuestBoardTest, AHandInFliesFifteenSecondsThenATapCollects) {
    // Each wish takes two of the five: 3 are left after the first and 1 after the second, so
    // neither takes the last unit.
    Data::UserAccess::userItemUpdate(*user, "wheat", 5, true);
    auto* board = Board(0, {Slot(Wish("hero_a", 5)), Slot(Wish("hero_b", 0))});
    EXPECT_TRUE(Offer(board, EventState::Clicked));
    // The board opens a moment after the tap, not within it.
    Run(0.25f);
    EXPECT_EQ(Calls(), std::vector<std::string>{"board 0 1"});
    // Stands for the user handing in slot 0 on the open board.
    screen->delivery(0);
    EXPECT_EQ(sounds, std::vector<std::string>{"se_wishboard_request"});
    EXPECT_EQ(board->state(), QuestBoard::State::transport);
    // Raised for the flight, so that the basket is drawn over the rest of the farm.
    EXPECT_EQ(busket->SortingOrder(), 10000);
    EXPECT_EQ(Count("wheat"), 3);
    EXPECT_EQ(Entry(0).Craftings->at(0).State, 1);

    // A second hand-in while the basket is away keeps the flight going.
    Run(7.5f);
    // Placed at the counter of the frame's start.
    const float step = 1.0f / (Engine::TargetFrameRate() * 7.5f);
    ExpectNear(busket->GetTransform().LocalPosition(),
               QuestBoard::FlightPosition(board->counter() - step));
    EXPECT_NEAR(board->counter(), 1, 0.01f);
    screen->delivery(1);
    // Still about 1, where a restarted flight would show 0.
    EXPECT_NEAR(board->counter(), 1, 0.01f);
    // 7.5 and 7.4 make 14.9 seconds, just short of landing; the next 0.2 s pass the 15.
    Run(7.4f);
    EXPECT_EQ(board->state(), QuestBoard::State::transport);
    Run(0.2f);
    EXPECT_EQ(board->state(), QuestBoard::State::reward);
    ExpectNear(busket->GetTransform().LocalPosition(), QuestBoard::kBasketHome);
    Calls();

    // The tap collects both quests without opening the board.
    completions = 0;
    EXPECT_TRUE(Offer(board, EventState::Clicked));
    EXPECT_EQ(completions, 1);
    // Slot by slot: hero_a brings coins and so has three icons, hero_b without coins only two.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"icon 0", "icon 2", "icon 4 hero_a", "icon 2",
                                                 "icon 4 hero_b"}));
    EXPECT_EQ(board->state(), QuestBoard::State::happy);
    Run(0.6f);
    EXPECT_EQ(board->state(), QuestBoard::State::wait);
    EXPECT_EQ(Playing(torso), "1wait");
}

TEST_F(QuestBoardTest, AHandInWhileARewardWaitsCollectsFirstThenLeaves) {
    Data::UserAccess::userItemUpdate(*user, "wheat", 5, true);
    auto* board = Board(2, {Slot(Wish("hero_a", 5), 1), Slot(Wish("hero_b", 0))});
    // The tap empties the first slot, so the test can set up the same situation again by hand.
    Offer(board, EventState::Clicked);  // collects at once
    Run(0.6f);
    EXPECT_EQ(board->state(), QuestBoard::State::wait);

    // Handed in from the solo board while the reward waits.
    auto entry = Entry(0);
    (*entry.Craftings)[0].State = 1;
    SetEntry(0, entry);
    board->set_state(QuestBoard::State::reward);
    Calls();
    board->deliver(1);
    // The waiting reward comes first. The new hand-in is only remembered in nextKey until the
    // happy animation has ended.
    EXPECT_EQ(board->state(), QuestBoard::State::happy);
    EXPECT_EQ(board->nextKey(), 1);
    EXPECT_EQ(Calls().size(), 3u);  // the first quest's icons
    Run(0.6f);
    EXPECT_EQ(board->state(), QuestBoard::State::transport);
    // The second slot is marked as handed in when its own flight starts.
    EXPECT_EQ(Entry(0).Craftings->at(1).State, 1);
}

// Missing items, or the last units of a crop no field grows: the error with
// a retry that hands in without the check.
TEST_F(QuestBoardTest, AFailedCheckShowsTheErrorAndTheRetryHandsIn) {
    auto* board = Board(0, {Slot(Wish("hero_a", 5))});
    // The user has no wheat at all here.
    board->deliver(0);
    EXPECT_EQ(Calls(), std::vector<std::string>{"error NotItem retry"});
    EXPECT_EQ(board->state(), QuestBoard::State::wait);
    // Two wheat are enough for the wish but would use up the stock, which is a different error.
    Data::UserAccess::userItemUpdate(*user, "wheat", 2, true);
    board->deliver(0);
    EXPECT_EQ(Calls(), std::vector<std::string>{"error LastItem retry"});
    // A failed check takes nothing.
    EXPECT_EQ(Count("wheat"), 2);
    // The second error replaced the first retry, so this one hands in the last two wheat.
    screen->retry();
    EXPECT_EQ(board->state(), QuestBoard::State::transport);
    EXPECT_EQ(Count("wheat"), 0);
}

TEST_F(QuestBoardTest, TheFirstRewardOfTheTutorial) {
    user->SetTutorialCode(Data::TutorialCode::Tutorial18);
    // A waiting reward with no slots, so the tap below collects nothing and only the hints show up
    // in the calls.
    auto* board = Board(2);
    Run(0.25f);
    EXPECT_EQ(Calls(), std::vector<std::string>{"dialog TutorialDialog29"});
    // The pointer to the board appears once the dialog is closed, not together with it.
    screen->onClose();
    EXPECT_EQ(Calls(), std::vector<std::string>{"tapPlease 0 -140"});
    Offer(board, EventState::Clicked);
    EXPECT_EQ(Calls(), std::vector<std::string>{"hintsOff"});
    EXPECT_EQ(user->TutorialCode(), Data::TutorialCode::Tutorial19);
}

TEST_F(QuestBoardTest, OnAFriendsFarmTheBasketNeverFlies) {
    auto* board = Board(0);
    // Started while the farm is still the user's own, so only the flight itself is left to run as
    // a visit.
    board->set_state(QuestBoard::State::transport);
    Tarvel::DataManager::IsOwner = false;
    // Longer than the 15 seconds of a full flight, so a moving basket would have landed.
    Run(16);
    EXPECT_EQ(board->state(), QuestBoard::State::transport);
    EXPECT_EQ(board->counter(), 0);
}

class MissionBoardTest : public BoardTest {
  protected:
    // fixTime is the entry's finish time in Unix seconds: the end of the building or, once the
    // balloon has left, of its journey.
    MissionBoard* Board(std::int32_t stored, std::int64_t fixTime = 0,
                        std::vector<Data::UserCrafting> slots = {}) {
        const auto index = Place("multi_board", stored);
        auto entry = Entry(index);
        entry.FixTime = fixTime;
        entry.Craftings = Tarvel::MakeArray<Data::UserCrafting>(std::move(slots));
        SetEntry(index, entry);
        auto* board = Create<MissionBoard>("multi_board", index);
        torso = Skeleton(&board->Object(), "torso", {{"1wait", 1}});
        busket =
            Skeleton(&board->Object(), "busket", {{"1wait", 1}, {"2transport", 1}, {"3reward", 1}});
        init = Skeleton(&board->Object(), "init",
                        {{"1koujichu4", 1}, {"2complete4", 1}, {"3open4", 0.5f}});
        particle = Particle(&board->Object());
        Engine::Frame();
        return board;
    }
    // The empty offer lets a mission be handed in without any items. With 0 experience and 0 coins
    // it shows no icons either.
    static Data::Quest Mission(std::int64_t exp, std::int64_t coin) {
        Data::Quest q;
        q.Category = Data::MissionCategory::Multi;
        q.Exp = exp;
        q.Coin = coin;
        q.Offer = Tarvel::MakeArray<Data::Gift>();
        return q;
    }
    SkeletonAnimation *torso = nullptr, *busket = nullptr, *init = nullptr;
    platform::render::ParticleSystem* particle = nullptr;
};

// (stored state, finish time ahead or passed) -> state and looks after the
// first frame on the map.
TEST_F(MissionBoardTest, StoredStatesAndTheirLooks) {
    struct Case {
        std::int32_t stored;
        bool timeLeft;
        MissionBoard::State state;
        const char *torso, *busket, *init;
        float counter;
    };
    using S = MissionBoard::State;
    // Only the two numbers for being away, 5 and 7, depend on the time: with time left the balloon
    // stays away, and once it has passed the board is simply in use, with no return flight. 8,
    // stored while it was returning, ends the same way.
    const Case cases[] = {
        {0, true, S::nouse, "1wait", "hidden", "hidden", 0},
        {1, true, S::koujichu, "hidden", "hidden", "1koujichu4", 0},
        {2, true, S::complete, "hidden", "hidden", "2complete4", 0},
        {3, true, S::open, "shown", "1wait", "3open4", 0},
        {4, true, S::wait, "1wait", "1wait", "hidden", 0},
        // Away after a reload: shown at c = 1.8; the take-off is over at once.
        {5, true, S::progress, "shown", "2transport", "hidden", 1.8f},
        {6, true, S::reward, "shown", "3reward", "hidden", 0},
        {7, true, S::progress, "shown", "shown", "hidden", 1.8f},
        {5, false, S::wait, "1wait", "1wait", "hidden", 0},
        {7, false, S::wait, "1wait", "1wait", "hidden", 0},
        {8, false, S::wait, "1wait", "1wait", "hidden", 0},
        {9, true, S::nouse, "shown", "hidden", "shown", 0},  // no meaning: nothing applied
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.stored) + (c.timeLeft ? " ahead" : " passed"));
        // 30 seconds ahead is far more than the single frame needs, so the time cannot run out
        // within a case.
        auto* board = Board(c.stored, c.timeLeft ? Now() + 30 : Now() - 1);
        EXPECT_EQ(board->state(), c.state);
        EXPECT_EQ(Playing(torso), c.torso);
        EXPECT_EQ(Playing(busket), c.busket);
        EXPECT_EQ(Playing(init), c.init);
        EXPECT_NEAR(board->counter(), c.counter, 1e-3f);
        // The meaningless 9 applies no look, so the particle keeps what it was created with and
        // there is nothing to compare.
        if (c.stored != 9) {
            EXPECT_EQ(particle->Object().ActiveSelf(), c.state == S::reward);
        }
        // The place for c = 1.8, below the balloon's home; the take-off would have ended at 0.2,
        // above it.
        if (c.counter > 1)
            ExpectNear(busket->GetTransform().LocalPosition(), {15.278641f, -45.22282f, 0});
        Engine::Destroy(&board->Object());
        Engine::Frame();
    }
}

TEST_F(MissionBoardTest, UnlockBuildOpen) {
    auto* board = Board(0);
    EXPECT_TRUE(Offer(board, EventState::Clicked));
    Run(0.25f);
    // The screen is asked about the shop first. The price in the text is the 100 coins set on the
    // item.
    EXPECT_EQ(Calls(),
              (std::vector<std::string>{
                  "isShopUse 0", "hintsOff",
                  "confirm ミッションボードの解放|ミッションボードを解放するには、\n100コイン"
                  "必要です。\n解放しますか？ "}));
    // False reports that the unlocking failed, and the board keeps its state.
    EXPECT_FALSE(screen->submit());  // no coins
    EXPECT_EQ(Calls(), std::vector<std::string>{"error NotCoin"});
    EXPECT_EQ(board->state(), MissionBoard::State::nouse);

    // 150 coins less the price of 100 leave the 50 checked below.
    user->SetCoin(Amount(0, 150));
    EXPECT_TRUE(screen->submit());
    EXPECT_EQ(board->state(), MissionBoard::State::koujichu);
    EXPECT_EQ(user->Coin().NonPurchase(), 50);
    Run(0.5f);
    Offer(board, EventState::Clicked);
    Run(0.25f);
    EXPECT_EQ(Calls(), std::vector<std::string>{"status 0"});

    // The build ends on the first frame with no time left.
    platform::Clock::Instance().SetUnixSeconds(platform::Clock::Instance().UnixSeconds() + 61);
    Engine::Frame();
    EXPECT_EQ(board->state(), MissionBoard::State::complete);

    // Opening: experience and the first mission; the tutorial page once per
    // device; the opening's end shows the first mission.
    Offer(board, EventState::Clicked);
    Run(0.25f);
    // The icon is for the 3 experience of the item.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"icon 3", "dialog TutorialDialog19"}));
    EXPECT_EQ(board->state(), MissionBoard::State::open);
    // The mission from the table in SetUp.
    EXPECT_EQ(Entry(0).Craftings->size(), 1u);
    EXPECT_EQ(platform::engine::Prefs::GetInt("missionboard_open"), 1);
    // The opening animation lasts half a second.
    Run(0.6f);
    EXPECT_EQ(board->state(), MissionBoard::State::wait);
    EXPECT_EQ(Playing(init), "hidden");
    // The device has now noted that the page was shown, so opening once more brings no dialog, and
    // no experience icon either.
    board->set_state(MissionBoard::State::open);
    EXPECT_TRUE(Calls().empty());
}

TEST_F(MissionBoardTest, TheBalloonTakesOffStaysAwayAndComesBack) {
    // The mission's own time has to outlast the 10800 seconds the clock jumps below, or it would
    // run out and send the balloon off again.
    auto* board = Board(4, 0, {Slot(Mission(5, 7), 0, Now() + 100000)});
    EXPECT_TRUE(Offer(board, EventState::Clicked));
    // The sound comes with the tap itself, before the board opens.
    EXPECT_EQ(sounds, std::vector<std::string>{"se_multi_board_tap"});
    Run(0.25f);
    EXPECT_EQ(Calls(), std::vector<std::string>{"board 0 2"});
    screen->delivery(3);  // the slot key is not used
    EXPECT_EQ(sounds.back(), "se_ballon");
    EXPECT_EQ(board->state(), MissionBoard::State::transport);
    // The board is closed first; then come the icons for 5 experience and 7 coins.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"closeBoard 2", "icon 3", "icon 0"}));
    // Three hours from the hand-in, stored as a point in time so that it goes on across a reload.
    EXPECT_EQ(Entry(0).FixTime, Now() + 10800);
    EXPECT_EQ(busket->SortingOrder(), 12767);

    // While it is away a tap shows the warning; while it returns nothing.
    Offer(board, EventState::Clicked);
    Run(0.25f);
    EXPECT_EQ(Calls(), std::vector<std::string>{"dialog MissionWarningDialog 0"});
    // The take-off lasts 40 seconds. With the 0.25 s above this makes 39.65, still under way; the
    // next 0.4 s bring it to 40.05.
    Run(39.4f);
    EXPECT_EQ(board->state(), MissionBoard::State::transport);
    Run(0.4f);
    EXPECT_EQ(board->state(), MissionBoard::State::progress);
    const Vector3 away = busket->GetTransform().LocalPosition();
    // The place for c = 0.2, where the balloon waits. The tolerance is wider than in ExpectNear,
    // as it stops on a frame and not exactly on the value.
    EXPECT_NEAR(away.x, 15.278641f, 0.05f);
    EXPECT_NEAR(away.y, 48.82282f, 0.05f);
    Run(5);
    EXPECT_EQ(board->state(), MissionBoard::State::progress);

    platform::Clock::Instance().SetUnixSeconds(platform::Clock::Instance().UnixSeconds() + 10800);
    // One frame with no time left starts the return.
    Engine::Frame();
    EXPECT_EQ(board->state(), MissionBoard::State::restart);
    completions = 0;
    // Refused and completed at once, so nothing waits for a balloon on its way home.
    EXPECT_FALSE(Offer(board, EventState::Clicked));
    EXPECT_EQ(completions, 1);
    // The return takes ten seconds: at 9.9 it is still coming, at 10.1 it is home.
    Run(9.9f);
    EXPECT_EQ(board->state(), MissionBoard::State::restart);
    Run(0.2f);
    EXPECT_EQ(board->state(), MissionBoard::State::wait);
    ExpectNear(busket->GetTransform().LocalPosition(), {0, 1.8f, 0});
}

TEST_F(MissionBoardTest, AMissionWhoseTimeRunsOutLeavesByItself) {
    // Two seconds left, so the first frames leave the board alone and the jump of three seconds
    // ends the mission.
    auto* board = Board(4, 0, {Slot(Mission(0, 0), 0, Now() + 2)});
    Engine::Frame();
    EXPECT_EQ(board->state(), MissionBoard::State::wait);
    platform::Clock::Instance().SetUnixSeconds(platform::Clock::Instance().UnixSeconds() + 3);
    Engine::Frame();
    EXPECT_EQ(board->state(), MissionBoard::State::transport);
    // The board is closed in case it was open. No icons follow, since the mission gives 0
    // experience and 0 coins.
    EXPECT_EQ(Calls(), std::vector<std::string>{"closeBoard 2"});

    // On a friend's farm no timer runs.
    Tarvel::DataManager::Instance().Other = user;
    Tarvel::DataManager::IsOwner = false;
    // Already over for five seconds, so on the user's own farm it would leave at once.
    auto* other = Board(4, 0, {Slot(Mission(0, 0), 0, Now() - 5)});
    Run(1);
    EXPECT_EQ(other->state(), MissionBoard::State::wait);
    // A direct hand-in is refused on a visit as well, not just the timer.
    other->delivery();
    EXPECT_EQ(other->state(), MissionBoard::State::wait);
    // ObjectsTest::TearDown puts back Owner and IsOwner but not Other, so the test clears it.
    Tarvel::DataManager::Instance().Other = nullptr;
}

}  // namespace
}  // namespace TarvelTest
