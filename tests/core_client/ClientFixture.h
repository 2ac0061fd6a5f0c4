#pragma once
// The client as tarvel-play starts it: InstallClient, the built-in title
// scene, the sample content in the cache folder as a download leaves it, and
// the play driver's frames, touches and screenshots.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/App.h"
#include "core/DataManager.h"
#include "core/Settings.h"
#include "core/SwitchScene.h"
#include "core/assets/AssetManager.h"
#include "map/MapScreen.h"
#include "platform/audio/AudioServer.h"
#include "platform/base/Clock.h"
#include "platform/device/Notifications.h"
#include "platform/device/Services.h"
#include "platform/engine/AfterLoad.h"
#include "platform/engine/Application.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Input.h"
#include "platform/engine/Scene.h"
#include "platform/engine/Template.h"
#include "platform/engine/Texture.h"
#include "platform/render/RenderList.h"
#include "platform/rx/Scheduler.h"
#include "platform/widgets/InputRouter.h"
#include "platform/widgets/Sound.h"
#include "platform/widgets/TextureWidget.h"
#include "platform/widgets/UIEvents.h"
#include "tools/play/Driver.h"
#include "ui/Install.h"
#include "ui/farm/MapUI.h"
#include "ui/farm/dialogs/ShortageDialogs.h"
#include "ui/framework/BaseUI.h"

namespace coretest {

namespace fs = std::filesystem;

class ShippedClient : public ::testing::Test {
  protected:
    void SetUp() override {
        Reset();
        std::string pattern = (fs::temp_directory_path() / "tarvel-client-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
        for (const char* d : {"private", "cache", "out"}) fs::create_directories(root_ / d);
        platform::engine::Application::SetPrivateFilesFolder((root_ / "private").string());
        platform::engine::Application::SetTemporaryCacheFolder((root_ / "cache").string());
        platform::engine::Application::SetScreenSize(1334, 750);
        // Other tests of this program register a title scene of their own;
        // the client's start registers the shipped one again.
        platform::engine::Scenes::Unregister("Top");
        // As tarvel-play starts it.
        Tarvel::UI::InstallClient();
        ASSERT_TRUE(platform::engine::Scenes::IsRegistered("Top"));
        tarvel_play::DriverOptions o;
        o.out = root_ / "out";
        driver_ = std::make_unique<tarvel_play::Driver>(o, nullptr);
        Play(R"([{"name": "Start", "do": "scene", "scene": "Top"}])");
    }
    void TearDown() override {
        driver_.reset();
        Reset();
        // The driver's deterministic workers go with the client.
        platform::rx::Scheduler::WorkerPool().SetMode(platform::rx::WorkerMode::Threads);
        platform::engine::Application::ResetSettings();
        // The other tests of this program run without the client's hooks.
        platform::widgets::InputRouter::SetWorldRaycaster(nullptr);
        platform::widgets::TextureWidget::SetDownloader(nullptr);
        platform::widgets::Sound::SetPlayer(nullptr);
        platform::render::SortingLayers::Reset();
        Tarvel::UI::MapUI::MoveParticles() = {};
        Tarvel::UI::ScreenServices::Get().OpenWagon = nullptr;
        Tarvel::Map::SetMapScreen(nullptr);
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    static void Reset() {
        platform::engine::Engine::Reset();
        platform::render::RenderServer::Reset();
        platform::widgets::InputRouter::Reset();
        platform::audio::AudioServer::Instance().Reset();
        platform::device::ResetDeviceServices();
    }

    // Runs scenario steps through the play driver; the screenshot of the last
    // step that asks for one, or null.
    std::shared_ptr<platform::engine::Texture> Play(const std::string& steps) {
        const auto scenario = tarvel_play::ParseScenario(
            nlohmann::json{{"name", "test"}, {"steps", nlohmann::json::parse(steps)}});
        driver_->Run(scenario);
        std::shared_ptr<platform::engine::Texture> shot;
        for (const auto& step : scenario.steps) {
            if (!step.shot) continue;
            std::ifstream in(root_ / "out" / tarvel_play::ShotFileName(step), std::ios::binary);
            const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
            shot = platform::engine::Texture::FromPNG(bytes);
        }
        return shot;
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) driver_->Frame();
    }
    // A finger down and up at a widget, as a player taps it: through the input
    // router (the screens lie one pixel per unit around the screen's centre).
    void Touch(const std::string& path) {
        platform::engine::SceneObject* o = tarvel_play::Driver::FindPath(path);
        ASSERT_NE(o, nullptr) << path;
        const auto p = o->GetTransform().Position();
        const platform::engine::Vector2 at{p.x + 667, p.y + 375};
        for (auto phase :
             {platform::engine::TouchPhase::Began, platform::engine::TouchPhase::Ended}) {
            platform::engine::Input::Inject({0, phase, at});
            driver_->Frame();
        }
    }
    // The sample content as a finished download leaves it: every asset file
    // in the cache folder under its key.
    void Download() {
        const fs::path assets = fs::path(TARVEL_BINARY_DIR) / "content/assets";
        ASSERT_TRUE(fs::is_directory(assets)) << "build the content first";
        for (const auto& e : fs::directory_iterator(assets))
            fs::copy_file(e.path(), root_ / "cache" / e.path().filename(),
                          fs::copy_options::overwrite_existing);
    }
    // Waits for a change's answer; false when it failed.
    bool Await(const platform::rx::Observable<Tarvel::DataManager::Unit>& change,
               int frames = 120) {
        bool done = false, failed = false;
        auto sub = change.Subscribe([](const Tarvel::DataManager::Unit&) {},
                                    [&](std::exception_ptr) { done = failed = true; },
                                    [&] { done = true; });
        for (int i = 0; i < frames && !done; ++i) driver_->Frame();
        EXPECT_TRUE(done);
        return done && !failed;
    }

    fs::path root_;
    std::unique_ptr<tarvel_play::Driver> driver_;
};

}  // namespace coretest
