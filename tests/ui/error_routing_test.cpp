// Game errors escaping handlers end in the current screen's error display; a
// present handed over by the story player opens once; viewport points reach
// the screen's own space.
#include <gtest/gtest.h>

#include "ScreenFixture.h"
#include "foundation/Exceptions.h"
#include "platform/engine/Camera.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Transform.h"
#include "platform/rx/Time.h"
#include "ui/effects/Easing.h"
#include "ui/story/StoryUI.h"

namespace Tarvel::UI::testing {
namespace {

using platform::engine::Engine;
using platform::engine::SceneObject;

class ErrorRoutingTest : public ScreenTest {
  protected:
    void SetUp() override {
        ScreenTest::SetUp();
        screen = MakeScreen();
    }
    bool ErrorShown() {
        // The dialog is looked up on each call, and a screen without one counts as showing no
        // error.
        auto* d = screen->GetDialog<ErrorDialog>();
        return d && d->IsActive();
    }
    TestScreen* screen = nullptr;
};

TEST_F(ErrorRoutingTest, AGameErrorFromAClickATimerOrARoutineIsShown) {
    auto* o = Engine::CreateObject("button", &screen->Object());
    // The handler throws out of the button's click; nothing in the test catches it, so the routing
    // has to.
    o->AddComponent<platform::widgets::Button>()->OnClick().Add(
        [] { throw BadAccessException("{\"code\": 3, \"title\": \"T\", \"message\": \"M\"}"); });
    // Each entry raises the same kind of error from a different place. The click throws during the
    // call itself, the timer and the routine only once frames run, which is why three frames
    // follow each.
    const std::vector<std::pair<const char*, std::function<void()>>> sources = {
        {"click", [o] { o->GetComponent<platform::widgets::Button>()->Click(); }},
        {"timer",
         [] {
             platform::rx::Timer(0.01).Subscribe(
                 [](std::int64_t) { throw BadAccessException("timer"); });
         }},
        {"routine",
         [this] {
             screen->StartRoutine(Easing::Delay(0.01f, [] { throw BadAccessException("r"); }));
         }},
    };
    for (const auto& [name, raise] : sources) {
        raise();
        Frames(3);
        EXPECT_TRUE(ErrorShown()) << name;
        // Without closing and settling, a dialog left from one source would let the next one pass
        // unearned.
        BaseDialog::allClose();
        Settle();
    }
}

TEST_F(ErrorRoutingTest, OtherErrorsAreOnlyLoggedAndAFailingDisplayDoesNotLoop) {
    // The same exception type is displayed when it is handed to ShowError directly; on this route
    // only game errors reach the display.
    ShowEscapedFailure(std::make_exception_ptr(std::runtime_error("plain")));
    Frames(1);
    EXPECT_FALSE(ErrorShown());
    // A failure while the display runs is not shown again.
    ScreenServices::Get().PlaySE = [](const std::string&) { throw BadAccessException("again"); };
    ShowEscapedFailure(std::make_exception_ptr(NotGemException()));
    Settle();
    // The first error stays on screen although playing a sound now throws, and settling comes to
    // an end.
    EXPECT_TRUE(ErrorShown());
}

TEST_F(ErrorRoutingTest, AStoryPresentOpensOnceOnTheNextScreenShown) {
    struct Present : BaseDialog {
        std::vector<std::string> got;
        ShowStream Open(ShowKind kind, const UI::Parameter& p) override {
            // The present arrives as a pair of item code and count; only the code is kept here.
            if (const auto* v = Unbox<std::pair<std::string, std::int32_t>>(p))
                got.push_back(v->first);
            return BaseOpen(kind);
        }
    };
    // The dialog type is local to this test, so the screen has to find it by this object name.
    auto* o = Engine::CreateObject("StoryPresentDialog", &screen->Object());
    o->SetActive(false);
    o->AddComponent<platform::widgets::Panel>();
    auto* present = o->AddComponent<Present>();
    StoryUI::StoryPresent = std::make_pair(std::string("hat_a"), 1);
    // The first activation opens the present and clears the static slot. The second finds it
    // empty, which is why a single entry is expected.
    screen->SetActive(true);
    screen->SetActive(true);
    EXPECT_EQ(present->got, (std::vector<std::string>{"hat_a"}));
    EXPECT_FALSE(StoryUI::StoryPresent.has_value());
}

TEST_F(ErrorRoutingTest, AViewportPointGoesThroughTheCameraIntoTheScreen) {
    auto* cam = Engine::CreateObject("UICamera")->AddComponent<platform::engine::Camera>();
    // Half the visible height in world units, so the view reaches from -375 to 375 vertically.
    cam->SetOrthographicSize(375);
    screen->Object().GetTransform().SetLocalPosition({100, 0, 0});
    const auto centre = screen->WorldToLocalPoint(0.5f, 0.5f);
    // The middle of the view is world x 0; seen from a screen moved to x 100, that is -100.
    EXPECT_NEAR(centre.x, -100, 0.5f);
    EXPECT_NEAR(centre.y, 0, 0.5f);
    const auto top = screen->WorldToLocalPoint(0.5f, 1.0f);
    EXPECT_NEAR(top.y, 375, 0.5f);
}

}  // namespace
}  // namespace Tarvel::UI::testing
