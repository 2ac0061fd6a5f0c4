// The shipped farm as the client shows it: the map of "Map.scene" from the
// built content (ground, camera, the avatar and the visiting characters with
// their skeletons), with 1,000 or 10,000 placed objects of the shipped map
// templates (each with its skeleton and picture), while every walker walks.
// On one core:
//   FrameUpdate/N       one engine frame, update only (no drawing); goals
//                       0.67 ms at 1,000 objects (2% of the 33.3 ms frame)
//                       and 5 ms at 10,000
//   RouteFinding/N      a new goal for each walker: the route corner, the
//                       first step and its obstacle tests; goal under 1%
//   FrameDraw/N         the screen as the client draws it after a frame: the
//                       render list built from every drawable, then the
//                       cameras' views and the widgets at 1334 x 750
//   FrameDrawPanning/N  the same while the camera pans (no drawing reused)
// Run from the build tree's bench folder or anywhere: the content is found
// under the build tree (build the `content` target first).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "bench/SampleFarm.h"
#include "core/DataManager.h"
#include "core/assets/AssetManager.h"
#include "data/player/User.h"
#include "map/Area.h"
#include "map/Map.h"
#include "map/Registration.h"
#include "map/actors/Hero.h"
#include "map/actors/Player.h"
#include "map/objects/MapObject.h"
#include "platform/base/Log.h"
#include "platform/engine/Application.h"
#include "platform/engine/Bundle.h"
#include "platform/engine/Camera.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Template.h"
#include "platform/render/Canvas.h"
#include "platform/render/RenderList.h"
#include "platform/render/View.h"

namespace {

namespace fs = std::filesystem;
using platform::engine::Engine;

struct Farm {
    fs::path folder;
    std::string cache;
    std::shared_ptr<Data::User> user;
    Tarvel::Map::Map* map = nullptr;
    platform::engine::Ref<MapObjects::Player> avatar;
    // The visiting characters come and go through the gateways.
    std::vector<platform::engine::Ref<MapObjects::Hero>> characters;
    std::size_t objects = 0;
    int turn = 0;

    explicit Farm(std::int32_t count) {
        std::string pattern = (fs::temp_directory_path() / "tarvel-map-bench-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) std::abort();
        folder = pattern;
        using platform::engine::Application;
        Application::SetPrivateFilesFolder((folder / "private").string());
        Application::SetScreenSize(1334, 750);
        platform::engine::Log::SetSink([](platform::engine::LogLevel, const std::string&) {});
        // The built content is the asset cache, as on a device after the download.
        const fs::path assets = fs::path(TARVEL_BINARY_DIR) / "content/assets";
        if (!fs::is_directory(assets)) {
            std::fprintf(stderr, "no built content in %s: build the content target first\n",
                         assets.c_str());
            std::exit(1);
        }
        cache = Application::TemporaryCacheFolder();
        Application::SetTemporaryCacheFolder(assets.string());
        platform::engine::Camera::RegisterComponents();
        Tarvel::Map::RegisterComponents();
        // As the client starts: every drawable made from now on is drawn.
        platform::render::RenderServer::Install();
        Tarvel::DataManager::ReLoadShop();
        if (Tarvel::DataManager::Items().Count() == 0) {
            std::fprintf(stderr, "the built content has no item table\n");
            std::exit(1);
        }
        user = Data::User::Load();
        user->SetTutorialCode(Data::TutorialCode::Complete);
        Tarvel::DataManager::Instance().Owner = user;
        bench::AddGrownFarm(*user, count);

        // The map wakes and builds the record's farm from the shipped templates.
        const auto bundle =
            platform::engine::Bundle::Open(Tarvel::AssetManager::ScenePath(Tarvel::SceneName::Map));
        const auto text = bundle->Load<platform::engine::TextAsset>("Scenes/Map.scene");
        if (!text) std::abort();
        const auto scene = nlohmann::json::parse(text->Text());
        auto* root = platform::engine::Template::FromJson(scene.at(0), "Map.scene")->Instantiate();
        map = root ? root->GetComponent<Tarvel::Map::Map>() : nullptr;
        if (!map) std::abort();
        Engine::Frame();
        Engine::Frame();
        FindWalkers();
        if (!avatar.Get() || characters.empty()) std::abort();
        objects =
            map->foreground()->Object().GetComponentsInChildren<MapObjects::MapObject>(true).size();
    }
    ~Farm() {
        Engine::Reset();
        Tarvel::DataManager::Instance().Owner.reset();
        user->Dispose();
        Tarvel::AssetManager::Destroy();
        platform::engine::Application::SetTemporaryCacheFolder(cache);
        std::error_code ec;
        fs::remove_all(folder, ec);
        platform::engine::Log::SetSink(nullptr);
    }

    static Tarvel::Map::MapData Cell(std::int32_t x, std::int32_t y) {
        Tarvel::Map::MapData m;
        m.X = x;
        m.Y = y;
        return m;
    }

    void FindWalkers() {
        avatar = dynamic_cast<MapObjects::Player*>(map->Player());
        characters.clear();
        for (auto* hero : map->Object().GetComponentsInChildren<MapObjects::Hero>(false))
            characters.emplace_back(hero);
    }
    bool WalkersLive() {
        if (!avatar.Get()) return false;
        for (auto& hero : characters)
            if (!hero.Get()) return false;
        return true;
    }

    // A far goal for every walker, alternating between two corners of the
    // farm so that each route crosses the placed objects (which stand on odd
    // cells: the goals are even ones).
    void NewGoals() {
        if (!WalkersLive()) FindWalkers();
        ++turn;
        const int sign = turn % 2 == 0 ? 1 : -1;
        using Tarvel::Map::EventState;
        if (auto* a = avatar.Get())
            a->OnEvent({EventState::Clicked, Cell(sign * 30, sign * 4)}, [] {});
        int i = 0;
        for (auto& hero : characters) {
            if (auto* h = hero.Get()) h->Moved(Cell(sign * (20 + 2 * i), -sign * 6));
            ++i;
        }
    }
    void KeepWalking() {
        if (!WalkersLive()) return NewGoals();
        bool idle = !avatar.Get()->goalData;
        for (auto& hero : characters) idle = idle || !hero.Get()->goalData;
        if (idle) NewGoals();
    }
};

// One farm at a time: the engine holds one scene. Released before the end
// of main, while the engine's own statics still live.
std::unique_ptr<Farm> gFarm;
std::int32_t gBuilt = -1;

Farm& TheFarm(std::int32_t count) {
    if (gBuilt != count) {
        gFarm.reset();
        gFarm = std::make_unique<Farm>(count);
        gBuilt = count;
    }
    return *gFarm;
}

void Counters(benchmark::State& state, const Farm& farm) {
    state.counters["objects"] = static_cast<double>(farm.objects);
    state.counters["walkers"] = static_cast<double>(1 + farm.characters.size());
}

void BM_FrameUpdate(benchmark::State& state) {
    auto& farm = TheFarm(static_cast<std::int32_t>(state.range(0)));
    // The update alone: the render list that drawing builds is left out.
    auto drawing = Engine::SetFrameEndHook(nullptr);
    farm.NewGoals();
    for (auto _ : state) {
        farm.KeepWalking();
        Engine::Frame();
    }
    Engine::SetFrameEndHook(std::move(drawing));
    Counters(state, farm);
    state.counters["blocked_cells"] = static_cast<double>(farm.map->LockField.size());
}

void BM_RouteFinding(benchmark::State& state) {
    auto& farm = TheFarm(static_cast<std::int32_t>(state.range(0)));
    for (auto _ : state) farm.NewGoals();
    Counters(state, farm);
}

// The screen drawn as the client draws it: the render list from every
// drawable, then each camera's view and the widgets, into one canvas.
void DrawScreen(platform::render::Canvas& canvas) {
    using namespace platform::render;
    RenderServer::Build();
    canvas.Clear(platform::engine::Color::Black());
    for (const View& v : RenderServer::Views())
        if (!v.target) canvas.DrawView(RenderServer::List(), v);
    canvas.DrawGui(RenderServer::List());
}

void Draw(benchmark::State& state, bool panning) {
    auto& farm = TheFarm(static_cast<std::int32_t>(state.range(0)));
    using namespace platform::render;
    Engine::Frame();
    auto& camera = farm.map->MapCamera()->GetTransform();
    const auto home = camera.LocalPosition();
    Canvas canvas(Capture::kScreenWidth, Capture::kScreenHeight);
    DrawScreen(canvas);  // converts the textures once
    int frame = 0;
    for (auto _ : state) {
        if (panning) {
            // A fraction of a pixel every frame, back and forth.
            ++frame;
            auto p = home;
            p.x += 0.0037f * static_cast<float>(frame % 200);
            camera.SetLocalPosition(p);
        }
        DrawScreen(canvas);
        benchmark::DoNotOptimize(canvas.Data());
    }
    camera.SetLocalPosition(home);
    Counters(state, farm);
    state.counters["items"] = static_cast<double>(RenderServer::List().Items().size());
}

void BM_FrameDraw(benchmark::State& state) {
    Draw(state, false);
}

void BM_FrameDrawPanning(benchmark::State& state) {
    Draw(state, true);
}

}  // namespace

int main(int argc, char** argv) {
    // By farm size, so that each farm is built once.
    for (const int objects : {1000, 10000}) {
        benchmark::RegisterBenchmark("BM_FrameUpdate", BM_FrameUpdate)
            ->Arg(objects)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark("BM_RouteFinding", BM_RouteFinding)
            ->Arg(objects)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark("BM_FrameDraw", BM_FrameDraw)
            ->Arg(objects)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("BM_FrameDrawPanning", BM_FrameDrawPanning)
            ->Arg(objects)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    gFarm.reset();
    platform::render::RenderServer::Shutdown();
    return 0;
}
