#pragma once
// A test screen over the own player record of the player-record tests (private
// folder, fixed clock, small item table), handed to the screens as their own
// record; the game-state manager is never created.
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
        ScreenServices::Get().PlaySE = [this](const std::string& se) { sounds.push_back(se); };
        ScreenServices::Get().OwnRecord = [this] { return record.user; };
    }
    void TearDown() override {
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
};

}  // namespace Tarvel::UI::testing
