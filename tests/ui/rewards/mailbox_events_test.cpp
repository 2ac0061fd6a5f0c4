// The mailbox and its present confirmation, the event reward list and the
// event present notice.
#include "RewardFixture.h"
#include "core/assets/AssetManager.h"
#include "platform/device/WebView.h"
#include "ui/story/rewards/EventPresentDialog.h"
#include "ui/story/rewards/MailboxDialog.h"

namespace Tarvel::UI::testing {
namespace {

using platform::engine::SceneObject;

// A state of 0 is a present still waiting and 1 is one already taken. The creation time is 09:00
// UTC on 1 May 2024, which the list shows as 2024/05/01.
Data::Present Mail(const char* title, const char* code, std::int32_t count, std::int32_t state) {
    Data::Present p;
    p.Title = title;
    p.Description = std::string(title) + "です";
    p.Code = code;
    p.Count = count;
    p.State = state;
    p.CreatedTime = 1714554000;
    return p;
}

class MailboxTest : public RewardTest {
  protected:
    void SetUp() override {
        RewardTest::SetUp();
        screen = MakeScreen();
        mailbox = screen->GetDialog<MailboxDialog>();
        ASSERT_NE(mailbox, nullptr);
    }
    // Collects the rows anew on each call. Taking a present changes the grid, so rows gathered
    // before it should not be used afterwards.
    std::vector<SceneObject*> Rows() {
        return Cells(mailbox->Object().Find("MailView/Scroll View/Grid"));
    }
    TestScreen* screen = nullptr;
    MailboxDialog* mailbox = nullptr;
};

TEST_F(MailboxTest, ListsEveryPresentWithTakenOnesHiddenAndTakesOne) {
    user->Present()->Add(Mail("ログイン", "hair_a", 1, 0));
    user->Present()->Add(Mail("おわび", "cap_a", 2, 1));
    user->Present()->Add(Mail("記念", "sofa", 3, 0));
    mailbox->Open();
    Settle();
    auto rows = Rows();
    // The taken present still has a row, only an inactive one, so the count is 3 although two are
    // to be seen.
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_TRUE(rows[0]->ActiveSelf());
    EXPECT_FALSE(rows[1]->ActiveSelf());
    EXPECT_EQ(Text(*rows[2], "Title/Label"), "記念");
    EXPECT_EQ(Text(*rows[2], "CreatedAt"), "2024/05/01");
    EXPECT_FALSE(Active(mailbox->Object(), "MailView/Sprite_MailBoxBlank"));

    Tap(*rows[2], "");
    Settle();
    auto* confirm = screen->GetDialog<PresentDialog>();
    EXPECT_EQ(Text(confirm->Object(), "Title"), "記念");
    Click(*confirm, "Submit");
    Settle();
    // The present's count of 3 is credited in full, not as a single item.
    EXPECT_EQ(user->GetItemCount("sofa"), 3);
    // The row just taken leaves the grid, while the hidden row from the start is still counted:
    // one waiting and one hidden.
    EXPECT_EQ(Rows().size(), 2u);
    EXPECT_FALSE(confirm->Object().ActiveSelf());
}

TEST_F(MailboxTest, AnEmptyMailboxShowsTheBlankSign) {
    mailbox->Open();
    Settle();
    EXPECT_TRUE(Active(mailbox->Object(), "MailView/Sprite_MailBoxBlank"));
}

TEST_F(MailboxTest, WebTabsLoadTheirPageWithTheDisplayQueryAndComeBackOnReopening) {
    // Set before the mailbox opens, because the query built for the web page ends in a value for
    // the platform.
    platform::engine::Application::SetPlatform("LinuxPlayer");
    mailbox->Open(ShowKind::Scale, MailboxDialog::MailBoxTabType::Info);
    Settle();
    EXPECT_EQ(mailbox->selectTabNum(), 1);
    // "&pf=1" has five characters, so finding it at size - 5 means that it closes the query.
    EXPECT_EQ(mailbox->displayQuery().rfind("&pf=1"), mailbox->displayQuery().size() - 5);
    auto* web = mailbox->webView();
    ASSERT_NE(web, nullptr);
    EXPECT_TRUE(web->Visible());
    mailbox->Close();
    Settle();
    EXPECT_FALSE(web->Visible());
    // Opened without naming a tab, so the web page can only come back if the mailbox remembered
    // the last one.
    mailbox->Open();
    Settle();
    EXPECT_TRUE(web->Visible());
}

// ---- events ---------------------------------------------------------------------------

class EventDialogTest : public RewardTest {
  protected:
    // Has to run before the dialog opens: it writes the event to the asset cache, where the event
    // list is looked up, and enters the player in it with the given points. The event runs from
    // one hour before 1714554000 to one day after it.
    void JoinEvent(std::int64_t points) {
        Data::Event e;
        e.Code = "xmas";
        e.Title = "冬祭り";
        e.StartTime = 1714554000 - 3600;
        e.EndTime = 1714554000 + 86400;
        e.BannerTime = e.EndTime;
        auto tier = [](std::int64_t p, const char* title, const char* code) {
            Data::EventReward r;
            r.Point = p;
            r.Title = title;
            r.Present = MakeArray<Data::Gift>({Data::Gift{code, 2, 0, 0}});
            return r;
        };
        // The thresholds are given out of order, so the sorted rows in the test come from the
        // dialog and not from the data. The code "unknown" has no item behind it.
        e.Reward =
            MakeArray<Data::EventReward>({tier(500, "金", "lamp"), tier(100, "銅", "sofa"),
                                          tier(1500, "虹", "unknown"), tier(300, "銀", "hair_a")});
        const auto path =
            std::filesystem::path(platform::engine::Application::TemporaryCacheFolder()) /
            AssetManager::Sign("events.bytes");
        std::filesystem::create_directories(path.parent_path());
        // The cached file has to be an LZ4 MessagePack array of events, even for a single one.
        const auto bytes = LZ4MessagePackSerializer::Serialize(MakeArray<Data::Event>({e}));
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        Data::UserEvent joined;
        joined.Code = "xmas";
        joined.Point = points;
        // The key and the joined code match the event's code, which ties the player's points to
        // that event.
        user->Events()->Add("xmas", joined);
    }
};

TEST_F(EventDialogTest, TiersAppearByThresholdWithStampsUpToThePoints) {
    JoinEvent(300);
    auto* screen = MakeScreen();
    auto* d = screen->GetDialog<EventRewardDialog>();
    d->Open();
    Settle();
    const auto rows = Cells(d->Object().Find("Scroll View/Grid"));
    ASSERT_EQ(rows.size(), 4u);
    const char* points[] = {"100pt", "300pt", "500pt", "1500pt"};
    // With 300 points the 100 and 300 tiers are stamped, so reaching a threshold exactly is
    // enough.
    const bool stamped[] = {true, true, false, false};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(Text(*rows[i], "targetPoint"), points[i]);
        const auto gifts = Cells(rows[i]->Find("Frame"));
        // A gift without a known item leaves its frame empty, but the tier itself keeps its row.
        if (i == 3) {
            EXPECT_TRUE(gifts.empty());  // no item row for the gift
            continue;
        }
        ASSERT_EQ(gifts.size(), 1u) << i;
        EXPECT_FALSE(gifts[0]->Find("date")->ActiveSelf());
        EXPECT_EQ(gifts[0]->Find("Sprite/Stamp")->ActiveSelf(), stamped[i]) << i;
    }
    // The second row is the 300-point tier, whose hair_a gets the cell made for hair.
    EXPECT_EQ(Cells(rows[1]->Find("Frame"))[0]->Name(), "login_hair");
}

TEST_F(EventDialogTest, WithoutAnEventTheListIsEmpty) {
    // No event is joined here, and the dialog must still open, with no rows.
    auto* screen = MakeScreen();
    auto* d = screen->GetDialog<EventRewardDialog>();
    d->Open();
    Settle();
    EXPECT_TRUE(Cells(d->Object().Find("Scroll View/Grid")).empty());
}

TEST_F(EventDialogTest, ThePresentNoticeFadesItsMaskInAndDropsItAtOnce) {
    auto* screen = MakeScreen();
    auto* d = screen->GetDialog<EventPresentDialog>();
    d->Open(ShowKind::Scale, EventPresentDialog::Parameter{"報酬", "ランプを獲得"});
    auto mask = [d] {
        return d->Object().Find("Mask")->GetComponent<platform::widgets::Widget>()->Alpha();
    };
    // Gives the mask time to finish fading in before its alpha is compared with 1.
    SettleMask();
    EXPECT_EQ(Text(d->Object(), "Label"), "報酬");
    EXPECT_EQ(Text(d->Object(), "Message"), "ランプを獲得");
    EXPECT_FLOAT_EQ(mask(), 1.0f);
    EXPECT_TRUE(Called("se se_wishboard_request"));
    d->Close();
    // Read straight after Close with no frame in between, so a mask that faded out gradually would
    // fail here.
    EXPECT_FLOAT_EQ(mask(), 0.0f);
}

}  // namespace
}  // namespace Tarvel::UI::testing
