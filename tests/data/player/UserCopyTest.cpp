// Server copies and the storage recount.
#include "data/GameState.h"
#include "foundation/CoreExStory.h"
#include "platform/base/Log.h"
#include "platform/engine/Engine.h"
#include "platform/widgets/Sound.h"
#include "serialization/layouts/UserLayout.h"
#include "tests/data/player/ServerCopy.h"
#include "tests/data/player/UserFixture.h"

namespace TarvelTest {
namespace {

using Tarvel::GameState;

class UserCopyTest : public UserTest {};

TEST_F(UserCopyTest, CopyWhileLoadingPublishesNothingAndTakesFieldsOver) {
    Recorder rec(*user);
    const auto copy = ServerCopy();
    // The flag is global and changes how Copy behaves, so it goes back to false right after the
    // call. TearDown clears it too, which covers a Copy that throws.
    GameState::isLoad = true;
    user->Copy(*copy);
    GameState::isLoad = false;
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
    // Writes the field past SetExp, so no level rule of the setter can change the 9500 the copy
    // arrives with.
    Data::UserFieldAccess::Exp(*copy, 9500);
    user->Copy(*copy);
    EXPECT_EQ(user->Lv().Lv, 9);
    EXPECT_FALSE(user->NextLv());
    // The record ends without a next level, and in that case it keeps its own 350 and does not
    // take over 9500.
    EXPECT_EQ(user->Exp(), 350);
}

TEST_F(UserCopyTest, CopyAdvancesChallengesOnTheListHeldBeforeTheCopy) {
    Data::Badge spread;
    spread.Code = "spread_silo";
    spread.Goal = Tarvel::MakeArray<Data::Goal>();
    // Keeps the old list alive beyond the copy: user lets go of it when it takes the new one, and
    // the check on Progress below still reads it.
    const auto ownBadges = user->Badges();
    ownBadges->Add(spread);
    GameState::isLoad = true;
    user->Copy(*ServerCopy());
    GameState::isLoad = false;
    // The step was counted even with isLoad set and before the lists were swapped, so the old list
    // went from 0 to 1.
    EXPECT_EQ(ownBadges->Get(0).Progress, 1);
    EXPECT_NE(user->Badges(), ownBadges);  // replaced by the copy's (new, empty) list
}

}  // namespace
}  // namespace TarvelTest
