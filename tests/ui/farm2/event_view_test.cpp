// The event banner and panel with a running event: countdown, panel texts,
// the one reward cell and the end notice.
#include "FarmViewsFixture.h"
#include "foundation/CoreEx.h"
#include "ui/story/rewards/AlbumUI.h"
#include "ui/story/rewards/GachaUI.h"

namespace Tarvel::UI::testing {
namespace {

// Runs the farm screen with one event under way and checks its banner, its panel and what happens
// when time runs out. The fixture writes the event and story tables and the player's event points
// before it makes the farm, so the screen finds them when it starts. Tests then move the shared
// clock and let the timer tick, or press the panel's buttons and read the scene changes from the
// farm's log.
class EventViewTest : public FarmViewsTest {
  protected:
    static constexpr std::int64_t kStart = 1714554000;

    void SetUp() override {
        FarmViewsTest::SetUp();
        ::Data::Event e;
        e.Code = String("xmas");
        e.StartTime = kStart - 100;
        // The 30 seconds on top keep the countdown at 3 days 5 hours while a test lets a second or
        // two pass.
        e.EndTime = kStart + 3 * 86400 + 5 * 3600 + 30;
        // The banner outlives the event by almost two days, which leaves a span where the event is
        // over but its banner still stands.
        e.BannerTime = kStart + 5 * 86400;
        ::Data::EventReward tier;
        tier.Point = 300;
        tier.Title = String("ごほうび");
        tier.Present = MakeArray<::Data::Gift>({::Data::Gift{String("bench"), 2, 0, 0}});
        e.Reward = MakeArray<::Data::EventReward>({tier});
        WriteTable("events.bytes", MakeArray<::Data::Event>({e}));
        std::vector<::Data::Love> story;
        for (std::int64_t exp : {0, 100, 200}) {
            ::Data::Love l;
            l.Code = String("xmas");
            l.Exp = exp;
            l.Category = ::Data::StoryCategory::EventStory;
            story.push_back(l);
        }
        WriteTable("Love/xmas.bytes", MakeArray(story));
        auto events = std::make_shared<::Data::User::EventDictionary>();
        // With 100 points the third chapter, at 200, is next and 100 away, and the reward at 300
        // is 200 away.
        events->Add(String("xmas"), ::Data::UserEvent{String("e"), String("xmas"), 100, 0});
        own->SetEvents(events);
        farm = MakeFarm();
    }
    FarmScreen* farm = nullptr;
};

TEST_F(EventViewTest, BannerCountsDownAndThePanelShowsProgressAndOneRewardCell) {
    auto* banner = farm->Object().Find("EventBanner");
    ASSERT_TRUE(banner->ActiveSelf());
    EXPECT_TRUE(farm->Views().eventTimerRunning());
    Seconds(1.1);
    EXPECT_EQ(LabelText(*banner, "Label"), "あと3日5時");

    auto& v = farm->Views();
    v.showEvent();
    v.hideEvent();
    Settle();
    v.showEvent();  // twice: still one reward cell
    Settle();
    auto* panel = v.events().Get();
    EXPECT_TRUE(panel->Find("open")->ActiveSelf());
    EXPECT_FALSE(panel->Find("end")->ActiveSelf());
    EXPECT_EQ(LabelText(*panel, "open/Eventpoint/EventPointCount"), "100");
    EXPECT_EQ(LabelText(*panel, "open/Eventpoint/EventBonusCount"), "0%UP");
    EXPECT_EQ(LabelText(*panel, "open/Reward_story/NextStoryCount"), "100");
    EXPECT_EQ(LabelText(*panel, "open/Reward_story/NextStory"), "第3章/全3章");
    EXPECT_EQ(LabelText(*panel, "open/Reward/NextRewardCount"), "200");
    EXPECT_EQ(LabelText(*panel, "open/Reward/ItemName"), "ごほうび");
    std::size_t cells = 0;
    // Cells destroyed by a rebuild may still be listed as children, so only live ones count.
    for (auto* c : panel->Find("open/Reward/Frame")->Children())
        if (!c->IsDestroyed()) ++cells;
    EXPECT_EQ(cells, 1u);
}

TEST_F(EventViewTest, PastTheEndTheCountdownStaysAtZeroAndTheWindowsCloseLeadsToTheTitle) {
    auto* banner = farm->Object().Find("EventBanner");
    // Day 4 lies past the end, at 3 days 5 hours, but before the banner's limit on day 5: the
    // countdown holds at zero. Day 6 below is past both, so the timer stops and the notice opens.
    platform::Clock::Instance().SetUnixSeconds(kStart + 4 * 86400);
    Seconds(1.1);
    EXPECT_EQ(LabelText(*banner, "Label"), "あと0秒");
    platform::Clock::Instance().SetUnixSeconds(kStart + 6 * 86400);
    Seconds(1.1);
    EXPECT_FALSE(farm->Views().eventTimerRunning());
    auto* notice = farm->GetDialog("ErrorDialog");
    ASSERT_TRUE(notice && notice->IsActive());
    notice->Close();
    Settle();
    EXPECT_EQ(std::count(farm->log.begin(), farm->log.end(), "scene Top"), 1);
    Seconds(2.0);  // the notice opens once
    EXPECT_FALSE(notice->IsActive());
}

TEST_F(EventViewTest, TheEventStoryAndGachaButtonsOpenTheirScreensOnTheEventPage) {
    auto& v = farm->Views();
    v.showEvent();
    Settle();
    auto* panel = v.events().Get();
    // Both start on another value, so the event page and event gacha checked below can only come
    // from the clicks.
    AlbumUI::SelectPage = AlbumUI::Page::Main;
    GachaUI::gachaType = GachaAnimationRoot::GachaType::DECORATION;
    panel->Find("open/Reward_story/btn_eventStory")
        ->GetComponent<platform::widgets::Button>()
        ->Click();
    EXPECT_EQ(AlbumUI::SelectPage, AlbumUI::Page::Event);
    panel->Find("open/Eventpoint/btn_bonuscheck")
        ->GetComponent<platform::widgets::Button>()
        ->Click();
    EXPECT_EQ(GachaUI::gachaType, GachaAnimationRoot::GachaType::EVENT);
    EXPECT_EQ(std::count(farm->log.begin(), farm->log.end(), "scene Album"), 1);
    EXPECT_EQ(std::count(farm->log.begin(), farm->log.end(), "scene Gacha"), 1);
    // These are static and outlive the test, so they are put back for the tests that run after it.
    AlbumUI::SelectPage = AlbumUI::Page::Main;
    GachaUI::gachaType.reset();
}

}  // namespace
}  // namespace Tarvel::UI::testing
