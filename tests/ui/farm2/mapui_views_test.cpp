// The farm screen controller with the farm views bound to its fields.
#include <functional>
#include <utility>

#include "FarmViewsFixture.h"
#include "ui/farm/MapUI.h"
#include "ui/farm/views/MapUIViews.h"

namespace Tarvel::UI::testing {
namespace {

TEST_F(FarmViewsTest, TheControllerSharesItsFieldsWithTheViews) {
    own->SetTutorialCode(::Data::TutorialCode::Complete);
    // The wagon list, the item row and the placed object are all set up before the controller is
    // created, because it builds its views from them.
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
    auto music = std::exchange(MapUI::MusicPlayer(), [](const std::string&) {});
    struct Restore {
        std::function<void(const std::string&)>& slot;
        std::function<void(const std::string&)> saved;
        ~Restore() { slot = std::move(saved); }
    } restore{MapUI::MusicPlayer(), std::move(music)};
    auto* o = platform::engine::Engine::CreateObject("MapUI");
    auto* ui = o->AddComponent<MapUI>();
    Frames(2);
    auto& views = ViewsOf(*ui);
    ASSERT_NE(ui->navView.Get(), nullptr);
    // Both sides must reach the very same object, not two equal ones; otherwise a view opened by
    // one would be unknown to the other.
    EXPECT_EQ(views.navRef().Get(), ui->navView.Get());
    ASSERT_NE(ui->wagonView.Get(), nullptr);
    EXPECT_EQ(ui->tapPleaseAnimation.Get(), views.tapPlease().Get());

    // An open wagon view counts as a map action, so the controller answers differently before and
    // after opening it.
    EXPECT_FALSE(ui->IsMapAction());
    ui->OpenWagon({}, 0);
    Settle();
    EXPECT_TRUE(ui->IsMapAction());
    EXPECT_EQ(Text(*ui->wagonView.Get(), "Title"),
              platform::Format("{0}のお店", own->Name().str()));

    ui->showTapPlease({10, 20, 0}, {0, 50, 0});
    ASSERT_NE(ui->tapPleaseAnimation.Get(), nullptr);
    EXPECT_TRUE(ui->tapPleaseAnimation.Get()->ActiveSelf());
    // The hint is only hidden. The object stays alive, which the next line relies on when it reads
    // the pointer.
    ui->TutorialHelperDisabled();
    EXPECT_FALSE(ui->tapPleaseAnimation.Get()->ActiveSelf());
}

}  // namespace
}  // namespace Tarvel::UI::testing
