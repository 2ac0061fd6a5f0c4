#include <gtest/gtest.h>

#include <fstream>

#include "data/player/User.h"
#include "platform/engine/Log.h"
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
    LogCapture log;
    Tarvel::DataManager::MyDataLoad(dm_->Owner);
    const std::string kept = dm_->Owner->KeptPlayerFile();
    ASSERT_FALSE(kept.empty());
    EXPECT_TRUE(fs::exists(kept));
    EXPECT_TRUE(log.Contains(LogLevel::Warning, kept));

    // A readable file starts quietly.
    dm_->Owner->Save();
    LogCapture quiet;
    Tarvel::DataManager::MyDataLoad(dm_->Owner);
    EXPECT_TRUE(dm_->Owner->KeptPlayerFile().empty());
    EXPECT_FALSE(quiet.Contains(LogLevel::Warning, "player file"));
}

}  // namespace
}  // namespace coretest
