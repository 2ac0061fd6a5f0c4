// The wish board and the mission board: their cells, the quest detail with
// its hand-in, cancel and renewal, the offer lines with their delivery and
// retry, the departure, and the balloon-away notice.
#include "FarmFixture.h"
#include "platform/widgets/Label.h"
#include "ui/farm/dialogs/MissionWarningDialog.h"
#include "ui/framework/cells/BoardCells.h"
#include "ui/framework/cells/ItemCell.h"

namespace Tarvel::UI::testing {
namespace {

using ::Data::MissionCategory;
using ::Data::TutorialCode;

::Data::Gift Line(const char* code, std::int32_t count, std::int32_t coin = 0,
                  std::int32_t exp = 0) {
    // The arguments go straight into the gift by position: code, count, coin, exp. A line that
    // names no coin and exp carries 0 for both.
    return ::Data::Gift{code, count, coin, exp};
}

::Data::Quest Wish(std::vector<::Data::Gift> offer, ::Data::Gift present = {}) {
    ::Data::Quest q;
    // These fixed values come back as expected texts in the tests, so a change here has to be
    // carried over to them.
    q.Title = "パンが食べたい";
    q.Client = "org";
    q.Coin = 120;
    q.Exp = 15;
    // With the favourite bonus of 1.5 for "org", this 10 reads 15 in the quest detail.
    q.Love = 10;
    q.Offer = MakeArray<::Data::Gift>(std::move(offer));
    q.Present = present;
    return q;
}

// Fixture for both boards. A test places a board on the map, builds the farm, opens the board and
// then reads the view of the matching category.
class BoardTest : public FarmTest {
  protected:
    MapUI* ui = nullptr;
    // Keys handed to the delivery callback, in call order. Empty means that no hand-in or
    // departure has gone through yet.
    std::vector<std::int32_t> delivered;

    // The index is the map entry that Place returned. The callback records the key instead of
    // running a real delivery, and two frames pass before the caller looks at the cells.
    void OpenBoard(std::int32_t index, MissionCategory category) {
        ui->Board().OpenBoard({0.5f, 0.5f, 0}, index, category,
                              [this](std::int32_t key) { delivered.push_back(key); });
        Frames(2);
    }
    SceneObject& Solo() { return *ui->Board().boardView[MissionCategory::Solo]; }
    SceneObject& Multi() { return *ui->Board().boardView[MissionCategory::Multi]; }
    // Looks the cells up anew at each call, so a test that calls it again after a tap or a renewal
    // reads the grid as it then stands.
    std::vector<SceneObject*> Grid(SceneObject& board) { return Cells(board, "Grid"); }
};

// ---- cells --------------------------------------------------------------------

TEST_F(BoardTest, QuestCellsShowTheClearMarkerOnlyWhenEveryLineIsHeld) {
    ui = MakeFarm();
    auto* cell = BaseUI::InstantiateLayout("Components/missionSolo", &ui->Object());
    auto* m = cell->GetComponent<Cells::Mission>();
    // Five eggs and one milk decide the cases below: the first lacks one milk (1 of 2), the second
    // is covered because its line without a code is skipped despite its count of 9.
    Give("egg", 5);
    Give("milk", 1);
    struct Case {
        std::vector<::Data::Gift> offer;
        std::int32_t state;
        bool clear;
    };
    const std::vector<Case> cases = {
        {{Line("egg", 3), Line("milk", 2)}, 0, false},
        {{Line("egg", 3), Line("", 9)}, 0, true},
        {{Line("milk", 2)}, 1, true},  // handed in: clear even when not held
    };
    for (const auto& c : cases) {
        // One cell serves all the cases, so SetQuest has to overwrite the marker that the case
        // before it left behind.
        m->SetQuest(QuestSlot(Wish(c.offer), 0, c.state));
        EXPECT_EQ(Active(*cell, "clearmarker"), c.clear);
        EXPECT_FALSE(m->IsTimer());
    }
    // This relies on the last case of the loop, whose slot has state 1. A case added after it with
    // another state would break the check.
    EXPECT_FALSE(Interactable(*cell, "")) << "a handed-in slot is disabled";
    EXPECT_FALSE(Active(*cell, "ev_point")) << "no current event";
    EXPECT_FALSE(Active(*cell, "ticketmarker"));
    // The second gift is the quest's present, not an offer line; a ticket there lights the ticket
    // marker.
    m->SetQuest(QuestSlot(Wish({Line("egg", 1)}, Line("ticket_c", 2))));
    EXPECT_TRUE(Active(*cell, "ticketmarker"));
    EXPECT_EQ(Sprite(*cell, "UISprite/Icon"), "img_wish_org");
    // The same cell, still filled with a quest, has to switch over to its waiting look.
    m->SetTimer();
    EXPECT_TRUE(m->IsTimer());
    EXPECT_EQ(Sprite(*cell, "UISlicedSprite"), "btn_quest_empty");
}

TEST_F(BoardTest, OfferCellsMarkHeldAndDeliveredLines) {
    ui = MakeFarm();
    auto* cell = BaseUI::InstantiateLayout("Components/missionMulti", &ui->Object());
    auto* m = cell->GetComponent<Cells::Mission>();
    Give("egg", 4);
    m->SetOffer(Line("egg", 4), false);
    EXPECT_EQ(Text(*cell, "Count"), "x4");
    EXPECT_TRUE(Active(*cell, "clearmarker"));
    EXPECT_FALSE(Active(*cell, "okmarker"));
    // The four eggs are still held here, so the stock alone would light the clear marker; the
    // delivered flag takes precedence and swaps it for the ok marker.
    m->SetOffer(Line("egg", 4), true);
    EXPECT_FALSE(Active(*cell, "clearmarker"));
    EXPECT_TRUE(Active(*cell, "okmarker"));
    EXPECT_FALSE(Interactable(*cell, ""));
    // The cell still shows the egg line from before, which is why the count stays at "x4".
    m->SetOffer(std::nullopt, false);
    EXPECT_EQ(Text(*cell, "Count"), "x4") << "an empty line keeps the look";
}

// ---- wish board -----------------------------------------------------------------

TEST_F(BoardTest, QuestDetailShowsStockAndAffectionAndBlocksAShortHandIn) {
    // The favourite matches the client that Wish sets, so the quest's 10 affection becomes 10 *
    // 1.5 = 15 below.
    own->SetTargetHeroCode("org");  // affection bonus 1.5
    Give("egg", 3);
    // Two kinds of gap in one quest: eggs that are short, 3 of 5, and a code that has no item row.
    const std::int32_t board =
        Place("quest_board", {QuestSlot(Wish({Line("egg", 5), Line("no_row_item", 1)}))});
    ui = MakeFarm();
    Settle();
    OpenBoard(board, MissionCategory::Solo);
    ASSERT_EQ(Grid(Solo()).size(), 1u);
    EXPECT_FALSE(Active(Solo(), "Detail"));
    ClickAt(*Grid(Solo())[0], "");
    EXPECT_TRUE(Active(Solo(), "Detail"));
    EXPECT_EQ(Text(Solo(), "Detail/Title"), "パンが食べたい");
    EXPECT_EQ(Text(Solo(), "Detail/Love"), "15");
    auto* love = Solo().Find("Detail/Love")->GetComponent<platform::widgets::Label>();
    EXPECT_EQ(love->GetEffect(), platform::widgets::Label::Effect::Outline);
    // The held 3 is below the needed 5 and therefore gets a colour of its own; a covered line has
    // the plain colour throughout.
    EXPECT_EQ(Text(Solo(), "Detail/offer0/Count"), "[F44E75]3[505050FF]/5[-][-]");
    EXPECT_TRUE(Active(Solo(), "Detail/offer0"));
    EXPECT_FALSE(Active(Solo(), "Detail/offer1")) << "no item row: hidden";
    // The button still answers a tap with stock missing: it leads to the shortage dialog, and the
    // delivery callback stays unused.
    ClickAt(Solo(), "Detail/Positive");
    Frames(2);
    EXPECT_TRUE(delivered.empty());
    auto* shortage = ui->GetDialog("ItemErrorDialog");
    ASSERT_TRUE(shortage->IsActive());
    EXPECT_EQ(shortage->Object().GetComponentsInChildren<UI::Cells::Item>(true).size(), 2u)
        << "the missing row still counts";
}

TEST_F(BoardTest, HandInRunsTheDeliveryAndAdvancesTutorialStep17) {
    // The step is set before the farm is built, so the farm starts up inside the tutorial.
    own->SetTutorialCode(TutorialCode::Tutorial17);
    Give("egg", 5);
    const std::int32_t board = Place(
        "quest_board", {QuestSlot(Wish({Line("egg", 5)})), QuestSlot(Wish({Line("egg", 1)}))});
    ui = MakeFarm();
    Frames(60);
    // Any dialog that opened during the sixty frames is closed here, so that it does not stand
    // over the board when the cells are tapped.
    BaseDialog::allClose();
    Settle();
    OpenBoard(board, MissionCategory::Solo);
    // The second slot is tapped on purpose: the key 1 recorded below shows that the callback gets
    // the tapped slot's position and not simply the first one.
    ClickAt(*Grid(Solo())[1], "");
    EXPECT_EQ(Text(Solo(), "Detail/offer0/Count"), "[505050FF]5/1[-]");
    // Cancelling waits for the end of the tutorial.
    ClickAt(Solo(), "Detail/Negative");
    EXPECT_TRUE(Active(Solo(), "Detail"));
    ClickAt(Solo(), "Detail/Positive");
    EXPECT_EQ(delivered, std::vector<std::int32_t>{1});
    // Checked before Settle: the step moves on with the tap itself, not with the end of the
    // closing animation.
    EXPECT_EQ(own->TutorialCode(), TutorialCode::Tutorial18);
    Settle();
    EXPECT_FALSE(Solo().ActiveSelf());
    // The overlay behind the board has to go together with the board view.
    EXPECT_EQ(Solo().Find("MapUI_DialogBackOverlay_Solo"), nullptr);
}

TEST_F(BoardTest, WaitingSlotsShowTheirCountdownAndARenewalBringsTheQuestBack) {
    // A renewal costs one gem in this case, so five gems leave four.
    Gems(5);
    // With a time in the future the slot is waiting: 600 seconds ahead reads as 10 minutes and 0
    // seconds in the countdown.
    const std::int32_t board = Place(
        "quest_board", {QuestSlot(Wish({Line("egg", 1)}), static_cast<std::int64_t>(kNow + 600))});
    ui = MakeFarm();
    Settle();
    OpenBoard(board, MissionCategory::Solo);
    ASSERT_TRUE(Grid(Solo())[0]->GetComponent<Cells::Mission>()->IsTimer());
    EXPECT_FALSE(Active(Solo(), "Limit")) << "nothing shown until a cell is tapped";
    ClickAt(*Grid(Solo())[0], "");
    EXPECT_TRUE(Active(Solo(), "Limit"));
    EXPECT_EQ(Text(Solo(), "Limit/Timer"), "10分0秒");
    EXPECT_EQ(Text(Solo(), "Limit/Submit/Value/Label"), "1");
    ClickAt(Solo(), "Limit/Submit");
    Frames(2);
    EXPECT_EQ(own->Gem().Value(), 4);
    // The grid is read again because the renewed cell has to show its quest in place of the timer.
    EXPECT_FALSE(Grid(Solo())[0]->GetComponent<Cells::Mission>()->IsTimer());
    EXPECT_TRUE(Active(Solo(), "Detail"));
    // The renewal also clears the selected key, although the quest detail is showing again.
    EXPECT_FALSE(ui->Board().boardSelected.key.has_value());
}

TEST_F(BoardTest, AnEmptyBoardIsToppedUpToTheLevelsMissionCountAndStoredBack) {
    // The 2 in the level row is the mission count that the board is filled up to.
    WriteTable("levels.bytes", MakeArray<::Data::Level>({Level(1, 2)}));
    std::vector<::Data::Quest> table;
    // Three quests are on offer for two places, so the two cells found below reflect the level's
    // count and not the size of the table.
    for (const char* client : {"org", "mad", "toy"}) {
        auto q = Wish({Line("egg", 1)});
        q.Lv = 1;
        q.Client = client;
        table.push_back(q);
    }
    WriteTable("Mission/Solo.bytes", MakeArray<::Data::Quest>(table));
    // Placed without slots, so what the grid shows has to come from the top-up on opening.
    const std::int32_t board = Place("quest_board");
    ui = MakeFarm();
    Settle();
    OpenBoard(board, MissionCategory::Solo);
    EXPECT_EQ(Grid(Solo()).size(), 2u);
    // The drawn quests must also be in the map entry itself, otherwise they would exist in the
    // view alone.
    EXPECT_EQ((*own->Mapping())[board].Craftings->size(), 2u);
}

TEST_F(BoardTest, AnOpenBoardDisablesTheHandInWhileTheBasketIsAway) {
    // The trailing 1 places the board with its basket away, which is the state that OnBoardReward
    // ends below.
    const std::int32_t board = Place("quest_board", {QuestSlot(Wish({Line("egg", 1)}))}, 1);
    ui = MakeFarm();
    Settle();
    OpenBoard(board, MissionCategory::Solo);
    EXPECT_FALSE(Interactable(Solo(), "Detail/Positive"));
    EXPECT_TRUE(ui->IsMapAction());
    EXPECT_NE(Solo().Find("MapUI_DialogBackOverlay_Solo"), nullptr);
    ui->Board().OnBoardReward();
    // No egg was given in this test, so the button follows the return of the basket and not the
    // stock; a short stock is dealt with after the tap.
    EXPECT_TRUE(Interactable(Solo(), "Detail/Positive"));
}

// ---- mission board -------------------------------------------------------------------

TEST_F(BoardTest, MissionLinesCountFromTheMaskAndADeliveryUpdatesTheProgress) {
    Give("egg", 4);
    ::Data::Quest mission =
        Wish({Line("egg", 2, 30, 5), Line("", 9), Line("milk", 1), Line("wheat", 1)});
    // This differs from the 5 exp on the egg line, so the 40 expected below can be traced to the
    // mission's own reward.
    mission.Exp = 40;
    const std::int32_t board =
        Place("mission_board", {QuestSlot(mission, static_cast<std::int64_t>(kNow + 3600))});
    {
        // The entry is changed as a copy, and the change counts once Set has written it back. This
        // happens before the farm is built.
        auto e = (*own->Mapping())[board];
        // Bits count offer positions, including the line without a code: egg 0, empty 1, milk 2,
        // wheat 3. The set bit 3 therefore means wheat.
        e.OperationCount = 0b1000;  // the line at position 3 (wheat) is done
        own->Mapping()->Set(board, e);
    }
    ui = MakeFarm();
    Settle();
    OpenBoard(board, MissionCategory::Multi);
    // Cell numbers and mask positions part ways here: wheat is the third cell (index 2) but bit 3
    // of the mask. Code that takes one for the other marks the wrong line.
    ASSERT_EQ(Grid(Multi()).size(), 3u) << "a line without a code gets no cell";
    // Lines without a code count neither as done nor towards the total, which gives 1 of 3 and not
    // 1 of 4.
    EXPECT_EQ(Text(Multi(), "Detail/complate"), "1/3");
    EXPECT_EQ(Text(Multi(), "Detail/AllExp"), "40");
    EXPECT_EQ(Text(Multi(), "Detail/AllTicket"), "");
    // 3600 seconds are one hour; the minutes are zero and left out of the text.
    EXPECT_EQ(Text(Multi(), "Detail/Title"), "1時0秒");
    ClickAt(*Grid(Multi())[0], "");
    EXPECT_EQ(Text(Multi(), "Detail/itemcount"), "[505050FF]4/2[-]");
    ClickAt(Multi(), "Detail/Delivery");
    Frames(2);
    // The delivery takes the line's 2 eggs from the 4 held, and the egg line joins the wheat as
    // the second one done.
    EXPECT_EQ(Held("egg"), 2);
    EXPECT_EQ(Text(Multi(), "Detail/complate"), "2/3");
    EXPECT_FALSE(Active(Multi(), "Detail/Delivery"));
    EXPECT_TRUE(Active(*Grid(Multi())[0], "okmarker"));
}

TEST_F(BoardTest, ALastUnitsDeliveryAsksFirstAndAFailedRetryIsShown) {
    // Exactly as much wheat as the line needs, so delivering it would bring the stock to zero and
    // the last-item question appears.
    Give("wheat", 2);
    const std::int32_t board =
        Place("mission_board", {QuestSlot(Wish({Line("wheat", 2), Line("carrot", 1)}))});
    ui = MakeFarm();
    Settle();
    OpenBoard(board, MissionCategory::Multi);
    ClickAt(*Grid(Multi())[0], "");
    ClickAt(Multi(), "Detail/Delivery");
    Frames(2);
    auto* last = ui->GetDialog("LastItemErrorDialog");
    ASSERT_TRUE(last->IsActive());
    EXPECT_EQ(Held("wheat"), 2) << "nothing is used before the confirmation";
    // Confirming picks up the held-back delivery: both wheat are used and the first of two lines
    // is done.
    ClickAt(last->Object(), "Submit");
    Settle();
    EXPECT_EQ(Held("wheat"), 0);
    EXPECT_EQ(Text(Multi(), "Detail/complate"), "1/2");
    // A retry that fails (the carrot went meanwhile) ends on the error display.
    Give("carrot", 1);
    ClickAt(*Grid(Multi())[1], "");
    ClickAt(Multi(), "Detail/Delivery");
    Frames(2);
    ASSERT_TRUE(last->IsActive());
    // The carrot disappears while the question is still open, so the stock has to be checked again
    // on confirming and not just before asking.
    own->ExecuteItemUse("carrot", 1, false);
    ClickAt(last->Object(), "Submit");
    Settle();
    EXPECT_TRUE(ui->GetDialog("ItemErrorDialog")->IsActive()) << "the retry's shortage is shown";
    EXPECT_EQ(Text(Multi(), "Detail/complate"), "1/2");
}

TEST_F(BoardTest, DepartureAsksForConfirmationThenRunsTheDelivery) {
    // No egg is held, yet the departure below goes through: the lines need not be filled for it.
    const std::int32_t board = Place("mission_board", {QuestSlot(Wish({Line("egg", 2)}))});
    ui = MakeFarm();
    Settle();
    OpenBoard(board, MissionCategory::Multi);
    ClickAt(Multi(), "Detail/Submit");
    Frames(2);
    auto* confirm = ui->GetDialog("ConfirmDialog");
    ASSERT_TRUE(confirm->IsActive());
    EXPECT_EQ(Text(confirm->Object(), "Title"), "確認");
    EXPECT_EQ(Text(confirm->Object(), "Message"),
              "本当に気球を出発させてもいいですか？\n\n気球は数時間後にまた来ます。");
    EXPECT_TRUE(delivered.empty());
    ClickAt(confirm->Object(), "Submit");
    // The callback runs with the confirming tap, before any closing animation, and gets the key 0.
    EXPECT_EQ(delivered, std::vector<std::int32_t>{0});
    Settle();
    EXPECT_FALSE(confirm->IsActive());
    EXPECT_EQ(Multi().Find("MapUI_DialogBackOverlay_Multi"), nullptr);
}

TEST_F(BoardTest, TheAwayNoticeCountsDownPreviewsAndClosesOnceTheBalloonIsBack) {
    Gems(10);
    // The empty line sits between two real ones to show that the preview keeps positions: milk is
    // looked up as child 2 below, not child 1.
    const std::int32_t board = Place(
        "mission_board", {QuestSlot(Wish({Line("egg", 2), Line("", 1), Line("milk", 1)}))}, 1);
    {
        auto e = (*own->Mapping())[board];
        // The balloon is due back 7200 seconds from now, which the notice shows as 2 hours and 0
        // seconds.
        e.FixTime = static_cast<std::int64_t>(kNow + 7200);
        own->Mapping()->Set(board, e);
    }
    auto items = Items();
    for (auto& r : items)
        if (r.Code == "mission_board") r.FixSecond = 10800;
    // The changed rows have to be handed over before the farm is built from them.
    DataManager::SetItems(items);
    ui = MakeFarm();
    Settle();
    // The notice is requested through the map's screen interface rather than opened directly, and
    // the frames after it give the request time to be carried out.
    Map::Screen().Request(Map::Ask::MissionWarning{board});
    Frames(2);
    auto* notice = ui->GetDialog<MissionWarningDialog>();
    ASSERT_TRUE(notice && notice->IsActive());
    EXPECT_EQ(Text(notice->Object(), "Limit"), "2時0秒");
    auto* grid = notice->Object().Find("Grid");
    EXPECT_EQ(grid->Child(0)->GetComponent<platform::widgets::Sprite>()->SpriteName(), "egg");
    EXPECT_EQ(grid->Child(2)->GetComponent<platform::widgets::Sprite>()->SpriteName(), "milk");
    ClickAt(notice->Object(), "Submit");
    // Calling the balloon back early takes 4 of the 10 gems here; the notice then closes by
    // itself.
    EXPECT_EQ(own->Gem().Value(), 6);
    Frames(2);
    Settle();
    EXPECT_FALSE(notice->IsActive());
}

}  // namespace
}  // namespace Tarvel::UI::testing
