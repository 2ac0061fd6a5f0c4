// The sample game tables shipped under resources/data are complete and agree
// with each other: every code they mention has a row, every chapter a file.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <string>

#include <nlohmann/json.hpp>

#include "core/MasterData.h"
#include "platform/base/Log.h"
#include "tests/core/AssetFolders.h"

namespace coretest {
namespace {

namespace D = ::Data;
using Tarvel::MasterData;

// Loads the shop once per test and keeps its codes and categories as the reference the other
// tables are checked against.
class SampleTables : public AssetFolders {
  protected:
    void SetUp() override {
        AssetFolders::SetUp();
        // The built-in copies of the source tree; the cache stays empty.
        Tarvel::Config::SetResourcesRoot(fs::path(TARVEL_SOURCE_DIR) / "resources");
        const auto shop = MasterData::LoadShop();
        ASSERT_NE(shop, nullptr);
        for (const D::Item& item : *shop) {
            // insert reports false for a code already present, which makes a duplicate row fail
            // here instead of vanishing in the set.
            EXPECT_TRUE(codes_.insert(item.Code.str()).second) << "twice: " << item.Code;
            categories_.insert(static_cast<std::uint32_t>(item.Category));
        }
    }

    // A gift may name a shop item or one of the currencies, which need no shop row. The null check
    // is an ASSERT inside a helper, so it leaves only this function and the calling test goes on.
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
    // Being a member, the capture starts before SetUp runs, so errors logged while the shop loads
    // are counted too.
    platform::engine::LogCapture log_;
};

TEST_F(SampleTables, ShopHasEveryCategoryAndItsRecipesUseKnownItems) {
    // Each of the 32 bits must be the exact category of some item: bit 0 looks for 1, bit 31 for
    // 2147483648. An item whose category combined two bits would satisfy neither.
    for (std::uint32_t bit = 0; bit < 32; ++bit)
        EXPECT_TRUE(categories_.count(1u << bit)) << "no item of category " << (1u << bit);
    const auto shop = MasterData::LoadShop();
    // A null list means nothing is needed and passes; a list that is present must name shop items
    // only, so a currency is not accepted as a material.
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
    // Collected first because every quest's client has to be one of these hero codes.
    for (const D::Hero& h : *actors) heroes.insert(h.Code.str());
    for (const auto category : {D::MissionCategory::Solo, D::MissionCategory::Multi}) {
        const auto quests = MasterData::LoadMission(category);
        ASSERT_FALSE(quests->empty());
        for (const D::Quest& q : *quests) {
            EXPECT_EQ(q.Category, category) << q.Title;
            EXPECT_TRUE(heroes.count(q.Client.str())) << q.Client;
            ExpectKnown(q.Offer, q.Title.str());
            // Present is a single gift, wrapped in an array of one so that the same check serves
            // both.
            ExpectKnown(Tarvel::MakeArray<D::Gift>({q.Present}), q.Title.str());
        }
    }

    const auto levels = MasterData::LoadLevel();
    // Without a second level, the comparison of neighbours below would never run.
    ASSERT_GE(levels->size(), 2u);
    for (std::size_t i = 0; i < levels->size(); ++i) {
        const D::Level& l = levels->at(i);
        // Row 0 must be level 1, row 1 level 2 and so on, which rules out gaps, repeats and a
        // wrong order.
        EXPECT_EQ(l.Lv, static_cast<std::int64_t>(i + 1));
        if (i > 0) {
            EXPECT_GT(l.Exp, levels->at(i - 1).Exp);
        }
        // Zero marks a level that brings no chapter, so there is nothing to load.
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
        // Both reward lists are dereferenced without a check, so an event must have each of them,
        // even if empty.
        for (const auto& tiers : {e.Reward, e.BonusReward})
            for (const D::EventReward& r : *tiers) ExpectKnown(r.Present, e.Code.str());
    }
    for (const auto save : {D::SaveCategory::Silo, D::SaveCategory::Warehouse}) {
        // Starting from zero makes the first step's limit positive, and every later one must
        // exceed the step before it. The limit restarts for each storage kind.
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
        // The chapter itself must be marked as a love story; having a file under that id is not
        // enough.
        EXPECT_EQ(MasterData::LoadChapter(step.ChapterId).Category, D::StoryCategory::LoveStory);
    }
    // Follows a story through its sections to each chapter id and loads that chapter, so a missing
    // file or one of another category shows up here.
    const auto check = [](const D::Story& story, D::StoryCategory category) {
        EXPECT_EQ(story.Category, category);
        for (const D::Section& s : *story.Sections)
            for (const D::Chapter& c : *s.Chapters)
                EXPECT_EQ(MasterData::LoadChapter(c.Id).Category, category) << c.Id;
    };
    check(MasterData::LoadStory(D::StoryCategory::MainStory, ""), D::StoryCategory::MainStory);
    check(MasterData::LoadStory(D::StoryCategory::LoveStory, "org"), D::StoryCategory::LoveStory);
    // Covers the shop load in SetUp and every table and chapter loaded above.
    EXPECT_EQ(log_.Count(platform::engine::LogLevel::Error), 0u);
}

// The tutorial's chapters come with levels 4 to 6, after the first visitor's
// at level 2; every story line that means the player uses the player's own
// names, never a raw format mark.
TEST_F(SampleTables, TutorialChaptersComeWithTheirLevelsAndLinesNameThePlayer) {
    std::map<std::int64_t, std::int64_t> chapterAt;
    const auto levels = MasterData::LoadLevel();
    for (const D::Level& l : *levels) chapterAt[l.Lv] = l.ChapterId;
    const std::pair<std::int64_t, std::int64_t> tutorial[] = {
        {2, 10001}, {4, 10002}, {5, 10003}, {6, 10004}};
    // A level absent from the table reads as 0 through operator[], which matches none of the
    // chapter ids and so fails the comparison.
    for (const auto& [lv, chapter] : tutorial) EXPECT_EQ(chapterAt[lv], chapter) << lv;

    // The chapters' sources (the tables are built from them and checked
    // against them by the table script).
    const fs::path chapters = fs::path(TARVEL_SOURCE_DIR) / "resources/data/json/Chapter";
    std::size_t named = 0;
    for (const auto& f : fs::directory_iterator(chapters)) {
        std::ifstream in(f.path());
        // Malformed JSON, or a chapter without "Documents", throws and fails the test, so no file
        // is passed over quietly.
        const auto chapter = nlohmann::json::parse(in);
        for (const auto& d : chapter.at("Documents")) {
            // A document without "Text" counts as an empty line and passes.
            const std::string text = d.value("Text", std::string());
            EXPECT_EQ(text.find('{'), std::string::npos) << f.path() << ": " << text;
            // A line holding both placeholders is counted once.
            if (text.find("タルベル;") != std::string::npos ||
                text.find("＜店の名前＞") != std::string::npos)
                ++named;
        }
    }
    // The brace check alone would also pass if no line addressed the player, so a minimum number
    // of lines with a placeholder is required.
    EXPECT_GE(named, 5u);
}

// Whatever a wish, a mission or a recipe can ask for has a crystal price, so
// buying the missing units costs crystals.
TEST_F(SampleTables, EverythingAskedForHasACrystalPrice) {
    std::map<std::string, std::int64_t> gem;
    // The tables are held while they are walked (a range over a temporary's
    // pointee would dangle).
    const auto shop = MasterData::LoadShop();
    for (const D::Item& item : *shop) gem[item.Code.str()] = item.Gem;
    // A set, so a code wanted by many quests and recipes is checked once.
    std::set<std::string> asked;
    for (const auto category : {D::MissionCategory::Solo, D::MissionCategory::Multi}) {
        const auto missions = MasterData::LoadMission(category);
        for (const D::Quest& q : *missions)
            for (const D::Gift& g : *q.Offer) asked.insert(g.Code.str());
    }
    for (const D::Item& item : *shop)
        if (item.Craftings)
            for (const D::Crafting& c : *item.Craftings)
                if (c.Materials)
                    for (const D::Material& m : *c.Materials) asked.insert(m.Code.str());
    ASSERT_FALSE(asked.empty());
    asked.erase("");
    // A code without a shop row reads as 0 here and fails like an unpriced one. Offers are
    // therefore held to a stricter rule than in ExpectKnown, which lets currencies through.
    for (const std::string& code : asked) EXPECT_GT(gem[code], 0) << code;
}

}  // namespace
}  // namespace coretest
