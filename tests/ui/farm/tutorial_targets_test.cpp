// The farm screen on a farm of the shipped map objects: the
// tutorial steps and level milestones find each placed object of their kind
// by the scene search and move the map camera onto it once their page has
// closed; the tutorial's hint tile follows the code.
#include "FarmFixture.h"
#include "ui/farm/TutorialPanel.h"
#include "ui/framework/cells/BoardCells.h"

namespace Tarvel::UI::testing {
namespace {

using ::Data::TutorialCode;
using Farm::FarmTarget;

class TutorialTargetsTest : public FarmTest {
  protected:
    void SetUp() override {
        FarmTest::SetUp();
        auto rows = Items();
        for (const char* code : {"wish_board", "multi_board", "wagon", "beach"})
            rows.push_back(MakeItem(code, C::Unique));
        rows.push_back(MakeItem("cow_house", C::Barn));
        for (auto& r : rows)
            if (!r.Levels || r.Levels->empty()) r.Levels = Unlock(1);
        DataManager::SetItems(rows);
    }
    // A placed entry and its object from the shipped map template, standing
    // at its own spot on the map.
    SceneObject* Put(const char* code, float x, float y) {
        const std::int32_t index = Place(code);
        auto* o = platform::engine::Templates::Instantiate(std::string("templates/map/") + code,
                                                           &map->foreground()->Object());
        EXPECT_NE(o, nullptr) << code;
        if (!o) return nullptr;
        if (auto* mo = o->GetComponent<MapObjects::MapObject>()) mo->Index = index;
        o->GetTransform().SetPosition({x, y, 0});
        return o;
    }
    platform::engine::Vector3 CameraAt() const {
        return map->MapCamera()->Object().GetTransform().Position();
    }
    // Closes the tutorial page and lets the pan run.
    void ClosePage(MapUI& ui, int page) {
        auto* d = ui.GetDialog("TutorialDialog" + std::to_string(page));
        ASSERT_TRUE(d && d->IsActive()) << page;
        d->Close();
        Settle();
    }
};

TEST_F(TutorialTargetsTest, StepsAndMilestonesPanToThePlacedObjectsOfTheirKind) {
    own->SetTutorialCode(TutorialCode::Tutorial5);
    MapUI* ui = MakeFarm();
    SceneObject* barn = Put("chicken_house", 2, -3);
    SceneObject* cows = Put("cow_house", 3, 4);
    SceneObject* bakery = Put("bakery_house", -3, 2);
    SceneObject* wish = Put("wish_board", -2, 4);
    SceneObject* mission = Put("multi_board", -4, 6);
    SceneObject* wagon = Put("wagon", 4, -10);
    SceneObject* beach = Put("beach", 7, 7);
    Settle();
    BaseDialog::allClose();
    Settle();
    Farm::TutorialPanel& tutorial = ui->Tutorial();

    const struct {
        FarmTarget target;
        SceneObject* object;
    } found[] = {{FarmTarget::Barn, barn},
                 {FarmTarget::CowHouse, cows},
                 {FarmTarget::Incubator, bakery},
                 {FarmTarget::QuestBoard, wish},
                 {FarmTarget::MissionBoard, mission},
                 {FarmTarget::Wagon, wagon},
                 {FarmTarget::Beach, beach},
                 {FarmTarget::Mountain, nullptr},
                 {FarmTarget::Fishing, nullptr},
                 {FarmTarget::Pond, nullptr},
                 {FarmTarget::ShibaPatch, nullptr}};
    for (const auto& f : found)
        EXPECT_EQ(ui->FindTarget(f.target), f.object) << static_cast<int>(f.target);

    // A tutorial step: its page, then the pan to the object of its kind.
    const struct {
        TutorialCode code;
        int page;
        SceneObject* object;
    } steps[] = {{TutorialCode::Tutorial6, 26, barn},
                 {TutorialCode::Tutorial10, 7, bakery},
                 {TutorialCode::Tutorial17, 15, wish}};
    for (const auto& s : steps) {
        SCOPED_TRACE(s.page);
        tutorial.RunTutorialStep(s.code);
        Settle();
        ClosePage(*ui, s.page);
        EXPECT_FLOAT_EQ(CameraAt().x, s.object->GetTransform().Position().x);
        EXPECT_FLOAT_EQ(CameraAt().y, s.object->GetTransform().Position().y);
        BaseDialog::allClose();
        Settle();
    }
    // Step 23 has no page: the finger goes to the cow barn at once.
    tutorial.RunTutorialStep(TutorialCode::Tutorial23);
    Settle();
    EXPECT_FLOAT_EQ(CameraAt().x, 3);
    EXPECT_FLOAT_EQ(CameraAt().y, 4);

    // Level milestones: the page, then the pan; a kind the farm lacks leaves
    // the camera where it is.
    const struct {
        std::int64_t level;
        int page;
        SceneObject* object;
    } milestones[] = {{20, 33, mission}, {25, 34, beach}, {30, 35, nullptr}};
    for (const auto& m : milestones) {
        SCOPED_TRACE(m.level);
        const auto before = CameraAt();
        tutorial.milestoneLevel = m.level - 1;
        own->SetLv(Level(m.level));
        tutorial.LevelMilestones();
        Settle();
        ClosePage(*ui, m.page);
        const auto expected = m.object ? m.object->GetTransform().Position() : before;
        EXPECT_FLOAT_EQ(CameraAt().x, expected.x);
        EXPECT_FLOAT_EQ(CameraAt().y, expected.y);
        BaseDialog::allClose();
        Settle();
    }
}

TEST_F(TutorialTargetsTest, Step15ShowsTheMapsHintTile) {
    own->SetTutorialCode(TutorialCode::Tutorial14);
    MapUI* ui = MakeFarm();
    map->Load();
    Settle();
    SceneObject* tile = map->hintTile();
    ASSERT_NE(tile, nullptr);
    EXPECT_FALSE(tile->ActiveSelf());
    own->SetTutorialCode(TutorialCode::Tutorial15);
    tile->SetActive(false);
    ui->Tutorial().RunTutorialStep(TutorialCode::Tutorial15);
    EXPECT_TRUE(tile->ActiveSelf());
    own->SetTutorialCode(TutorialCode::Tutorial16);
    MapUI::CheckHintTile();
    EXPECT_FALSE(tile->ActiveSelf());
}

// The wish board's offer icons in the shipped layout carry the hint
// component: the hint shows while an icon is pressed and hides on the click.
TEST_F(TutorialTargetsTest, TheWishBoardsOfferIconsShowTheirHintWhilePressed) {
    MapUI* ui = MakeFarm();
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        SceneObject* offer = ui->Object().Find("SoloBoard/Detail/offer" + std::to_string(i));
        ASSERT_NE(offer, nullptr);
        auto* hint = offer->Find("Hint");
        auto* c = offer->GetComponent<Cells::Offer>();
        ASSERT_TRUE(hint && c);
        EXPECT_FALSE(hint->ActiveSelf());
        c->HandlePress(true);
        EXPECT_TRUE(hint->ActiveSelf());
        c->HandleClick();
        EXPECT_FALSE(hint->ActiveSelf());
    }
}

}  // namespace
}  // namespace Tarvel::UI::testing
