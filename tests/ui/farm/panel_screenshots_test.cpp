// Pictures of the small farm dialogs and of the farm screen's wagon view,
// event panel, build menu and visit bar, written to <build>/screenshots/.
#include "PanelScreenFixture.h"
#include "tests/ui/Shots.h"
#include "ui/farm/dialogs/FarmDialogs.h"

namespace Tarvel::UI::testing {
namespace {

// Fills a farm with enough goods and wagon rows to make the dialogs worth looking at, then opens
// one dialog or view at a time, lets it settle, writes its picture and closes it again. The build
// menu comes last, outside the table. Pictures are written but not compared, so a changed look
// does not fail the test.
TEST_F(FarmPanelsTest, ScreenshotsOfTheFarmDialogsAndViews) {
    own->SetName(String("ミオ"));
    // One row for each look of a wagon slot: empty, on sale and sold.
    own->Wagon()->Add(::Data::Wagon{String("w0"), String(""), 0, 0, 0, {}});
    own->Wagon()->Add(
        ::Data::Wagon{String("w1"), String("apple"), 3, 7, 0, ::Data::WagonState::Shipping});
    own->Wagon()->Add(
        ::Data::Wagon{String("w2"), String("milk"), 2, 5, 0, ::Data::WagonState::Sold});
    Give("apple", 4);
    Give("wheat", 2);
    Give("joro", 2);
    Give("tank", 1);
    auto* farm = MakeFarm();
    struct Shot {
        std::string name;
        std::function<void()> open;
    };
    // Returns a function that opens the dialog later, in its turn in the loop. Name and parameter
    // are captured by value because they are gone by then.
    auto dialog = [farm](const std::string& name, Parameter p = {}) {
        return [farm, name, p] { farm->GetDialog(name)->Open(ShowKind::Scale, p); };
    };
    ::Data::Goal goal;
    goal.Description = String("小麦を10回収穫しよう");
    const std::vector<Shot> shots = {
        {"DecoBoostDialog", dialog("DecoBoostDialog")},
        {"TupleDialog", dialog("TupleDialog", MapObjects::Tuple::SendParam{15, 0, 2})},
        {"WagonDialog", dialog("WagonDialog", std::int32_t{0})},
        {"ItemDetailDialog", dialog("ItemDetailDialog", *DataManager::GetItem("hair_a"))},
        {"ChallengeUpDialog", dialog("ChallengeUpDialog", goal)},
        {"WagonView", [farm] { farm->Wagon().OpenWagon({}, 0); }},
        {"EventPanel", [farm] { farm->Event().showEvent(); }},
    };
    for (const auto& s : shots) {
        s.open();
        Settle();
        WriteShot("farm_panels_" + s.name);
        BaseDialog::allClose();
        // These two are views, not dialogs, so they are hidden by hand to keep them out of the
        // next picture.
        if (auto* w = farm->Wagon().wagonView.Get()) w->SetActive(false);
        if (auto* e = farm->Event().eventView.Get()) e->SetActive(false);
        Settle();
    }
    farm->BuildMenu().NavView()->SetActive(true);
    farm->BuildMenu().openNav(std::nullopt);
    Settle();
    WriteShot("farm_panels_BuildMenu");
    EXPECT_TRUE(std::filesystem::exists(ShotPath("farm_panels_WagonView")));
}

}  // namespace
}  // namespace Tarvel::UI::testing
