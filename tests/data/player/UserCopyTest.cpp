// Server copies, the storage recount and the game-state manager's record slots.
#include "core/DataManager.h"
#include "foundation/CoreExStory.h"
#include "platform/base/Log.h"
#include "platform/engine/Engine.h"
#include "platform/widgets/Sound.h"
#include "serialization/layouts/UserLayout.h"
#include "tests/data/player/UserFixture.h"

namespace TarvelTest {
namespace {

using Tarvel::DataManager;
using UserPtr = std::shared_ptr<User>;

// A server copy with most fields changed and the given collections absent.
UserPtr ServerCopy() {
    auto u = std::make_shared<User>();
    u->SetId(99);
    u->SetUUID("server-uuid");
    u->SetName("Server");
    u->SetNickName("Shop");
    u->SetMaxSilo(200);
    u->SetMaxWarehouse(300);
    u->SetTutorialCode(Data::TutorialCode::Complete);
    u->SetMainChapterId(1010);
    u->SetCoin(Amount(0, 700));
    u->SetGem(Amount(1, 1));
    u->SetSe(Data::Audio{0.2f});
    u->SetIsBot(true);
    auto items = std::make_shared<User::ItemDictionary>();
    Data::UserItem wheat;
    wheat.Code = "wheat";
    wheat.Count = 12;
    items->Add("wheat", wheat);
    Data::UserItem egg;
    egg.Code = "egg";
    egg.Count = 4;
    items->Add("egg", egg);
    u->SetItem(items);
    return u;
}

class UserCopyTest : public UserTest {};

TEST_F(UserCopyTest, CopyWhileLoadingPublishesNothingAndTakesFieldsOver) {
    Recorder rec(*user);
    const auto copy = ServerCopy();
    DataManager::isLoad = true;
    user->Copy(*copy);
    DataManager::isLoad = false;
    EXPECT_TRUE(rec.topics.empty());
    EXPECT_TRUE(rec.behaviors.empty());  // no "TutorialCode" record while loading
    EXPECT_EQ(user->Id(), 99);
    EXPECT_EQ(user->UUID(), "server-uuid");
    EXPECT_EQ(user->Name(), "Server");
    EXPECT_EQ(user->Coin().Value(), 700);
    EXPECT_EQ(user->TutorialCode(), Data::TutorialCode::Complete);
    EXPECT_FALSE(user->IsBot());  // not taken over
    EXPECT_FLOAT_EQ(platform::widgets::Sound::EffectVolume(), 0.2f);
    EXPECT_EQ(user->SiloCount(), 12);  // recounted
    EXPECT_EQ(user->WarehouseCount(), 4);
    // Collections the copy lacks: new empty ones, except Mapping and Option.
    ASSERT_TRUE(user->Present());
    EXPECT_EQ(user->Present()->Count(), 0);
    EXPECT_TRUE(user->Wagon() && user->Badges() && user->Reader() && user->Follows() &&
                user->Followers() && user->Characters() && user->Events());
    EXPECT_FALSE(user->Mapping());
    EXPECT_FALSE(user->Option());
    // The copy's collections now report to the own record.
    copy->Item()->Add("corn", Data::UserItem{});
    EXPECT_EQ(rec.topics, std::vector<Target>{Target::Item});
}

TEST_F(UserCopyTest, CopyAtTheTopLevelKeepsTheOwnExperience) {
    user->SetLv(Data::Level{3, 300, 0, 0, 0});
    user->SetNextLv(Data::Level{4, 900, 0, 0, 0});
    user->SetExp(350);
    auto copy = ServerCopy();
    copy->SetLv(Data::Level{9, 9000, 0, 0, 0});
    Data::UserFieldAccess::Exp(*copy, 9500);
    user->Copy(*copy);
    EXPECT_EQ(user->Lv().Lv, 9);
    EXPECT_FALSE(user->NextLv());
    EXPECT_EQ(user->Exp(), 350);
}

TEST_F(UserCopyTest, CopyAdvancesChallengesOnTheListHeldBeforeTheCopy) {
    Data::Badge spread;
    spread.Code = "spread_silo";
    spread.Goal = Tarvel::MakeArray<Data::Goal>();
    const auto ownBadges = user->Badges();
    ownBadges->Add(spread);
    DataManager::isLoad = true;
    user->Copy(*ServerCopy());
    DataManager::isLoad = false;
    EXPECT_EQ(ownBadges->Get(0).Progress, 1);
    EXPECT_NE(user->Badges(), ownBadges);  // replaced by the copy's (new, empty) list
}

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

}  // namespace
}  // namespace TarvelTest
