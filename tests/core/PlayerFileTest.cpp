#include <gtest/gtest.h>

#include <chrono>
#include <fstream>

#include "data/player/User.h"
#include "platform/base/Clock.h"
#include "platform/base/Log.h"
#include "tests/core/CoreFixture.h"

namespace coretest {
namespace {

using platform::engine::LogCapture;
using platform::engine::LogLevel;

// A player file that does not decode is kept aside and a new record starts;
// the start-up load says where the old file went.
TEST_F(CoreTest, AnUndecodablePlayerFileIsKeptAsideAndNamedInTheLog) {
    {
        std::ofstream out(::Data::User::UserPath(), std::ios::binary);
        out << "not a player record";
    }
    // A slot of its own: the manager's own record keeps its subscriptions.
    std::shared_ptr<::Data::User> slot;
    LogCapture log;
    Tarvel::DataManager::MyDataLoad(slot);
    const std::string kept = slot->KeptPlayerFile();
    ASSERT_FALSE(kept.empty());
    EXPECT_TRUE(fs::exists(kept));
    EXPECT_TRUE(log.Contains(LogLevel::Warning, kept));

    // A readable file starts quietly.
    slot->Save();
    LogCapture quiet;
    Tarvel::DataManager::MyDataLoad(slot);
    EXPECT_TRUE(slot->KeptPlayerFile().empty());
    EXPECT_FALSE(quiet.Contains(LogLevel::Warning, "player file"));
    slot->Dispose();
}

// A save stamps the file with the game's clock as it replaces it, so a
// process killed afterwards leaves that time on it (a resumed device's
// clock goes on from there).
TEST_F(CoreTest, ASaveStampsThePlayerFileWithTheGameClock) {
    platform::Clock::Instance().SetUnixSeconds(3786912000.25);  // 2090-01-01
    std::shared_ptr<::Data::User> slot;
    Tarvel::DataManager::MyDataLoad(slot);
    slot->Save();
    const auto stamp =
        std::chrono::file_clock::to_sys(fs::last_write_time(::Data::User::UserPath()));
    EXPECT_NEAR(std::chrono::duration<double>(stamp.time_since_epoch()).count(), 3786912000.25,
                1e-3);
    slot->Dispose();
}

// Times no date-time can hold (before the year 1, after 9999) would make the
// farm's objects fail on every frame: a record holding one is refused where
// it is read, naming the object; the first and last second of the range pass.
TEST_F(CoreTest, ARecordWithATimeOutsideTheYears1To9999IsRefusedWhereItIsRead) {
    struct Case {
        std::int64_t placed, slot;
        bool refused;
    };
    const Case cases[] = {
        {1'000'000'000'000'000, 0, true},
        {-1'000'000'000'000'000, 0, true},
        {0, 1'000'000'000'000'000, true},
        {0, -1'000'000'000'000'000, true},
        {253402300800, 0, true},
        {-62135596801, 0, true},
        {253402300799, -62135596800, false},
        {1714554000, 1714554060, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.placed) + " " + std::to_string(c.slot));
        ::Data::User u;
        u.SetMapping(std::make_shared<::Data::User::MappingList>());
        ::Data::UserItem placed;
        placed.Code = "tree_apple";
        placed.FixTime = c.placed;
        ::Data::UserCrafting slot;
        slot.FixTime = c.slot;
        placed.Craftings = Tarvel::MakeArray<::Data::UserCrafting>({slot});
        u.Mapping()->Add(::Data::UserItem{});
        u.Mapping()->Add(placed);
        const auto bytes = u.SizedByteArray();
        if (!c.refused) {
            EXPECT_EQ(::Data::User::Deserialize(bytes, false)->Mapping()->Get(1).FixTime, c.placed);
            continue;
        }
        try {
            ::Data::User::Deserialize(bytes, false);
            ADD_FAILURE() << "decoded";
        } catch (const platform::FormatException& e) {
            EXPECT_NE(std::string(e.what()).find("placed object 1 (tree_apple)"), std::string::npos)
                << e.what();
            EXPECT_NE(std::string(e.what()).find("outside the years 1 to 9999"), std::string::npos)
                << e.what();
        }
    }
}

}  // namespace
}  // namespace coretest
