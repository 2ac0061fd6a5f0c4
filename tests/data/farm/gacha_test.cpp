/*
 * Checks how a user record takes in the answer to a draw and how presents are collected from it.
 * Small builders make draws, answers and presents, and the fixture writes the two chapter tables
 * the story draws need. A test hands an answer and a category to ExecuteGacha, then compares item
 * counts, crystals, unlocked chapters and the topics, errors and behaviour records gathered by a
 * Recorder. The Recorder is created after the starting state is set, so setup changes stay out of
 * its counts.
 */
#include <gtest/gtest.h>

#include <vector>

#include "data/player/User.h"
#include "platform/base/Log.h"
#include "tests/data/player/UserFixture.h"

namespace TarvelTest {
namespace {

Data::Gacha Draw(const char* code, std::int64_t chapterId = 0, Data::Gift sub = {}) {
    Data::Gacha g;
    g.Code = code;
    g.ChapterId = chapterId;
    g.Sub = sub;
    return g;
}

// The balance is the new total, not an amount to add; nullopt stands for an answer that carries
// none. With isSub set, the draws' Sub gifts are granted in place of chapters.
Data::GachaResult Answer(std::vector<Data::Gacha> draws, std::optional<Data::Property> gem,
                         bool isSub = false) {
    Data::GachaResult r;
    r.Gachas = Tarvel::MakeArray<Data::Gacha>(std::move(draws));
    r.Gem = gem;
    r.IsSub = isSub;
    return r;
}

// State 0 can be collected. Collecting turns it into 1, and the tests expect both 1 and 2 to be
// refused.
Data::Present Gift(const char* id, const char* code, std::int32_t count, std::int32_t state = 0) {
    Data::Present p;
    p.Id = id;
    p.Title = "title";
    p.Code = code;
    p.Count = count;
    p.State = state;
    p.CreatedTime = 1714550000;
    return p;
}

class GachaTest : public UserTest {
  protected:
    void SetUp() override {
        UserTest::SetUp();
        Data::Chapter c;
        c.Id = 7001;
        c.ImageActor = "c01";
        c.Category = Data::StoryCategory::GachaStory;
        c.SectionId = 3;
        WriteTable("Chapter/7001.bytes", c);
        // The same object is written again, so chapter 7002 shares category and section 3 with
        // 7001 and differs just in id and actor.
        c.Id = 7002;
        c.ImageActor = "c02";
        WriteTable("Chapter/7002.bytes", c);
        user->SetGem(Amount(1, 2));
    }
};

TEST_F(GachaTest, DecoDrawsGrantOneUnitEachEvenIntoAFullStorage) {
    // With no silo room an ordinary wheat gain would be refused, so the two wheat draws show that
    // the grant skips the storage check.
    user->SetMaxSilo(0);
    std::vector<Data::Gacha> draws(8, Draw("bench"));
    draws[2] = Draw("wheat");
    draws[6] = Draw("wheat");
    Recorder rec(*user);
    user->ExecuteGacha(Answer(draws, Amount(30, 70)), Data::GachaCategory::Deco);

    EXPECT_EQ(Count("wheat"), 2);
    EXPECT_EQ(Count("bench"), 6);
    EXPECT_TRUE(rec.errors.empty());
    // The answer replaces the starting 1 and 2; adding would have given 31 and 72.
    EXPECT_EQ(user->Gem(), Amount(30, 70));
    EXPECT_EQ(rec.Count(Target::Gem), 1u);
    // One gain record per draw, none for the balance.
    ASSERT_EQ(rec.behaviors.size(), 8u);
    for (const auto& p : rec.behaviors) {
        EXPECT_EQ(p.action, "userItemUpdate");
        EXPECT_EQ(p.volume, 1);
    }
}

TEST_F(GachaTest, StoryDrawsUnlockTheirChaptersOnce) {
    Recorder rec(*user);
    user->ExecuteGacha(Answer({Draw("s1", 7001), Draw("s2", 7002), Draw("s1", 7001)}, Amount(0, 5)),
                       Data::GachaCategory::Story);
    // Three draws name two distinct chapters, so the repeated 7001 adds neither an entry nor a
    // Reader topic.
    ASSERT_EQ(user->Reader()->Count(), 2);
    const auto r = user->Reader()->Get(7001);
    EXPECT_EQ(r.Category, Data::StoryCategory::GachaStory);
    // The code is taken from the chapter's ImageActor, not from the draw's own "s1".
    EXPECT_EQ(r.Code, "c01");
    EXPECT_EQ(r.SectionId, 3);
    EXPECT_EQ(r.ChapterId, 7001);
    EXPECT_EQ(r.Still, "");
    EXPECT_EQ(r.Count, 0);
    EXPECT_EQ(rec.Count(Target::Reader), 2u);

    // A chapter already unlocked adds nothing, even without its table.
    rec.Clear();
    RemoveTable("Chapter/7001.bytes");
    user->ExecuteGacha(Answer({Draw("s1", 7001)}, Amount(0, 5)), Data::GachaCategory::Story);
    EXPECT_EQ(user->Reader()->Count(), 2);
    EXPECT_EQ(rec.Count(Target::Reader), 0u);
}

TEST_F(GachaTest, StoryDrawsWithSecondaryRewardsGrantThemAndUnlockNothing) {
    user->SetCoin(Amount(0, 0));
    user->ExecuteGacha(Answer({Draw("s1", 7001, Data::Gift{"coin", 100, 0, 0}),
                               Draw("s2", 7002, Data::Gift{"egg", 2, 0, 0})},
                              Amount(0, 5), true),
                       Data::GachaCategory::Story);
    EXPECT_EQ(user->Coin().NonPurchase(), 100);
    EXPECT_EQ(Count("egg"), 2);
    EXPECT_EQ(user->Reader()->Count(), 0);
}

TEST_F(GachaTest, EventDrawsAndMissingBalances) {
    Data::Property over;  // as a server might send it, past the cap
    over.purchase = 9999999;
    over.nonPurchase = 5;
    Recorder rec(*user);
    user->ExecuteGacha(Answer({Draw("bench", 7001)}, over), Data::GachaCategory::Event);
    // Only the balance, capped at 9999999 in total.
    EXPECT_EQ(user->Gem().Purchase(), 9999999);
    // The purchased part fills the whole cap, so the 5 free crystals are dropped rather than the
    // paid ones.
    EXPECT_EQ(user->Gem().NonPurchase(), 0);
    EXPECT_EQ(Count("bench"), 0);
    EXPECT_EQ(user->Reader()->Count(), 0);

    // An answer without a balance keeps the crystals and still grants its draws.
    platform::engine::LogCapture log;
    // A known balance is set first, so that a missing one read as zero would show up below.
    user->SetGem(Amount(4, 4));
    user->ExecuteGacha(Answer({Draw("bench")}, std::nullopt), Data::GachaCategory::Deco);
    EXPECT_EQ(user->Gem(), Amount(4, 4));
    EXPECT_EQ(Count("bench"), 1);
    EXPECT_EQ(log.Count(platform::engine::LogLevel::Warning), 1u);
}

TEST_F(GachaTest, PresentsAreCollectedOnce) {
    user->SetGem(Amount(3, 10));
    user->Present()->Add(Gift("p1", "gem", 50));
    user->Present()->Add(Gift("p2", "egg", 4));
    user->Present()->Add(Gift("p3", "egg", 9, 2));  // taken earlier

    Recorder rec(*user);
    // Every topic of the take (the grant's first) sees the present taken.
    std::vector<std::int32_t> statesSeen;
    // The state is read at the moment a topic arrives. If the crystals were granted before the
    // present was marked, a 0 would be recorded here.
    auto seen = user->ObserveProperty()->Subscribe(
        [&](const Target&) { statesSeen.push_back(user->Present()->Get(0).State); });
    EXPECT_EQ(user->ExecutePresentGet(0), (Data::PresentResult{"gem", 50}));
    seen->Dispose();
    // The expected list has the length of the recorded one, so this alone would pass on an empty
    // list; the size check after it rules that out.
    EXPECT_EQ(statesSeen, (std::vector<std::int32_t>(statesSeen.size(), 1)));
    EXPECT_GE(statesSeen.size(), 2u);
    EXPECT_EQ(user->Gem(), Amount(3, 60));
    auto taken = Gift("p1", "gem", 50, 1);
    EXPECT_EQ(user->Present()->Get(0), taken);
    EXPECT_EQ(rec.Count(Target::Present), 1u);

    rec.Clear();
    // Index 0 was just taken, 2 was taken earlier, 3 is past the end of three presents and -1 is
    // no position; all four return nothing and publish nothing.
    EXPECT_FALSE(user->ExecutePresentGet(0).has_value());
    EXPECT_FALSE(user->ExecutePresentGet(2).has_value());
    EXPECT_FALSE(user->ExecutePresentGet(3).has_value());
    EXPECT_FALSE(user->ExecutePresentGet(-1).has_value());
    EXPECT_TRUE(rec.topics.empty());
    EXPECT_TRUE(rec.behaviors.empty());
    EXPECT_EQ(user->Gem(), Amount(3, 60));
    EXPECT_EQ(Count("egg"), 0);

    EXPECT_EQ(user->ExecutePresentGet(1), (Data::PresentResult{"egg", 4}));
    EXPECT_EQ(Count("egg"), 4);
    EXPECT_EQ(user->Present()->Get(1).State, 1);
}

}  // namespace
}  // namespace TarvelTest
