// The event banner and panel with a running event: countdown, panel texts,
// the one reward cell and the end notice.
#include "PanelScreenFixture.h"
#include "foundation/CoreEx.h"
#include "tests/ui/Shots.h"
#include "ui/framework/FeatureLinks.h"
#include "ui/framework/Find.h"

namespace Tarvel::UI::testing {
namespace {

// Sets up one event with one reward tier, three story chapters and a player at 100 points. The
// tables and the player's progress are written before MakeFarm, since the banner and its timer are
// already running when a test begins.
class EventPanelTest : public FarmPanelsTest {
  protected:
    // All event times are offsets from this moment, and the expected countdowns are worked out
    // from it.
    static constexpr std::int64_t kStart = 1714554000;

    void SetUp() override {
        FarmPanelsTest::SetUp();
        ::Data::Event e;
        e.Code = String("xmas");
        e.StartTime = kStart - 100;
        // The extra 30 seconds give room for the time that passes in a test: after 1.1 seconds the
        // text still reads 3 days and 5 hours.
        e.EndTime = kStart + 3 * 86400 + 5 * 3600 + 30;
        // The banner outlives the event by almost two days. In between, the countdown stands at
        // zero, and the end notice comes after this time.
        e.BannerTime = kStart + 5 * 86400;
        ::Data::EventReward tier;
        // The tier lies at 300 points and the player has 100, so 200 remain to the next reward.
        tier.Point = 300;
        tier.Title = String("ごほうび");
        tier.Present = MakeArray<::Data::Gift>({::Data::Gift{String("bench"), 2, 0, 0}});
        e.Reward = MakeArray<::Data::EventReward>({tier});
        WriteTable("events.bytes", MakeArray<::Data::Event>({e}));
        std::vector<::Data::Love> story;
        // Thresholds for three chapters. With 100 points the first two are reached; the third
        // needs 200, so 100 more are shown as missing.
        for (std::int64_t exp : {0, 100, 200}) {
            ::Data::Love l;
            l.Code = String("xmas");
            l.Exp = exp;
            l.Category = ::Data::StoryCategory::EventStory;
            story.push_back(l);
        }
        WriteTable("Love/xmas.bytes", MakeArray(story));
        auto events = std::make_shared<::Data::User::EventDictionary>();
        events->Add(String("xmas"), ::Data::UserEvent{String("e"), String("xmas"), 100, 0});
        own->SetEvents(events);
        farm = MakeFarm();
    }
    PanelScreen* farm = nullptr;
};

TEST_F(EventPanelTest, BannerCountsDownAndThePanelShowsProgressAndOneRewardCell) {
    auto* banner = farm->Object().Find("EventBanner");
    ASSERT_TRUE(banner->ActiveSelf());
    EXPECT_TRUE(farm->Event().eventTimerRunning());
    // A little over a second lets the timer tick at least once before the label is read.
    Seconds(1.1);
    EXPECT_EQ(TextOf(*banner, "Label"), "あと3日5時");
    farm->Event().showEvent();
    farm->Event().hideEvent();
    Settle();
    farm->Event().showEvent();  // twice: still one reward cell
    Settle();
    auto* panel = farm->Event().eventView.Get();
    EXPECT_TRUE(panel->Find("open")->ActiveSelf());
    EXPECT_FALSE(panel->Find("end")->ActiveSelf());
    EXPECT_EQ(TextOf(*panel, "open/Eventpoint/EventPointCount"), "100");
    EXPECT_EQ(TextOf(*panel, "open/Eventpoint/EventBonusCount"), "0%UP");
    EXPECT_EQ(TextOf(*panel, "open/Reward_story/NextStoryCount"), "100");
    EXPECT_EQ(TextOf(*panel, "open/Reward_story/NextStory"), "第3章/全3章");
    EXPECT_EQ(TextOf(*panel, "open/Reward/NextRewardCount"), "200");
    EXPECT_EQ(TextOf(*panel, "open/Reward/ItemName"), "ごほうび");
    std::size_t cells = 0;
    platform::engine::SceneObject* cell = nullptr;
    // Skips cells already destroyed and keeps the last live one, which is the sole one if the
    // count below holds.
    for (auto* c : panel->Find("open/Reward/Frame")->Children())
        if (!c->IsDestroyed()) ++cells, cell = c;
    EXPECT_EQ(cells, 1u);
    // The cell shows the reward's picture.
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->Find("Item/Icon")->GetComponent<platform::widgets::Sprite>()->SpriteName(),
              "bench");
    WriteShot("farm_panels_EventReward");
}

TEST_F(EventPanelTest, PastTheEndTheCountdownStaysAtZeroAndTheWindowsCloseLeadsToTheTitle) {
    auto* banner = farm->Object().Find("EventBanner");
    // Day 4 lies between the event's end (3 days and 5 hours) and the banner's end (5 days), so
    // the timer goes on but the text stays at zero.
    platform::Clock::Instance().SetUnixSeconds(kStart + 4 * 86400);
    Seconds(1.1);
    EXPECT_EQ(TextOf(*banner, "Label"), "あと0秒");
    // Day 6 is past the banner time: the timer stops and the notice opens.
    platform::Clock::Instance().SetUnixSeconds(kStart + 6 * 86400);
    Seconds(1.1);
    EXPECT_FALSE(farm->Event().eventTimerRunning());
    auto* notice = farm->GetDialog("ErrorDialog");
    ASSERT_TRUE(notice && notice->IsActive());
    notice->Close();
    Settle();
    // Closing the notice is what asks for the title scene, and it must do so a single time.
    EXPECT_EQ(std::count(farm->log.begin(), farm->log.end(), "scene Top"), 1);
    Seconds(2.0);  // the notice opens once
    EXPECT_FALSE(notice->IsActive());
}

TEST_F(EventPanelTest, TheEventStoryAndGachaButtonsFollowTheEventLinks) {
    std::vector<std::string> followed;
    // The links are shared beyond this test, so the original set is kept and put back.
    const FeatureLinks saved = Links();
    Links().OpenEventAlbum = [&] { followed.push_back("album"); };
    Links().OpenEventGacha = [&] { followed.push_back("gacha"); };
    farm->Event().showEvent();
    Settle();
    auto* panel = farm->Event().eventView.Get();
    for (const char* path : {"open/Reward_story/btn_eventStory", "open/Eventpoint/btn_bonuscheck"})
        panel->Find(path)->GetComponent<platform::widgets::Button>()->Click();
    // Restored before the check, because the two replacements refer to the local list and must not
    // outlive it.
    Links() = saved;
    EXPECT_EQ(followed, (std::vector<std::string>{"album", "gacha"}));
}

TEST(EventCountdown, TwoUnitsAndNeverBelowZero) {
    // The clock is fixed, so the differences below are exact.
    platform::Clock::Instance().SetUnixSeconds(1714554000.0);
    // Days and hours fill the two units, so the remaining 30 seconds are dropped.
    EXPECT_EQ(Farm::EventPanel::CountdownText(1714554000 + 3 * 86400 + 5 * 3600 + 30),
              "あと3日5時");
    EXPECT_EQ(Farm::EventPanel::CountdownText(1714554000 + 20 * 60 + 15), "あと20分15秒");
    // The end lies 90 seconds back; the difference is cut off at zero and does not show as a
    // negative time.
    EXPECT_EQ(Farm::EventPanel::CountdownText(1714554000 - 90), "あと0秒");
    // The clock is shared, so the fixed time must not carry over into later tests.
    platform::Clock::Instance().UseSystemTime();
}

TEST_F(FarmPanelsTest, NoCurrentEventMeansNoBannerAndNoTimer) {
    auto* farm = MakeFarm();
    EXPECT_FALSE(farm->Object().Find("EventBanner")->ActiveSelf());
    EXPECT_FALSE(farm->Event().eventTimerRunning());
    // The panel itself still opens without an event, and the footer is switched off once for it.
    farm->Event().showEvent();
    Settle();
    EXPECT_TRUE(farm->Event().eventView.Get()->ActiveSelf());
    EXPECT_EQ(std::count(farm->log.begin(), farm->log.end(), "footer off"), 1);
}

}  // namespace
}  // namespace Tarvel::UI::testing
