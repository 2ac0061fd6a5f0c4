/*
 * Drives Engine::Frame by hand and checks which hooks run, when and in what order. Create and
 * Enable run as soon as a component is active, a frame then runs waiting Starts before updates,
 * and queued destruction comes at its end. Probes write their hooks to a journal that TakeJournal
 * returns and empties; where a test has to act inside a hook, it sets a callback on the Probe.
 * Game time moves by one over the target rate per frame, so times can be checked by counting
 * frames.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "EngineTestSupport.h"
#include "platform/base/Clock.h"
#include "platform/base/Errors.h"
#include "platform/engine/EngineInternal.h"
#include "platform/engine/Template.h"
#include "platform/rx/Dispatcher.h"

namespace platform::engine::testing {
namespace {

using Steps = std::vector<std::string>;

class LifecycleTest : public EngineTest {};

TEST_F(LifecycleTest, CreateInsideAddStartBeforeFirstUpdate) {
    auto* o = Engine::CreateObject("O");
    AddProbe(o, "a");
    EXPECT_EQ(TakeJournal(), (Steps{"a.Create", "a.Enable"}));
    Engine::Frame();
    EXPECT_EQ(TakeJournal(), (Steps{"a.Start", "a.Update"}));
    Engine::Frame();
    EXPECT_EQ(TakeJournal(), (Steps{"a.Update"}));
    EXPECT_EQ(Engine::FrameCount(), 2);
    // Two frames at 30 per second give 2 / 30, about 0.067, however long they really took.
    EXPECT_NEAR(Engine::Time(), 2.0 / 30, 1e-12);
    EXPECT_FLOAT_EQ(Engine::DeltaTime(), 1.0f / 30);
}

// Create and Enable of the new component run inside the host's update, but the start phase of that
// frame is already over, so Start and the first Update wait for the next one.
TEST_F(LifecycleTest, ComponentAddedDuringUpdateStartsNextFrame) {
    auto* o = Engine::CreateObject("O");
    auto p = std::make_shared<Probe>();
    p->label = "host";
    p->onUpdate = [](Probe& self) {
        // The count is raised before the callback runs, so it is 1 in the first update. Without
        // the test each frame would add another "late".
        if (self.updates == 1) AddProbe(&self.Object(), "late");
    };
    o->AddComponent(p);
    TakeJournal();
    Engine::Frame();
    EXPECT_EQ(TakeJournal(), (Steps{"host.Start", "host.Update", "late.Create", "late.Enable"}));
    Engine::Frame();
    // Starts come before all updates, hence "late.Start" ahead of "host.Update".
    EXPECT_EQ(TakeJournal(), (Steps{"late.Start", "host.Update", "late.Update"}));
}

// The update phase passes by the types that keep the empty OnUpdate, however
// they are made; an override anywhere up the chain, or a type only known at
// run time, still updates.
struct Still : Component {};
struct Moving : Component {
    int updates = 0;
    void OnUpdate() override { ++updates; }
};
// Declares no OnUpdate itself; a check that looked only at the type's own members would wrongly
// pass it by.
struct MovingBelow : Moving {};
struct MovingPublic : Component {
    int updates = 0;
    void OnUpdate() override { ++updates; }
};

TEST_F(LifecycleTest, UpdatesReachEveryTypeWithAnOverride) {
    static_assert(detail::UpdateProbe::KeepsEmptyUpdate<Still>());
    static_assert(!detail::UpdateProbe::KeepsEmptyUpdate<Moving>());
    static_assert(!detail::UpdateProbe::KeepsEmptyUpdate<MovingBelow>());
    static_assert(!detail::UpdateProbe::KeepsEmptyUpdate<MovingPublic>());
    // Needed before ComponentRegistry::Create can make the type by name below, where the static
    // type no longer tells that it updates.
    ComponentRegistry::Register<MovingBelow>("MovingBelow");
    auto* o = Engine::CreateObject("O");
    o->AddComponent<Still>();
    auto* direct = o->AddComponent<MovingBelow>();
    auto* named =
        static_cast<MovingBelow*>(o->AddComponent(ComponentRegistry::Create("MovingBelow")));
    auto made = std::make_shared<MovingPublic>();
    o->AddComponent(made);
    // A component started late (disabled at first) joins the updates.
    auto* late = o->AddComponent<Moving>();
    // Disabled before the first frame, so neither Start nor Update reaches it in the first two
    // frames. It updates in the third alone: 1 against 3 for the others.
    late->SetEnabled(false);
    Engine::Frame();
    Engine::Frame();
    late->SetEnabled(true);
    Engine::Frame();
    EXPECT_EQ(direct->updates, 3);
    EXPECT_EQ(named->updates, 3);
    EXPECT_EQ(made->updates, 3);
    EXPECT_EQ(late->updates, 1);
}

TEST_F(LifecycleTest, DisabledComponentStartsOnlyWhenEnabled) {
    auto* o = Engine::CreateObject("O");
    auto* p = AddProbe(o, "p");
    p->SetEnabled(false);
    // Drops the steps of adding and disabling, so the empty journal after the frame shows that
    // neither Start nor Update ran.
    TakeJournal();
    Engine::Frame();
    EXPECT_EQ(TakeJournal(), (Steps{}));
    p->SetEnabled(true);
    Engine::Frame();
    EXPECT_EQ(TakeJournal(), (Steps{"p.Enable", "p.Start", "p.Update"}));
}

// Quiet frames skip the start phase's walk: each way a waiting component can
// become ready still starts it at the next frame.
TEST_F(LifecycleTest, WaitingComponentsStartAfterQuietFrames) {
    // Three components that wait for different reasons: an inactive parent, a disabled component,
    // and an inactive object that is later activated inside a build. Each is released in turn
    // below.
    auto* hidden = Engine::CreateObject("Hidden");
    hidden->SetActive(false);
    auto* child = Engine::CreateObject("Child", hidden);
    AddProbe(child, "child");
    auto* off = Engine::CreateObject("Off");
    AddProbe(off, "off")->SetEnabled(false);
    auto* built = Engine::CreateObject("Built");
    built->SetActive(false);
    AddProbe(built, "built");
    TakeJournal();
    for (int i = 0; i < 3; ++i) Engine::Frame();
    EXPECT_EQ(TakeJournal(), Steps{});

    hidden->SetActive(true);
    // Activation has just run Create and Enable of the child; dropping them leaves the Start and
    // updates of the frames to compare.
    TakeJournal();
    for (int i = 0; i < 2; ++i) Engine::Frame();
    EXPECT_EQ(TakeJournal(), (Steps{"child.Start", "child.Update", "child.Update"}));

    off->GetComponent<Probe>()->SetEnabled(true);
    TakeJournal();
    Engine::Frame();
    // "off.Start" belongs to the start phase and so precedes the update of "child", which has been
    // running for longer.
    EXPECT_EQ(TakeJournal(), (Steps{"off.Start", "child.Update", "off.Update"}));

    // Activated inside a template build: its hooks wait for the build's end.
    detail::Core::BeginBuild();
    built->SetActive(true);
    // The held Create and Enable run here, before the journal is emptied. If they ran later they
    // would show up in the frame's steps.
    detail::Core::EndBuild();
    TakeJournal();
    Engine::Frame();
    EXPECT_EQ(TakeJournal(), (Steps{"built.Start", "child.Update", "off.Update", "built.Update"}));
}

TEST_F(LifecycleTest, DestroyWaitsForEndOfFrameAndTakesChildren) {
    auto* parent = Engine::CreateObject("P");
    auto* child = Engine::CreateObject("C", parent);
    AddProbe(parent, "p");
    AddProbe(child, "c");
    // The raw pointers must not be used once the frame has freed the objects; the references can
    // still be asked and then report the target as gone.
    Ref<SceneObject> parentRef = parent;
    Ref<Probe> childProbe = child->GetComponent<Probe>();
    Engine::Frame();
    TakeJournal();

    Engine::Destroy(parent);
    Engine::Destroy(parent);  // once only
    EXPECT_FALSE(parent->IsDestroyed());
    EXPECT_EQ(parent->Find("C"), child);  // still found until the frame ends
    Engine::Frame();
    // Both components still get their update in this frame. Destruction then goes from the child
    // up to the parent, with Disable before Destroy for each.
    EXPECT_EQ(TakeJournal(),
              (Steps{"p.Update", "c.Update", "c.Disable", "c.Destroy", "p.Disable", "p.Destroy"}));
    EXPECT_FALSE(parentRef);
    EXPECT_EQ(childProbe.Get(), nullptr);
    EXPECT_TRUE(Scenes::ActiveScene().RootObjects().empty());
    Engine::Frame();
    EXPECT_TRUE(TakeJournal().empty());
}

TEST_F(LifecycleTest, DestroyImmediateActsAtOnceAndIsIdempotent) {
    auto* o = Engine::CreateObject("O");
    auto p = std::make_shared<Probe>();
    p->label = "p";
    int destroyCalls = 0;
    // The hook asks for its object and itself to be destroyed again while that is under way. Both
    // requests must be ignored, or the hook would call itself without end.
    p->onDestroy = [&](Probe& self) {
        ++destroyCalls;
        Engine::DestroyImmediate(&self.Object());  // from inside its own destruction
        Engine::Destroy(&self);
    };
    o->AddComponent(p);
    Ref<SceneObject> ref = o;
    Engine::DestroyImmediate(o);
    EXPECT_EQ(destroyCalls, 1);
    EXPECT_FALSE(ref);
    EXPECT_TRUE(o->IsDestroyed());  // memory kept until the end of the frame
    EXPECT_EQ(o->GetScene(), nullptr);
    // A destroyed object still has its memory but takes no new components or children.
    EXPECT_THROW(o->AddComponent<Probe>(), InvalidOperationException);
    EXPECT_THROW(Engine::CreateObject("X", o), InvalidOperationException);
    // Would carry out the Destroy queued inside the hook if it had been accepted; the count must
    // stay at 1. After this frame o is no longer to be used.
    Engine::Frame();
    EXPECT_EQ(destroyCalls, 1);
}

TEST_F(LifecycleTest, ComponentDestroyingItsOwnObjectFromOnDestroy) {
    auto* o = Engine::CreateObject("O");
    auto p = std::make_shared<Probe>();
    p->label = "self";
    p->onDestroy = [](Probe& self) { Engine::DestroyImmediate(&self.Object()); };
    o->AddComponent(p);
    AddProbe(o, "other");
    Ref<SceneObject> ref = o;
    TakeJournal();
    // Starts with the component alone, and its hook then takes the whole object. The component is
    // already being destroyed, so its steps appear once, and "other" is disabled and destroyed
    // after it.
    Engine::DestroyImmediate(p.get());
    EXPECT_EQ(TakeJournal(),
              (Steps{"self.Disable", "self.Destroy", "other.Disable", "other.Destroy"}));
    EXPECT_FALSE(ref);
    Engine::Frame();
}

TEST_F(LifecycleTest, DestroyingOneComponentLeavesTheObject) {
    auto* o = Engine::CreateObject("O");
    auto* a = AddProbe(o, "a");
    AddProbe(o, "b");
    TakeJournal();
    Engine::Destroy(a);
    // The queued component still counts until the frame ends, and in that frame it even starts and
    // updates before it goes.
    EXPECT_EQ(o->GetComponents<Probe>().size(), 2u);
    Engine::Frame();
    EXPECT_EQ(TakeJournal(),
              (Steps{"a.Start", "b.Start", "a.Update", "b.Update", "a.Disable", "a.Destroy"}));
    EXPECT_EQ(o->GetComponents<Probe>().size(), 1u);
    EXPECT_FALSE(o->IsDestroyed());
}

TEST_F(LifecycleTest, DelayedDestroyUsesGameTime) {
    auto* o = Engine::CreateObject("O");
    Ref<SceneObject> ref = o;
    Engine::Destroy(o, 0.1);  // three frames at 30 per second
    Engine::Frame();
    // Game time is now 2 / 30, about 0.067, short of the delay of 0.1; the next frame brings it to
    // 3 / 30.
    Engine::Frame();
    EXPECT_TRUE(ref);
    Engine::Frame();
    EXPECT_FALSE(ref);
}

// An exception is caught around the hook that threw it, so it neither undoes the adding of the
// component nor keeps "good" from updating in the same frame.
TEST_F(LifecycleTest, ExceptionInHookIsLoggedAndFrameGoesOn) {
    auto* o = Engine::CreateObject("Broken");
    auto bad = std::make_shared<Probe>();
    bad->label = "bad";
    bad->onUpdate = [](Probe&) { throw std::runtime_error("boom"); };
    bad->onCreate = [](Probe&) { throw std::logic_error("bad create"); };
    o->AddComponent(bad);
    auto* good = AddProbe(Engine::CreateObject("Good"), "good");
    EXPECT_TRUE(log_.Contains(LogLevel::Error, "bad create"));
    EXPECT_EQ(o->GetComponent<Probe>(), bad.get());  // still added and enabled

    Engine::Frame();
    Engine::Frame();
    EXPECT_EQ(good->updates, 2);
    // A throwing component is not switched off: it is called again in the second frame.
    EXPECT_EQ(bad->updates, 2);
    // One error from Create and one from each of the two updates: 1 + 2 = 3.
    EXPECT_EQ(log_.Lines(LogLevel::Error).size(), 3u);
    EXPECT_TRUE(log_.Contains(LogLevel::Error, "OnUpdate"));
    EXPECT_TRUE(log_.Contains(LogLevel::Error, "'Broken'"));
    EXPECT_TRUE(log_.Contains(LogLevel::Error, "boom"));
}

TEST_F(LifecycleTest, ErrorsEscapingDispatcherWorkGoToTheEngineLog) {
    rx::MainThreadDispatcher::Instance().Post(
        [] { throw std::runtime_error("queued work failed"); });
    int ran = 0;
    // Queued behind the throwing work; it must still run in the same frame.
    rx::MainThreadDispatcher::Instance().Post([&] { ++ran; });
    Engine::Frame();
    EXPECT_EQ(ran, 1);
    EXPECT_TRUE(log_.Contains(LogLevel::Error, "queued work failed"));
}

TEST_F(LifecycleTest, AddToDisposesWhenTheLifetimeEnds) {
    auto* o = Engine::CreateObject("O");
    auto* child = Engine::CreateObject("Child", o);
    auto* comp = AddProbe(child, "c");
    int objectDisposed = 0, componentDisposed = 0;
    AddTo(rx::MakeDisposable([&] { ++objectDisposed; }), o);
    AddTo(rx::MakeDisposable([&] { ++componentDisposed; }), *comp);
    // Ends the component's lifetime but not its object's, so just the first of the two bindings is
    // disposed, and at once.
    Engine::DestroyImmediate(comp);
    EXPECT_EQ(componentDisposed, 1);
    EXPECT_EQ(objectDisposed, 0);
    Engine::Destroy(o);
    Engine::Frame();
    EXPECT_EQ(objectDisposed, 1);

    auto* gone = Engine::CreateObject("Gone");
    Engine::DestroyImmediate(gone);  // memory lives until the frame ends
    int late = 0;
    // The lifetime is already over, so there is nothing to wait for: the disposable is disposed
    // inside AddTo and returned in that state.
    auto d = AddTo(rx::MakeDisposable([&] { ++late; }), *gone);
    EXPECT_EQ(late, 1);
    EXPECT_TRUE(d->IsDisposed());
    EXPECT_THROW(AddTo(rx::EmptyDisposable(), static_cast<SceneObject*>(nullptr)),
                 ArgumentNullException);
}

TEST_F(LifecycleTest, PruningFinishedSubscriptionsKeepsLiveOnes) {
    auto* o = Engine::CreateObject("O");
    int live = 0;
    for (int i = 0; i < 1000; ++i) {
        auto d = AddTo(rx::MakeDisposable([] {}), o);
        // Finished by hand before the object ends, so the object's list may drop it. However many
        // of the 1000 are dropped, the live one added last must be disposed exactly once.
        d->Dispose();
    }
    AddTo(rx::MakeDisposable([&] { ++live; }), o);
    Engine::DestroyImmediate(o);
    EXPECT_EQ(live, 1);
}

TEST_F(LifecycleTest, PauseAndResumeReachActiveCreatedComponents) {
    AddProbe(Engine::CreateObject("On"), "on");
    auto* off = Engine::CreateObject("Off");
    AddProbe(off, "off");
    off->SetActive(false);
    TakeJournal();
    Engine::Pause();
    // Already paused, so no second "on.Pause". The object "Off" gets neither hook, as it is
    // inactive.
    Engine::Pause();
    EXPECT_TRUE(Engine::IsPaused());
    Engine::Resume();
    EXPECT_EQ(TakeJournal(), (Steps{"on.Pause", "on.Resume"}));
}

TEST_F(LifecycleTest, APausedUpdateIsPassedByInItsPlaceAndCountsWhatItMissed) {
    auto* o = Engine::CreateObject("O");
    auto* a = AddProbe(o, "a");
    auto* b = AddProbe(o, "b");
    auto* c = AddProbe(o, "c");
    bool pauseB = false, paused = false;
    // pauseB works once: the update that reads it also clears it, so b does not pause again after
    // being resumed.
    b->onUpdate = [&](Probe& p) {
        if (pauseB) paused = Engine::PauseUpdates(p);
        pauseB = false;
    };
    Engine::Frame();
    // Only from its own update.
    EXPECT_FALSE(Engine::PauseUpdates(*b));
    pauseB = true;
    Engine::Frame();  // 2: b pauses after its update
    EXPECT_TRUE(paused);
    TakeJournal();
    Engine::Frame();
    Engine::Frame();
    EXPECT_EQ(TakeJournal(), (Steps{"a.Update", "c.Update", "a.Update", "c.Update"}));
    EXPECT_EQ(Engine::ResumeUpdates(*b), 2);  // between frames: 3 and 4
    // The first call ended the pause and handed over the count, so nothing is left to report.
    EXPECT_EQ(Engine::ResumeUpdates(*b), 0);
    Engine::Frame();
    EXPECT_EQ(TakeJournal(), (Steps{"a.Update", "b.Update", "c.Update"}));

    // Resumed in the update phase before its turn, it updates in this frame;
    // after its turn, this frame is one it missed.
    std::int64_t missed = -1;
    // Set as the update of a or c for one frame and then cleared; left in place it would overwrite
    // missed in a later frame.
    const auto resume = [&](Probe&) { missed = Engine::ResumeUpdates(*b); };
    pauseB = true;
    Engine::Frame();
    // a updates before b, so b is resumed ahead of its turn and misses nothing.
    a->onUpdate = resume;
    TakeJournal();
    Engine::Frame();
    a->onUpdate = nullptr;
    EXPECT_EQ(missed, 0);
    EXPECT_EQ(TakeJournal(), (Steps{"a.Update", "b.Update", "c.Update"}));
    pauseB = true;
    Engine::Frame();
    // c updates after b, so b's turn has passed when it is resumed: it missed 1 frame and does not
    // update until the next.
    c->onUpdate = resume;
    TakeJournal();
    Engine::Frame();
    c->onUpdate = nullptr;
    EXPECT_EQ(missed, 1);
    EXPECT_EQ(TakeJournal(), (Steps{"a.Update", "c.Update"}));
    Engine::Frame();
    EXPECT_EQ(TakeJournal(), (Steps{"a.Update", "b.Update", "c.Update"}));

    // A paused one keeps its place when those before it go.
    pauseB = true;
    Engine::Frame();
    Engine::DestroyImmediate(a);
    for (int i = 0; i < 70; ++i) Engine::Frame();  // past a compaction of the lists
    // The frame in which b paused is not counted, since b did update in it; the 70 after it are.
    EXPECT_EQ(Engine::ResumeUpdates(*b), 70);
    TakeJournal();
    Engine::Frame();
    // b still comes before c, although c alone updated for 70 frames.
    EXPECT_EQ(TakeJournal(), (Steps{"b.Update", "c.Update"}));
}

TEST_F(LifecycleTest, FrameRateSettingsAndReset) {
    Engine::SetTargetFrameRate(60);
    Engine::SetQualityLevel(1, true);
    Engine::Frame();
    EXPECT_NEAR(Engine::Time(), 1.0 / 60, 1e-12);
    EXPECT_EQ(Engine::QualityLevel(), 1);
    // -1 is not kept as a rate but brings back the default of 30.
    Engine::SetTargetFrameRate(-1);
    EXPECT_EQ(Engine::TargetFrameRate(), 30);

    AddProbe(Engine::CreateObject("O"), "o");
    TakeJournal();
    // Destroys the objects at once, without a frame, and puts counters and settings back to their
    // starting values. The rate and quality set above differ from those at some point, so a reset
    // that skipped the quality would show.
    Engine::Reset();
    EXPECT_EQ(TakeJournal(), (Steps{"o.Disable", "o.Destroy"}));
    EXPECT_EQ(Engine::FrameCount(), 0);
    EXPECT_EQ(Engine::Time(), 0);
    EXPECT_EQ(Engine::TargetFrameRate(), 30);
    EXPECT_EQ(Engine::QualityLevel(), 0);
    EXPECT_TRUE(Engine::RootObjects().empty());
}

TEST_F(LifecycleTest, FrameCannotRunInsideAFrame) {
    auto p = std::make_shared<Probe>();
    // The inner call throws, and the error is caught and logged like that of any hook. The outer
    // frame still completes and is counted once.
    p->onUpdate = [](Probe&) { Engine::Frame(); };
    Engine::CreateObject("O")->AddComponent(p);
    Engine::Frame();
    EXPECT_EQ(Engine::FrameCount(), 1);
    EXPECT_TRUE(log_.Contains(LogLevel::Error, "inside a frame"));
}

TEST_F(LifecycleTest, InjectedTouchesBelongToTheNextFrame) {
    Input::Inject({1, TouchPhase::Began, {10, 20}});
    EXPECT_EQ(Input::TouchCount(), 0u);
    Engine::Frame();
    ASSERT_EQ(Input::TouchCount(), 1u);
    EXPECT_EQ(Input::Touches()[0].position, (Vector2{10, 20}));
    // An ended touch is seen for one frame, the next, and is gone in the one after.
    Input::Inject({1, TouchPhase::Ended, {10, 20}});
    Engine::Frame();
    EXPECT_EQ(Input::Touches()[0].phase, TouchPhase::Ended);
    Engine::Frame();
    EXPECT_EQ(Input::TouchCount(), 0u);
}

TEST_F(LifecycleTest, HeldFingersStayAsStationaryTouchesWithTheirTravel) {
    using P = TouchPhase;
    // One step of the script: the touches injected before a frame and the full list expected after
    // it.
    struct Frame {
        std::vector<Touch> injected;
        std::vector<Touch> seen;  // fingerId, phase, position, delta, travel
    };
    // Touches reported in a frame come first, in the order injected, then the held ones as
    // Stationary with no delta. Travel adds up the length of the path, not the distance from the
    // start: finger 1 goes from (10, 10) to (13, 14), which is 5, then to (13, 10), which is 4
    // more, so it ends with 9 though it is just 3 away.
    const std::vector<Frame> frames = {
        {{{1, P::Began, {10, 10}}}, {{1, P::Began, {10, 10}, {0, 0}, 0}}},
        {{}, {{1, P::Stationary, {10, 10}, {0, 0}, 0}}},
        {{{2, P::Began, {50, 50}}, {1, P::Moved, {13, 14}}},
         {{2, P::Began, {50, 50}, {0, 0}, 0}, {1, P::Moved, {13, 14}, {3, 4}, 5}}},
        {{{2, P::Moved, {50, 44}}},
         {{2, P::Moved, {50, 44}, {0, -6}, 6}, {1, P::Stationary, {13, 14}, {0, 0}, 5}}},
        {{{1, P::Ended, {13, 10}}},
         {{1, P::Ended, {13, 10}, {0, -4}, 9}, {2, P::Stationary, {50, 44}, {0, 0}, 6}}},
        {{{2, P::Canceled, {50, 44}}}, {{2, P::Canceled, {50, 44}, {0, 0}, 6}}},
        {{}, {}},
        // A finger whose Began was never seen starts where it is first reported.
        {{{7, P::Moved, {5, 5}}}, {{7, P::Moved, {5, 5}, {0, 0}, 0}}},
    };
    // The steps must run in order on the same input state, as each expects the fingers held by
    // those before it.
    for (std::size_t i = 0; i < frames.size(); ++i) {
        SCOPED_TRACE("frame " + std::to_string(i));
        for (const auto& t : frames[i].injected) Input::Inject(t);
        Engine::Frame();
        EXPECT_EQ(Input::Touches(), frames[i].seen);
    }
    // Finger 1 ended and finger 2 was canceled, so finger 7 is the one still held.
    EXPECT_EQ(Input::HeldCount(), 1u);
}

}  // namespace
}  // namespace platform::engine::testing
