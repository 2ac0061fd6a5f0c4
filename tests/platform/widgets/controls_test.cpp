/*
 * Drives buttons and toggles by direct calls on a fresh engine and checks what their handlers see.
 * Handlers write into vectors or counters local to the test, and the static Current() tells them
 * which control is reporting. The toggle tests depend on the first frame: a toggle starts there
 * and reports its value once, so a test that wants just later changes steps a frame before it adds
 * its handlers.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "WidgetFixture.h"
#include "platform/engine/Engine.h"
#include "platform/widgets/Button.h"
#include "platform/widgets/Sprite.h"
#include "platform/widgets/Toggle.h"

namespace platform::widgets::testing {
namespace {

using engine::Engine;
using Calls = std::vector<std::string>;

class ButtonTest : public WidgetTest {};
class ToggleTest : public WidgetTest {};

// The middle handler throws on purpose. The exception must be caught per handler and logged, so
// that "c" still runs and Click() still returns true.
TEST_F(ButtonTest, ClickRunsHandlersInOrderInsideTheBoundary) {
    auto* b = Engine::CreateObject("B")->AddComponent<Button>();
    Calls calls;
    b->OnClick().Add([&] { calls.push_back("a"); });
    b->OnClick().Add([&] {
        EXPECT_EQ(Button::Current(), b);
        throw std::runtime_error("handler broke");
    });
    b->OnClick().Add([&] { calls.push_back("c"); });
    EXPECT_TRUE(b->Click());
    EXPECT_EQ(calls, (Calls{"a", "c"}));
    EXPECT_TRUE(log_.Contains(engine::LogLevel::Error, "handler broke"));
    // Current() is set only while handlers run, and it must be cleared even when one of them
    // threw.
    EXPECT_EQ(Button::Current(), nullptr);

    // Set() drops the three earlier handlers, so the next click adds one entry and the list grows
    // from two to three.
    b->OnClick().Set([&] { calls.push_back("only"); });
    EXPECT_EQ(b->OnClick().Count(), 1u);
    b->Click();
    EXPECT_EQ(calls.back(), "only");
    EXPECT_EQ(calls.size(), 3u);
}

// Breaks one condition at a time and restores it before the next, so each refused click has a
// single cause. The last click shows that nothing stayed blocked, and the count of 1 that no
// refused click reached the handler.
TEST_F(ButtonTest, IgnoresTapsWhenNotInteractableDisabledOrInactive) {
    auto* o = Engine::CreateObject("B");
    auto* b = o->AddComponent<Button>();
    int clicks = 0;
    b->OnClick().Add([&] { ++clicks; });
    b->SetInteractable(false);
    EXPECT_FALSE(b->Click());
    b->SetInteractable(true);
    b->SetEnabled(false);
    EXPECT_FALSE(b->Click());
    b->SetEnabled(true);
    o->SetActive(false);
    EXPECT_FALSE(b->Click());
    o->SetActive(true);
    EXPECT_TRUE(b->Click());
    EXPECT_EQ(clicks, 1);
}

// A click must not run handlers added while it is being delivered. The first click adds one late
// handler, the second runs it once and adds another, so late is 1 and not 2.
TEST_F(ButtonTest, HandlerAddedDuringAClickRunsFromTheNextClick) {
    auto* b = Engine::CreateObject("B")->AddComponent<Button>();
    int late = 0;
    b->OnClick().Add([&] { b->OnClick().Add([&] { ++late; }); });
    b->Click();
    EXPECT_EQ(late, 0);
    b->Click();
    EXPECT_EQ(late, 1);
}

TEST_F(ToggleTest, StartNotifiesOnceThenEveryChange) {
    auto* t = Engine::CreateObject("T")->AddComponent<Toggle>();
    std::vector<bool> seen;
    t->OnChange().Add([&] {
        // ASSERT_EQ returns from the lambda alone, which has to return void for it; the test body
        // goes on.
        ASSERT_EQ(Toggle::Current(), t);
        seen.push_back(Toggle::Current()->Value());
    });
    t->SetValue(true);  // before the start: stored only
    EXPECT_TRUE(seen.empty());
    Engine::Frame();
    EXPECT_EQ(seen, (std::vector<bool>{true}));
    t->SetValue(true);  // unchanged: nothing
    // Traces to {true, false, false}: the start gave true, this call gives the first false, the
    // silent set to true leaves no entry, and the click flips true to false for the second.
    t->SetValue(false);
    t->Set(true, false);  // silent
    EXPECT_TRUE(t->Value());
    EXPECT_TRUE(t->Click());
    EXPECT_EQ(seen, (std::vector<bool>{true, false, false}));
    EXPECT_EQ(Toggle::Current(), nullptr);
}

TEST_F(ToggleTest, GroupKeepsAtMostOneOn) {
    Toggle* t[3];
    for (int i = 0; i < 3; ++i) {
        t[i] = Engine::CreateObject("T" + std::to_string(i))->AddComponent<Toggle>();
        t[i]->SetGroup(4);
    }
    // Turned on and started before any handler is added, so the start's own notification does not
    // end up in calls.
    t[0]->SetValue(true);
    Engine::Frame();
    Calls calls;
    t[0]->OnChange().Add(
        [&] { calls.push_back(std::string("0:") + (t[0]->Value() ? "on" : "off")); });
    t[2]->OnChange().Add(
        [&] { calls.push_back(std::string("2:") + (t[2]->Value() ? "on" : "off")); });

    // One tap makes two changes, and the toggle that goes off reports before the one that goes on.
    EXPECT_TRUE(t[2]->Click());
    EXPECT_FALSE(t[0]->Value());
    EXPECT_EQ(calls, (Calls{"0:off", "2:on"}));
    EXPECT_EQ(Toggle::GetActiveToggle(4), t[2]);
    // A tap on the one that is on changes nothing unless none may be on.
    EXPECT_FALSE(t[2]->Click());
    EXPECT_TRUE(t[2]->Value());
    // With none allowed, the same tap that was refused above turns the toggle off, and the group
    // has no active one.
    t[2]->SetOptionCanBeNone(true);
    EXPECT_TRUE(t[2]->Click());
    EXPECT_EQ(Toggle::GetActiveToggle(4), nullptr);
}

// A tab of a group shows whether it is on: its "Checkmark" while on, or
// without one its sprite in its own colour while on and greyed while off.
TEST_F(ToggleTest, TheLookFollowsTheValue) {
    auto* marked = Engine::CreateObject("Marked")->AddComponent<Toggle>();
    auto* mark = Engine::CreateObject("Checkmark", &marked->Object());
    auto* plain = Engine::CreateObject("Plain")->AddComponent<Toggle>();
    auto* sprite = plain->Object().AddComponent<Sprite>();
    const engine::Color blue{0.2f, 0.4f, 1, 1};
    sprite->SetColor(blue);
    for (Toggle* t : {marked, plain}) t->SetGroup(2);
    // Both toggles share group 2, so turning this one on leaves the plain one off, and its sprite
    // must lose some of its full blue.
    marked->SetValue(true);
    Engine::Frame();
    EXPECT_TRUE(mark->ActiveSelf());
    EXPECT_NE(sprite->Color(), blue);
    EXPECT_LT(sprite->Color().b, 1.0f);
    EXPECT_TRUE(plain->Click());
    EXPECT_FALSE(mark->ActiveSelf());
    // Compared exactly: the colour has to come back from a kept original, not be computed from the
    // greyed one.
    EXPECT_EQ(sprite->Color(), blue);
    EXPECT_TRUE(marked->Click());
    EXPECT_TRUE(mark->ActiveSelf());
    EXPECT_NE(sprite->Color(), blue);
    // One that never starts (disabled) still hides its mark while off.
    auto* idle = Engine::CreateObject("Idle")->AddComponent<Toggle>();
    auto* idleMark = Engine::CreateObject("Checkmark", &idle->Object());
    idle->SetEnabled(false);
    idle->Set(false, true);
    Engine::Frame();
    EXPECT_FALSE(idleMark->ActiveSelf());
}

// A handler that changes its toggle again used to make the remaining handlers
// of the outer change see the inner value.
TEST_F(ToggleTest, NestedSetsNotifyTheValueOfTheirOwnChange) {
    auto* t = Engine::CreateObject("T")->AddComponent<Toggle>();
    Engine::Frame();
    Calls calls;
    // The set to true calls this handler first, which sets false. That inner change runs both
    // handlers and records "off"; then the outer one resumes and its second handler must still
    // read true, although the toggle is off by then.
    t->OnChange().Add([&] {
        if (Toggle::Current()->Value()) t->SetValue(false);
    });
    t->OnChange().Add([&] { calls.push_back(Toggle::Current()->Value() ? "on" : "off"); });
    t->SetValue(true);
    EXPECT_EQ(calls, (Calls{"off", "on"}));  // the inner change is reported first
    EXPECT_FALSE(t->Value());
}

TEST_F(ButtonTest, HandlerBoundToAComponentEndsWithIt) {
    auto* b = Engine::CreateObject("B")->AddComponent<Button>();
    auto* owner = Engine::CreateObject("Owner")->AddComponent<Toggle>();
    int clicks = 0;
    // The handler reads owner through a plain pointer, so it must be dropped along with the owner.
    // The first click adds 1 because the owner is off; the second finds no handler.
    engine::AddTo(b->OnClick().Add([&clicks, owner] { clicks += owner->Value() ? 2 : 1; }), owner);
    b->Click();
    Engine::DestroyImmediate(&owner->Object());
    Engine::Frame();
    b->Click();
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(b->OnClick().Count(), 0u);
}

// Neither toggle was given a group, so turning one on must not turn the other off.
TEST_F(ToggleTest, ToggleOutsideAGroupLeavesOthersAlone) {
    auto* a = Engine::CreateObject("A")->AddComponent<Toggle>();
    auto* b = Engine::CreateObject("B")->AddComponent<Toggle>();
    a->SetValue(true);
    Engine::Frame();
    b->SetValue(true);
    EXPECT_TRUE(a->Value());
    EXPECT_TRUE(b->Value());
}

}  // namespace
}  // namespace platform::widgets::testing
