// The tutorial panel: the placed-object watcher, the delayed steps and the
// level milestones.
#include <set>

#include "PanelScreenFixture.h"
#include "foundation/CoreEx.h"
#include "map/objects/Barn.h"
#include "platform/device/Services.h"
#include "platform/engine/Prefs.h"
#include "platform/widgets/Slider.h"
#include "platform/widgets/Toggle.h"
#include "platform/widgets/Tween.h"
#include "ui/framework/cells/FarmCells.h"

namespace Tarvel::UI::testing {
namespace {

using C = ::Data::ItemCategory;
using TC = ::Data::TutorialCode;

TEST_F(FarmPanelsTest, PlacedObjectWatcherTable) {
    struct Case {
        TC code;
        std::vector<const char*> placed;
        std::optional<TC> next;
    };
    const std::vector<Case> cases = {
        {TC::Tutorial2, {}, TC::Tutorial3},
        {TC::Tutorial9, {"bakery_house"}, TC::Tutorial10},
        {TC::Tutorial9, {"field"}, std::nullopt},
        {TC::Tutorial15, {"bench"}, std::nullopt},
        {TC::Tutorial15, {"bench", "bench"}, TC::Tutorial16},
        {TC::Tutorial20,
         {"field", "field", "field", "field", "field", "field", "field", "field"},
         std::nullopt},
        {TC::Tutorial20,
         {"field", "field", "field", "field", "field", "field", "field", "field", "field"},
         TC::Tutorial21},
        {TC::Tutorial25, {"mixer_house"}, TC::Tutorial26},
        {TC::Tutorial4, {"field"}, std::nullopt},
    };
    for (const auto& c : cases) {
        own->SetMapping(std::make_shared<::Data::User::MappingList>());
        for (const char* code : c.placed) {
            ::Data::UserItem e;
            e.Code = String(code);
            own->Mapping()->Add(e);
        }
        own->SetTutorialCode(c.code);
        EXPECT_EQ(Farm::TutorialPanel::MapProgress(*own), c.next) << static_cast<int>(c.code);
    }
}

TEST_F(FarmPanelsTest, StepRunsAfterTheDelayAndNotOnceTheScreenIsGone) {
    own->SetTutorialCode(TC::Tutorial4);
    auto* farm = MakeFarm();
    farm->Tutorial().showTutorialDialog(1.4);
    Seconds(1.0);
    EXPECT_FALSE(DialogOpen(farm, "TutorialDialog25"));
    Seconds(0.6);
    EXPECT_TRUE(DialogOpen(farm, "TutorialDialog25"));

    // Two code changes within the delay open the later step's page once.
    BaseDialog::allClose();
    Settle();
    own->SetTutorialCode(TC::Tutorial4);
    farm->Tutorial().showTutorialDialog(1.4);
    Seconds(0.5);
    own->SetTutorialCode(TC::Tutorial5);
    farm->Tutorial().showTutorialDialog(1.4);
    Seconds(1.0);
    EXPECT_FALSE(DialogOpen(farm, "TutorialDialog3"));
    Seconds(0.6);
    EXPECT_TRUE(DialogOpen(farm, "TutorialDialog3"));
    farm->GetDialog("TutorialDialog3")->Close();
    Seconds(2.0);
    EXPECT_FALSE(DialogOpen(farm, "TutorialDialog3"));

    // A step whose screen went away before the delay does nothing.
    BaseDialog::allClose();
    Settle();
    farm->Tutorial().showTutorialDialog(1.4);
    platform::engine::Engine::Destroy(&farm->Object());
    EXPECT_NO_FATAL_FAILURE(Seconds(2.0));
}

TEST_F(FarmPanelsTest, MilestonesRunForTheLevelReachedACrossedSevenOnlyRaisesTheCode) {
    own->SetLv(Level(6));
    own->SetTutorialCode(TC::Tutorial26);
    auto* farm = MakeFarm();
    own->SetLv(Level(8));  // 6 -> 8 crosses 7
    farm->Tutorial().LevelMilestones();
    EXPECT_EQ(own->TutorialCode(), TC::Tutorial27);

    // Crossing 7 again later never lowers a completed tutorial.
    own->SetTutorialCode(TC::Complete);
    farm->Tutorial().milestoneLevel = 6;
    farm->Tutorial().LevelMilestones();
    EXPECT_EQ(own->TutorialCode(), TC::Complete);

    // 8 -> 10: the friends-tab milestone only; the level-9 page never shows.
    own->SetLv(Level(10));
    farm->Tutorial().LevelMilestones();
    Settle();
    EXPECT_TRUE(DialogOpen(farm, "TutorialDialog16"));
    farm->GetDialog("TutorialDialog16")->Close();
    Settle();
    EXPECT_FALSE(DialogOpen(farm, "TutorialDialog48"));
    EXPECT_TRUE(farm->BuildMenu().NavView()->Find("Tab/btn_friend")->ActiveSelf());
}

// The friends tab's first opening loads the likes list under the loading
// overlay, whose bar follows the download.
}  // namespace
}  // namespace Tarvel::UI::testing
