/*
 * Runs the title screen inside a sandbox: SetUp points the private and cache folders at a new
 * temporary directory, fixes the clock, swaps both HTTP transports and then overwrites the shared
 * ScreenServices with lambdas. Those lambdas log what the screen asks for in flow, and the
 * asynchronous ones for manifest, download, login, validation, restore and voice return a stream
 * whose subject stays there, so a test moves the screen on by completing or failing an entry such
 * as flow.logins[0]. They hold a raw pointer to the fixture's flow and must not outlive it, which
 * is why TearDown puts the saved services back.
 */
#pragma once
// The screen fixture with the game-state manager on fresh folders, the title
// road's services replaced by scripted streams, clips made from their names and
// a scripted transport for web pages.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/net/ObservableHttp.h"
#include "data/player/User.h"
#include "platform/audio/AudioClip.h"
#include "platform/base/Clock.h"
#include "platform/device/Services.h"
#include "platform/engine/Application.h"
#include "platform/net/FakeHttpTransport.h"
#include "platform/rx/Subject.h"
#include "tests/ui/ScreenFixture.h"
#include "ui/framework/ScreenServices.h"

namespace Tarvel::UI::testing {

namespace fs = std::filesystem;
using Unit = platform::rx::Unit;
using UnitSubject = platform::rx::Subject<Unit>;

// Scripted streams behind the title road: every call gets a fresh subject that
// the test completes or fails.
struct FakeFlow {
    // One entry is added per call, so the size is the number of attempts so far and index 2 is the
    // third attempt.
    std::vector<UnitSubject> manifests, downloads, logins, restores;
    std::vector<platform::rx::Subject<HTTPResponse>> validates;
    // Empty means that no asset list is there; 0 means a list with nothing left to fetch. The
    // manifest fake does not fill it, so a test sets it by hand.
    std::optional<std::size_t> assets;
    // Entries that ReAssetList drops (fetched meanwhile).
    std::size_t cachedMeanwhile = 0;
    int reAssetLists = 0, takeOvers = 0, cacheClears = 0, reloadShops = 0;
    bool loginBonus = false;
    // Scene changes fail with this error when set.
    std::exception_ptr sceneError;
    struct Change {
        SceneName scene;
        bool force;
        std::optional<SceneName> back;
    };
    // A change is logged before sceneError is looked at, so failed changes are listed as well.
    std::vector<Change> scenes;
    std::vector<std::string> restoreCodes;
    std::vector<::Data::Hero> actors;
    // Requests in call order with a prefix for the kind: "bgm ", "se " or "voice " and then the
    // name.
    std::vector<std::string> sounds;
    std::vector<::Data::Banner> banners;
    std::vector<platform::rx::Subject<bool>> voices;
};

class FlowTest : public ScreenTest {
  protected:
    void SetUp() override {
        ScreenTest::SetUp();
        // mkdtemp replaces the trailing X characters in place, so the string must be writable and
        // holds the created path afterwards.
        std::string pattern = (fs::temp_directory_path() / "tarvel-ui-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
        fs::create_directories(root_ / "private");
        fs::create_directories(root_ / "cache");
        platform::engine::Application::SetPrivateFilesFolder((root_ / "private").string());
        platform::engine::Application::SetTemporaryCacheFolder((root_ / "cache").string());
        platform::engine::Application::SetScreenSize(1334, 750);
        platform::Clock::Instance().SetUnixSeconds(1700000000.0);
        // This transport drops the call without using either callback, so a request through it
        // stays pending. The transport it replaces is kept for TearDown.
        previousHttp_ = ObservableHttp::SetTransport(
            [](HttpCall, ObservableHttp::DoneFn, ObservableHttp::ProgressFn) {});
        web_ = std::make_shared<platform::net::FakeHttpTransport>();
        web_->SetResponder([](const platform::net::HttpRequest&) {
            return std::optional(platform::net::HttpResponse::Ok(200, "<html></html>"));
        });
        previousNet_ = platform::net::CurrentTransport();
        platform::net::InstallTransport(web_);
        platform::device::ResetDeviceServices();
        // Comes after the folder switch, so whatever Load reads from those folders comes from the
        // fresh root.
        owner = ::Data::User::Load();
        // A copy by value, taken before InstallFakes assigns the members; TearDown writes it back
        // whole.
        savedFlow_ = ScreenServices::Get();
        InstallFakes();
    }
    void TearDown() override {
        // Work queued for the next frames runs here, while the fakes are still installed.
        Frames(2);
        ScreenServices::Get() = savedFlow_;
        platform::net::InstallTransport(previousNet_);
        ObservableHttp::SetTransport(previousHttp_);
        platform::device::ResetDeviceServices();
        ScreenTest::TearDown();
        platform::engine::Application::SetPrivateFilesFolder("");
        platform::engine::Application::SetTemporaryCacheFolder("");
        // With an error code, remove_all reports a file system failure instead of throwing, so
        // leftovers do not fail a test.
        std::error_code ec;
        fs::remove_all(root_, ec);
    }

    void InstallFakes() {
        auto& s = ScreenServices::Get();
        auto* f = &flow;
        // Captures the fixture and not the pointer's present value, so a test that assigns another
        // owner is followed.
        s.OwnRecord = [this] { return owner; };
        s.Manifest = [f](std::int64_t, Progress) {
            f->manifests.emplace_back();
            return f->manifests.back().AsObservable();
        };
        s.AssetCount = [f] { return f->assets; };
        s.ReAssetList = [f] {
            ++f->reAssetLists;
            // The minimum keeps the unsigned count from wrapping: 10 less 3 gives 7, while 2 less
            // 3 gives 0. The amount is then cleared, so it is dropped once only.
            if (f->assets) *f->assets -= std::min(*f->assets, f->cachedMeanwhile);
            f->cachedMeanwhile = 0;
        };
        s.ResetAssetList = [f] { f->assets.reset(); };
        s.AssetLoad = [f](Progress) {
            f->downloads.emplace_back();
            return f->downloads.back().AsObservable();
        };
        s.Login = [f](Progress) {
            f->logins.emplace_back();
            return f->logins.back().AsObservable();
        };
        s.Validate = [f](Progress) {
            f->validates.emplace_back();
            return f->validates.back().AsObservable();
        };
        s.TakeOver = [f](const HTTPResponse&) { ++f->takeOvers; };
        s.ReLoadShop = [f] { ++f->reloadShops; };
        s.HasLoginBonus = [f] { return f->loginBonus; };
        s.ChangeScene = [f](SceneName scene, bool, bool force, platform::engine::LoadMode,
                            std::optional<SceneName> back) {
            f->scenes.push_back({scene, force, back});
            if (f->sceneError) return platform::rx::Throw<Unit>(f->sceneError);
            // Completes without a value, so the caller learns of success from the completion
            // alone.
            return platform::rx::Empty<Unit>();
        };
        s.Restore = [f](platform::codec::Bytes code) {
            f->restoreCodes.emplace_back(code.begin(), code.end());
            f->restores.emplace_back();
            return f->restores.back().AsObservable();
        };
        s.CacheClear = [f] { ++f->cacheClears; };
        s.Actors = [f] { return f->actors; };
        s.Version = [] { return std::string("1.0.0"); };
        s.Banners = [f](::Data::BannerCategory) { return f->banners; };
        s.PlayBgm = [f](const std::string& n) { f->sounds.push_back("bgm " + n); };
        s.PlaySE = [f](const std::string& n) { f->sounds.push_back("se " + n); };
        s.BgmStop = [f] { f->sounds.push_back("bgm stop"); };
        s.BgmPlay = [f] { f->sounds.push_back("bgm play"); };
        s.LoadClip = [](const std::string& n) { return platform::audio::AudioClip::Make(n, 1.0); };
        s.PlayVoiceClip = [f](const std::shared_ptr<platform::audio::AudioClip>& c) {
            f->sounds.push_back("voice " + c->Name());
            f->voices.emplace_back();
            return f->voices.back().AsObservable();
        };
    }

    static void Seconds(double s) {
        // The cast cuts off a fraction of a frame and the extra frame makes up for it. At a rate
        // of 60, 1.5 seconds become 91 frames.
        Frames(static_cast<int>(s * platform::engine::Engine::TargetFrameRate()) + 1);
    }

    FakeFlow flow;
    std::shared_ptr<::Data::User> owner;
    std::shared_ptr<platform::net::FakeHttpTransport> web_;

  private:
    fs::path root_;
    ScreenServices savedFlow_;
    ObservableHttp::Transport previousHttp_;
    std::shared_ptr<platform::net::IHttpTransport> previousNet_;
};

}  // namespace Tarvel::UI::testing
