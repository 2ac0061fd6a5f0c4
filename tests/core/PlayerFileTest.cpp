#include <gtest/gtest.h>

#include <fstream>

#include "data/player/User.h"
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

}  // namespace
}  // namespace coretest
