// The title road on the virtual clock with scripted streams: the intro, the
// first run of a new player, the movie with the download and its retries, the
// download confirmation and dialog, and the scene chosen after the login.
#include <gtest/gtest.h>

#include "foundation/Exceptions.h"
#include "platform/device/VideoPlayer.h"
#include "platform/device/WebView.h"
#include "platform/widgets/Button.h"
#include "platform/widgets/Slider.h"
#include "tests/ui/screens/TitleFixture.h"
#include "ui/framework/Find.h"
#include "ui/framework/screens/TitleDialogs.h"
#include "ui/framework/screens/TopUI.h"

namespace Tarvel::UI::testing {
namespace {

using ::Data::TutorialCode;
using platform::engine::SceneObject;

// Adds a log of the user's behaviour actions and short helpers for building the title, tapping it
// and looking up its dialogs.
class TitleFlowTest : public FlowTest {
  protected:
    void SetUp() override {
        FlowTest::SetUp();
        // The base SetUp must run first, since it loads the owner. Only the action text is kept,
        // in the order of arrival.
        owner->ObserveBehavior()->AsObservable().Subscribe(
            [this](const ::Data::Payload& p) { behaviours.push_back(p.action.str()); });
    }
    TopUI* MakeTop() {
        SceneObject* o = BaseUI::InstantiateLayout("Scenes/Top", nullptr);
        EXPECT_NE(o, nullptr);
        // The new layout gets one frame before the component is used.
        Frames(1);
        return o ? o->GetComponent<TopUI>() : nullptr;
    }
    // A title whose intro has ended.
    TopUI* ReadyTop() {
        TopUI* top = MakeTop();
        // Taps made before this wait are ignored, so tests that want to get past the title start
        // here.
        Seconds(1.5);
        return top;
    }
    // The title view itself has to be the target; a click reported for another object does not
    // start the flow.
    static void Tap(TopUI* top) { top->onClick(top->TitleView()); }
    template <class T>
    static T* Dialog(TopUI* top) {
        return top->GetDialog<T>();
    }
    template <class T>
    static bool Open(TopUI* top) {
        T* d = top->GetDialog<T>();
        // A dialog that cannot be found counts as closed, so this can be asked at any stage.
        return d && d->IsActive();
    }
    static std::exception_ptr Failure() { return std::make_exception_ptr(NotNetworkException()); }
    platform::device::VideoPlayer* Movie(TopUI* top) {
        return top->Object().GetComponentInChildren<platform::device::VideoPlayer>(true);
    }
    std::vector<std::string> behaviours;
};

// Covers the taps that must not fetch the manifest: one too early, two on the wrong target, and
// one while a fetch is already running.
TEST_F(TitleFlowTest, TapsDuringTheIntroOnDialogsOrElsewhereDoNothing) {
    TopUI* top = MakeTop();
    Tap(top);
    EXPECT_TRUE(flow.manifests.empty());
    Seconds(1.5);
    top->onClick(top->Object().Find("Title/Version"));
    top->onClick(&Dialog<ErrorDialog>(top)->Object());
    EXPECT_TRUE(flow.manifests.empty());
    Tap(top);
    ASSERT_EQ(flow.manifests.size(), 1u);
    EXPECT_TRUE(top->LoginLock());
    Tap(top);  // the manifest still runs
    EXPECT_EQ(flow.manifests.size(), 1u);
    // The failure frees the lock at once, but the error dialog is checked only after its opening
    // has settled.
    flow.manifests[0].OnError(Failure());
    EXPECT_FALSE(top->LoginLock());
    Settle();
    EXPECT_TRUE(Open<ErrorDialog>(top));
}

TEST_F(TitleFlowTest, IdLabelShowsRegisteredPlayersOnly) {
    // Id 0 stands for a player who is not registered and leaves the label blank; 42 gives "ID:42".
    for (std::int64_t id : {0LL, 42LL}) {
        owner->SetId(id);
        TopUI* top = MakeTop();
        EXPECT_EQ(Text(top->Object(), "Title/UserId"), id > 0 ? "ID:42" : "");
        EXPECT_EQ(Text(top->Object(), "Title/Version"), "1.0.0");
        // The first title is removed, and a frame run, before the next one is built with the other
        // id.
        platform::engine::Engine::Destroy(&top->Object());
        Frames(1);
    }
}

// A new player: terms, name, registration (failing once), the movie with
// silent retries after 2 s and 4 s, the download finishing under the movie,
// and the story scene once the movie ends.
TEST_F(TitleFlowTest, NewPlayerRunsTermsNameMovieDownloadAndStory) {
    TopUI* top = ReadyTop();
    Tap(top);
    // Set between the tap and the completion: the tap still finds no list and fetches the
    // manifest, and the count is there when the flow goes on.
    flow.assets = 10;
    flow.manifests.at(0).OnCompleted();
    EXPECT_FALSE(top->LoginLock());
    // The terms open after a short delay: still closed after about 0.3 s, open after about 0.5 s.
    Seconds(0.3);
    EXPECT_FALSE(Open<RuleDialog>(top));
    Seconds(0.2);
    ASSERT_TRUE(Open<RuleDialog>(top));
    auto* rule = Dialog<RuleDialog>(top);
    Settle();
    EXPECT_FALSE(rule->AgreeEnabled());
    ASSERT_TRUE(rule->WebView()->Loaded());
    // The page's message must match exactly. A capital letter or a trailing space leaves the
    // button disabled; only "complete" enables it.
    rule->WebView()->InjectMessage("Complete");
    rule->WebView()->InjectMessage("complete ");
    EXPECT_FALSE(rule->AgreeEnabled());
    rule->WebView()->InjectMessage("complete");
    EXPECT_TRUE(rule->AgreeEnabled());
    Click(*rule, "Submit");
    Settle();
    EXPECT_FALSE(Open<RuleDialog>(top));
    ASSERT_TRUE(Open<NameDialog>(top));
    auto* name = Dialog<NameDialog>(top);
    SetFieldText(name->Object(), "Name", "はなこ");
    SetFieldText(name->Object(), "NickName", "ひだまり");
    SetFieldText(name->Object(), "Birthday_y", "1998");
    SetFieldText(name->Object(), "Birthday_m", "7");
    // Month and day are typed as single digits and stored with two, so 1998, 7 and 4 become
    // "1998-07-04".
    SetFieldText(name->Object(), "Birthday_d", "4");
    Click(*name, "Submit");
    ASSERT_EQ(flow.validates.size(), 1u);
    // The entered values are in the user's record while the request is still pending, before any
    // answer.
    EXPECT_EQ(owner->Name().str(), "はなこ");
    EXPECT_EQ(owner->Birthday().str(), "1998-07-04");
    // The name dialog stays open beneath the error, so the player can submit again from the same
    // form.
    flow.validates[0].OnError(Failure());
    Settle();
    EXPECT_TRUE(Open<NameDialog>(top));
    EXPECT_TRUE(Open<ErrorDialog>(top));
    Dialog<ErrorDialog>(top)->Close();
    Click(*name, "Submit");
    ASSERT_EQ(flow.validates.size(), 2u);
    flow.validates[1].OnNext(HTTPResponse{});
    flow.validates[1].OnCompleted();
    Settle();
    // One takeover for two requests: the failed one never reaches TakeOver.
    EXPECT_EQ(flow.takeOvers, 1);
    EXPECT_FALSE(Open<NameDialog>(top));
    ASSERT_TRUE(Open<ConfirmDialog>(top));
    EXPECT_EQ(Text(Dialog<ConfirmDialog>(top)->Object(), "Title"), "オープニングムービー");
    // Registration alone does not move the tutorial on, nor does it start the download; both wait
    // for the movie's confirmation.
    EXPECT_EQ(owner->TutorialCode(), TutorialCode::None);
    EXPECT_TRUE(flow.downloads.empty());

    // The clip must outlast the retries below, which take a little over 6 s, so that the download
    // can finish first.
    Movie(top)->SetClip("opening", 20);
    Dialog<ConfirmDialog>(top)->Submit();
    EXPECT_EQ(owner->TutorialCode(), TutorialCode::Tutorial1);
    EXPECT_TRUE(Movie(top)->Object().ActiveSelf());
    // The confirmation starts download and login together, and the two make up one attempt.
    ASSERT_EQ(flow.downloads.size(), 1u);
    ASSERT_EQ(flow.logins.size(), 1u);
    Settle();
    Tap(top);  // the movie plays
    EXPECT_EQ(flow.manifests.size(), 1u);

    // Failures under the movie: nothing shown, retries after 2 s, then 4 s.
    flow.downloads[0].OnError(Failure());
    Frames(2);
    EXPECT_FALSE(Open<ErrorDialog>(top));
    // The checks bracket the delay: nothing new after about 1.8 s, a second attempt after about
    // 2.1 s. The next pair does the same around 4 s.
    Seconds(1.8);
    EXPECT_EQ(flow.downloads.size(), 1u);
    Seconds(0.3);
    ASSERT_EQ(flow.downloads.size(), 2u);
    flow.downloads[1].OnError(Failure());
    Frames(2);
    Seconds(3.8);
    EXPECT_EQ(flow.downloads.size(), 2u);
    Seconds(0.3);
    ASSERT_EQ(flow.downloads.size(), 3u);
    // The delay doubles with each failure, 2, 4 and then 8, so the value for a further failure is
    // already set while the third attempt runs.
    EXPECT_DOUBLE_EQ(top->RetryDelay(), 8);
    flow.downloads[2].OnNext(Unit{});
    flow.downloads[2].OnCompleted();
    Frames(2);
    EXPECT_FALSE(top->DownloadComp());  // the login still runs
    // Each retry also starts a new login, so the third attempt's login has index 2. The attempt is
    // complete only when both its streams are.
    flow.logins[2].OnCompleted();
    Frames(1);
    EXPECT_TRUE(top->DownloadComp());
    EXPECT_EQ(flow.reloadShops, 1);
    // With everything fetched, the scene still waits for the end of the movie.
    EXPECT_TRUE(flow.scenes.empty());

    Seconds(20);
    EXPECT_TRUE(top->VideoEnd());
    ASSERT_EQ(flow.scenes.size(), 1u);
    EXPECT_EQ(flow.scenes[0].scene, SceneName::Story);
    EXPECT_EQ(flow.scenes[0].back, SceneName::Map);
    // The asset list is dropped on the way out of the title.
    EXPECT_FALSE(flow.assets.has_value());
    EXPECT_FALSE(Open<ConfirmDialog>(top));
    // Compares the whole log, so an action that is repeated or out of order fails the test too.
    const std::vector<std::string> wanted = {"NameComplete", "TutorialCode", "LoadingComplete"};
    EXPECT_EQ(behaviours, wanted);
}

// The movie ends first: the confirmation asks for the files still missing,
// the dialog follows the download, and its closing tap after completion
// leads on; a failure after the movie is shown and closing it tries again
// without asking.
TEST_F(TitleFlowTest, MovieEndingFirstAsksForTheRestAndFollowsTheDownload) {
    // With this code the tap goes straight to the movie, past the terms and the name.
    owner->SetTutorialCode(TutorialCode::Tutorial1);
    flow.assets = 10;
    flow.actors = {::Data::Hero{}, ::Data::Hero{}};
    TopUI* top = ReadyTop();
    Tap(top);
    EXPECT_TRUE(flow.manifests.empty());  // the list is there already
    Movie(top)->SetClip("opening", 1);
    ASSERT_EQ(flow.downloads.size(), 1u);
    // Taken off when the list is counted again at the end of the movie: 10 less 3 leaves 7.
    flow.cachedMeanwhile = 3;
    Seconds(1.5);
    EXPECT_TRUE(top->VideoEnd());
    ASSERT_TRUE(Open<ConfirmDialog>(top));
    auto* confirm = Dialog<ConfirmDialog>(top);
    // Seven files at the ratio checked further down, where 100 files give "13.3M", come to about
    // 0.93 and are shown as 0.9M.
    EXPECT_NE(Text(confirm->Object(), "Message").find("0.9M"), std::string::npos);
    // The second attempt has begun before the question is answered; Submit only brings up the
    // progress dialog.
    ASSERT_EQ(flow.downloads.size(), 2u);
    confirm->Submit();
    Settle();
    auto* download = Dialog<DownloadDialog>(top);
    ASSERT_TRUE(download->IsActive());
    // Each value counts as one file, and the total is the reduced count, hence "2/7".
    flow.downloads[1].OnNext(Unit{});
    flow.downloads[1].OnNext(Unit{});
    Frames(2);
    EXPECT_EQ(Text(download->Object(), "FrameField/Bar/Count"), "2/7");
    // A failure after the movie is shown; closing it starts again, no question.
    flow.downloads[1].OnError(Failure());
    Settle();
    ASSERT_TRUE(Open<ErrorDialog>(top));
    Dialog<ErrorDialog>(top)->Close();
    Settle();
    EXPECT_FALSE(Open<ConfirmDialog>(top));
    ASSERT_EQ(flow.downloads.size(), 3u);
    // Completion ends the download even though no further files were counted. The login at index 2
    // belongs to this third attempt.
    flow.downloads[2].OnCompleted();
    flow.logins[2].OnCompleted();
    Frames(2);
    // A click on the screen at large, not on the title view, closes the finished dialog and leads
    // on.
    platform::widgets::UIEvents::onClick.Invoke(&top->Object());
    Settle();
    EXPECT_FALSE(download->IsActive());
    ASSERT_EQ(flow.scenes.size(), 1u);
    EXPECT_EQ(flow.scenes[0].scene, SceneName::Story);
    // A further click must not ask for the scene again.
    platform::widgets::UIEvents::onClick.Invoke(&top->Object());
    EXPECT_EQ(flow.scenes.size(), 1u);
}

TEST_F(TitleFlowTest, ReturningPlayerWithNothingToFetchLogsInBehindTheOverlay) {
    owner->SetTutorialCode(TutorialCode::Tutorial5);
    TopUI* top = ReadyTop();
    Tap(top);
    // With nothing to fetch, this player gets a login on its own: no download, no movie and no
    // question.
    flow.assets = 0;
    flow.manifests.at(0).OnCompleted();
    ASSERT_EQ(flow.logins.size(), 1u);
    EXPECT_TRUE(flow.downloads.empty());
    EXPECT_NE(top->Object().Find("LoadingOverlay"), nullptr);
    flow.logins[0].OnError(Failure());
    Settle();
    ASSERT_TRUE(Open<ErrorDialog>(top));
    // Closing the error starts the login again without another tap on the title.
    Dialog<ErrorDialog>(top)->Close();
    Settle();
    ASSERT_EQ(flow.logins.size(), 2u);
    flow.logins[1].OnCompleted();
    Frames(1);
    // The overlay goes once the login has completed.
    EXPECT_EQ(top->Object().Find("LoadingOverlay"), nullptr);
    ASSERT_EQ(flow.scenes.size(), 1u);
    EXPECT_EQ(flow.scenes[0].scene, SceneName::Map);
    EXPECT_FALSE(Open<ConfirmDialog>(top));
}

TEST_F(TitleFlowTest, FailedStoryChangeShowsTheErrorAndTheNextTapFetchesTheManifest) {
    owner->SetTutorialCode(TutorialCode::Tutorial1);
    // Even with nothing to fetch, a player at this code gets the movie and a download stream,
    // unlike the returning player above.
    flow.assets = 0;
    flow.sceneError = Failure();
    TopUI* top = ReadyTop();
    Movie(top)->SetClip("opening", 0.5);
    Tap(top);
    flow.downloads.at(0).OnCompleted();
    flow.logins.at(0).OnCompleted();
    // Long enough for the half-second clip to end, which releases the scene change that is set to
    // fail.
    Seconds(1);
    ASSERT_EQ(flow.scenes.size(), 1u);
    EXPECT_EQ(flow.scenes[0].scene, SceneName::Story);
    Settle();
    EXPECT_TRUE(Open<ErrorDialog>(top));
    // The list is dropped although the change failed. The next tap therefore finds none and has to
    // fetch the manifest again.
    EXPECT_FALSE(flow.assets.has_value());
    Dialog<ErrorDialog>(top)->Close();
    Settle();
    Tap(top);
    EXPECT_EQ(flow.manifests.size(), 1u);
}

TEST_F(TitleFlowTest, SceneAfterLoginFollowsTheTutorialCode) {
    struct Case {
        TutorialCode code;
        bool bonus;
        SceneName scene;
    };
    // The rows with a bonus show that it matters for Complete alone among these codes: Tutorial1,
    // Tutorial12 and Tutorial28 keep their own scenes despite it.
    for (const Case& c : {Case{TutorialCode::None, false, SceneName::Story},
                          Case{TutorialCode::Tutorial1, true, SceneName::Story},
                          Case{TutorialCode::Tutorial28, true, SceneName::Home},
                          Case{TutorialCode::Complete, true, SceneName::LoginBonus},
                          Case{TutorialCode::Complete, false, SceneName::Map},
                          Case{TutorialCode::Tutorial12, true, SceneName::Map}})
        EXPECT_EQ(TopUI::NextScene(c.code, c.bonus), c.scene) << static_cast<int>(c.code);
    // Roughly 0.133M per file, rounded to one decimal: 3 files give 0.4, 10 give 1.3.
    EXPECT_EQ(TopUI::DownloadSize(3), "0.4M");
    EXPECT_EQ(TopUI::DownloadSize(10), "1.3M");
    EXPECT_EQ(TopUI::DownloadSize(100), "13.3M");
}

TEST_F(TitleFlowTest, CancelledTermsOpenAgainAndOneSubmitContinuesOnce) {
    TopUI* top = ReadyTop();
    // With a list in place before the tap, the manifest is skipped and the terms follow directly.
    flow.assets = 4;
    Tap(top);
    Seconds(0.5);
    auto* rule = Dialog<RuleDialog>(top);
    ASSERT_TRUE(rule->IsActive());
    Click(*rule, "Cancel");
    Settle();
    EXPECT_FALSE(rule->IsActive());
    // The same dialog object is opened a second time, so anything left over from the cancelled
    // round would still be attached to it.
    Tap(top);
    Seconds(0.5);
    ASSERT_TRUE(rule->IsActive());
    // Enables the button directly instead of going through the page's message.
    rule->AgreeBtnEnabled(true);
    Click(*rule, "Submit");
    Settle();
    EXPECT_TRUE(Open<NameDialog>(top));
    Click(*Dialog<NameDialog>(top), "Submit");
    // A handler left from the first opening would show up here as a second request.
    EXPECT_EQ(flow.validates.size(), 1u);
}

}  // namespace
}  // namespace Tarvel::UI::testing
