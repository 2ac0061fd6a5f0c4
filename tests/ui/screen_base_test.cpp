// The screen base: the dialog registry, the current screen, depths and
// overlays, network tasks, the loading overlay and the day-change return.
#include <gtest/gtest.h>

#include <chrono>

#include "ScreenFixture.h"
#include "core/Screens.h"
#include "platform/base/Clock.h"
#include "platform/engine/Input.h"
#include "platform/rx/Subject.h"
#include "ui/framework/DialogRegistry.h"
#include "ui/framework/TutorialPages.h"

namespace Tarvel::UI::testing {
namespace {

using platform::engine::Engine;
using platform::engine::SceneObject;

// No name in the registry leads to this type, so asking a screen for it must give null instead of
// an empty dialog object.
class UnregisteredDialog : public BaseDialog {};

// Adds nothing to TestScreen but is a distinct type, so a typed lookup for it can be tried while a
// plain TestScreen is current.
class OtherScreen : public TestScreen {};

// The numbered tutorial names form one run starting at index 36: page 0 is at 36 and page 49 at 36
// + 49 = 85. Pinning both ends catches a name inserted or dropped before or inside the run.
TEST(DialogRegistryTest, HoldsTheNinetyTwoNamesInOrder) {
    const auto& n = DialogRegistry::Names();
    ASSERT_EQ(n.size(), 92u);
    EXPECT_EQ(n.front(), "StoreDialog");
    EXPECT_EQ(n[36], "TutorialDialog0");
    EXPECT_EQ(n[85], "TutorialDialog49");
    EXPECT_EQ(n.back(), "WarehouseErrorDialog");
    // Tutorial names resolve into a subfolder whether the word starts the name or stands in the
    // middle of it; other names sit directly under Dialog.
    EXPECT_EQ(DialogRegistry::TemplatePath("TutorialDialog7"), "Dialog/Tutorial/TutorialDialog7");
    EXPECT_EQ(DialogRegistry::TemplatePath("EventTutorialDialog"),
              "Dialog/Tutorial/EventTutorialDialog");
    EXPECT_EQ(DialogRegistry::TemplatePath("ErrorDialog"), "Dialog/ErrorDialog");
}

TEST_F(ScreenTest, FirstFrameRegistersAndBecomesCurrent) {
    auto* screen = MakeScreen();
    EXPECT_EQ(screen->inits, 1);
    EXPECT_EQ(BaseUI::Current(), screen);
    EXPECT_EQ(BaseUI::Current<TestScreen>(), screen);
    // The typed lookup checks the type: a current screen of another type gives null, not a wrongly
    // cast pointer.
    EXPECT_EQ(BaseUI::Current<OtherScreen>(), nullptr);
    ASSERT_NE(screen->particlePanel(), nullptr);
    // 300 keeps the particle panel above the loading overlay at 200 and above dialogs, whose
    // depths start at 100.
    EXPECT_EQ(screen->particlePanel()->GetComponent<platform::widgets::Panel>()->Depth(), 300);
    // The core reaches the same screen through its hook.
    EXPECT_EQ(Screens::Current().get(), static_cast<IScreen*>(screen));
}

// isDown: only in the first frame of a touch, and not while the message
// dialog is shown.
TEST_F(ScreenTest, IsDownInTheFirstFrameOfATouchUnlessTheMessageShows) {
    using platform::engine::Input;
    using platform::engine::TouchPhase;
    auto* screen = MakeScreen();
    EXPECT_FALSE(screen->isDown());
    // An injected touch is only seen by the next frame, so a frame is stepped after each injection
    // before isDown is asked.
    Input::Inject({0, TouchPhase::Began, {10, 10}});
    Frames(1);
    EXPECT_TRUE(screen->isDown());
    Input::Inject({0, TouchPhase::Ended, {10, 10}});
    Frames(1);
    EXPECT_FALSE(screen->isDown());
    // Fetched by name, the dialog comes back as its base type, and the title and message travel as
    // a parameter to Open.
    screen->GetDialog("ErrorDialog")->Open(ShowKind::Plain, ErrorDialog::Parameter{"t", "m"});
    // A new finger id starts a fresh touch, so this frame would count as a first frame. Only the
    // open message dialog can make the answer false.
    Input::Inject({1, TouchPhase::Began, {10, 10}});
    Frames(1);
    EXPECT_FALSE(screen->isDown());
}

TEST_F(ScreenTest, GetDialogCreatesOnceFromTheLayoutOrTheScreensChild) {
    auto* screen = MakeScreen();
    auto* a = screen->GetDialog<ErrorDialog>();
    ASSERT_NE(a, nullptr);
    // The second request must return the same object; callers rely on this when they set handlers
    // on a dialog now and open it later.
    EXPECT_EQ(a, screen->GetDialog<ErrorDialog>());
    EXPECT_EQ(a->Object().Name(), "ErrorDialog");
    EXPECT_EQ(a->Object().Parent(), &screen->Object());
    // Creating a dialog does not show it: it stays inactive until Open.
    EXPECT_FALSE(a->Object().ActiveSelf());
    EXPECT_EQ(screen->GetDialog<UnregisteredDialog>(), nullptr);

    // A child of the dialog's name in the screen's layout is used as it is.
    auto* other = Engine::CreateObject("OtherScreen");
    // The child is complete, with its panel, button and dialog component, before the screen
    // component is added, so the screen meets it as part of its own layout.
    auto* own = Engine::CreateObject("ConfirmDialog", other);
    own->AddComponent<platform::widgets::Panel>();
    Engine::CreateObject("Submit", own)->AddComponent<platform::widgets::Button>();
    auto* ownDialog = own->AddComponent<ConfirmDialog>();

    auto* screen2 = other->AddComponent<TestScreen>();
    Frames(1);
    EXPECT_EQ(screen2->GetDialog<ConfirmDialog>(), ownDialog);
    // Equal pointers alone would not reveal a second, unused copy built beside the screen's own
    // child, so the children of that name are counted as well.
    std::size_t confirms = 0;
    for (SceneObject* c : other->Children()) confirms += c->Name() == "ConfirmDialog";
    EXPECT_EQ(confirms, 1u);
}

// The first dialog opens at 100 and the next one 10 above the highest active one, 100 + 10 = 110.
// Each overlay lies one below its dialog, at 99 and 109, so it covers whatever is underneath but
// not the dialog itself.
TEST_F(ScreenTest, DepthRuleAndOverlays) {
    auto* screen = MakeScreen();
    auto* error = screen->GetDialog<ErrorDialog>();
    auto* confirm = screen->GetDialog<ConfirmDialog>();
    error->Open();
    Frames(1);
    EXPECT_EQ(Depth(*error), 100);
    auto* overlay = error->Object().Find("ErrorDialog_DialogBackOverlay");
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(overlay->GetComponent<platform::widgets::Panel>()->Depth(), 99);
    confirm->Open();
    Frames(1);
    EXPECT_EQ(Depth(*confirm), 110);
    EXPECT_EQ(confirm->Object()
                  .Find("ConfirmDialog_DialogBackOverlay")
                  ->GetComponent<platform::widgets::Panel>()
                  ->Depth(),
              109);
    // Opening again reuses the overlay.
    confirm->Open();
    Frames(1);
    std::size_t overlays = 0;
    for (SceneObject* c : confirm->Object().Children())
        overlays += c->Name() == "ConfirmDialog_DialogBackOverlay";
    EXPECT_EQ(overlays, 1u);
    // Closing drops to 99 while hiding; a dialog opened then counts it.
    confirm->Close();
    // Both dialogs are now hiding at 99. When the error dialog reopens, the other still counts as
    // active, so the new depth is 99 + 10 = 109 and not 100.
    error->Close();
    Frames(1);
    EXPECT_EQ(Depth(*error), 99);
    // The overlay is gone one frame after Close, while the dialog itself is still playing its
    // hide.
    EXPECT_EQ(error->Object().Find("ErrorDialog_DialogBackOverlay"), nullptr);
    error->Open();
    Frames(1);
    EXPECT_EQ(Depth(*error), 109);
    // Lets the pending hides run out. The dialog reopened in the middle of its own hide must stay
    // active, so the end of the earlier close may not switch it off.
    Settle();
    EXPECT_FALSE(confirm->Object().ActiveSelf());
    EXPECT_TRUE(screen->isDialogActive());
}

TEST_F(ScreenTest, CloseRunsOnCloseBeforeTheHideAndTheCallbackAfter) {
    auto* screen = MakeScreen();
    auto* error = screen->GetDialog<ErrorDialog>();
    std::vector<std::string> order;
    error->OnClose = [&] { order.push_back("close"); };
    // The += operator adds a handler behind the one already set, whereas plain assignment would
    // replace it.
    error->OnClose += [&] { order.push_back("chained"); };
    error->Open();
    Settle();
    error->Close([&] { order.push_back("after hide"); });
    // Checked without stepping a frame: the handlers run inside the Close call, and the callback
    // is still waiting for the hide.
    EXPECT_EQ(order, (std::vector<std::string>{"close", "chained"}));
    Settle();
    EXPECT_EQ(order, (std::vector<std::string>{"close", "chained", "after hide"}));
    EXPECT_FALSE(error->Object().ActiveSelf());
    // OnClose is kept: a second close runs it again.
    error->Open();
    Settle();
    Click(*error, "Close");
    // Three entries from the first close plus the two kept handlers make five. The button's close
    // passes no callback of its own.
    EXPECT_EQ(order.size(), 5u);
}

TEST_F(ScreenTest, OpeningTellsTheFarmMapAndClosesTheFooter) {
    // Stands in for the real footer through its interface and counts the close requests.
    struct Footer : platform::engine::Component, IFooterNav {
        int closes = 0;
        void Close() override { ++closes; }
    };
    auto* o = Engine::CreateObject("Screen");
    auto* footer = Engine::CreateObject("FooterNav", o)->AddComponent<Footer>();
    auto* screen = o->AddComponent<TestScreen>();
    Frames(1);
    std::vector<std::string> told;
    // The hook is static, shared by all screens, and receives the dialog being opened; here it
    // records the class name.
    BaseUI::DialogOpening() = [&](BaseDialog& d) { told.push_back(d.ClassName()); };
    screen->GetDialog<ConfirmDialog>()->Open();
    // No frame passes after Open, so closing the footer and telling the hook both happen inside
    // that call.
    EXPECT_EQ(footer->closes, 1);
    EXPECT_EQ(told, (std::vector<std::string>{"ConfirmDialog"}));
}

TEST_F(ScreenTest, NetworkTasksAreDisposedByKeyAndWithTheScreen) {
    auto* screen = MakeScreen();
    auto a = platform::rx::Subject<int>();
    int seen = 0;
    screen->SetNetworkTask("login", a.Subscribe([&](int) { ++seen; }));
    // The same key replaces the earlier subscription and disposes it. One value then adds 10; if
    // both were still alive, the sum would be 11.
    screen->SetNetworkTask("login", a.Subscribe([&](int) { seen += 10; }));
    a.OnNext(1);
    EXPECT_EQ(seen, 10);
    EXPECT_EQ(screen->NetworkTaskCount(), 1u);
    // The subject outlives the screen, so an unchanged sum after the next value shows that the
    // screen's end disposed its tasks.
    Engine::Destroy(&screen->Object());
    Frames(1);
    a.OnNext(1);
    EXPECT_EQ(seen, 10);
}

TEST_F(ScreenTest, LoadingOverlayShowsWholePercents) {
    struct Case {
        float p;
        const char* text;
    };
    // Percentages round to the nearest whole number: 0.999 is 99.9 and shows as 100%, where
    // cutting off would give 99%; 0.123 is 12.3 and shows as 12%.
    for (const Case& c :
         {Case{0, "0%"}, Case{0.5f, "50%"}, Case{0.999f, "100%"}, Case{0.123f, "12%"}})
        EXPECT_EQ(BaseUI::ProgressText(c.p), c.text) << c.p;
    auto* screen = MakeScreen();
    platform::rx::Subject<float> progress;
    // The returned function is the means used here to take the overlay down again; the overlay
    // follows the progress values until then.
    auto remove = screen->ShowLoadingOverlay(progress);
    auto* overlay = screen->Object().Find("LoadingOverlay");
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(overlay->GetComponent<platform::widgets::Panel>()->Depth(), 200);
    // A subject does not repeat earlier values and none was sent yet, so 0% is the overlay's own
    // starting text.
    EXPECT_EQ(Text(*overlay, "Obj/ProgressBar/Label"), "0%");
    progress.OnNext(0.5f);
    EXPECT_EQ(Text(*overlay, "Obj/ProgressBar/Label"), "50%");
    remove();
    Frames(1);
    EXPECT_EQ(screen->Object().Find("LoadingOverlay"), nullptr);
}

TEST(DayChangeTest, WaitRunsToTheBoundaryFromNow) {
    using namespace std::chrono;
    // A fixed moment passed in as an argument keeps the results independent of the machine's
    // clock.
    const platform::Clock::TimePoint now{seconds(1'000'000)};
    EXPECT_EQ(BaseUI::SecondsUntil(now + seconds(1), now), 1.0);
    EXPECT_EQ(BaseUI::SecondsUntil(now + hours(24), now), 86400.0);
    // The wait never turns negative: a boundary reached exactly now or five hours ago both give
    // zero.
    EXPECT_EQ(BaseUI::SecondsUntil(now, now), 0.0);
    EXPECT_EQ(BaseUI::SecondsUntil(now - hours(5), now), 0.0);
}

TEST_F(ScreenTest, DayChangeShowsTheMessageAndAlwaysReturnsToTheTitle) {
    const auto now = platform::Clock::Instance().UtcNow();
    // The moment is captured by value, so the boundary stays put however often the screen asks. It
    // is set before the screen is made, so the first frame already sees it.
    ScreenServices::Get().DayBoundary = [now] { return now + std::chrono::seconds(1); };
    auto* screen = MakeScreen();
    auto* error = screen->GetDialog<ErrorDialog>();
    // This handler must be gone by the time the message closes: the day change replaces it instead
    // of chaining to it, which is why the final list holds "top" alone.
    error->OnClose = [this] { calls.push_back("old close"); };
    EXPECT_FALSE(error->Object().ActiveSelf());
    Frames(40);  // more than one second of game time
    ASSERT_TRUE(error->Object().ActiveSelf());
    EXPECT_EQ(Text(error->Object(), "Title"), "日付が変わりました");
    EXPECT_EQ(Text(error->Object(), "Message"), "トップ画面に戻ります");
    Click(*error, "Close");
    EXPECT_EQ(calls, (std::vector<std::string>{"top"}));
}

TEST_F(ScreenTest, DayChangePassedLongAgoFiresAtOnce) {
    const auto now = platform::Clock::Instance().UtcNow();
    // Thirty hours in the past clamps to a wait of zero, so two frames are enough where the
    // one-second case needs forty.
    ScreenServices::Get().DayBoundary = [now] { return now - std::chrono::hours(30); };
    auto* screen = MakeScreen();
    Frames(2);
    EXPECT_TRUE(screen->GetDialog<ErrorDialog>()->Object().ActiveSelf());
}

TEST_F(ScreenTest, FailuresPublishedOnTheRecordReachTheErrorDisplay) {
    platform::rx::Subject<std::exception_ptr> failures;
    // The hook works on a copy of the subject, yet a failure sent through the local one must reach
    // the screen, so copies share their subscribers.
    ScreenServices::Get().Failures =
        [failures]() -> std::optional<platform::rx::Observable<std::exception_ptr>> {
        return failures.AsObservable();
    };
    auto* screen = MakeScreen();
    // Sent only after the screen exists and has subscribed, because a subject drops values that
    // nobody listens to. The dialog is up without another frame.
    failures.OnNext(std::make_exception_ptr(std::runtime_error("boom")));
    auto* error = screen->GetDialog<ErrorDialog>();
    EXPECT_TRUE(error->Object().ActiveSelf());
    EXPECT_EQ(Text(error->Object(), "Message"), "boom");
}

}  // namespace
}  // namespace Tarvel::UI::testing
