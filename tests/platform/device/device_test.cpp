// Device stand-ins: the notification schedule, posting results, the web view's
// loads through the transport and its origin rule, and the video player's events.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/base/Clock.h"
#include "platform/device/Notifications.h"
#include "platform/device/Services.h"
#include "platform/device/VideoPlayer.h"
#include "platform/device/WebView.h"
#include "platform/net/FakeHttpTransport.h"
#include "tests/platform/engine/EngineTestSupport.h"

namespace platform::device {
namespace {

// The engine, the clock, the device services and the transport are shared by the whole process, so
// every test starts from the same known state and TearDown puts it back before the base fixture
// resets the engine.
class DeviceTest : public engine::testing::EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        // The video test counts on this rate: at 30 frames a second a clip of 1.0 second lasts 30
        // frames.
        engine::Engine::SetTargetFrameRate(30);
        ResetDeviceServices();
        // A set clock moves only when a test advances it, so due times do not depend on how long
        // the test runs.
        Clock::Instance().SetUnixSeconds(1714554000.0);
        net::InstallTransport(fake_);
        WebView::SetAllowedOrigin("https://web.example");
    }
    void TearDown() override {
        net::InstallTransport(nullptr);
        WebView::SetAllowedOrigin("");
        ResetDeviceServices();
        Clock::Instance().UseSystemTime();
        EngineTest::TearDown();
    }
    // Results and page loads are delivered inside a frame, so tests step frames by hand instead of
    // waiting.
    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine::Engine::Frame();
    }

    // Shared with the installed transport: tests script replies and inspect requests through this
    // pointer while the web view sends through the same object.
    std::shared_ptr<net::FakeHttpTransport> fake_ = std::make_shared<net::FakeHttpTransport>();
};

TEST_F(DeviceTest, NotificationScheduleIsReadableUntilCancelled) {
    auto& n = LocalNotifications::Instance();
    n.Schedule(900, "畑の作物が全て収穫できるようになったルナ♪");
    n.Schedule(60, "b", "title");
    ASSERT_EQ(n.Scheduled().size(), 2u);
    EXPECT_EQ(n.Scheduled()[1].title, "title");
    // 100 seconds is past the 60-second notification but short of the 900-second one, so one stays
    // pending. Its delaySeconds is still the requested 900, not the 800 that remain.
    Clock::Instance().AdvanceSeconds(100);
    ASSERT_EQ(n.Pending().size(), 1u);
    EXPECT_EQ(n.Pending()[0].delaySeconds, 900);
    n.CancelAll();
    EXPECT_TRUE(n.Scheduled().empty());
    EXPECT_EQ(n.CancelCount(), 1);
}

TEST_F(DeviceTest, SocialPostingIsNotAvailableUnlessTold) {
    std::vector<SocialPostResult> results;
    auto record = [&](SocialPostResult r) { results.push_back(r); };
    auto& social = SocialPosting::Instance();
    social.PostText(SocialService::Line, "招待", record);
    // Results are kept per service: setting this one leaves the earlier Line post with its
    // default, NotAvailable.
    social.SetResult(SocialService::Twitter, SocialPostResult::Success);
    social.PostText(SocialService::Twitter, "招待", record);
    EXPECT_TRUE(results.empty());  // results arrive at the next frame
    Frames(1);
    // One frame delivers both results, in the order of posting.
    EXPECT_EQ(results, (std::vector<SocialPostResult>{SocialPostResult::NotAvailable,
                                                      SocialPostResult::Success}));
    // A post that ends as NotAvailable is recorded as well.
    EXPECT_EQ(social.Posts().size(), 2u);

    Clipboard::SetText("ABCD1234");
    EXPECT_EQ(Clipboard::Text(), "ABCD1234");
    UrlOpener::Open("https://store.example/app");
    EXPECT_EQ(UrlOpener::Opened().size(), 1u);
    std::string token;
    PushMessaging::Instance().TokenReceived += [&](const std::string& t) { token = t; };
    // Handlers run inside this call, so the token is there without a frame.
    PushMessaging::Instance().DeliverToken("tok");
    EXPECT_EQ(token, "tok");
}

TEST_F(DeviceTest, WebViewLoadsThroughTheTransportAndDeliversPageMessages) {
    fake_->Reply(net::HttpMethod::Get, "https://web.example/rule.php?x=1",
                 net::HttpResponse::Ok(200, "<html>rules</html>"));
    fake_->Reply(net::HttpMethod::Get, "https://web.example/missing",
                 net::HttpResponse::Ok(404, "no"));
    auto* view = engine::Engine::CreateObject("web")->AddComponent<WebView>();
    std::vector<std::string> events;
    // All four callbacks write to one list, so the comparison at the end also checks their order
    // across kinds. The string given first is what the view sends as its user-agent header.
    view->Init({"Dovo;Tarvel/1.0.0/Linux/Japanese/7", false,
                [&](const std::string& m) { events.push_back("message " + m); },
                [&](const std::string& e) { events.push_back("error " + e); },
                [&](int status) { events.push_back("http " + std::to_string(status)); },
                [&](const std::string& u) { events.push_back("loaded " + u); }});

    EXPECT_FALSE(view->InjectMessage("complete"));  // no page yet
    view->LoadURL("https://web.example/rule.php?x=1");
    // The reply is already scripted, yet the view stays in the loading state until a frame
    // delivers it.
    EXPECT_TRUE(view->Loading());
    Frames(1);
    EXPECT_TRUE(view->Loaded());
    EXPECT_EQ(view->PageBody(), "<html>rules</html>");
    EXPECT_EQ(net::FindHeader(fake_->Sent()[0].headers, "user-agent"),
              "Dovo;Tarvel/1.0.0/Linux/Japanese/7");
    EXPECT_TRUE(view->InjectMessage("complete"));
    view->LoadURL("https://web.example/missing");
    Frames(1);
    // A 404 reaches the status callback alone: it adds neither a "loaded" nor an "error" entry.
    EXPECT_EQ(events, (std::vector<std::string>{"loaded https://web.example/rule.php?x=1",
                                                "message complete", "http 404"}));
}

TEST_F(DeviceTest, WebViewRefusesAddressesOutsideTheWebHost) {
    auto* view = engine::Engine::CreateObject("web")->AddComponent<WebView>();
    int errors = 0;
    WebView::Settings s;
    s.onError = [&](const std::string&) { ++errors; };
    view->Init(s);
    for (const char* url :
         {"https://evil.example/", "http://web.example/", "https://web.example:8443/",
          "https://web.example@evil.example/", "https://web.example.evil.example/",
          "javascript:alert(1)", "https://web.example\\@evil.example/"}) {
        SCOPED_TRACE(url);
        view->LoadURL(url);
    }
    // Each refusal is reported from within LoadURL, with no frame run, and nothing reaches the
    // transport.
    EXPECT_EQ(errors, 7);
    EXPECT_EQ(fake_->SentCount(), 0u);
    // Scheme and host ignore case, and 443 is the default port of https, so this equals the
    // allowed origin. The request goes out during the call.
    view->LoadURL("HTTPS://WEB.EXAMPLE:443/help");  // same origin, other spelling
    EXPECT_EQ(fake_->SentCount(), 1u);
}

TEST_F(DeviceTest, WebViewDropsAnAbandonedLoadAndOneFinishingAfterDestruction) {
    auto* view = engine::Engine::CreateObject("web")->AddComponent<WebView>();
    std::vector<std::string> loaded;
    WebView::Settings s;
    s.onLoaded = [&](const std::string& u) { loaded.push_back(u); };
    view->Init(s);
    view->LoadURL("https://web.example/a");
    view->LoadURL("https://web.example/b");
    ASSERT_EQ(fake_->PendingCount(), 1u);  // the first was aborted
    // No reply was scripted for these addresses, so requests wait until completed by hand. Index 0
    // is now "b", because the aborted "a" left the pending list.
    fake_->Complete(0, net::HttpResponse::Ok(200, "b"));
    Frames(1);
    EXPECT_EQ(loaded, (std::vector<std::string>{"https://web.example/b"}));

    view->LoadURL("https://web.example/c");
    // The component dies with its object, so view must not be used after this; the checks read
    // only the list its callback filled.
    engine::Engine::DestroyImmediate(&view->Object());
    Frames(1);
    EXPECT_EQ(loaded.size(), 1u);
}

TEST_F(DeviceTest, VideoReportsReadyThenEndAfterItsLength) {
    auto* o = engine::Engine::CreateObject("movie");
    // Switched off before the player is added, so that playback cannot begin until the handlers
    // are attached and the object is activated.
    o->SetActive(false);
    auto* video = o->AddComponent<VideoPlayer>();
    video->SetClip("opening", 1.0);
    std::vector<std::string> events;
    video->Ready +=
        [&] { events.push_back("ready@" + std::to_string(engine::Engine::FrameCount())); };
    video->End += [&] { events.push_back("end@" + std::to_string(engine::Engine::FrameCount())); };
    Frames(3);
    EXPECT_TRUE(events.empty());  // nothing before activation
    // Expected frames are counted from here, since the three idle frames have already moved the
    // counter.
    const auto activatedAt = engine::Engine::FrameCount();
    o->SetActive(true);
    Frames(1);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0], "ready@" + std::to_string(activatedAt + 1));
    // Ready came on frame +1 and the clip needs 30 more. After 29 of them End is still due; the
    // next frame, +31, brings it.
    Frames(29);
    EXPECT_EQ(events.size(), 1u);
    Frames(1);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1], "end@" + std::to_string(activatedAt + 31));
    EXPECT_TRUE(video->HasEnded());
    // End is raised once: further frames do not repeat it or restart the clip.
    Frames(5);
    EXPECT_EQ(events.size(), 2u);
}

}  // namespace
}  // namespace platform::device
