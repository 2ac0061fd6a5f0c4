/*
 * Exercises how a user joins timed events, unlocks their story chapters, collects point rewards
 * and buys an after story with gems. The fixtures write event, chapter and story tables; the
 * user's calls turn these into Events and Reader entries and balance changes, which the tests read
 * back along with what a Recorder caught. ExecuteEvent has to run first, because the story and
 * bonus calls find nothing until an event is joined. In a joined entry Point is the progress and
 * KeepPoint the highest tier already paid out, so the gap between them decides what is still due.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/CoreServices.h"
#include "data/player/User.h"
#include "platform/base/Errors.h"
#include "platform/base/Log.h"
#include "tests/data/player/UserFixture.h"

namespace TarvelTest {
namespace {

// The event windows are offsets in seconds from this value, so they move together. The
// expectations need the clock used by the event code to fall inside the windows of ev_a and ev_b;
// the tighter one, ev_b, runs from 60 before to 3600 after.
constexpr std::int64_t kNow = 1714554000;

Data::Gift G(const char* code, std::int32_t count) {
    return Data::Gift{code, count, 0, 0};
}

Data::EventReward Tier(std::int64_t point, const char* title, std::vector<Data::Gift> gifts) {
    return Data::EventReward{point, title, Tarvel::MakeArray<Data::Gift>(std::move(gifts))};
}

// The banner closes together with the event here. A test that needs the two to differ has to
// change BannerTime itself.
Data::Event MakeEvent(const char* code, std::int64_t chapterId, std::int64_t start,
                      std::int64_t end, std::vector<Data::EventReward> tiers = {}) {
    Data::Event e;
    e.Code = code;
    e.Category = Data::EventCategory::Point;
    e.Title = code;
    e.StartTime = start;
    e.EndTime = end;
    e.BannerTime = end;
    e.ChapterId = chapterId;
    e.Reward = Tarvel::MakeArray<Data::EventReward>(std::move(tiers));
    return e;
}

Data::Chapter MakeChapter(std::int64_t id, const char* actor, std::int64_t section) {
    Data::Chapter c;
    c.Id = id;
    c.Title = "chapter";
    c.ImageActor = actor;
    c.Category = Data::StoryCategory::EventStory;
    c.SectionId = section;
    return c;
}

// Still is filled on purpose: the event story test expects an empty Still in the reader entry,
// which shows that the row's value is not carried over.
Data::Love Row(const char* code, Data::StoryCategory category, std::int64_t exp,
               std::int64_t chapterId, std::int64_t lv = 0) {
    Data::Love l;
    l.Code = code;
    l.Lv = lv;
    l.Exp = exp;
    l.ChapterId = chapterId;
    l.Category = category;
    l.Still = "still_x";
    return l;
}

class EventsTest : public UserTest {
  protected:
    // The base set-up comes first because the user it provides is needed at once. Level 14 is the
    // lowest the tests show joining an event; 13 is refused. The reward tiers are listed as 100,
    // 50, 0, 150, so code that relied on table order would grant them wrongly.
    void SetUp() override {
        UserTest::SetUp();
        user->SetLv(Data::Level{14, 0, 0, 0, 0});
        using S = Data::StoryCategory;
        // Two running events in table order, one that ended yesterday.
        WriteTable("events.bytes",
                   Tarvel::MakeArray<Data::Event>(
                       {MakeEvent("ev_old", 9003, kNow - 86400 * 10, kNow - 86400),
                        MakeEvent("ev_a", 9001, kNow - 3600, kNow + 86400,
                                  {Tier(100, "T100", {G("wheat", 2), G("coin", 50)}),
                                   Tier(50, "T50", {G("gem", 5)}), Tier(0, "T0", {G("egg", 1)}),
                                   Tier(150, "T150", {G("egg", 3)})}),
                        MakeEvent("ev_b", 9002, kNow - 60, kNow + 3600,
                                  {Tier(10, "B10", {G("corn", 1)})})}));
        // The ended event gets a chapter too, so a missing chapter table cannot be the reason it
        // is not joined.
        WriteTable("Chapter/9001.bytes", MakeChapter(9001, "ev_a_actor", 7));
        WriteTable("Chapter/9002.bytes", MakeChapter(9002, "ev_b_actor", 8));
        WriteTable("Chapter/9003.bytes", MakeChapter(9003, "ev_old_actor", 9));
        // The thresholds are out of order (300, 0, 100) and a love story at 10 is mixed in, so the
        // results depend on both sorting and filtering by category.
        WriteTable(
            "Love/ev_a.bytes",
            Tarvel::MakeArray<Data::Love>(
                {Row("ev_a", S::EventStory, 300, 9103), Row("ev_a", S::EventStory, 0, 9101),
                 Row("ev_a", S::LoveStory, 10, 9190), Row("ev_a", S::EventStory, 100, 9102)}));
        // Empty rather than absent: without a table, Story() would throw.
        WriteTable("Love/ev_b.bytes", Tarvel::MakeArray<Data::Love>());
    }

    // Edits a copy of the joined entry and stores it back, so Code and Id survive. KeepPoint is
    // overwritten as well: leaving out keep resets it to 0 and makes tiers already paid due again.
    void SetPoints(const char* code, std::int64_t point, std::int64_t keep = 0) {
        auto entry = user->Events()->Get(code);
        entry.Point = point;
        entry.KeepPoint = keep;
        user->Events()->Set(code, entry);
    }
    Data::UserEvent Entry(const char* code) const { return user->Events()->Get(code); }
};

TEST_F(EventsTest, JoinsOneActiveEventPerCallInTableOrder) {
    user->SetLv(Data::Level{13, 0, 0, 0, 0});
    EXPECT_FALSE(user->ExecuteEvent());
    EXPECT_EQ(user->Events()->Count(), 0);
    EXPECT_EQ(user->Reader()->Count(), 0);

    user->SetLv(Data::Level{14, 0, 0, 0, 0});
    Recorder rec(*user);
    ASSERT_TRUE(user->ExecuteEvent());
    ASSERT_TRUE(user->Events()->ContainsKey("ev_a"));
    EXPECT_FALSE(user->Events()->ContainsKey("ev_b"));
    const auto joined = Entry("ev_a");
    EXPECT_EQ(joined.Code, "ev_a");
    EXPECT_EQ(joined.Point, 0);
    EXPECT_EQ(joined.KeepPoint, 0);
    EXPECT_EQ(joined.Id.size(), 36u);
    EXPECT_EQ(user->SelectedChapterId(), 9001);
    const auto reader = user->Reader()->Get(9001);
    EXPECT_EQ(reader.Category, Data::StoryCategory::EventStory);
    // For an event's opening chapter the reader code is the chapter's ImageActor, not the event
    // code; the section also comes from the chapter.
    EXPECT_EQ(reader.Code, "ev_a_actor");
    EXPECT_EQ(reader.SectionId, 7);
    EXPECT_EQ(reader.ChapterId, 9001);
    EXPECT_EQ(reader.Still, "");
    EXPECT_EQ(reader.Count, 0);
    EXPECT_EQ(rec.Count(Target::Event), 1u);
    EXPECT_EQ(rec.Count(Target::Reader), 1u);

    // ev_a already has an entry, so the second call moves on to ev_b. A third finds nothing left
    // to join and publishes nothing.
    ASSERT_TRUE(user->ExecuteEvent());
    EXPECT_TRUE(user->Events()->ContainsKey("ev_b"));
    EXPECT_EQ(user->SelectedChapterId(), 9002);
    EXPECT_TRUE(user->Reader()->ContainsKey(9002));

    rec.Clear();
    EXPECT_FALSE(user->ExecuteEvent());
    EXPECT_TRUE(rec.topics.empty());
    // The ended event is never joined and its chapter never unlocked.
    EXPECT_FALSE(user->Events()->ContainsKey("ev_old"));
    EXPECT_FALSE(user->Reader()->ContainsKey(9003));
}

TEST_F(EventsTest, StoryChaptersUnlockAtTheirPointsOnce) {
    EXPECT_TRUE(user->ExecuteEventStory().empty());  // no event joined
    ASSERT_TRUE(user->ExecuteEvent());
    SetPoints("ev_a", 150);

    Recorder rec(*user);
    // 150 points reach the thresholds 0 and 100 but not 300, and the ids come back in ascending
    // threshold order. Unlike the reward tier at 0, the story at 0 does count.
    EXPECT_EQ(user->ExecuteEventStory(), (std::vector<std::int64_t>{9101, 9102}));
    const auto reader = user->Reader()->Get(9102);
    EXPECT_EQ(reader.Category, Data::StoryCategory::EventStory);
    EXPECT_EQ(reader.Code, "ev_a");
    EXPECT_EQ(reader.SectionId, 0);
    EXPECT_EQ(reader.Still, "");
    EXPECT_FALSE(user->Reader()->ContainsKey(9103));
    EXPECT_FALSE(user->Reader()->ContainsKey(9190));  // a love story, not the event's
    EXPECT_EQ(rec.Count(Target::Reader), 2u);

    EXPECT_TRUE(user->ExecuteEventStory().empty());
    SetPoints("ev_a", 300);
    EXPECT_EQ(user->ExecuteEventStory(), (std::vector<std::int64_t>{9103}));
}

TEST_F(EventsTest, RewardTiersAreGrantedOnceUpToThePoints) {
    EXPECT_FALSE(user->ExecuteEventBonus().has_value());  // no event joined
    ASSERT_TRUE(user->ExecuteEvent());
    // With KeepPoint at 0, the tiers above 0 and up to 120 are due: 50 and 100.
    SetPoints("ev_a", 120);
    user->SetMaxSilo(0);  // the gains are forced: a full silo takes them too
    user->SetGem(Amount(0, 0));
    user->SetCoin(Amount(0, 0));

    Recorder rec(*user);
    const auto notice = user->ExecuteEventBonus();
    ASSERT_TRUE(notice.has_value());
    EXPECT_EQ(notice->Title, "イベント報酬獲得");
    // The tier title is repeated for each gift, so T100 appears twice, for wheat and coin. The
    // last line names the highest tier granted, 100, not the 120 points held.
    EXPECT_EQ(notice->Description, "T50\nT100\nT100\n累計100個達成報酬を獲得しました！");
    EXPECT_EQ(user->Gem().NonPurchase(), 5);
    EXPECT_EQ(Count("wheat"), 2);
    EXPECT_EQ(user->Coin().NonPurchase(), 50);
    EXPECT_EQ(Count("egg"), 0);  // neither the 0-point tier nor the 150 one
    // Progress is stored as the tier reached, not as the points, so the next call looks only above
    // 100.
    EXPECT_EQ(Entry("ev_a").KeepPoint, 100);
    EXPECT_TRUE(rec.errors.empty());
    std::vector<std::string> gains;
    for (const auto& p : rec.behaviors)
        if (p.action == "userItemUpdate") gains.push_back(p.code.str());
    // Gains follow ascending tiers, then the gift order within a tier.
    EXPECT_EQ(gains, (std::vector<std::string>{"gem", "wheat", "coin"}));

    EXPECT_FALSE(user->ExecuteEventBonus().has_value());
    // KeepPoint is passed as 100 here; the default of 0 would grant T50 and T100 a second time.
    SetPoints("ev_a", 150, 100);
    const auto next = user->ExecuteEventBonus();
    ASSERT_TRUE(next.has_value());
    EXPECT_EQ(next->Description, "T150\n累計150個達成報酬を獲得しました！");
    EXPECT_EQ(Count("egg"), 3);
}

// Both events have a tier due, but a call serves only the current event, so a KeepPoint written to
// the wrong entry would lose ev_b's reward.
TEST_F(EventsTest, RewardTiersMoveOnlyTheCurrentEventsKeepPoint) {
    ASSERT_TRUE(user->ExecuteEvent());
    ASSERT_TRUE(user->ExecuteEvent());
    SetPoints("ev_a", 120);
    SetPoints("ev_b", 40);
    ASSERT_EQ(user->Event()->Code, "ev_a");

    ASSERT_TRUE(user->ExecuteEventBonus().has_value());
    EXPECT_EQ(Entry("ev_a").KeepPoint, 100);
    // ev_b's tier at 10 was not granted: its entry keeps its own progress.
    EXPECT_EQ(Entry("ev_b").KeepPoint, 0);
    EXPECT_EQ(Count("corn"), 0);

    // Once ev_a's banner is gone ev_b is current and still gets its tier.
    auto rows = Tarvel::CoreServices::Get()->LoadEvents();
    (*rows)[1].BannerTime = kNow - 1;
    // Row 1 is ev_a, as ev_old is row 0. Its EndTime still lies ahead, so the banner time alone
    // decides that it stops being current.
    WriteTable("events.bytes", rows);
    ASSERT_EQ(user->Event()->Code, "ev_b");
    const auto notice = user->ExecuteEventBonus();
    ASSERT_TRUE(notice.has_value());
    EXPECT_EQ(notice->Description, "B10\n累計10個達成報酬を獲得しました！");
    EXPECT_EQ(Count("corn"), 1);
    EXPECT_EQ(Entry("ev_b").KeepPoint, 10);
    EXPECT_EQ(Entry("ev_a").KeepPoint, 100);
}

TEST_F(EventsTest, DerivedThresholdsOfAJoinedEvent) {
    platform::engine::LogCapture log;  // the missing tables below are logged
    Data::UserEvent e;
    e.Code = "ev_a";
    // Thresholds must lie strictly above the points: at 0 the next story is 100, and only -1 still
    // sees the entries at 0. NextPoint is the smaller of the two, or the one that remains: 120
    // gives min(300, 150) = 150, while 200 has no reward left and gives 300.
    const struct {
        std::int64_t point;
        std::optional<std::int64_t> nextStory, nextReward, nextPoint;
    } cases[] = {
        {-1, 0, 0, 0},
        {0, 100, 50, 50},
        {60, 100, 100, 100},
        {120, 300, 150, 150},
        {200, 300, std::nullopt, 300},
        {300, std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.point);
        e.Point = c.point;
        const auto story = e.NextStory();
        EXPECT_EQ(story ? std::optional(story->Exp) : std::nullopt, c.nextStory);
        const auto reward = e.NextReward();
        EXPECT_EQ(reward ? std::optional(reward->Point) : std::nullopt, c.nextReward);
        EXPECT_EQ(e.NextPoint(), c.nextPoint);
    }
    EXPECT_EQ(e.Data()->ChapterId, 9001);
    EXPECT_EQ(e.Story().size(), 3u);

    // No row: every derived value is empty.
    Data::UserEvent missing;
    missing.Code = "ev_none";
    EXPECT_FALSE(missing.Data().has_value());
    EXPECT_FALSE(missing.NextReward().has_value());
    // NextStory turns a failed load into an empty result, whereas Story lets the exception
    // through.
    EXPECT_FALSE(missing.NextStory().has_value());  // no story table either
    EXPECT_FALSE(missing.NextPoint().has_value());
    EXPECT_ANY_THROW(missing.Story());  // the loader's failure passes on

    // An unreadable event table gives no row rather than an error.
    RemoveTable("events.bytes");
    EXPECT_FALSE(e.Data().has_value());
    EXPECT_FALSE(e.NextReward().has_value());
}

class AfterStoryTest : public EventsTest {
  protected:
    void SetUp() override {
        EventsTest::SetUp();
        using S = Data::StoryCategory;
        WriteTable("Love/c01.bytes",
                   Tarvel::MakeArray<Data::Love>({Row("c01", S::LoveStory, 100, 501, 1),
                                                  Row("c01", S::AfterStory, 0, 601),
                                                  Row("c01", S::LoveStory, 300, 502, 2)}));
        // This is the row handed to the purchase. Its Still differs from the table's, so the test
        // can tell that the reader entry takes it from the argument.
        after = Row("c01", S::AfterStory, 0, 601);
        after.Gem = 30;
        after.Still = "after_still";
    }
    // Adds a bare reader entry; the purchase checks exercised here depend on the chapter id being
    // present.
    void Unlock(std::int64_t chapterId) {
        Data::Reader r;
        r.ChapterId = chapterId;
        user->Reader()->Add(chapterId, r);
    }

    Data::Love after;
};

TEST_F(AfterStoryTest, EachRefusalIsPublishedAndSpendsNothing) {
    user->SetGem(Amount(0, 100));
    Recorder rec(*user);

    Data::Love wrong = after;
    wrong.Category = Data::StoryCategory::LoveStory;
    EXPECT_FALSE(user->ExecuteAfterStoryBuy(wrong));
    EXPECT_EQ(rec.ErrorsOf<platform::ArgumentException>(), 1u);

    Unlock(501);  // 502 still locked
    EXPECT_FALSE(user->ExecuteAfterStoryBuy(after));
    EXPECT_EQ(rec.ErrorsOf<Tarvel::NotAfterStoryException>(), 1u);

    Unlock(502);
    // Purchased and free gems count together: 10 + 19 = 29, against a price of 30.
    user->SetGem(Amount(10, 19));  // one crystal short
    rec.Clear();
    EXPECT_FALSE(user->ExecuteAfterStoryBuy(after));
    EXPECT_EQ(rec.ErrorsOf<Tarvel::NotGemException>(), 1u);
    EXPECT_EQ(user->Gem(), Amount(10, 19));
    EXPECT_FALSE(user->Reader()->ContainsKey(601));
    EXPECT_TRUE(rec.behaviors.empty());
    EXPECT_TRUE(rec.topics.empty());

    // The balance is still 29, yet only the duplicate is reported, so ownership is checked before
    // the price.
    Unlock(601);
    rec.Clear();
    EXPECT_FALSE(user->ExecuteAfterStoryBuy(after));
    EXPECT_EQ(rec.ErrorsOf<Tarvel::DuplicateException>(), 1u);
    EXPECT_EQ(rec.errors.size(), 1u);
}

TEST_F(AfterStoryTest, ExactCrystalsBuyTheChapter) {
    Unlock(501);
    Unlock(502);
    // 10 + 20 equals the price of 30 exactly, so a balance equal to the price is enough. The
    // published behavior reports the two kinds separately, as 10 and 20.
    user->SetGem(Amount(10, 20));
    Recorder rec(*user);
    ASSERT_TRUE(user->ExecuteAfterStoryBuy(after));
    EXPECT_TRUE(rec.errors.empty());
    EXPECT_EQ(user->Gem().Value(), 0);
    ASSERT_EQ(rec.behaviors.size(), 1u);
    const auto& p = rec.behaviors[0];
    EXPECT_EQ(p.action, "ExecuteAfterStoryBuy");
    EXPECT_EQ(p.code, "");
    EXPECT_EQ(p.volume, 0);
    EXPECT_EQ(p.gem_purchase, 10);
    EXPECT_EQ(p.gem_nonpurchase, 20);
    const auto reader = user->Reader()->Get(601);
    EXPECT_EQ(reader.Category, Data::StoryCategory::AfterStory);
    EXPECT_EQ(reader.Code, "c01");
    EXPECT_EQ(reader.SectionId, 0);
    EXPECT_EQ(reader.Still, "after_still");
    EXPECT_EQ(reader.Id.size(), 36u);
    EXPECT_EQ(user->SelectedChapterId(), 601);
    EXPECT_EQ(rec.Count(Target::Gem), 1u);
    EXPECT_EQ(rec.Count(Target::Reader), 1u);
}

}  // namespace
}  // namespace TarvelTest
