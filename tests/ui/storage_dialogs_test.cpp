// The silo's and warehouse's contents, expansion and storage-full dialogs over
// the own record and its expansion table.
#include <gtest/gtest.h>

#include "OwnRecord.h"
#include "platform/engine/Engine.h"
#include "ui/farm/dialogs/StorageDialogs.h"

namespace Tarvel::UI::testing {
namespace {

using platform::engine::SceneObject;

::Data::Ex Step(std::int32_t limit) {
    ::Data::Ex ex;
    // The capacity reached by this step; its price is three each of wheat, corn and egg.
    ex.Limit = limit;
    ex.Devote = MakeArray<::Data::Devote>(
        {::Data::Devote{"wheat", 3}, ::Data::Devote{"corn", 3}, ::Data::Devote{"egg", 3}});
    return ex;
}

class StorageDialogsTest : public OwnedScreenTest {
  protected:
    void SetUp() override {
        OwnedScreenTest::SetUp();
        // The table and the capacity are set before the screen is made. At a capacity of 100, the
        // next step is the one to 150.
        record.WriteTable("boostSilo.bytes",
                          MakeArray<::Data::Ex>({Step(75), Step(100), Step(150)}));
        user().SetMaxSilo(100);
        // The tests below start from 10 crystals and check what is left of them.
        user().SetGem(TarvelTest::Amount(0, 10));
        screen = MakeScreen();
    }
    // The step's materials held in full but for one wheat (1 crystal).
    void HoldAllButOneWheat() {
        Hold("wheat", 2);
        Hold("corn", 3);
        Hold("egg", 3);
    }
    std::size_t Cells(BaseDialog& d, const char* grid) {
        // Counts the grid's children, one per entry shown.
        return d.Object().Find(grid)->GetTransform().ChildCount();
    }
    bool Shown(BaseDialog& d, const char* path) { return d.Object().Find(path)->ActiveSelf(); }
    TestScreen* screen = nullptr;
};

TEST_F(StorageDialogsTest, TheContentsListSkipsEmptyEntriesAndTheCountFollowsOnlyTheCapacity) {
    Hold("wheat", 12);
    Hold("corn", 8);
    // Hold sets the amount and does not add to it, so corn stays known with nothing in store. That
    // is the entry the list must skip.
    Hold("corn", 0);
    auto* d = screen->GetDialog<SiloDialog>();
    ASSERT_NE(d, nullptr);
    d->Open();
    Settle();
    // Twelve wheat and no corn, against the capacity of 100.
    EXPECT_EQ(Text(d->Object(), "Count"), "12/100");
    EXPECT_EQ(Cells(*d, "Scroll View/UIGrid"), 1u);
    EXPECT_TRUE(Shown(*d, "Scroll View/UIGrid"));
    Hold("wheat", 20);  // storing is not followed while open
    EXPECT_EQ(Text(d->Object(), "Count"), "12/100");
    // A change of capacity redraws the label, and only then is the stored amount read again: 20 of
    // 120.
    user().SetMaxSilo(120);
    EXPECT_EQ(Text(d->Object(), "Count"), "20/120");
    Click(*d, "Submit");  // the expansion opens over the contents
    Settle();
    EXPECT_TRUE(screen->GetDialog<SiloItemDialog>()->IsActive());
    EXPECT_TRUE(d->IsActive());
}

TEST_F(StorageDialogsTest, TheNextStepShowsItsMaterialsAndThePriceOfWhatIsMissing) {
    HoldAllButOneWheat();
    auto* d = screen->GetDialog<SiloItemDialog>();
    d->Open();
    Settle();
    EXPECT_EQ(Cells(*d, "Grid"), 3u);
    // Two of three wheat are held, and corn and egg are complete, so one unit is left to pay for.
    EXPECT_EQ(d->insteadGem, 1);  // one wheat at 1 crystal
    EXPECT_TRUE(Shown(*d, "Submit/Gem"));
    EXPECT_FALSE(Shown(*d, "Submit/Normal"));
    EXPECT_EQ(Text(d->Object(), "Submit/Gem/Label"), "1");
    payOption = false;
    // The contents are opened as well, to check that a successful expansion closes both dialogs.
    screen->GetDialog<SiloDialog>()->Open();
    Settle();
    d->Submit();
    Settle();
    // The capacity moves from 100 to the step's 150, and the one crystal leaves 9 of 10.
    EXPECT_EQ(user().MaxSilo(), 150);
    EXPECT_EQ(user().Gem().Value(), 9);
    EXPECT_FALSE(d->IsActive());
    EXPECT_FALSE(screen->GetDialog<SiloDialog>()->IsActive());
}

TEST_F(StorageDialogsTest, ThePriceIsCountedAgainAtTheSubmit) {
    HoldAllButOneWheat();
    auto* d = screen->GetDialog<SiloItemDialog>();
    d->Open();
    Settle();
    // The price shown at opening is 1, which makes the 0 after the submit a new count and not the
    // old value.
    ASSERT_EQ(d->insteadGem, 1);
    Hold("wheat", 3);  // the missing unit arrives while the dialog is open
    payOption = false;
    d->Submit();
    Settle();
    EXPECT_EQ(d->insteadGem, 0);
    EXPECT_EQ(user().MaxSilo(), 150);
    EXPECT_EQ(user().Gem().Value(), 10);  // no crystals taken for what is held
}

TEST_F(StorageDialogsTest, AtTheLastStepNothingIsAskedAndTheSubmitOnlyCloses) {
    // 150 is the table's highest limit, so there is no further step: the grid stays empty and the
    // button shows its normal face without a price.
    user().SetMaxSilo(150);
    auto* d = screen->GetDialog<SiloItemDialog>();
    d->Open();
    Settle();
    EXPECT_EQ(Cells(*d, "Grid"), 0u);
    EXPECT_TRUE(Shown(*d, "Submit/Normal"));
    d->Submit();
    Settle();
    EXPECT_EQ(user().MaxSilo(), 150);
    EXPECT_FALSE(d->IsActive());
}

TEST_F(StorageDialogsTest, TheFullDialogsWagonButtonWithoutAWagonOnlyCloses) {
    auto* d = screen->GetDialog<SiloErrorDialog>();
    int closed = 0;
    // Counts the calls, so the check below also catches a close that is reported twice.
    d->OnClose = [&] { ++closed; };
    d->Open();
    Settle();
    EXPECT_EQ(Text(d->Object(), "Count"), "0/100");
    // This label follows the capacity while the dialog is open, as in the contents dialog.
    user().SetMaxSilo(110);
    EXPECT_EQ(Text(d->Object(), "Count"), "0/110");
    Click(*d, "Button");
    Settle();
    EXPECT_EQ(closed, 1);
    EXPECT_FALSE(d->IsActive());
}

}  // namespace
}  // namespace Tarvel::UI::testing
