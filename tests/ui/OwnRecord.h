#pragma once
// A test screen over the own player record of the player-record tests (private
// folder, fixed clock, small item table), installed as the game-state
// manager's own record.
#include "ScreenFixture.h"
#include "core/DataManager.h"
#include "tests/data/player/UserFixture.h"

namespace Tarvel::UI::testing {

// The player-record fixture's set-up and tear-down, run from another fixture.
class OwnRecord : public TarvelTest::UserTest {
  public:
    void Begin() { SetUp(); }
    void End() { TearDown(); }
    using UserTest::user;
    using UserTest::WriteTable;

  private:
    void TestBody() override {}
};

class OwnedScreenTest : public ScreenTest {
  protected:
    void SetUp() override {
        ScreenTest::SetUp();
        record.Begin();
        saved_ = DataManager::Instance().Owner;
        // The manager's first use loads the shop table; the tests' rows go back.
        DataManager::SetItems(TarvelTest::DefaultItems());
        DataManager::Instance().Owner = record.user;
        ScreenServices::Get().PlaySE = [this](const std::string& se) { sounds.push_back(se); };
    }
    void TearDown() override {
        DataManager::Instance().Owner = saved_;
        ScreenTest::TearDown();
        record.End();
    }
    ::Data::User& user() { return *record.user; }
    // Sets the held count of an item.
    void Hold(const char* code, std::int32_t count) {
        const auto now = user().GetItemCount(code);
        ::Data::UserAccess::userItemUpdate(user(), code, count - static_cast<std::int32_t>(now),
                                           true);
    }

    OwnRecord record;
    std::vector<std::string> sounds;

  private:
    std::shared_ptr<::Data::User> saved_;
};

}  // namespace Tarvel::UI::testing
