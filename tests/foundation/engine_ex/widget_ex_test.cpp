/*
 * Drives the WidgetEx helpers on live scene objects: attaching click and change listeners, and
 * working out the page a scroll view shows. Listeners are attached by object or by transform, then
 * fired by clicking, by setting the toggle or by running an engine frame, and counters record what
 * ran. A toggle sends its start notification during the first frame, so the order of SetValue,
 * AddChangeListener and Frame decides which calls are counted.
 */
#include <gtest/gtest.h>

#include <vector>

#include "EngineFixture.h"
#include "foundation/WidgetEx.h"
#include "platform/base/Errors.h"
#include "platform/widgets/Button.h"
#include "platform/widgets/Panel.h"
#include "platform/widgets/ScrollView.h"
#include "platform/widgets/Toggle.h"

namespace Tarvel::testing {
namespace {

using platform::engine::Engine;
using platform::widgets::Button;
using platform::widgets::Panel;
using platform::widgets::ScrollView;
using platform::widgets::Toggle;

class WidgetExTest : public EngineFixture {};

TEST_F(WidgetExTest, ClickListenerReplacesEveryEarlierHandler) {
    auto* o = Engine::CreateObject("Submit");
    auto* button = o->AddComponent<Button>();
    std::vector<int> calls;
    button->OnClick().Add([&] { calls.push_back(0); });
    WidgetEx::AddClickListener(o, [&] { calls.push_back(1); });
    WidgetEx::AddClickListener(&o->GetTransform(), [&] { calls.push_back(2); });
    // Each AddClickListener clears the list first, so neither the handler added directly to the
    // button nor the first helper's handler is left, and the click records just 2.
    EXPECT_EQ(button->OnClick().Count(), 1u);
    button->Click();
    EXPECT_EQ(calls, (std::vector<int>{2}));

    auto* plain = Engine::CreateObject("Plain");
    WidgetEx::AddClickListener(plain, [] {});  // no button: nothing
    EXPECT_EQ(plain->GetComponent<Button>(), nullptr);
    // The cast picks the object overload, since a bare nullptr would fit the transform overload as
    // well.
    EXPECT_THROW(
        WidgetEx::AddClickListener(static_cast<platform::engine::SceneObject*>(nullptr), [] {}),
        platform::ArgumentNullException);
}

TEST_F(WidgetExTest, ChangeListenerSkipsTheFirstNotificationAndRunsOnlyWhenSwitchedOn) {
    auto* o = Engine::CreateObject("Tab");
    auto* toggle = o->AddComponent<Toggle>();
    toggle->SetValue(true);
    int skipping = 0, every = 0;
    WidgetEx::AddChangeListener(o, [&] { ++skipping; });
    // The false argument turns off the skipping of the first notification.
    WidgetEx::AddChangeListener(
        &o->GetTransform(), [&] { ++every; }, false);
    // Change listeners add up, unlike click listeners, so both counters see the same
    // notifications.
    EXPECT_EQ(toggle->OnChange().Count(), 2u);

    Engine::Frame();  // the start notification (on)
    EXPECT_EQ(skipping, 0);
    EXPECT_EQ(every, 1);
    // Switching off runs neither listener. They run when the new value is on.
    toggle->SetValue(false);
    EXPECT_EQ(skipping, 0);
    EXPECT_EQ(every, 1);
    toggle->SetValue(true);
    EXPECT_EQ(skipping, 1);
    EXPECT_EQ(every, 2);
    toggle->SetValue(false);
    toggle->SetValue(true);
    EXPECT_EQ(skipping, 2);
    EXPECT_EQ(every, 3);

    auto* plain = Engine::CreateObject("Plain");
    WidgetEx::AddChangeListener(plain, [] {});  // no toggle: nothing
}

// The skip is used up by the first notification whatever its value, so the first switch to on
// afterwards already runs the listener.
TEST_F(WidgetExTest, SkippedFirstNotificationMayBeAnOff) {
    auto* toggle = Engine::CreateObject("Tab")->AddComponent<Toggle>();
    int runs = 0;
    WidgetEx::AddChangeListener(&toggle->Object(), [&] { ++runs; });
    Engine::Frame();  // start notification: off, skipped
    toggle->SetValue(true);
    EXPECT_EQ(runs, 1);
}

TEST_F(WidgetExTest, CurrentPageIndexTruncatesTowardZero) {
    auto* o = Engine::CreateObject("Banner");
    auto* sv = o->AddComponent<ScrollView>();
    auto* panel = sv->GetPanel();
    panel->SetClipping(Panel::Clipping::Rect);
    panel->SetClipRegion({0, 0}, {640, 300});
    struct Case {
        float x;
        std::int32_t page;
    };
    // The rows match minus x divided by the clip width less 5, here 635, with the fraction
    // dropped. So -1904 gives 2.998 and page 2, while 700 gives -1.1 and page -1, where rounding
    // down would give -2.
    for (const auto& c : std::vector<Case>{
             {-1270, 2}, {-634, 0}, {-635, 1}, {0, 0}, {-1904, 2}, {700, -1}, {300, 0}}) {
        o->GetTransform().SetLocalPosition({c.x, 0, 0});
        EXPECT_EQ(WidgetEx::CurrentPageIndex(*sv), c.page) << c.x;
    }
    // A width of 5 makes that divisor 0, so the quotient is infinite and has no 32-bit page
    // number.
    panel->SetClipRegion({0, 0}, {5, 300});
    o->GetTransform().SetLocalPosition({-10, 0, 0});
    EXPECT_THROW(WidgetEx::CurrentPageIndex(*sv), platform::OverflowException);
}

}  // namespace
}  // namespace Tarvel::testing
