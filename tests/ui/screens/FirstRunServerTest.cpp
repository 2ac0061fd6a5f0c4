// One first run of a new player against the stand-in server over real HTTPS on
// the loopback interface: title, terms, name entry, registration, the opening
// movie with the download and login beside it, the story scene and the farm.
// Each screen is drawn into <build>/screenshots/.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include <nlohmann/json.hpp>

#include "core/DataManager.h"
#include "core/assets/AssetManager.h"
#include "core/net/ObservableHttp.h"
#include "foundation/Config.h"
#include "foundation/Define.h"
#include "platform/base/Clock.h"
#include "platform/device/Services.h"
#include "platform/device/WebView.h"
#include "platform/engine/Application.h"
#include "platform/engine/Bundle.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Scene.h"
#include "platform/engine/Template.h"
#include "platform/net/HttpClient.h"
#include "platform/net/TestCertificates.h"
#include "platform/render/RenderList.h"
#include "platform/rx/Dispatcher.h"
#include "platform/rx/Scheduler.h"
#include "platform/widgets/Button.h"
#include "platform/widgets/InputRouter.h"
#include "platform/widgets/Registration.h"
#include "platform/widgets/UIEvents.h"
#include "serialization/Serializer.h"
#include "tests/ui/LoopbackServer.h"
#include "tests/ui/Shots.h"
#include "tools/server/GameServer.h"
#include "ui/Install.h"
#include "ui/framework/Find.h"
#include "ui/framework/MessageDialogs.h"
#include "ui/framework/screens/TitleDialogs.h"
#include "ui/framework/screens/TopUI.h"

namespace Tarvel::UI::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using platform::engine::Engine;
using platform::engine::SceneObject;
using platform::engine::Scenes;

// Server configuration and client settings both take this constant, so the two sides agree on the
// key.
constexpr const char* kApiKey = "first-run-key-0123456789abcdefgh";

// Creates missing parent folders first. Binary mode matters because bundles and serialized tables
// pass through here as strings and must reach the disk unchanged. The stream is a temporary, so
// the file is closed and complete on return.
void WriteText(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// The story player's stand-in: the chapter "ends" a few frames after it
// starts and the player goes on to the scene the story was entered for.
class StoryStandIn : public platform::engine::Component {
  protected:
    void OnUpdate() override {
        // Testing for equality makes the request happen once: later frames push the counter past 5
        // and do not ask again.
        if (++frames_ == 5) {
            auto& dm = DataManager::Instance();
            dm.ChangeScene(dm.BackSceneName()).Subscribe();
        }
    }

  private:
    int frames_ = 0;
};

// Answers the terms page of the web host locally (the stand-in server has no
// web pages) and passes everything else to the real client.
class WithTermsPage final : public platform::net::IHttpTransport {
  public:
    // Takes shared ownership of the real client, so the client lives as long as this wrapper does.
    explicit WithTermsPage(std::shared_ptr<platform::net::IHttpTransport> inner)
        : inner_(std::move(inner)) {}
    std::shared_ptr<platform::net::HttpCall> Send(platform::net::HttpRequest request,
                                                  platform::net::HttpCompletion done,
                                                  platform::net::HttpProgress progress) override {
        // rfind with start position 0 matches at the beginning only, so this is a prefix test, and
        // a terms address with something appended still matches.
        if (request.url.rfind(Define::RULE_URL(), 0) == 0) {
            // The answer is posted to the main thread instead of being given inside Send, so the
            // caller gets its return value before the completion runs, as with a real request.
            platform::rx::MainThreadDispatcher::Instance().Post(
                [done] { done(platform::net::HttpResponse::Ok(200, "<html>規約</html>")); });
            // A local answer has no running call to hand out, so callers of Send must cope with
            // null.
            return nullptr;
        }
        return inner_->Send(std::move(request), std::move(done), std::move(progress));
    }

  private:
    std::shared_ptr<platform::net::IHttpTransport> inner_;
};

// Engine, transport, configuration and device services are process-wide. Each test therefore
// builds its own server and folder on top of a reset state and puts the shared parts back
// afterwards.
class FirstRunServerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        using namespace platform;
        engine::Engine::Reset();
        engine::Application::ResetSettings();
        engine::Application::SetPlaying(true);
        engine::Application::SetScreenSize(1334, 750);
        render::RenderServer::Reset();
        widgets::InputRouter::Reset();
        widgets::UIEvents::ClearAll();
        // Component types have to be registered before a scene bundle is loaded, because a bundle
        // names its components by text only.
        widgets::RegisterComponents();
        InstallFramework();
        // The text must equal the component type written into the story bundle, or the scene root
        // could not find its class.
        engine::ComponentRegistry::Register<StoryStandIn>("StoryStandIn");
        // Saved before it is overridden so that TearDown can restore it.
        frameRate_ = engine::Engine::TargetFrameRate();
        // Game time about as fast as real time while frames wait on the network.
        engine::Engine::SetTargetFrameRate(1000);
        // mkdtemp replaces the X characters in place. It needs a writable buffer, and afterwards
        // the same string holds the path of the new, unique folder.
        std::string pattern = (fs::temp_directory_path() / "tarvel-firstrun-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
        for (const char* d : {"private", "cache"}) fs::create_directories(root_ / d);
        engine::Application::SetPrivateFilesFolder((root_ / "private").string());
        engine::Application::SetTemporaryCacheFolder((root_ / "cache").string());
        // Gives the client a fixed starting time, so dates do not depend on the day of the run.
        Clock::Instance().SetUnixSeconds(1700000000.0);
        // The content is on disk before the server that hands it out is started.
        WriteContent(root_ / "content");
        ca_ = std::make_unique<net::TestCertificateAuthority>("Tarvel First Run CA");
        Server::ServerConfig c = LoopbackServerConfig(root_, *ca_, kApiKey, 4);
        c.seed = 7;
        server_ = std::make_unique<Server::GameServer>(c);
        server_->Start();
        // Comes after Start because the client needs the address of the running server.
        PointAt(server_->BaseUrl());
        // The transport in place is remembered before the wrapper goes in, so that TearDown can
        // hand it back.
        previousNet_ = net::CurrentTransport();
        net::InstallTransport(std::make_shared<WithTermsPage>(LoopbackHttpClient(root_)));
        ObservableHttp::SetTransport(nullptr);
        device::ResetDeviceServices();
    }
    void TearDown() override {
        // Lets work that is still queued finish while the server and its transport are there to
        // answer it.
        Pump(5);
        // The wrapper is taken out before the server stops, so no later request is sent to a
        // server that is gone.
        platform::net::InstallTransport(previousNet_);
        server_.reset();
        Config::Instance().Reload();
        platform::engine::Engine::SetTargetFrameRate(frameRate_);
        platform::engine::Engine::Reset();
        platform::engine::Application::ResetSettings();
        platform::render::RenderServer::Reset();
        // With an error code, a folder that cannot be removed does not throw out of TearDown.
        std::error_code ec;
        fs::remove_all(root_, ec);
    }

    // A scene bundle of one scene whose root carries the component.
    static std::string SceneBundle(const std::string& scene, const std::string& component) {
        platform::engine::BundleWriter w;
        // For "Story" and "StoryStandIn" this gives a root named StoryRoot whose components array
        // holds one object with type StoryStandIn. The extra pair of braces is what makes it an
        // array.
        const std::string root =
            nlohmann::json{{"name", scene + "Root"}, {"components", {{{"type", component}}}}}
                .dump();
        w.AddScene("Scenes/" + scene + ".scene", platform::codec::Bytes(root.begin(), root.end()));
        const auto bytes = w.Bytes();
        return std::string(bytes.begin(), bytes.end());
    }

    // The manifest lists the story and farm scene bundles; the shop table and a
    // login bonus come with the server's tables.
    void WriteContent(const fs::path& dir) {
        WriteText(dir / "assets/story.bundle", SceneBundle("Story", "StoryStandIn"));
        WriteText(dir / "assets/map.bundle", SceneBundle("Map", "Panel"));
        nlohmann::json entries = nlohmann::json::array();
        // The key is the signed form of the plain file name, such as "Story.scene", without the
        // Scenes folder that the bundle uses inside. The file field is the path relative to the
        // content folder.
        for (auto [scene, file] :
             {std::pair{"Story", "assets/story.bundle"}, std::pair{"Map", "assets/map.bundle"}})
            entries.push_back({{"version", 1},
                               {"category", 5},
                               {"key", AssetManager::SignText(std::string(scene) + ".scene")},
                               {"file", file}});
        WriteText(dir / "manifest.json", nlohmann::json{{"entries", entries}}.dump());
        ::Data::Banner banner;
        banner.Url = "banner/home.png";
        // The table is a serialized array even for a single banner, and the string is only a
        // container for its bytes.
        const auto list = MessagePackSerializer::Serialize(MakeArray(std::vector{banner}));
        WriteText(dir / "banner/banners.bin", std::string(list.begin(), list.end()));
    }

    void PointAt(const std::string& base) { PointClientAt(root_, base, kApiKey); }

    // Each frame first waits for the worker threads, up to five seconds, so results computed in
    // the background are ready when the frame runs. This keeps the number of frames a step needs
    // steady.
    static void Pump(int frames) {
        for (int i = 0; i < frames; ++i) {
            platform::rx::Scheduler::WorkerPool().WaitIdle(std::chrono::seconds(5));
            Engine::Frame();
        }
    }
    // Asks the condition before the first frame, so a state already reached costs no waiting. A
    // timeout returns false, which the callers turn into a failed assertion.
    static bool PumpUntil(const std::function<bool()>& done, std::chrono::seconds limit = 20s) {
        // The steady clock is used because the application clock was set by hand in SetUp.
        const auto until = std::chrono::steady_clock::now() + limit;
        while (!done()) {
            if (std::chrono::steady_clock::now() > until) return false;
            Pump(1);
            // The server works on threads of its own, so a short real pause gives it time to
            // answer.
            std::this_thread::sleep_for(1ms);
        }
        // One more frame lets whatever follows from the condition happen before the caller goes
        // on.
        Pump(1);
        return true;
    }
    // Steps game time (1 ms a frame).
    static void Seconds(double s) { Pump(static_cast<int>(s * 1000) + 1); }

    // GetDialog hands over a dialog even when it is not shown, so the active check is what makes
    // this usable as a wait condition: null until the dialog is really open.
    template <class T>
    static T* Open(TopUI* top) {
        T* d = top->GetDialog<T>();
        return d && d->IsActive() ? d : nullptr;
    }

    fs::path root_;
    std::unique_ptr<platform::net::TestCertificateAuthority> ca_;
    std::unique_ptr<Server::GameServer> server_;
    std::shared_ptr<platform::net::IHttpTransport> previousNet_;
    int frameRate_ = 30;
};

TEST_F(FirstRunServerTest, NewPlayerReachesTheFarm) {
    auto& dm = DataManager::Instance();
    // The process-wide managers live once per process; an earlier case of
    // this program that made them has had them destroyed with its engine.
    // CTest runs every case in a process of its own.
    if (Engine::FindObject(DataManager::TypeName) != &dm.Object())
        GTEST_SKIP() << "needs a process of its own (run through ctest or with a filter)";
    // Id 0 means the player is not registered yet; the same field must be positive once the run
    // has passed registration.
    ASSERT_EQ(dm.Owner->Id(), 0);
    Scenes::Load("Top");
    Pump(2);
    auto* top = BaseUI::Current<TopUI>();
    ASSERT_NE(top, nullptr);
    // At 1 ms a frame this is 300 + 1 frames, which leaves the picture in the intro. The next 1.5
    // seconds carry the screen on to the title.
    Seconds(0.3);
    WriteShot("FirstRun01_Intro");
    Seconds(1.5);
    WriteShot("FirstRun02_Title");

    top->onClick(top->TitleView());
    ASSERT_TRUE(PumpUntil([&] { return Open<RuleDialog>(top) != nullptr; }));
    auto* rule = Open<RuleDialog>(top);
    // The dialog opens before its page is there, so loading is awaited separately.
    ASSERT_TRUE(PumpUntil([&] { return rule->WebView()->Loaded(); }));
    Seconds(0.4);
    // Speaks for the web page, whose local answer is plain text without a script. The message must
    // leave the agree button enabled, or the click below could not go on.
    rule->WebView()->InjectMessage("complete");
    ASSERT_TRUE(rule->AgreeEnabled());
    WriteShot("FirstRun03_Terms");
    ASSERT_TRUE(top->GetDialog<RuleDialog>()->Object().Find("Submit"));
    rule->Object().Find("Submit")->GetComponent<platform::widgets::Button>()->Click();
    ASSERT_TRUE(PumpUntil([&] { return Open<NameDialog>(top) != nullptr; }));
    auto* name = Open<NameDialog>(top);
    // The birthday is typed into three separate fields and comes out joined as 2001-12-25 once the
    // form is submitted.
    SetFieldText(name->Object(), "Name", "はなこ");
    SetFieldText(name->Object(), "NickName", "ひだまり農園");
    SetFieldText(name->Object(), "Birthday_y", "2001");
    SetFieldText(name->Object(), "Birthday_m", "12");
    SetFieldText(name->Object(), "Birthday_d", "25");
    Seconds(0.4);
    WriteShot("FirstRun04_Name");
    name->Object().Find("Submit")->GetComponent<platform::widgets::Button>()->Click();
    // The question only comes after the name form was accepted, so waiting for it also waits for
    // that step.
    ASSERT_TRUE(PumpUntil([&] { return Open<ConfirmDialog>(top) != nullptr; }));
    EXPECT_EQ(dm.Owner->Birthday().str(), "2001-12-25");
    Seconds(0.4);
    WriteShot("FirstRun05_Movie_Question");
    Open<ConfirmDialog>(top)->Submit();
    // No frame is stepped after Submit: the tutorial code moves on inside the call.
    EXPECT_EQ(dm.Owner->TutorialCode(), ::Data::TutorialCode::Tutorial1);
    Seconds(0.5);
    WriteShot("FirstRun06_Movie");
    // Download and login run beside the movie; when the download reports completion, the player
    // must have an id and the farm scene must be on disk.
    ASSERT_TRUE(PumpUntil([&] { return top->DownloadComp(); }));
    EXPECT_GT(dm.Owner->Id(), 0);
    EXPECT_TRUE(fs::exists(AssetManager::ScenePath(SceneName::Map)));
    ASSERT_TRUE(PumpUntil([&] { return DataManager::IsActiveScene(SceneName::Map); }, 30s))
        << Scenes::ActiveScene().Name();
    Seconds(1.5);
    WriteShot("FirstRun07_Farm");
    // Being on the farm is not enough: no scene change may still be in progress.
    EXPECT_FALSE(dm.IsChangeScene());
}

}  // namespace
}  // namespace Tarvel::UI::testing
