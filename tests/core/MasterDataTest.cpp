/*
 * Checks how the static loaders of MasterData turn their arguments into a table file, decode that
 * file, and fail when they cannot. Most tests write a table or raw bytes into the fixture's cache
 * folder, call a loader and look at the value, the exception or the captured error log. A table
 * must therefore be written before the load that expects it, and a step that expects a missing
 * file must run before the step that writes it. The last test needs no files and checks the
 * enumeration names from which such paths are built.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "core/MasterData.h"
#include "foundation/Exceptions.h"
#include "platform/base/Errors.h"
#include "platform/base/Log.h"
#include "tests/core/AssetFolders.h"

namespace coretest {
namespace {

using platform::engine::LogCapture;
using platform::engine::LogLevel;
using Tarvel::Array;
using Tarvel::AssetManager;
using Tarvel::MakeArray;
using Tarvel::MasterData;
using Tarvel::String;
namespace D = ::Data;

using MasterDataFiles = AssetFolders;

// Each loader reads exactly the file its arguments name: the file holds a value
// that only this case wrote, and the loader must give it back.
TEST_F(MasterDataFiles, EachLoaderReadsItsFile) {
    // One row is one loader call: put writes the table, loadAndCheck reads it back through the
    // loader. The path in file must be the one put uses, because the loop checks with it that the
    // table reached the cache.
    struct Case {
        const char* file;
        std::function<void()> put;
        std::function<bool()> loadAndCheck;
    };
    // The same id builds an equal chapter each time, so the row can write chapter(1020) and
    // compare the whole loaded record with a second chapter(1020).
    auto chapter = [](std::int64_t id) {
        D::Chapter c;
        c.Id = id;
        c.Title = "t" + std::to_string(id);
        return c;
    };
    // The section id is the marker: 4, 7 and 2 in the three story rows tell which file was read.
    auto story = [](std::int64_t sectionId) {
        D::Story s;
        s.Sections = MakeArray<D::Section>({D::Section{sectionId, nullptr}});
        return s;
    };
    auto love = [](const char* code) {
        D::Love l;
        l.Code = code;
        return MakeArray<D::Love>({l});
    };
    auto hero = [](const char* code) {
        D::Hero h;
        h.Code = code;
        // The Hero row compares whole records, so a height that did not survive encoding and
        // decoding would fail it.
        h.Height = 160.5f;
        return h;
    };
    auto store = [](const char* icon) {
        D::Store st;
        st.Icon = icon;
        return MakeArray<D::Store>({st});
    };
    auto boost = [](std::int32_t limit) { return MakeArray<D::Ex>({D::Ex{limit, nullptr}}); };
    auto quests = [](D::MissionCategory c) {
        D::Quest q;
        q.Title = "q";
        q.Category = c;
        return MakeArray<D::Quest>({q});
    };
    // Works for a record type with a Code member. The record is taken by value, so
    // decltype(record) is the plain type and not a reference.
    auto coded = [](auto record, const char* code) {
        record.Code = code;
        return MakeArray<decltype(record)>({record});
    };

    // The lambdas capture the builders above by reference, so a row may be called only while this
    // test body runs. A category becomes part of the file name, as when SaveCategory::Silo leads
    // to boostSilo.bytes.
    const Case cases[] = {
        {"Chapter/1020.bytes", [&] { PutTable("Chapter/1020.bytes", chapter(1020)); },
         [&] { return MasterData::LoadChapter(1020) == chapter(1020); }},
        {"Story/MainStory.bytes", [&] { PutTable("Story/MainStory.bytes", story(4)); },
         [&] {
             // The main story has one fixed path, so the code must not enter it. If it did, the
             // loader would look in a folder that this row never writes.
             return MasterData::LoadStory(D::StoryCategory::MainStory, "ignored")
                        .Sections->at(0)
                        .Id == 4;
         }},
        {"Story/c01/LoveStory.bytes", [&] { PutTable("Story/c01/LoveStory.bytes", story(7)); },
         [&] {
             // Here the code is the folder and the category the file name: LoveStory with c01
             // reads Story/c01/LoveStory.bytes.
             return MasterData::LoadStory(D::StoryCategory::LoveStory, "c01").Sections->at(0).Id ==
                    7;
         }},
        {"Story/ev1/EventStory.bytes", [&] { PutTable("Story/ev1/EventStory.bytes", story(2)); },
         [&] {
             return MasterData::LoadStory(D::StoryCategory::EventStory, "ev1").Sections->at(0).Id ==
                    2;
         }},
        {"Love/c01.bytes", [&] { PutTable("Love/c01.bytes", love("c01")); },
         [&] { return MasterData::LoadLove(String("c01"))->at(0).Code == "c01"; }},
        {"Love/AfterStory.bytes", [&] { PutTable("Love/AfterStory.bytes", love("after")); },
         [&] { return MasterData::LoadLove(D::StoryCategory::AfterStory)->at(0).Code == "after"; }},
        {"Hero/c02.bytes", [&] { PutTable("Hero/c02.bytes", hero("c02")); },
         [&] { return MasterData::LoadHero("c02") == hero("c02"); }},
        {"storeGem.bytes", [&] { PutTable("storeGem.bytes", store("gem")); },
         [&] { return MasterData::LoadStore(D::StoreCategory::Gem)->at(0).Icon == "gem"; }},
        {"storeSpecial.bytes", [&] { PutTable("storeSpecial.bytes", store("sp")); },
         [&] { return MasterData::LoadStore(D::StoreCategory::Special)->at(0).Icon == "sp"; }},
        {"boostSilo.bytes", [&] { PutTable("boostSilo.bytes", boost(75)); },
         [&] { return MasterData::LoadBoost(D::SaveCategory::Silo)->at(0).Limit == 75; }},
        {"boostWarehouse.bytes", [&] { PutTable("boostWarehouse.bytes", boost(90)); },
         [&] { return MasterData::LoadBoost(D::SaveCategory::Warehouse)->at(0).Limit == 90; }},
        {"Mission/Multi.bytes",
         [&] { PutTable("Mission/Multi.bytes", quests(D::MissionCategory::Multi)); },
         [&] {
             // The category picks the file and is also stored in the quest, so the loaded value
             // itself tells which file it came from.
             return MasterData::LoadMission(D::MissionCategory::Multi)->at(0).Category ==
                    D::MissionCategory::Multi;
         }},
        {"Mission/Solo.bytes",
         [&] { PutTable("Mission/Solo.bytes", quests(D::MissionCategory::Solo)); },
         [&] {
             return MasterData::LoadMission(D::MissionCategory::Solo)->at(0).Category ==
                    D::MissionCategory::Solo;
         }},
        {"levels.bytes",
         [&] {
             // The 40 is the Exp that the check below expects back.
             PutTable("levels.bytes", MakeArray<D::Level>({D::Level{2, 40, 0, 0, 0}}));
         },
         [&] { return MasterData::LoadLevel()->at(0).Exp == 40; }},
        {"events.bytes", [&] { PutTable("events.bytes", coded(D::Event{}, "ev")); },
         [&] { return MasterData::LoadEvents()->at(0).Code == "ev"; }},
        {"actor.bytes", [&] { PutTable("actor.bytes", MakeArray<D::Hero>({hero("a")})); },
         [&] { return MasterData::LoadActor()->at(0).Code == "a"; }},
        {"animation.bytes",
         [&] {
             PutTable("animation.bytes", MakeArray<D::Animation>({D::Animation{"p", 3}}));
         },
         [&] { return MasterData::LoadAnimation()->at(0).FunctionID == 3; }},
        {"challenge.bytes", [&] { PutTable("challenge.bytes", coded(D::Badge{}, "b")); },
         [&] { return MasterData::LoadChallenge()->at(0).Code == "b"; }},
        {"tarvel.bytes", [&] { PutTable("tarvel.bytes", coded(D::UserItem{}, "home")); },
         [&] { return MasterData::LoadWorld()->at(0).Code == "home"; }},
        {"shop.bytes", [&] { PutTable("shop.bytes", coded(D::Item{}, "wheat")); },
         [&] { return MasterData::LoadShop()->at(0).Code == "wheat"; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // The cache is emptied for each row, so the row's own table is the only one there.
        // Otherwise a loader with a wrong path could still find a file left by an earlier row.
        fs::remove_all(cache_);
        fs::create_directories(cache_);
        c.put();
        // Stops when put wrote to another path than the row names, so that a mistake in the table
        // is not taken for a loader failure.
        ASSERT_TRUE(fs::exists(CachedPath(c.file)));
        // Capturing starts after the write, so the count below covers the load alone.
        LogCapture log;
        EXPECT_TRUE(c.loadAndCheck());
        EXPECT_EQ(log.Count(LogLevel::Error), 0u);
    }
}

// Loaders keep no decoded result between calls. Two calls give separate arrays with equal content,
// and a rewritten file shows in the next call without any reset.
TEST_F(MasterDataFiles, EveryCallDecodesAfresh) {
    PutTable("levels.bytes",
             MakeArray<D::Level>({D::Level{1, 0, 0, 0, 0}, D::Level{2, 40, 0, 0, 0}}));
    const auto a = MasterData::LoadLevel();
    const auto b = MasterData::LoadLevel();
    // Both pointers are dereferenced below, so a null one has to end the test here.
    ASSERT_TRUE(a && b);
    EXPECT_NE(a.get(), b.get());
    EXPECT_EQ(*a, *b);
    // A changed file is read by the next call.
    PutTable("levels.bytes", MakeArray<D::Level>({D::Level{1, 0, 0, 0, 0}}));
    // The file had two levels before and has one now; a remembered result would still give 2.
    EXPECT_EQ(MasterData::LoadLevel()->size(), 1u);
}

// The code is checked before any file is looked up. Only the main story, whose path has no code in
// it, accepts a null one.
TEST_F(MasterDataFiles, StoryOfACategoryOtherThanMainNeedsACode) {
    PutTable("Story/MainStory.bytes", D::Story{});
    LogCapture log;
    // A null string and an empty one are distinct values, and both must be refused.
    for (const String& code : {String(), String("")}) {
        EXPECT_THROW(MasterData::LoadStory(D::StoryCategory::LoveStory, code),
                     platform::ArgumentException);
        EXPECT_THROW(MasterData::LoadStory(D::StoryCategory::GachaStory, code),
                     platform::ArgumentException);
    }
    EXPECT_EQ(log.Count(LogLevel::Error), 0u);  // nothing was looked up
    // This load succeeds because the main story table was written at the top of the test.
    EXPECT_NO_THROW(MasterData::LoadStory(D::StoryCategory::MainStory, String()));
}

TEST_F(MasterDataFiles, ShopIsNoneWhenAbsentAndOtherTablesFail) {
    LogCapture log;
    // This must come first, while no shop.bytes exists; a later step writes one.
    EXPECT_EQ(MasterData::LoadShop(), nullptr);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "dataがない!!shop"));
    // Unlike the shop, these tables are required, so a missing file throws instead of giving null.
    EXPECT_THROW(MasterData::LoadLevel(), platform::ArgumentNullException);
    EXPECT_THROW(MasterData::LoadChapter(1), platform::ArgumentNullException);
    // Undecodable bytes fail with the decoder's error.
    PutCached("levels.bytes", BytesOf("\xc1"));
    EXPECT_THROW(MasterData::LoadLevel(), platform::FormatException);
    // The literal is in two parts because a, b and c are hex digits and would otherwise be read as
    // part of the escape.
    PutCached("shop.bytes", BytesOf("\xa3"
                                    "abc"));
    // Null stands for a missing shop file only; a file that is present but does not decode as a
    // shop table throws.
    EXPECT_THROW(MasterData::LoadShop(), platform::FormatException);
    // A value record refuses nil.
    PutCached("Chapter/1.bytes", BytesOf("\xc0"));
    EXPECT_THROW(MasterData::LoadChapter(1), platform::InvalidOperationException);
}

// A mission load turns a missing file, a wrong shape and a cut container into the same
// BadDataException. Its sign is the name of the cached file, so a handler can locate the file that
// failed.
TEST_F(MasterDataFiles, MissionFailuresCarryTheCachedFileName) {
    const auto check = [&](D::MissionCategory category, const char* file) {
        try {
            MasterData::LoadMission(category);
            // Reached only when the load returns. An exception of another type is not caught here
            // and fails the test as well.
            ADD_FAILURE() << "no failure for " << file;
        } catch (const Tarvel::BadDataException& e) {
            EXPECT_EQ(e.sign(), AssetManager::Sign(std::string(file)));
            // Joining the cache folder and the sign must give the exact path under which the
            // fixture stores the table.
            EXPECT_EQ(fs::path(cache_ / e.sign().str()), CachedPath(file));
        }
    };
    // Has to run before the last step, which writes this file.
    check(D::MissionCategory::Solo, "Mission/Solo.bytes");  // missing
    PutCached("Mission/Multi.bytes", BytesOf("\x91\x01"));  // an array of a non-map
    check(D::MissionCategory::Multi, "Mission/Multi.bytes");
    PutCached("Mission/Solo.bytes", BytesOf("\xc9\x00\x00\x00\x10\x63"));  // cut container
    check(D::MissionCategory::Solo, "Mission/Solo.bytes");
}

// These names end up in file paths, as Multi does in Mission/Multi.bytes, so renaming a member
// would make its loader look for another file.
TEST(MasterDataNames, EnumerationMembersNameTheFiles) {
    EXPECT_EQ(MasterData::Name(D::StoryCategory::NoneStory), "NoneStory");
    EXPECT_EQ(MasterData::Name(D::StoryCategory::GachaStory), "GachaStory");
    EXPECT_EQ(MasterData::Name(D::MissionCategory::Multi), "Multi");
    EXPECT_EQ(MasterData::Name(D::StoreCategory::Ticket), "Ticket");
    EXPECT_EQ(MasterData::Name(D::SaveCategory::Shop), "Shop");
    // A value that names no member is written as its number.
    EXPECT_EQ(MasterData::Name(static_cast<D::StoreCategory>(9)), "9");
    // The sign is kept when the number is negative.
    EXPECT_EQ(MasterData::Name(static_cast<D::MissionCategory>(-1)), "-1");
}

}  // namespace
}  // namespace coretest
