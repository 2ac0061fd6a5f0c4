// The store catalog, the story notices and the level-up notice.
#include "RewardFixture.h"
#include "platform/base/Errors.h"
#include "platform/widgets/Button.h"
#include "ui/story/rewards/LevelUpDialog.h"
#include "ui/story/rewards/StoreDialog.h"
#include "ui/story/rewards/StoryDialogs.h"

namespace Tarvel::UI::testing {
namespace {

using platform::engine::SceneObject;

// The code doubles as the name, so a test can tell rows apart by Code alone. The price goes into
// Purchase, which the exchange test meets again as the label "-50".
Data::Store Row(const char* code, Data::StoreCategory c, std::int64_t price) {
    Data::Store s;
    s.Code = code;
    s.Name = code;
    s.Category = c;
    s.Purchase = price;
    return s;
}

Data::Level Lv(std::int64_t lv) {
    Data::Level l;
    l.Lv = lv;
    return l;
}

// Base for the catalog tests. It swaps in a fake LoadStore and then builds a screen that holds the
// dialog; the tests reach the dialog either directly through Open or through the screen's
// OpenStore.
class StoreTest : public RewardTest {
  protected:
    void SetUp() override {
        RewardTest::SetUp();
        // Coin gives two rows and each other category one, so the number of cells already tells
        // which tab fills the grid. The fake is set before MakeScreen, so a load at any later
        // moment reaches it.
        ScreenServices::Get().LoadStore = [this](Data::StoreCategory c) {
            ++loads[c];
            if (c == Data::StoreCategory::Coin)
                return MakeArray<Data::Store>({Row("coin_s", c, 10), Row("coin_m", c, 50)});
            return MakeArray<Data::Store>({Row("ticket_a", c, 30)});
        };
        screen = MakeScreen();
        store = screen->GetDialog<StoreDialog>();
        // A fatal failure in SetUp keeps the test body from running, so the tests can use the
        // pointer without a check.
        ASSERT_NE(store, nullptr);
    }
    SceneObject* Grid() { return store->Object().Find("Grid"); }
    TestScreen* screen = nullptr;
    StoreDialog* store = nullptr;
    std::map<Data::StoreCategory, int> loads;
};

TEST_F(StoreTest, OpensOnTheTabAskedAndHandsTheTappedRowWithItsGridPosition) {
    std::vector<StoreDialogCallback> taps;
    store->Open(ShowKind::Scale, StoreDialog::Parameter{Data::StoreCategory::Ticket,
                                                        [&](const auto& c) { taps.push_back(c); }});
    Settle();
    // The ticket tab has one row. The count of 2 after the switch to coins then shows that the
    // grid was refilled and not added to.
    ASSERT_EQ(Cells(Grid()).size(), 1u);
    EXPECT_EQ(store->data().Category, Data::StoreCategory::Ticket);

    // Another tab through the screen while the store shows: no second opening.
    screen->OpenStore(Data::StoreCategory::Coin);
    Settle();
    const auto cells = Cells(Grid());
    ASSERT_EQ(cells.size(), 2u);
    cells[1]->GetComponent<platform::widgets::Button>()->Click();
    // One tap after two tab requests gives one callback: the handler given to Open survives the
    // change of tab and is not doubled by it.
    ASSERT_EQ(taps.size(), 1u);
    EXPECT_EQ(taps[0].Store.Code, "coin_m");
    // The position is the cell's local one, in the space of its grid, not a screen position.
    EXPECT_EQ(taps[0].Position, cells[1]->GetTransform().LocalPosition());
    EXPECT_TRUE(store->Object().ActiveSelf());
}

// Open takes only its own Parameter type, so a plain string is refused even though it reads like a
// tab name. The store was not opened on a tab before, and neither refused call may move it to one.
TEST_F(StoreTest, RefusesOtherParametersAndTheSpecialTab) {
    EXPECT_THROW(store->Open(ShowKind::Scale, std::string("coin")), platform::ArgumentException);
    EXPECT_THROW(store->SetCategory(Data::StoreCategory::Special), platform::ArgumentException);
    EXPECT_EQ(store->data().Category, Data::StoreCategory::Special);
}

TEST_F(StoreTest, BalancesFollowTheRecord) {
    store->Open(ShowKind::Scale, StoreDialog::Parameter{Data::StoreCategory::Coin, nullptr});
    // The balances change after Open, so the labels must follow the user record without a new
    // opening. The crystal label shows the sum of both parts of the amount: 30 + 70 gives "100".
    user->SetGem(TarvelTest::Amount(30, 70));
    EXPECT_EQ(Text(store->Object(), "have/gem/Label"), "100");
    user->SetCoin(TarvelTest::Amount(0, 1234));
    EXPECT_EQ(Text(store->Object(), "have/coin/Label"), "1234");
}

// A crystal request says that crystals are short: the catalog has no such tab,
// and the message asks nothing (its only answer is to close it).
TEST_F(StoreTest, ACrystalRequestShowsTheShortageInsteadOfATab) {
    screen->OpenStore(Data::StoreCategory::Gem);
    Settle();
    EXPECT_FALSE(store->Object().ActiveSelf());
    auto* error = screen->GetDialog<ErrorDialog>();
    ASSERT_TRUE(error->Object().ActiveSelf());
    EXPECT_EQ(Text(error->Object(), "Title"), "クリスタルが足りません");
    EXPECT_EQ(Text(error->Object(), "Message"), "クリスタルが足りません。");
}

// A tapped row is exchanged; a success shows the crystals paid at the tapped
// cell and flies the goods from there, a refusal plays nothing.
TEST_F(StoreTest, AnExchangeShowsItsCostAndFliesTheGoodsFromTheTappedCell) {
    std::vector<std::string> exchanged;
    // The Exchange fake reads this by reference, so the same tap can be refused first and accepted
    // later without a second handler.
    bool accept = false;
    auto& s = ScreenServices::Get();
    s.Exchange = [&](const Data::Store& row) {
        exchanged.push_back(row.Code.str());
        return accept;
    };
    // This handler stores the bare sound name, which is why the expectation below has no "se " in
    // front, unlike the sound checks in the other tests.
    s.PlaySE = [this](const std::string& n) { calls.push_back(n); };
    payOption = false;  // no crystal question
    screen->OpenStore(Data::StoreCategory::Coin);
    Settle();
    const auto cells = Cells(Grid());
    ASSERT_EQ(cells.size(), 2u);
    // Searches the screen's direct children anew on each call, because a cost label exists only
    // after an accepted exchange. It collects every match, so a label too many would show as well.
    auto costLabels = [&] {
        std::vector<std::string> out;
        for (SceneObject* c : screen->Object().Children())
            if (c->Name() == "CostUi") out.push_back(Text(*c, "Icon/Sum"));
        return out;
    };
    cells[1]->GetComponent<platform::widgets::Button>()->Click();
    // The cost label appears some frames after a tap, so the refusal gets the same two frames
    // before its absence is checked.
    Frames(2);
    EXPECT_TRUE(costLabels().empty());
    EXPECT_TRUE(calls.empty());

    accept = true;
    cells[1]->GetComponent<platform::widgets::Button>()->Click();
    // Sound and flying goods are checked straight after the click with no frame between, so both
    // must start inside the click itself; the cost label gets two frames.
    EXPECT_EQ(calls, (std::vector<std::string>{"se_crystal_use"}));
    ASSERT_EQ(screen->particlePanel()->ChildCount(), 1u);
    EXPECT_EQ(screen->particlePanel()->Children()[0]->GetTransform().LocalPosition(),
              cells[1]->GetTransform().LocalPosition());
    Frames(2);
    // The row "coin_m" costs 50, shown with a minus. The single entry also shows that the refused
    // tap left no label behind.
    EXPECT_EQ(costLabels(), (std::vector<std::string>{"-50"}));
    // Both taps got as far as Exchange, so the refusal came from its answer and not from an
    // earlier stop.
    EXPECT_EQ(exchanged, (std::vector<std::string>{"coin_m", "coin_m"}));
    EXPECT_TRUE(store->Object().ActiveSelf());
}

// ---- story notices ------------------------------------------------------------------

class StoryNoticeTest : public RewardTest {
  protected:
    // Sets up one chapter for each kind the release notice words differently. The event and after
    // stories are copies of the main one with a new id, title and category, so all three share one
    // description.
    void SetUp() override {
        RewardTest::SetUp();
        Data::Chapter main;
        main.Id = 11;
        main.Title = "はじまり";
        main.Description = "最初の章";
        main.Category = Data::StoryCategory::MainStory;
        chapters[11] = main;
        Data::Chapter ev = main;
        ev.Id = 51;
        ev.Title = "冬祭り";
        ev.Category = Data::StoryCategory::EventStory;
        chapters[51] = ev;
        Data::Chapter after = main;
        after.Id = 31;
        after.Title = "その後";
        after.Category = Data::StoryCategory::AfterStory;
        chapters[31] = after;
        screen = MakeScreen();
        release = screen->GetDialog<StoryReleaseDialog>();
        ASSERT_NE(release, nullptr);
    }
    // The path must lead to a child with a Button, since neither lookup is checked before it is
    // used.
    bool Enabled(const char* path) {
        return release->Object()
            .Find(path)
            ->GetComponent<platform::widgets::Button>()
            ->Interactable();
    }
    TestScreen* screen = nullptr;
    StoryReleaseDialog* release = nullptr;
};

// The category picks the label, and only the main story puts the level in it: chapter 11 at level
// 8 gives "レベル8達成!!", while the 9 of the other two cases must not turn up in any text.
TEST_F(StoryNoticeTest, TextsByChapterKind) {
    struct Case {
        std::int64_t id, level;
        const char* label;
        const char* message;
    } cases[] = {
        {51, 9, "ストーリが解放されました", "「冬祭り」\nが解放されました。"},
        {31, 9, "購入完了", "「その後」\nを購入しました。"},
        {11, 8, "レベル8達成!!", "「はじまり」\nが解放されました。"},
    };
    for (const auto& c : cases) {
        user->SetLv(Lv(c.level));
        release->Open(ShowKind::Scale, c.id);
        EXPECT_EQ(Text(release->Object(), "Label"), c.label);
        EXPECT_EQ(Text(release->Object(), "Message"), c.message);
        EXPECT_EQ(Text(release->Object(), "Description"), "最初の章");
        release->Close();
        Settle();
    }
}

// From level 4 to 6 only reading leaves; every later opening has both ways
// out again, and so has one whose read failed.
TEST_F(StoryNoticeTest, LeaveButtonsFollowEachOpeningAndAFailedRead) {
    // One dialog is reused and the order matters: 4 and 6 are the locked limits, 7 must undo the
    // lock left by 6, 5 must lock again and 3 must undo that.
    for (auto [level, open] : {std::pair{4, false}, {6, false}, {7, true}, {5, false}, {3, true}}) {
        user->SetLv(Lv(level));
        release->Open(ShowKind::Scale, std::int64_t{11});
        EXPECT_EQ(Enabled("Negative"), open) << level;
        EXPECT_EQ(Enabled("Close"), open) << level;
        release->Close();
        Settle();
    }
    user->SetLv(Lv(5));
    release->Open(ShowKind::Scale, std::int64_t{11});
    Settle();
    // Set once the notice is open, so that only the read started by "Positive" fails. At level 5
    // both leave buttons are locked up to this point, and the failure has to free them.
    sceneFails = true;
    Click(*release, "Positive");
    Settle();
    EXPECT_TRUE(Called("scene Story back Map"));
    // The chapter is selected before the scene change is known to work, and it stays selected
    // after the failure.
    EXPECT_EQ(user->SelectedChapterId(), 11);
    EXPECT_TRUE(Enabled("Negative"));
    EXPECT_TRUE(Enabled("Close"));
    EXPECT_TRUE(screen->GetDialog<ErrorDialog>()->Object().ActiveSelf());
}

TEST_F(StoryNoticeTest, AnUnreadableChapterStillLeavesAWayOut) {
    // Level 4 would lock the leave buttons, and no chapter 999 is registered. Open may throw
    // anything, but must not leave the player with a locked notice.
    user->SetLv(Lv(4));
    EXPECT_ANY_THROW(release->Open(ShowKind::Scale, std::int64_t{999}));
    EXPECT_TRUE(Enabled("Negative"));
}

TEST_F(StoryNoticeTest, LoveUpAndPresentNotices) {
    auto* love = screen->GetDialog<LoveUpDialog>();
    // The message takes its title from this row, and "Positive" selects the row's ChapterId, so
    // chapter 21 needs no entry among the chapters of SetUp.
    Data::Love row;
    row.Code = "org";
    row.Lv = 3;
    row.ChapterId = 21;
    row.Title = "花束";
    row.Description = "ふたりの午後";
    love->Open(ShowKind::Scale, row);
    SettleMask();
    EXPECT_EQ(Text(love->Object(), "Message"), "「花束」\nが解放されました。");
    EXPECT_EQ(Text(love->Object(), "Label"), "レベル3になったルナ!!");
    EXPECT_EQ(CountOf("se se_mainlevelup"), 1u);  // no profile voice
    EXPECT_FLOAT_EQ(love->Object().Find("Mask")->GetComponent<platform::widgets::Widget>()->Alpha(),
                    1.0f);
    Click(*love, "Positive");
    EXPECT_TRUE(Called("scene Story back Map"));
    EXPECT_EQ(user->SelectedChapterId(), 21);
    // The mask's alpha is read with no frame after Close, so closing must clear it at once and not
    // fade it.
    love->Close();
    EXPECT_FLOAT_EQ(love->Object().Find("Mask")->GetComponent<platform::widgets::Widget>()->Alpha(),
                    0.0f);

    auto* present = screen->GetDialog<StoryPresentDialog>();
    present->Open(ShowKind::Scale, StoryPresentDialog::Parameter{{"hair_a", 3}});
    EXPECT_EQ(Text(present->Object(), "Text"), "hair_aを3個ゲットしました！");
}

// ---- level up --------------------------------------------------------------------------

class LevelUpTest : public RewardTest {
  protected:
    void SetUp() override {
        RewardTest::SetUp();
        // Gives the item with this code its release entries, each a level and a count. A code that
        // is not among the fixture's items is skipped without a word, so a typing error shows only
        // in the cell count.
        auto level = [this](const char* code, std::vector<Data::ItemLevel> lv) {
            for (auto& i : items)
                if (i.Code == code) i.Levels = MakeArray<Data::ItemLevel>(lv);
        };
        // At level 5 these give hair_a one cell and turnip two. rock and well have an entry for
        // level 5 as well but are left out, and lamp's entry is for level 6.
        level("hair_a", {{5, 0}});
        level("turnip", {{5, 3}, {5, 1}});
        level("rock", {{5, 1}});
        level("well", {{5, 1}});
        level("lamp", {{6, 1}});
        Data::Chapter c;
        c.Id = 12;
        c.Category = Data::StoryCategory::MainStory;
        chapters[12] = c;
        screen = MakeScreen();
        dialog = screen->GetDialog<LevelUpDialog>();
        ASSERT_NE(dialog, nullptr);
    }
    TestScreen* screen = nullptr;
    LevelUpDialog* dialog = nullptr;
};

TEST_F(LevelUpTest, ListsTheReleasedEntriesWithTheirTemplatesAndTags) {
    user->SetLv(Lv(5));
    dialog->Open();
    Settle();
    EXPECT_EQ(Text(dialog->Object(), "Label"), "レベル5になったルナ!");
    const auto cells = Cells(dialog->Object().Find("Scroll View/Grid"));
    ASSERT_EQ(cells.size(), 3u);  // hair_a, turnip twice; no obstacle, no one-per-farm
    EXPECT_EQ(cells[0]->Name(), "getitem_hair");
    EXPECT_EQ(Text(*cells[0], "Tag/Type"), "ショップ");
    // The count decides the stock text: hair_a's 0 hides it, and the 3 of turnip's first entry
    // becomes "x3".
    EXPECT_FALSE(cells[0]->Find("Stock")->ActiveSelf());
    EXPECT_EQ(cells[1]->Name(), "getitem_default");
    EXPECT_EQ(Text(*cells[1], "Stock"), "x3");
    EXPECT_EQ(Text(*cells[1], "Tag/Type"), "ゲット！");
}

TEST_F(LevelUpTest, TheCloseChainsTheStoryReleaseExceptAtLevelsTwoAndThree) {
    // Each of the first three rows lacks one condition: levels 2 and 3 have a chapter but are
    // exempt, and level 5 with chapter 0 has nothing to release. Only level 5 with chapter 12
    // opens the notice.
    struct Case {
        std::int64_t level, chapter;
        bool release;
    } cases[] = {{2, 12, false}, {3, 12, false}, {5, 0, false}, {5, 12, true}};
    for (const auto& c : cases) {
        user->SetLv(Lv(c.level));
        user->SetMainChapterId(c.chapter);
        int milestones = 0;
        dialog->Open();
        // Assigned anew in each round because it captures that round's own counter. It must run
        // exactly once per close, whether or not the release notice follows.
        dialog->OnClose = [&] { ++milestones; };
        Settle();
        Click(*dialog, "Button");
        Settle();
        EXPECT_EQ(milestones, 1);
        auto* release = screen->GetDialog<StoryReleaseDialog>();
        EXPECT_EQ(release->Object().ActiveSelf(), c.release) << c.level << "/" << c.chapter;
        // Runs in the rounds that opened no notice too, so that each round starts with it closed.
        release->Close();
        Settle();
    }
}

}  // namespace
}  // namespace Tarvel::UI::testing
