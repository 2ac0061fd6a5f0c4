// The game-state manager's side of the own record: its item table, taking over
// a server copy, the displayed record, and saving on pause and at the end.
#include "core/DataManager.h"
#include "foundation/CoreExStory.h"
#include "platform/base/Log.h"
#include "platform/engine/Engine.h"
#include "serialization/layouts/UserLayout.h"
#include "tests/data/player/ServerCopy.h"
#include "tests/data/player/UserLevelFixture.h"

namespace TarvelTest {
namespace {

using Tarvel::DataManager;

class UserCopyTest : public UserTest {};

TEST_F(UserCopyTest, ItemTableFirstRowWinsAndLookupsNeverFail) {
    auto rows = DefaultItems();
    auto second = MakeItem("wheat", Data::ItemCategory::Tree);
    rows.push_back(second);
    DataManager::SetItems(rows);
    ASSERT_TRUE(DataManager::GetItem("wheat"));
    EXPECT_EQ(DataManager::GetItem("wheat")->Category, Data::ItemCategory::Component);
    EXPECT_FALSE(DataManager::GetItem("missing"));
    EXPECT_FALSE(DataManager::GetItem(Tarvel::String()));
    EXPECT_EQ(DataManager::Items().Count(), static_cast<std::int32_t>(DefaultItems().size()));
    DataManager::SetItems({});
    EXPECT_FALSE(DataManager::GetItem("wheat"));
}

TEST_F(UserCopyTest, TakingOverAServerCopyMutesAndAlwaysClearsTheFlag) {
    Recorder rec(*user);
    const auto bytes = ServerCopy()->SizedByteArray();
    DataManager::Load(bytes, user);
    EXPECT_FALSE(DataManager::isLoad);
    EXPECT_TRUE(rec.topics.empty());
    EXPECT_EQ(user->Name(), "Server");
    user->SetName("After");
    EXPECT_EQ(rec.topics, std::vector<Target>{Target::Name});

    // Bytes that do not decode change nothing.
    EXPECT_ANY_THROW(DataManager::Load(platform::codec::Bytes{0x93, 0x01}, user));
    EXPECT_FALSE(DataManager::isLoad);
    EXPECT_EQ(user->Name(), "After");
    EXPECT_ANY_THROW(DataManager::Load(platform::codec::Bytes{0xC0}, user));
    EXPECT_FALSE(DataManager::isLoad);
}

TEST_F(UserCopyTest, DisplayedRecordAndStoryPlaceholders) {
    auto& manager = DataManager::Instance();
    const auto savedOwner = manager.Owner;
    manager.Owner = user;
    user->SetName("ハナ");
    user->SetNickName("花屋");
    EXPECT_EQ(Tarvel::CoreEx::TarvelReplace("タルベル;の＜店の名前＞"), "ハナの花屋");

    auto friendRecord = std::make_shared<User>();
    friendRecord->SetName("Friend");
    manager.OtherDataLoad(friendRecord);
    EXPECT_FALSE(DataManager::IsOwner);
    EXPECT_EQ(manager.User(), friendRecord);
    EXPECT_EQ(Tarvel::CoreEx::TarvelReplace("タルベル;"), "Friend");
    manager.ChangeOwner();
    EXPECT_TRUE(DataManager::IsOwner);
    EXPECT_EQ(manager.User(), user);
    EXPECT_EQ(manager.Other, nullptr);
    manager.Owner = savedOwner;
}

// The manager is one engine component; it saves the own record on pause and,
// before the base hook's log line, when it ends.
TEST_F(UserCopyTest, ManagerSavesTheOwnRecordOnPauseAndAtTheEnd) {
    auto& manager = DataManager::Instance();
    EXPECT_EQ(&manager, &DataManager::Instance());
    EXPECT_EQ(manager.Object().Name(), "Tarvel.DataManager");
    const auto savedOwner = manager.Owner;
    manager.Owner = user;

    user->SetName("Paused");
    platform::engine::Engine::Pause();
    platform::engine::Engine::Resume();
    EXPECT_EQ(User::Load()->Name(), "Paused");

    user->SetName("Ended");
    std::vector<std::string> order;
    platform::engine::LogCapture log;
    platform::engine::Engine::DestroyImmediate(&manager.Object());
    for (const auto& e : log.Entries())
        if (e.message.rfind("save:", 0) == 0 || e.message == "Singloton OnDestroy")
            order.push_back(e.message.substr(0, 5));
    EXPECT_EQ(order, (std::vector<std::string>{"save:", "Singl"}));
    EXPECT_EQ(User::Load()->Name(), "Ended");
    manager.Owner = savedOwner;
}

// A server copy whose total passes the next threshold runs the rule on the own
// record; its level-up record is published even while the load flag mutes the
// topics.
TEST_F(UserLevelTest, ServerCopyReachingTheThresholdLevelsUp) {
    auto server = std::make_shared<User>();
    server->SetLv(Data::Level{1, 0, 0, 0, 0});
    server->SetNextLv(Data::Level{2, 100, 0, 1020, 0});
    Data::UserFieldAccess::Exp(*server, 150);
    Recorder rec(*user);
    Tarvel::DataManager::Load(server->SizedByteArray(), user);
    EXPECT_EQ(user->Lv().Lv, 2);
    EXPECT_EQ(user->Exp(), 150);
    EXPECT_EQ(LevelUps(rec), std::vector<std::int32_t>{2});
    EXPECT_TRUE(rec.topics.empty());
}

}  // namespace
}  // namespace TarvelTest
