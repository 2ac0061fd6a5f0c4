// The book and medicine scenes' screens over their layouts, stepped frame by
// frame, with a screenshot of each.
#include <gtest/gtest.h>

#include "platform/engine/Engine.h"
#include "platform/widgets/Sprite.h"
#include "tests/ui/ScreenFixture.h"
#include "tests/ui/Shots.h"
#include "ui/story/SpecialScreens.h"
#include "ui/story/StoryUI.h"

namespace Tarvel::UI::testing {
namespace {

using platform::engine::Engine;

class SpecialScreensTest : public ScreenTest {
  protected:
    void SetUp() override {
        ScreenTest::SetUp();
        StoryUI::isSpacalAnimation = true;
        ScreenServices::Get().PlaySE = [this](const std::string& s) { calls.push_back(s); };
    }
    void TearDown() override {
        StoryUI::isSpacalAnimation = false;
        DrugAnimationRoot::DrugAnimationCallBack = nullptr;
        ScreenTest::TearDown();
    }
    static void Seconds(double s) {
        const double end = Engine::Time() + s;
        while (Engine::Time() < end - 1e-6) Frames(1);
    }
};

TEST_F(SpecialScreensTest, TheBookLeafsPageByPageAndClosesAfterTheLast) {
    auto* o = Engine::CreateObject("BookOpen");
    auto* book = o->AddComponent<BookScreen>();
    book->Begin({"むかしむかし", "みかんの森に", "おしまい"});
    Frames(1);
    EXPECT_FALSE(o->Find("View/Pages")->ActiveSelf());
    Seconds(5.1);
    EXPECT_TRUE(o->Find("View/Pages")->ActiveSelf());
    EXPECT_EQ(Text(*o, "View/Pages/Text"), "むかしむかし");
    book->onClick(nullptr);  // too early: the page may be left after 3.5 s
    EXPECT_EQ(Text(*o, "View/Pages/Text"), "むかしむかし");
    Seconds(3.6);
    WriteShot("story_book");
    book->onClick(nullptr);
    EXPECT_EQ(Text(*o, "View/Pages/Text"), "みかんの森に");
    Seconds(3.6);
    book->onClick(nullptr);
    Seconds(3.6);
    book->onClick(nullptr);  // after the last page the scene closes
    Frames(2);
    EXPECT_FALSE(StoryUI::isSpacalAnimation);
}

TEST_F(SpecialScreensTest, TheMedicineTurnsTheLiquidAndHandsBackAtItsEnd) {
    StoryUI::SpacalAnimationNumber = 3;
    bool back = false;
    DrugAnimationRoot::DrugAnimationCallBack = [&] { back = true; };
    auto* o = Engine::CreateObject("DrugAnimation");
    auto* drug = o->AddComponent<DrugScreen>();
    Frames(1);
    Seconds(1.8);
    WriteShot("story_medicine");
    auto* contents = o->Find("View/Bottle/Contents")->GetComponent<platform::widgets::Sprite>();
    EXPECT_EQ(contents->Color(), drug->toColors[2]);
    EXPECT_NE(std::find(calls.begin(), calls.end(), "se_medicine"), calls.end());
    Seconds(3);
    EXPECT_TRUE(back);
    EXPECT_FALSE(StoryUI::isSpacalAnimation);
}

}  // namespace
}  // namespace Tarvel::UI::testing
