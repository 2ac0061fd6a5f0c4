// tarvel-play: a headless client session against a running stand-in server.
// It logs a new player in over verified HTTPS (the core's NetworkManager,
// trusting only the given CA), downloads the content with a progress bar,
// loads the player's farm, walks the avatar across it and writes screenshots
// of the farm map into the output folder.
//
//   tarvel-play --server https://127.0.0.1:PORT --ca ca.pem --api-key-file KEY
//               [--out out/play]
#include <atomic>
#include <chrono>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/DataManager.h"
#include "core/net/NetworkManager.h"
#include "core/net/ObservableHttp.h"
#include "foundation/Config.h"
#include "map/objects/MapObject.h"
#include "platform/engine/Application.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Input.h"
#include "platform/engine/Log.h"
#include "platform/net/HttpClient.h"
#include "platform/render/Canvas.h"
#include "platform/render/RenderList.h"
#include "platform/rx/Scheduler.h"
#include "tools/play/FarmScene.h"
#include "ui/Services.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using platform::engine::Engine;

const char* const kUsage =
    "usage: tarvel-play --server URL --ca CA.pem --api-key-file FILE [--out DIR]\n";

struct Options {
    std::string server, ca, apiKeyFile;
    fs::path out = "out/play";
};

Options Parse(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string flag = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) throw std::runtime_error(flag + " needs a value");
            return argv[++i];
        };
        if (flag == "--server")
            o.server = value();
        else if (flag == "--ca")
            o.ca = value();
        else if (flag == "--api-key-file")
            o.apiKeyFile = value();
        else if (flag == "--out")
            o.out = value();
        else
            throw std::runtime_error("unknown flag " + flag);
    }
    if (o.server.empty() || o.ca.empty() || o.apiKeyFile.empty())
        throw std::runtime_error("--server, --ca and --api-key-file are required");
    if (o.server.rfind("https://", 0) != 0) throw std::runtime_error("--server must be https://");
    return o;
}

std::string ReadKey(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read the API key file");
    std::string key;
    std::getline(in, key);
    while (!key.empty() && (key.back() == '\r' || key.back() == ' ')) key.pop_back();
    return key;
}

// The client's settings: the default configuration with the server, the key
// and the CA of this session; owner-only, as it holds the key.
void WriteClientConfig(const Options& o, const fs::path& file) {
    nlohmann::json j;
    {
        std::ifstream in(Tarvel::Config::DefaultPath());
        in >> j;
    }
    j["game_server_base"] = o.server;
    j["content_host_base"] = o.server;
    j["apiKey"] = ReadKey(o.apiKeyFile);
    j["caBundle"] = fs::absolute(o.ca).string();
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out << j.dump();
    }
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write,
                    fs::perm_options::replace);
    Tarvel::Config::Instance().LoadFile(file);
}

void Frame() {
    platform::rx::Scheduler::WorkerPool().WaitIdle(std::chrono::milliseconds(50));
    Engine::Frame();
}

// Runs frames until the observable ends; its error is thrown.
template <class T>
void Await(const platform::rx::Observable<T>& o, const char* what, std::chrono::seconds limit = 60s,
           const std::function<void()>& eachFrame = {}) {
    bool done = false;
    std::exception_ptr error;
    auto sub = o.Subscribe([](const T&) {}, [&](std::exception_ptr e) { error = e, done = true; },
                           [&] { done = true; });
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!done) {
        if (std::chrono::steady_clock::now() > until)
            throw std::runtime_error(std::string(what) + ": no answer in time");
        Frame();
        if (eachFrame) eachFrame();
        std::this_thread::sleep_for(1ms);
    }
    if (error) std::rethrow_exception(error);
}

void ProgressBar(float fraction, std::size_t files) {
    const int width = 30;
    const int filled = static_cast<int>(fraction * width + 0.5f);
    std::fprintf(stdout, "\rcontent [%s%s] %3d%% of %zu files",
                 std::string(static_cast<std::size_t>(filled), '#').c_str(),
                 std::string(static_cast<std::size_t>(width - filled), '.').c_str(),
                 static_cast<int>(fraction * 100 + 0.5f), files);
    std::fflush(stdout);
}

// Placed objects whose templates carry no picture yet get a placeholder one,
// so that the screenshots show where they stand.
std::size_t DressPlacedObjects(tarvel_play::FarmScene& scene) {
    std::size_t count = 0;
    for (auto* o :
         scene.map->foreground()->Object().GetComponentsInChildren<MapObjects::MapObject>(true)) {
        ++count;
        if (o->Object().GetComponentInChildren<platform::render::Renderer>(true)) continue;
        const auto p = o->GetTransform().Position();
        tarvel_play::detail::AddPicture(&o->Object(), tarvel_play::detail::ObjectPicture(o->Index),
                                        Tarvel::Map::MapData(p.x, p.y).SortingOrder());
    }
    return count;
}

fs::path Shot(const fs::path& out, const std::string& name) {
    Engine::Frame();
    const auto picture = platform::render::Capture::Screen();
    const fs::path path = out / (name + ".png");
    platform::render::Capture::WritePng(*picture, path.string());
    std::cout << "screenshot " << path.string() << '\n';
    return path;
}

int Run(const Options& o) {
    fs::create_directories(o.out / "client" / "private");
    fs::create_directories(o.out / "client" / "cache");
    std::ofstream log(o.out / "play.log", std::ios::trunc);
    platform::engine::Log::SetSink(
        [&log](platform::engine::LogLevel, const std::string& line) { log << line << '\n'; });
    platform::engine::Application::SetPrivateFilesFolder((o.out / "client" / "private").string());
    platform::engine::Application::SetTemporaryCacheFolder((o.out / "client" / "cache").string());
    platform::engine::Application::SetScreenSize(1334, 750);
    Tarvel::UI::InstallClient();
    WriteClientConfig(o, o.out / "client" / "client.json");
    platform::net::HttpClientSettings http;
    http.caBundleFile = fs::absolute(o.ca).string();
    platform::net::InstallTransport(std::make_shared<platform::net::HttpClient>(http));
    Tarvel::ObservableHttp::SetTransport(nullptr);

    auto& dm = Tarvel::DataManager::Instance();
    Frame();
    std::cout << "login " << o.server << " ..." << std::endl;
    Await(dm.Login(), "login");
    std::cout << "logged in: player " << dm.Owner->Id() << " \"" << dm.Owner->Name().str()
              << "\"\n";

    Await(dm.Manifest(dm.Owner->MainChapterId()), "manifest");
    const auto assets = dm.AssetList() ? *dm.AssetList() : std::vector<::Data::Asset>{};
    ProgressBar(0, assets.size());
    if (!assets.empty()) {
        // One value per stored file, from the download threads; the bar is
        // drawn from the frame loop.
        auto stored = std::make_shared<std::atomic<std::size_t>>(0);
        std::size_t shown = 0;
        const std::size_t files = assets.size();
        Await(Tarvel::NetworkManager::Instance().AssetLoad(assets).Do(
                  [stored](const platform::rx::Unit&) { ++*stored; }),
              "download", 300s, [&] {
                  if (stored->load() == shown) return;
                  shown = stored->load();
                  ProgressBar(static_cast<float>(shown) / static_cast<float>(files), files);
              });
    }
    ProgressBar(1, assets.size());
    std::cout << std::endl;

    tarvel_play::FarmSceneOptions options;
    options.groundRadius = 14;
    options.objects = 0;
    auto scene = tarvel_play::BuildFarmScene(options);
    platform::render::RenderServer::Install();
    scene.map->Load();
    Frame();
    const std::size_t placed = DressPlacedObjects(scene);
    scene.map->MapCamera()->SetOrthographicSize(5);
    std::cout << "farm loaded: " << placed << " placed objects, " << scene.map->LockField.size()
              << " blocked cells\n";
    Shot(o.out, "farm_0_start");

    // A tap on open ground a few cells away: the avatar runs there.
    auto* camera = scene.map->MapCamera();
    const auto goal = tarvel_play::detail::Cell(8, -2);
    const auto screen = camera->WorldToScreenPoint(goal.Position());
    platform::engine::Input::Inject({0, platform::engine::TouchPhase::Began, {screen.x, screen.y}});
    Engine::Frame();
    platform::engine::Input::Inject({0, platform::engine::TouchPhase::Ended, {screen.x, screen.y}});
    Engine::Frame();
    int frames = 0, shots = 1;
    while (scene.avatar->goalData && frames < 30 * 20) {
        Engine::Frame();
        if (++frames % 45 == 0) Shot(o.out, "farm_" + std::to_string(shots++) + "_walk");
    }
    const auto at = scene.avatar->data();
    std::cout << "avatar walked to cell (" << at.X << ", " << at.Y << ") in " << frames
              << " frames\n";
    Shot(o.out, "farm_" + std::to_string(shots) + "_end");
    platform::render::RenderServer::Shutdown();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        return Run(Parse(argc, argv));
    } catch (const std::exception& e) {
        std::cerr << "\ntarvel-play: " << e.what() << '\n' << kUsage;
        return 1;
    }
}
