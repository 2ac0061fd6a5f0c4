// The farm screen built bare (no layout of its own): its panels make their
// parts, and the screen answers for them.
#include <functional>
#include <utility>

#include "PanelScreenFixture.h"
#include "ui/farm/MapUI.h"
#include "ui/farm/TutorialPanel.h"
#include "ui/farm/views/BuildMenuPanel.h"
#include "ui/farm/views/WagonPanel.h"
#include "ui/framework/Find.h"

namespace Tarvel::UI::testing {
namespace {

TEST_F(FarmPanelsTest, TheBareScreenAnswersForItsPanels) {
    own->SetTutorialCode(::Data::TutorialCode::Complete);
    own->Wagon()->Add(::Data::Wagon{String("w0"), String(""), 0, 0, 0, {}});
    auto rows = Items();
    auto wagon = MakeItem("wagon", ::Data::ItemCategory::Unique, ::Data::SaveCategory::Shop);
    wagon.Levels = MakeArray<::Data::ItemLevel>({::Data::ItemLevel{1, 1}});
    rows.push_back(wagon);
    DataManager::SetItems(rows);
    ::Data::UserItem placed;
    placed.Code = String("wagon");
    own->Mapping()->Add(placed);
    RegisterFarmScreen();
    // No music: the process-wide audio object may be gone with an earlier
    // test's engine reset.
    auto music = std::exchange(ScreenServices::Get().PlayBgm, [](const std::string&) {});
    struct Restore {
        std::function<void(const std::string&)>& slot;
        std::function<void(const std::string&)> saved;
        ~Restore() { slot = std::move(saved); }
    } restore{ScreenServices::Get().PlayBgm, std::move(music)};
    // The bare screen lacks the map's pop-ups, balloons, boards and visit bar.
    ScopedMissingPartHandler bare([](const std::string&) {});
    auto* o = platform::engine::Engine::CreateObject("MapUI");
    auto* ui = o->AddComponent<MapUI>();
    Frames(2);
    ASSERT_NE(ui->BuildMenu().NavView(), nullptr);
    ASSERT_NE(ui->Wagon().wagonView.Get(), nullptr);

    EXPECT_FALSE(ui->IsMapAction());
    ui->Wagon().OpenWagon({}, 0);
    Settle();
    EXPECT_TRUE(ui->IsMapAction());
    EXPECT_EQ(Text(*ui->Wagon().wagonView.Get(), "Title"),
              platform::Format("{0}のお店", own->Name().str()));

    ui->Tutorial().showTapPlease({10, 20, 0}, {0, 50, 0});
    ASSERT_NE(ui->Tutorial().TapPleaseHint(), nullptr);
    EXPECT_TRUE(ui->Tutorial().TapPleaseHint()->ActiveSelf());
    ui->Tutorial().TutorialHelperDisabled();
    EXPECT_FALSE(ui->Tutorial().TapPleaseHint()->ActiveSelf());
}

}  // namespace
}  // namespace Tarvel::UI::testing
