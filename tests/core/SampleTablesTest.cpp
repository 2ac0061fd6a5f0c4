// The sample game tables shipped under resources/data are complete and agree
// with each other: every code they mention has a row, every chapter a file.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "core/MasterData.h"
#include "platform/engine/Log.h"
#include "tests/core/AssetFolders.h"

namespace coretest {
namespace {

namespace D = ::Data;
using Tarvel::MasterData;

class SampleTables : public AssetFolders {
  protected:
    void SetUp() override {
        AssetFolders::SetUp();
        // The built-in copies of the source tree; the cache stays empty.
        Tarvel::Config::SetResourcesRoot(fs::path(TARVEL_SOURCE_DIR) / "resources");
        const auto shop = MasterData::LoadShop();
        ASSERT_NE(shop, nullptr);
        for (const D::Item& item : *shop) {
            EXPECT_TRUE(codes_.insert(item.Code.str()).second) << "twice: " << item.Code;
            categories_.insert(static_cast<std::uint32_t>(item.Category));
        }
    }

    void ExpectKnown(const Tarvel::Array<D::Gift>& gifts, const std::string& where) const {
        static const std::set<std::string> currencies = {
            "coin", "exp", "gem", "ticket_a", "ticket_b", "ticket_c", "ticket_d"};
        ASSERT_NE(gifts, nullptr) << where;
        for (const D::Gift& g : *gifts)
            EXPECT_TRUE(codes_.count(g.Code.str()) || currencies.count(g.Code.str()))
                << where << ": " << g.Code;
    }

    std::set<std::string> codes_;
    std::set<std::uint32_t> categories_;
    platform::engine::LogCapture log_;
};

TEST_F(SampleTables, ShopHasEveryCategoryAndItsRecipesUseKnownItems) {
    for (std::uint32_t bit = 0; bit < 32; ++bit)
        EXPECT_TRUE(categories_.count(1u << bit)) << "no item of category " << (1u << bit);
    const auto shop = MasterData::LoadShop();
    const auto known = [&](const Tarvel::Array<D::Material>& materials, const D::Item& item) {
        if (!materials) return;
        for (const D::Material& m : *materials)
            EXPECT_TRUE(codes_.count(m.Code.str())) << item.Code << " needs " << m.Code;
    };
    for (const D::Item& item : *shop) {
        known(item.Materials, item);
        if (!item.Craftings) continue;
        for (const D::Crafting& c : *item.Craftings) {
            EXPECT_TRUE(codes_.count(c.Code.str())) << item.Code << " makes " << c.Code;
            known(c.Materials, item);
        }
    }
}

TEST_F(SampleTables, QuestsLevelsAndRewardsAgree) {
    const auto actors = MasterData::LoadActor();
    std::set<std::string> heroes;
    for (const D::Hero& h : *actors) heroes.insert(h.Code.str());
    for (const auto category : {D::MissionCategory::Solo, D::MissionCategory::Multi}) {
        const auto quests = MasterData::LoadMission(category);
        ASSERT_FALSE(quests->empty());
        for (const D::Quest& q : *quests) {
            EXPECT_EQ(q.Category, category) << q.Title;
            EXPECT_TRUE(heroes.count(q.Client.str())) << q.Client;
            ExpectKnown(q.Offer, q.Title.str());
            ExpectKnown(Tarvel::MakeArray<D::Gift>({q.Present}), q.Title.str());
        }
    }

    const auto levels = MasterData::LoadLevel();
    ASSERT_GE(levels->size(), 2u);
    for (std::size_t i = 0; i < levels->size(); ++i) {
        const D::Level& l = levels->at(i);
        EXPECT_EQ(l.Lv, static_cast<std::int64_t>(i + 1));
        if (i > 0) {
            EXPECT_GT(l.Exp, levels->at(i - 1).Exp);
        }
        if (l.ChapterId != 0) {
            EXPECT_EQ(MasterData::LoadChapter(l.ChapterId).Id, l.ChapterId);
        }
    }

    const auto challenges = MasterData::LoadChallenge();
    for (const D::Badge& b : *challenges) {
        ASSERT_NE(b.Goal, nullptr) << b.Id;
        for (const D::Goal& g : *b.Goal) ExpectKnown(g.Present, b.Id.str());
    }
    const auto events = MasterData::LoadEvents();
    for (const D::Event& e : *events) {
        EXPECT_LT(e.StartTime, e.EndTime);
        for (const auto& tiers : {e.Reward, e.BonusReward})
            for (const D::EventReward& r : *tiers) ExpectKnown(r.Present, e.Code.str());
    }
    for (const auto save : {D::SaveCategory::Silo, D::SaveCategory::Warehouse}) {
        std::int32_t limit = 0;
        const auto steps = MasterData::LoadBoost(save);
        for (const D::Ex& step : *steps) {
            EXPECT_GT(step.Limit, limit);
            limit = step.Limit;
            ASSERT_EQ(step.Devote->size(), 3u);
            for (const D::Devote& d : *step.Devote) EXPECT_TRUE(codes_.count(d.Code.str()));
        }
    }
    for (const auto store : {D::StoreCategory::Coin, D::StoreCategory::Gem,
                             D::StoreCategory::Ticket, D::StoreCategory::Special}) {
        const auto products = MasterData::LoadStore(store);
        ASSERT_FALSE(products->empty());
        for (const D::Store& p : *products) EXPECT_EQ(p.Category, store) << p.Code;
    }
    EXPECT_EQ(MasterData::LoadAnimation()->size(), 2u);
}

TEST_F(SampleTables, StoriesAndAffectionTracksPointAtChapterFiles) {
    const D::Hero org = MasterData::LoadHero("org");
    EXPECT_EQ(org.Code, "org");
    const auto track = MasterData::LoadLove(Tarvel::String("org"));
    ASSERT_FALSE(track->empty());
    for (const D::Love& step : *track) {
        EXPECT_EQ(step.Code, "org");
        EXPECT_EQ(MasterData::LoadChapter(step.ChapterId).Category, D::StoryCategory::LoveStory);
    }
    const auto check = [](const D::Story& story, D::StoryCategory category) {
        EXPECT_EQ(story.Category, category);
        for (const D::Section& s : *story.Sections)
            for (const D::Chapter& c : *s.Chapters)
                EXPECT_EQ(MasterData::LoadChapter(c.Id).Category, category) << c.Id;
    };
    check(MasterData::LoadStory(D::StoryCategory::MainStory, ""), D::StoryCategory::MainStory);
    check(MasterData::LoadStory(D::StoryCategory::LoveStory, "org"), D::StoryCategory::LoveStory);
    EXPECT_EQ(log_.Count(platform::engine::LogLevel::Error), 0u);
}

}  // namespace
}  // namespace coretest
