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

}  // namespace
}  // namespace coretest
