// The wardrobe: what each tab lists, trying on, changing and buying.
#include "RewardFixture.h"
#include "ui/framework/screens/SettingDialogs.h"
#include "ui/story/rewards/DressUI.h"
#include "ui/story/rewards/RewardKit.h"

namespace Tarvel::UI::testing {
namespace {

using platform::engine::SceneObject;

// RewardTest supplies the player, the first items and the call record. SetUp extends the item
// list, publishes it and swaps the picture upload for a recorder, so a test opens the screen, taps
// cells and then checks the player's state and the recorded calls.
class DressTest : public RewardTest {
  protected:
    void SetUp() override {
        RewardTest::SetUp();
        RegisterSettingDialogs();
        // The returned reference is used up within its own statement, because a later push_back
        // may move the elements.
        auto add = [this](const char* code, ItemCategory c, bool visible) -> Data::Item& {
            items.push_back(TarvelTest::MakeItem(code, c));
            items.back().IsVisible = visible;
            return items.back();
        };
        add("hair_b", ItemCategory::Hair, true).Coin = 100;
        add("hair_secret", ItemCategory::Hair, false);
        add("hat_remove", ItemCategory::Hat, true);
        add("dress_c", ItemCategory::Dress, true).Gem = 50;
        add("bag_a", ItemCategory::Bag, true);
        // This also runs over the items the base fixture added, such as hair_a and hat_a. Without
        // it their level and visibility settings could keep them off the lists the tests expect.
        // Only hair_secret keeps its hidden state.
        for (auto& i : items) {
            i.Levels = MakeArray<Data::ItemLevel>({{0, 0}});  // open at any level
            if (i.Code != "hair_secret") i.IsVisible = true;
        }
        DataManager::SetItems(items);
        Data::Level lv;
        lv.Lv = 5;
        user->SetLv(lv);
        // The recorder sends nothing; it just lets a test ask whether a picture would have gone
        // out.
        ScreenServices::Get().UploadAvatar = [this] { calls.push_back("upload"); };
        user->SetCoin(TarvelTest::Amount(0, 500));
    }
    // Names come back in grid order, so comparing the result checks the order as well as the
    // content.
    std::vector<std::string> Listed(DressUI& ui) {
        std::vector<std::string> out;
        for (auto* c : Cells(ui.Object().Find("Panel/Nav/Content/Scroll View/Grid")))
            out.push_back(Text(*c, "Name"));
        return out;
    }
    // Gives null when the open tab has no such cell. Callers dereference the result, so the item's
    // tab must be open and its grid built first.
    SceneObject* CellOf(DressUI& ui, const std::string& name) {
        for (auto* c : Cells(ui.Object().Find("Panel/Nav/Content/Scroll View/Grid")))
            if (Text(*c, "Name") == name) return c;
        return nullptr;
    }
};

TEST_F(DressTest, TabsListTheirCategoriesAndHiddenItemsOnlyWhenOwned) {
    auto* ui = MakeLayoutScreen<DressUI>("DressUI");
    Frames(2);
    EXPECT_EQ(Listed(*ui), (std::vector<std::string>{"hair_a", "hair_b"}));
    EXPECT_FALSE(Active(ui->Object(), "Panel/Nav/category_ui"));
    // Owning the item is what brings it in: its IsVisible is still false, and changeAvatar builds
    // the list again with the new count.
    Give("hair_secret", 1);
    ui->changeAvatar(ItemCategory::Hair);
    Frames(2);
    EXPECT_EQ(Listed(*ui), (std::vector<std::string>{"hair_a", "hair_b", "hair_secret"}));

    TurnOn(ui->Object(), "Panel/Nav/Tab/Accessory");
    Frames(2);
    EXPECT_TRUE(Active(ui->Object(), "Panel/Nav/category_ui"));
    EXPECT_EQ(Text(ui->Object(), "Panel/Nav/category_ui/Label"), "全て");
    EXPECT_EQ(Listed(*ui), (std::vector<std::string>{"hat_a", "cap_a", "hat_remove", "bag_a"}));
    EXPECT_EQ(Rewards::CellTemplate("Components/avatar_", ItemCategory::Hat),
              "Components/avatar_hair");
    // The label starts at the first choice, so one step back wraps round to the last, and one step
    // forward wraps to the start again.
    Tap(ui->Object(), "Panel/Nav/category_ui/btn_prev");
    EXPECT_EQ(Text(ui->Object(), "Panel/Nav/category_ui/Label"), "バッグ");
    Tap(ui->Object(), "Panel/Nav/category_ui/btn_next");
    EXPECT_EQ(Text(ui->Object(), "Panel/Nav/category_ui/Label"), "全て");

    // A list built after another starts at the grid's first place.
    Frames(2);
    // Four cells in one row, 160 apart, give 0, 160, 320 and 480. A leftover offset from the hair
    // list would shift the first value.
    std::vector<float> xs;
    for (auto* c : Cells(ui->Object().Find("Panel/Nav/Content/Scroll View/Grid")))
        xs.push_back(c->GetTransform().LocalPosition().x);
    EXPECT_EQ(xs, (std::vector<float>{0, 160, 320, 480}));
}

TEST_F(DressTest, BuyingWithCoinsWearsChargesAndSendsThePicture) {
    auto* ui = MakeLayoutScreen<DressUI>("DressUI");
    Frames(2);
    Tap(*CellOf(*ui, "hair_b"), "");
    Settle();
    auto* dialog = ui->GetDialog<AvatarDialog>();
    ASSERT_TRUE(dialog->Object().ActiveSelf());
    dialog->OnSubmit();
    Settle();
    EXPECT_EQ(user->Avatar().Hair, "hair_b");
    // 500 coins less the price of 100 leave 400.
    EXPECT_EQ(user->Coin().Value(), 400);
    EXPECT_EQ(user->GetItemCount("hair_b"), 1);
    EXPECT_TRUE(Called("upload"));
    EXPECT_FALSE(dialog->Object().ActiveSelf());

    // Owned now: changing back and forth sends no picture.
    calls.clear();
    Tap(*CellOf(*ui, "hair_b"), "");
    Settle();
    dialog->OnSubmit();
    EXPECT_FALSE(Called("upload"));
}

// Too few crystals ask the store for crystals: the framework says they are
// short, as the catalog has no crystal tab. Nothing is bought or worn.
TEST_F(DressTest, ACrystalShortfallShowsTheShortageAndChangesNothing) {
    payOption = false;
    auto* ui = MakeLayoutScreen<DressUI>("DressUI");
    TurnOn(ui->Object(), "Panel/Nav/Tab/Dress");
    Frames(2);
    // A copy, not a reference, so it still holds the old outfit when compared after the submit.
    const auto before = user->Avatar();
    Tap(*CellOf(*ui, "dress_c"), "");
    Settle();
    auto* dialog = ui->GetDialog<AvatarDialog>();
    dialog->OnSubmit();
    Settle();
    EXPECT_EQ(user->Avatar(), before);
    EXPECT_EQ(user->GetItemCount("dress_c"), 0);
    // The purchase question stays open along with the error, unlike after a successful purchase,
    // which closes it.
    EXPECT_TRUE(dialog->Object().ActiveSelf());
    EXPECT_TRUE(ui->GetDialog<ErrorDialog>()->Object().ActiveSelf());
}

TEST_F(DressTest, ARemovalEntryCommitsAtOnceWithoutADialog) {
    auto* ui = MakeLayoutScreen<DressUI>("DressUI");
    TurnOn(ui->Object(), "Panel/Nav/Tab/Accessory");
    Frames(2);
    Tap(*CellOf(*ui, "hat_remove"), "");
    Settle();
    // The entry's own code becomes the worn hat, so taking a hat off is stored like putting one
    // on.
    EXPECT_EQ(user->Avatar().Hat, "hat_remove");
    EXPECT_FALSE(ui->GetDialog<AvatarDialog>()->Object().ActiveSelf());
}

}  // namespace
}  // namespace Tarvel::UI::testing
