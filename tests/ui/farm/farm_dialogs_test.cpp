// The small farm dialogs: texts, the wagon sale's count and tabs, the
// locked-land unlock and its shortage retry, the favourite buttons and the
// item-detail previews.
#include "FarmRecordFixture.h"
#include "ui/farm/dialogs/FarmDialogs.h"
#include "ui/framework/Find.h"

namespace Tarvel::UI::testing {
namespace {

using C = ::Data::ItemCategory;

// The factor 1.05f lies slightly below 1.05, so (1.05f - 1) * 100 comes to about 4.999995. Cutting
// off the fraction would give 4; rounding gives the expected 5.
TEST(DecoBoostPercent, RoundsTheSinglePrecisionProduct) {
    struct Case {
        float multiplier;
        std::int32_t percent;
    };
    for (const Case c :
         {Case{1.0f, 0}, Case{1.25f, 25}, Case{1.05f, 5}, Case{1.7f, 70}, Case{2.2f, 120}})
        EXPECT_EQ(DecoBoostDialog::BonusPercent(c.multiplier), c.percent) << c.multiplier;
}

TEST_F(FarmRecordTest, DecoBoostRowsShowZeroWithoutDecorationsAndMarkTheFavourite) {
    auto* screen = MakeScreen();
    own->SetTargetHeroCode(String("toy"));
    auto* d = Dialog<DecoBoostDialog>(screen);
    d->Open();
    Settle();
    for (const auto& code : DecoBoostDialog::Characters()) {
        // The favourite carries a bonus of its own.
        if (code != "toy") {
            EXPECT_EQ(Text(d->Object(), "contents/" + code + "/lovebonus"), "+0%UP") << code;
        }
        // The decoration count is zero for the favourite too; it is just the bonus line that
        // differs for that character.
        EXPECT_EQ(Text(d->Object(), "contents/" + code + "/bonusdeco"), "0個") << code;
        EXPECT_EQ(Active(d->Object(), "contents/" + code + "/fav"), code == "toy") << code;
    }
}

// Opens the wagon dialog on one empty slot with two silo items, apple and wheat, and one warehouse
// item, milk. Slot and stock are in place before the dialog lists them.
class WagonDialogTest : public FarmRecordTest {
  protected:
    void SetUp() override {
        FarmRecordTest::SetUp();
        own->Wagon()->Add(::Data::Wagon{String("w0"), String(""), 0, 0, 0, {}});
        Give("apple", 5);
        Give("wheat", 1);
        Give("milk", 3);
        screen = MakeScreen();
        d = Dialog<WagonDialog>(screen);
        // The argument is the index of the wagon slot that the sale will fill.
        d->Open(ShowKind::Scale, std::int32_t{0});
        Settle();
    }
    // Reduces storage entries to their codes in the same order and leaves out those with a count
    // of zero, as the grid should.
    static std::vector<std::string> Codes(const std::vector<::Data::UserItem>& entries) {
        std::vector<std::string> codes;
        for (const auto& e : entries)
            if (e.Count > 0) codes.push_back(e.Code.str());
        return codes;
    }
    // Reads the grid back through the icon names, which equal the item codes, so the result can be
    // compared with Codes. Cells that are destroyed but still attached are skipped.
    std::vector<std::string> Listed() const {
        std::vector<std::string> codes;
        for (auto* cell : d->Object().Find("Scroll View/UIGrid")->Children())
            if (!cell->IsDestroyed())
                codes.push_back(cell->Find("UISprite/Icon")
                                    ->GetComponent<platform::widgets::Sprite>()
                                    ->SpriteName());
        return codes;
    }
    // Finds the live cell by its icon, or returns null when the item is not listed. Look it up
    // again after a change of tab, since the grid is rebuilt then.
    platform::engine::SceneObject* Cell(const std::string& code) const {
        for (auto* cell : d->Object().Find("Scroll View/UIGrid")->Children())
            if (!cell->IsDestroyed() && cell->Find("UISprite/Icon")
                                                ->GetComponent<platform::widgets::Sprite>()
                                                ->SpriteName() == code)
                return cell;
        return nullptr;
    }
    // The frames after the click give the grid time to be rebuilt for the new tab.
    void Tab(const char* name) {
        d->Object().Find(name)->GetComponent<platform::widgets::Toggle>()->Click();
        Frames(3);
    }
    TestScreen* screen = nullptr;
    WagonDialog* d = nullptr;
};

TEST_F(WagonDialogTest, PlusStopsAtTheStockMinusAtOneAndTheCoinsFollowTheCount) {
    ASSERT_FALSE(Interactable(d->Object(), "Submit"));
    ClickObject(Cell("apple"));
    EXPECT_TRUE(Interactable(d->Object(), "Submit"));
    // Six taps against a stock of five: the last one has no effect, and the coins stop at 5 * 7 =
    // 35.
    for (int i = 0; i < 6; ++i) Click(*d, "Plus");
    EXPECT_EQ(d->saleCount, 5);
    EXPECT_EQ(Text(d->Object(), "Coin"), "35");
    EXPECT_EQ(Text(d->Object(), "Count"), "販売個数:5");
    // Again one tap more than needed, to show that the count rests at 1 and does not reach 0.
    for (int i = 0; i < 6; ++i) Click(*d, "Minus");
    EXPECT_EQ(d->saleCount, 1);
    EXPECT_EQ(Text(d->Object(), "Coin"), "7");
    // A second pick starts again at 1 and acts on that entry only.
    Click(*d, "Plus");
    // The apple count stood at 2. Wheat starts at 1, and with just one held the Plus after it
    // changes nothing.
    ClickObject(Cell("wheat"));
    Click(*d, "Plus");
    EXPECT_EQ(d->saleCount, 1);
}

TEST_F(WagonDialogTest, TabsListOnlyTheirStorageAndDisableSubmitUntilAPick) {
    EXPECT_TRUE(d->Object().Find("Scroll View/UIGrid")->ActiveInHierarchy());
    EXPECT_EQ(Listed(), Codes(own->SiloItem()));
    EXPECT_EQ(Listed().size(), 2u);
    ClickObject(Cell("apple"));
    // The change of tab also drops the picked apple, so Submit is disabled and the coin line
    // hidden until there is a new pick.
    Tab("Warehouse");
    EXPECT_EQ(Listed(), std::vector<std::string>{"milk"});
    EXPECT_FALSE(Interactable(d->Object(), "Submit"));
    EXPECT_FALSE(Active(d->Object(), "Coin"));
}

TEST_F(WagonDialogTest, NeitherTabOnListsTheSiloInsteadOfFailing) {
    for (const char* t : {"Silo", "Warehouse"})
        d->Object().Find(t)->GetComponent<platform::widgets::Toggle>()->Set(false, false);
    // Called directly because no tab is on to trigger it. The grid falls back to the silo's items.
    EXPECT_NO_THROW(d->createGrid());
    Frames(2);
    EXPECT_EQ(Listed(), Codes(own->SiloItem()));
}

TEST_F(WagonDialogTest, SubmitLoadsTheSlotAndTheLastCropAsksFirst) {
    ClickObject(Cell("apple"));
    Click(*d, "Plus");
    Click(*d, "Submit");
    Settle();
    const auto slot = own->Wagon()->Get(0);
    EXPECT_EQ(slot.State, ::Data::WagonState::Shipping);
    EXPECT_EQ(slot.Count, 2);
    // The slot stores the price of one unit, 7, and not the 14 for both apples.
    EXPECT_EQ(slot.Coin, 7);
    EXPECT_EQ(Held("apple"), 3);
    EXPECT_FALSE(d->IsActive());

    // The last unit of a crop no field grows: the last-items dialog asks.
    own->Wagon()->Add(::Data::Wagon{String("w1"), String(""), 0, 0, 0, {}});
    d->Open(ShowKind::Scale, std::int32_t{1});
    Settle();
    ClickObject(Cell("wheat"));
    // Raises the count from 1 to the whole stock. With a single wheat held the loop does not run
    // at all.
    for (std::int64_t i = 1; i < Held("wheat"); ++i) Click(*d, "Plus");
    Click(*d, "Submit");
    Settle();
    EXPECT_FALSE(d->IsActive());
    // The sale dialog has closed, but the slot stays empty until the question is confirmed.
    EXPECT_EQ(own->Wagon()->Get(1).State, ::Data::WagonState::None);
    auto* warn = screen->GetDialog("LastItemErrorDialog");
    ASSERT_TRUE(warn && warn->IsActive());
    Click(*warn, "Submit");
    // Confirming finishes the sale that was held back, and the last wheat leaves the stock with
    // it.
    EXPECT_EQ(own->Wagon()->Get(1).State, ::Data::WagonState::Shipping);
    EXPECT_EQ(Held("wheat"), 0);
}

// Puts one locked patch on the map at index 0 and counts how often the dialog reports a successful
// unlock.
class TupleDialogTest : public FarmRecordTest {
  protected:
    void SetUp() override {
        FarmRecordTest::SetUp();
        ::Data::UserItem patch;
        patch.Id = String("p");
        patch.Code = String("shiba_i");
        patch.Position = String("0x0x0");
        own->Mapping()->Add(patch);
        screen = MakeScreen();
        d = Dialog<TupleDialog>(screen);
        // Counts calls instead of noting a flag, so a second removal would be noticed.
        d->OnSuccess = [this] { ++removed; };
    }
    void Open(std::int32_t count) {
        // The last value is the number needed of each of the three tools.
        d->Open(ShowKind::Scale, MapObjects::Tuple::SendParam{15, 0, count});
        Settle();
    }
    // Each tool has its own row in the grid, named after its code.
    std::string Stock(const char* code) const {
        return TextOf(*d->Object().Find(std::string("Grid/") + code), "Stock");
    }
    TestScreen* screen = nullptr;
    TupleDialog* d = nullptr;
    int removed = 0;
};

TEST_F(TupleDialogTest, ShortToolsShowRedAndTheUnlockGoesToTheShortageDialog) {
    Give("joro", 3);
    Give("propeller", 2);
    // One tank against a need of two is the single shortage; the other two tools are covered.
    Give("tank", 1);
    Open(2);
    EXPECT_EQ(Stock("joro"), "[505050FF]3/2[-]");
    EXPECT_EQ(Stock("propeller"), "[505050FF]2/2[-]");
    EXPECT_EQ(Stock("tank"), "[F44E75]1[505050FF]/2[-][-]");
    Click(*d, "Submit");
    Settle();
    EXPECT_TRUE(d->IsActive());
    // A shortage in one tool must leave the others untouched: nothing is spent unless all three
    // suffice. The dialog stays open behind the shortage display.
    EXPECT_EQ(Held("joro"), 3);
    EXPECT_EQ(removed, 0);
    auto* shortage = screen->GetDialog("ItemErrorDialog");
    ASSERT_TRUE(shortage && shortage->IsActive());
    // A tool bought elsewhere shows at once.
    Give("tank", 1);
    // The row follows the inventory while the dialog is open, within two frames and without
    // opening it again.
    Frames(2);
    EXPECT_EQ(Stock("tank"), "[505050FF]2/2[-]");
}

TEST_F(TupleDialogTest, ExactToolsAreSpentOnceAndTheRemovalRunsOnce) {
    // Exactly the needed two of each, so all three stocks end at zero. Unlike the last wheat on
    // the wagon, this goes through without a question.
    for (const char* t : {"joro", "propeller", "tank"}) Give(t, 2);
    Open(2);
    Click(*d, "Submit");
    Settle();
    for (const char* t : {"joro", "propeller", "tank"}) EXPECT_EQ(Held(t), 0) << t;
    // The patch keeps its place in the mapping and is marked as deleted, so the index 0 still
    // leads to it.
    EXPECT_TRUE(own->Mapping()->Get(0).IsDeleted);
    EXPECT_EQ(removed, 1);
    EXPECT_FALSE(d->IsActive());
}

TEST_F(FarmRecordTest, ItemDetailPicksThePreviewByExactCategory) {
    struct Case {
        C category;
        const char* layout;
    };
    // The last case combines two categories. It matches neither exactly and gets the default
    // layout, where a test for single bits would have picked the hat's.
    for (const Case c :
         {Case{C::Hat, "Components/getitem_hair"}, Case{C::Hair, "Components/getitem_hair"},
          Case{C::Earring, "Components/getitem_earling"},
          Case{C::Deco_Default, "Components/getitem_default"},
          Case{C::Deco_Event, "Components/getitem_default"},
          Case{C::Hat | C::Dress, "Components/getitem_default"}})
        EXPECT_EQ(ItemDetailDialog::PreviewLayout(c.category), c.layout);

    auto* screen = MakeScreen();
    auto* d = Dialog<ItemDetailDialog>(screen);
    // A copy of the table row: the description is changed for this dialog and not in the table.
    auto row = *DataManager::GetItem("hair_a");
    row.Description = String("ふわふわの髪");
    d->Open(ShowKind::Scale, row);
    Settle();
    EXPECT_EQ(Text(d->Object(), "Name"), "hair_a");
    EXPECT_EQ(Text(d->Object(), "Description"), "ふわふわの髪");
    // The preview is a single child under the sprite.
    EXPECT_EQ(d->Object().Find("Sprite")->ChildCount(), 1u);
}

}  // namespace
}  // namespace Tarvel::UI::testing

namespace Tarvel::UI::testing {
namespace {

// Gives the player two characters, "toy" and "mad", each with a table file for name and
// introduction, and makes "toy" the favourite before the dialog is built.
class TargetHeroTest : public FarmRecordTest {
  protected:
    void SetUp() override {
        FarmRecordTest::SetUp();
        for (const auto& [code, name] : {std::pair{"toy", "トイ"}, std::pair{"mad", "マッド"}}) {
            ::Data::Hero h;
            h.Code = String(code);
            h.Name = String(name);
            h.Exposition = String(std::string(name) + "の紹介");
            // One file per character, with the code in its path; the dialog's name and
            // introduction come from these rows.
            WriteTable(std::string("Hero/") + code + ".bytes", h);
            ::Data::UserHero u;
            u.Id = String(code);
            u.Code = String(code);
            own->Characters()->Add(String(code), u);
        }
        own->SetTargetHeroCode(String("toy"));
        screen = MakeScreen();
        d = Dialog<TargetHeroDialog>(screen);
    }
    void Open(const char* code) {
        // The dialog is handed the player's own character entry; the display texts come from the
        // character table.
        d->Open(ShowKind::Scale, own->Characters()->Get(String(code)));
        Settle();
    }
    TestScreen* screen = nullptr;
    TargetHeroDialog* d = nullptr;
};

TEST_F(TargetHeroTest, TheFavouriteOffersOnlyRemovalAnotherOnlyChoosing) {
    Open("toy");
    EXPECT_EQ(Text(d->Object(), "Label"), "現在のお気に入りはトイ");
    EXPECT_EQ(Text(d->Object(), "Description"), "トイの紹介");
    EXPECT_TRUE(Interactable(d->Object(), "Negative"));
    EXPECT_FALSE(Interactable(d->Object(), "Positive"));
    // Removing empties the favourite's code and closes the dialog.
    Click(*d, "Negative");
    Settle();
    EXPECT_TRUE(own->TargetHeroCode().empty());
    EXPECT_FALSE(d->IsActive());

    // The removal above matters here: with no favourite left, the label says so, although the
    // dialog now shows "mad".
    Open("mad");
    EXPECT_EQ(Text(d->Object(), "Label"), "現在のお気に入りはいません");
    EXPECT_FALSE(Interactable(d->Object(), "Negative"));
    EXPECT_TRUE(Interactable(d->Object(), "Positive"));
    Click(*d, "Positive");
    EXPECT_EQ(own->TargetHeroCode().str(), "mad");
}

TEST_F(FarmRecordTest, ChallengeGoalShowsItsTextAndTheMaskFadesInThenResets) {
    std::vector<std::string> sounds;
    // Replaced before the dialog opens, so that the sound of the opening is recorded too.
    ScreenServices::Get().PlaySE = [&](const std::string& s) { sounds.push_back(s); };
    auto* screen = MakeScreen();
    auto* d = Dialog<ChallengeUpDialog>(screen);
    ::Data::Goal goal;
    goal.Description = String("小麦を10回収穫しよう");
    d->Open(ShowKind::Scale, goal);
    Settle();
    // These frames give the mask time to finish fading in before its alpha is compared with 1.
    Frames(30);
    EXPECT_EQ(Text(d->Object(), "Message"), "小麦を10回収穫しよう");
    EXPECT_EQ(sounds, std::vector<std::string>{"se_wishboard_request"});
    auto* mask = d->Object().Find("Mask")->GetComponent<platform::widgets::Element>();
    EXPECT_FLOAT_EQ(mask->Alpha(), 1.0f);
    d->Close();
    // Read straight after Close with no frame in between: the reset is immediate, so the next
    // opening can fade in from zero again.
    EXPECT_FLOAT_EQ(mask->Alpha(), 0.0f);
}

}  // namespace
}  // namespace Tarvel::UI::testing
