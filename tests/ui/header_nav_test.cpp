// The header bar: counts and bars from the own record, refreshed by its change
// topics; the storage areas' countdown; the event points; the store buttons.
#include <gtest/gtest.h>

#include "OwnRecord.h"
#include "platform/widgets/Button.h"
#include "ui/framework/Find.h"
#include "ui/framework/bars/HeaderNav.h"

namespace Tarvel::UI::testing {
namespace {

using platform::engine::SceneObject;

class HeaderNavTest : public OwnedScreenTest {
  protected:
    void SetUp() override {
        OwnedScreenTest::SetUp();
        user().SetMaxSilo(50);
        Hold("wheat", 30);
        Hold("corn", 20);
        user().Relation();
    }
    // A screen whose layout holds the header.
    void Build() {
        auto* o = platform::engine::Engine::CreateObject("Screen");
        BaseUI::InstantiateLayout("Components/Header", o);
        screen = o->AddComponent<TestScreen>();
        Frames(2);
        header = screen->headerNav();
        ASSERT_NE(header, nullptr);
    }
    SceneObject& H() { return header->Object(); }
    bool Shown(const char* path) { return H().Find(path)->ActiveSelf(); }
    // Runs frames on game time for that many seconds.
    static void Seconds(float s) {
        const double end = platform::engine::Engine::Time() + s;
        while (platform::engine::Engine::Time() < end) Frames(1);
    }
    TestScreen* screen = nullptr;
    HeaderNav* header = nullptr;
};

TEST_F(HeaderNavTest, AFullSiloShowsItsCountAndAFullBarAndFollowsTheCapacity) {
    Build();
    EXPECT_EQ(Text(H(), "Silo/Label"), "50/50");
    EXPECT_FLOAT_EQ(BarValue(H(), "Silo/Progress Bar"), 1.0f);
    EXPECT_FALSE(Shown("Silo"));
    user().SetMaxSilo(75);
    // The sound plays and the count changes while the area stays hidden.
    EXPECT_EQ(std::count(sounds.begin(), sounds.end(), "se_sairo_up"), 1);
    EXPECT_EQ(Text(H(), "Silo/Label"), "50/75");
    EXPECT_FALSE(Shown("Silo"));
}

TEST_F(HeaderNavTest, BalancesAndLevelComeFromTheOwnRecord) {
    user().SetCoin(TarvelTest::Amount(0, 1234567));
    user().SetGem(TarvelTest::Amount(3, 4));
    Build();
    EXPECT_EQ(Text(H(), "Box/Coin/Label"), "1234567");
    EXPECT_EQ(Text(H(), "Box/Gem/Label"), "7");
    EXPECT_EQ(Text(H(), "Lv/LvText/Value"), std::to_string(user().Lv().Lv));
    EXPECT_EQ(Text(H(), "Lv/Exp"),
              std::to_string(user().NowExp()) + "/" + std::to_string(user().NextExp()));
    user().SetCoin(TarvelTest::Amount(0, 5));
    EXPECT_EQ(Text(H(), "Box/Coin/Label"), "5");
    // Without an event the point area reads "-" with a full bar, and hides.
    EXPECT_EQ(Text(H(), "EP/Exp"), "-");
    EXPECT_FLOAT_EQ(BarValue(H(), "EP/Exp Bar"), 1.0f);
    EXPECT_FALSE(Shown("EP"));
    EXPECT_EQ(HeaderNav::EventPointText(30, 50), "30/50");
    EXPECT_EQ(HeaderNav::EventPointText(30, std::nullopt), "-");
}

TEST_F(HeaderNavTest, AStorageAreaHidesOneSecondAfterTheLastArrival) {
    Build();
    header->HideArea();  // hidden: no countdown starts
    header->ShowSiloArea();
    Seconds(2);
    EXPECT_TRUE(Shown("Silo"));
    header->HideArea();
    Seconds(0.6f);
    header->HideArea();  // a second icon arrives: the second starts again
    Seconds(0.6f);
    EXPECT_TRUE(Shown("Silo"));
    Seconds(0.6f);
    EXPECT_FALSE(Shown("Silo"));
}

TEST_F(HeaderNavTest, TheLoveAreaShowsOnlyACharacterMet) {
    Build();
    header->ShowLoveArea("nobody");
    EXPECT_FALSE(Shown("Love"));
    ::Data::UserHero hero;
    hero.Code = "org";
    hero.Lv = 3;
    user().Characters()->Add("org", hero);
    header->ShowLoveArea("org");
    EXPECT_TRUE(Shown("Love"));
    EXPECT_EQ(Text(H(), "Love/level/Level"), "3");
}

TEST_F(HeaderNavTest, StoreButtonsWorkOnlyOnceTheTutorialWasCompleteAtTheStart) {
    user().SetTutorialCode(::Data::TutorialCode::Tutorial1);
    Build();
    auto* coin = H().Find("Box/Coin/Button")->GetComponent<platform::widgets::Button>();
    EXPECT_FALSE(coin->Interactable());
    user().SetTutorialCode(::Data::TutorialCode::Complete);
    EXPECT_FALSE(coin->Interactable());
    EXPECT_FALSE(Shown("Box/TicketArea"));
    header->ShowTicketArea();
    EXPECT_TRUE(Shown("Box/TicketArea"));
}

}  // namespace
}  // namespace Tarvel::UI::testing
