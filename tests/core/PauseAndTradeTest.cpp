/*
 * Checks which notifications a pausing game schedules, what pausing and resuming do to the player
 * file and the device, and which trades are refused before a request goes out. The fixture gives a
 * user record a placement list that the test also holds, so a test places objects, switches
 * options on and compares the notices the app returns. Times are set relative to the platform
 * clock, and expected delays are whole seconds from now. The trade test works on the manager's own
 * record instead, with a scripted transport answering for the server.
 */
#include <gmock/gmock.h>

#include "core/App.h"
#include "foundation/Exceptions.h"
#include "platform/device/Notifications.h"
#include "tests/core/CoreFixture.h"

namespace coretest {
namespace {

using ::Data::ItemCategory;
using Tarvel::App;
using Tarvel::PendingNotification;

::Data::Item Row(const char* code, ItemCategory c, const char* name,
                 ::Data::SaveCategory save = ::Data::SaveCategory::Shop) {
    ::Data::Item i;
    i.Code = Tarvel::String(code);
    i.Category = c;
    i.Name = Tarvel::String(name);
    i.FixSecond = 3600;
    i.SaveCategory = save;
    return i;
}

class PauseTest : public CoreTest {
  protected:
    void SetUp() override {
        CoreTest::SetUp();
        Tarvel::DataManager::SetItems(
            {Row("field", ItemCategory::Field, "畑"), Row("apple", ItemCategory::Tree, "りんご"),
             Row("cow", ItemCategory::Barn, "牛舎"),
             Row("bakery", ItemCategory::Incubator, "パン屋"),
             Row("multi_board", ItemCategory::Unique, "掲示板"),
             Row("wheat", ItemCategory::Component, "小麦", ::Data::SaveCategory::Silo)});
        mapping_ = std::make_shared<::Data::User::MappingList>();
        // The record and the test share this list, so objects placed later are seen by the app
        // without setting it again.
        user_.SetMapping(mapping_);
        user_.SetTutorialCode(::Data::TutorialCode::Complete);
        user_.SetOption(std::make_shared<::Data::User::OptionDictionary>());
    }
    void TearDown() override {
        // The item table is static and would otherwise carry these rows into the next test.
        Tarvel::DataManager::SetItems({});
        CoreTest::TearDown();
    }
    double Now() const { return platform::Clock::Instance().UnixSeconds(); }
    ::Data::UserCrafting Slot(double secondsLeft) const {
        ::Data::UserCrafting s;
        // The cast drops the fraction: with the clock on a whole second, 59.9 seconds left is
        // stored as now + 59, the delay the test expects.
        s.FixTime = static_cast<std::int64_t>(Now() + secondsLeft);
        ::Data::Crafting recipe;
        recipe.Code = Tarvel::String("x");
        // This long recipe time appears in no expected delay, so a notice has to follow the slot's
        // FixTime and not the recipe.
        recipe.FixSecond = 100000;
        s.Serialize = recipe.Serialize();
        return s;
    }
    void Place(const char* code, std::vector<double> slots, std::int32_t state = 0,
               double fixIn = 0) {
        ::Data::UserItem u;
        u.Code = Tarvel::String(code);
        u.State = state;
        u.FixTime = static_cast<std::int64_t>(Now() + fixIn);
        u.Craftings = std::make_shared<std::vector<::Data::UserCrafting>>();
        for (double s : slots) u.Craftings->push_back(Slot(s));
        mapping_->Add(u);
    }
    void On(const char* option) {
        ::Data::Option o;
        o.Code = Tarvel::String(option);
        o.Flag = true;
        user_.Option()->Add(Tarvel::String(option), o);
    }

    ::Data::User user_;
    std::shared_ptr<::Data::User::MappingList> mapping_;
};

TEST_F(PauseTest, SixPassesInOrder) {
    // Fields share one notice, timed by the last to ripen: of 100, 900 and -50 seconds left, 900
    // counts.
    Place("field", {100});
    Place("field", {900});
    Place("field", {-50});
    Place("apple", {-10, -5});  // finished tree: nothing
    Place("apple", {59.9});     // truncated
    Place("cow", {300, 1200});
    Place("bakery", {}, 1, 500);  // under construction, no slot
    // A board's notice is due 14400 seconds after its FixTime, so one set 1000 seconds ago leaves
    // 13400.
    Place("multi_board", {}, 0, -1000);
    std::vector<PendingNotification> none = App::PauseNotifications(user_);
    EXPECT_TRUE(none.empty()) << "every option off";
    // Six options give five notices, because the bakery has no crafting slot for the incubator
    // option to report.
    for (const char* o : {"NotificationField", "NotificationTree", "NotificationBarn",
                          "NotificationIncubator", "NotificationBuiller", "NotificationMission"})
        On(o);
    EXPECT_THAT(App::PauseNotifications(user_),
                ::testing::ElementsAre(
                    PendingNotification{900, "畑の作物が全て収穫できるようになったルナ♪"},
                    PendingNotification{59, "りんごが収穫できるようになったルナ♪"},
                    PendingNotification{1200, "牛舎が収穫できるようになったルナ♪"},
                    PendingNotification{500, "パン屋の建築が完了したルナ♪なにか作ろう！"},
                    PendingNotification{13400, "遠い世界から依頼が来てるルナ♪"}));
}

TEST_F(PauseTest, FinishedFieldsAndOldBoardsScheduleNothing) {
    Place("field", {-5});
    // 14400 - 20000 is -5600, so this board's moment has passed and no notice may come out.
    Place("multi_board", {}, 0, -20000);
    On("NotificationField");
    On("NotificationMission");
    EXPECT_TRUE(App::PauseNotifications(user_).empty());
}

class CountingDevice : public Tarvel::IDeviceServices {
  public:
    int cancels = 0, launches = 0, scheduled = 0;
    void CancelAllNotifications() override { ++cancels; }
    void ReportLaunch() override { ++launches; }
    void ScheduleNotification(std::int64_t, const std::string&, const std::string&) override {
        ++scheduled;
    }
};

TEST_F(PauseTest, PauseSavesAndResumeCancelsAndReportsALaunch) {
    auto device = std::make_shared<CountingDevice>();
    auto previous = App::SetDeviceServices(device);
    App::EntryPoint();
    Pump(2);
    EXPECT_TRUE(App::IsInitialized());
    EXPECT_EQ(platform::engine::Engine::TargetFrameRate(), 30);
    const int launches = device->launches;
    std::error_code ec;
    // With the old file gone, its presence after the pause proves that the pause wrote it. The
    // error_code form keeps an absent file from throwing.
    fs::remove(::Data::User::UserPath(), ec);
    platform::engine::Engine::Pause();
    EXPECT_TRUE(fs::exists(::Data::User::UserPath()));
    platform::engine::Engine::Resume();
    // The count runs from the device's construction, so it takes in start-up as well as the
    // resume; launches are compared with the value noted before the pause.
    EXPECT_EQ(device->cancels, 2);
    EXPECT_EQ(device->launches, launches + 1);
    App::SetDeviceServices(previous);
}

TEST_F(PauseTest, TradeChecksCoinsItemAndRoomBeforeSending) {
    dm_->Owner->SetMaxSilo(100);
    auto inventory = std::make_shared<::Data::User::ItemDictionary>();
    ::Data::UserItem stock;
    stock.Code = Tarvel::String("wheat");
    stock.Count = 95;
    inventory->Add(stock.Code, stock);
    dm_->Owner->SetItem(inventory);
    ::Data::Property coins;
    coins.SetNonPurchase(50);
    dm_->Owner->SetCoin(coins);
    struct Case {
        const char* code;
        std::int64_t count;
        std::int64_t unit;
        const char* expect;  // null: accepted (sent)
    };
    // With 50 coins and 95 of 100 silo places used, 5 at 10 costs exactly 50 and fills the silo,
    // so both limits are inclusive. 5 at 11 costs 55, and 6 more would make 101. The apple has a
    // row but is a shop-stored tree, so being in the table is not enough to be traded.
    const std::vector<Case> cases = {
        {"wheat", 5, 10, nullptr}, {"wheat", 5, 11, "coin"}, {"wheat", 6, 1, "silo"},
        {"nothing", 1, 1, "code"}, {"apple", 1, 1, "code"},
    };
    // Serialized before any trade, so the reply still holds 50 coins and 95 wheat.
    const auto reply = dm_->Owner->SizedByteArray();
    transport_.respond = [&](const HttpCall&) { return Ok(reply); };
    for (const auto& c : cases) {
        // Forgets the calls of earlier cases, so that the emptiness check below speaks for this
        // case alone.
        transport_.Clear();
        ::Data::Wagon w;
        w.Code = Tarvel::String(c.code);
        w.Count = c.count;
        w.Coin = c.unit;
        Outcome o;
        o.Watch(dm_->Trade(0, w));
        Pump(8);
        // The "Trade" mark has to be released after a refusal as well as after a success, or the
        // next case could not start.
        EXPECT_FALSE(dm_->IsProcessed("Trade"));
        if (!c.expect) {
            EXPECT_EQ(transport_.Paths().back(), "users/trade");
            EXPECT_TRUE(o.completed);
            continue;
        }
        EXPECT_TRUE(transport_.Calls().empty()) << c.code;
        const std::string e = c.expect;
        const bool matches = (e == "coin" && Is<Tarvel::NotCoinException>(o.error)) ||
                             (e == "silo" && Is<Tarvel::MaxSiloException>(o.error)) ||
                             (e == "code" && Is<Tarvel::NotItemCodeException>(o.error));
        EXPECT_TRUE(matches) << c.code << " " << e;
    }
}

}  // namespace
}  // namespace coretest
