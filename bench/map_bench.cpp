// The farm map with 1,000 placed objects (each blocking its cell) and six
// walkers (the avatar and five visiting characters), on one core:
//   FrameUpdate   one engine frame, update only (no drawing), while every
//                 walker walks; goal under 2% of the 33.3 ms frame
//   RouteFinding  a new goal for each of the six walkers: the route corner,
//                 the first step and its obstacle tests; goal under 1%
//   FrameDraw     the same farm drawn by the software renderer at 1334 x 750
//                 through the map camera; goal under 16 ms
//   FrameDrawPanning  the same while the camera pans (no drawing reused)
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "core/DataManager.h"
#include "data/player/User.h"
#include "platform/engine/Application.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/render/Canvas.h"
#include "platform/render/RenderList.h"
#include "platform/render/View.h"
#include "tests/data/player/UserFixture.h"
#include "tools/play/FarmScene.h"

namespace {

namespace fs = std::filesystem;
using platform::engine::Engine;

struct Farm {
    fs::path folder;
    std::shared_ptr<Data::User> user;
    tarvel_play::FarmScene scene;
    int turn = 0;

    Farm() {
        std::string pattern = (fs::temp_directory_path() / "tarvel-map-bench-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) std::abort();
        folder = pattern;
        platform::engine::Application::SetPrivateFilesFolder((folder / "private").string());
        platform::engine::Application::SetScreenSize(1334, 750);
        platform::engine::Log::SetSink([](platform::engine::LogLevel, const std::string&) {});
        auto rock = TarvelTest::MakeItem("rock", Data::ItemCategory::Obstacle);
        rock.Dimension = "1x1";
        Tarvel::DataManager::SetItems({rock});
        user = Data::User::Load();
        Tarvel::DataManager::Instance().Owner = user;
        for (int i = 0; i < 1000; ++i) {
            Data::UserItem placed;
            placed.Code = "rock";
            user->Mapping()->Add(placed);
        }
        tarvel_play::FarmSceneOptions options;
        options.groundRadius = 40;
        options.objects = 1000;
        options.characters = 5;
        scene = tarvel_play::BuildFarmScene(options);
        scene.map->MapCamera()->SetOrthographicSize(5);
        Engine::Frame();
        Engine::Frame();
    }
    ~Farm() {
        Engine::Reset();
        Tarvel::DataManager::Instance().Owner.reset();
        user->Dispose();
        std::error_code ec;
        fs::remove_all(folder, ec);
        platform::engine::Log::SetSink(nullptr);
    }

    // A far goal for every walker, alternating between two corners of the
    // farm so that each route crosses the placed objects.
    void NewGoals() {
        ++turn;
        const int sign = turn % 2 == 0 ? 1 : -1;
        using Tarvel::Map::EventState;
        scene.avatar->OnEvent({EventState::Clicked, tarvel_play::detail::Cell(sign * 30, sign * 4)},
                              [] {});
        int i = 0;
        for (auto* hero : scene.characters) {
            hero->Moved(tarvel_play::detail::Cell(sign * (20 + 2 * i), -sign * 6));
            ++i;
        }
    }
    void KeepWalking() {
        bool idle = !scene.avatar->goalData;
        for (auto* hero : scene.characters) idle = idle || !hero->goalData;
        if (idle) NewGoals();
    }
};

Farm& TheFarm() {
    static Farm farm;
    return farm;
}

void BM_FrameUpdate(benchmark::State& state) {
    auto& farm = TheFarm();
    farm.NewGoals();
    for (auto _ : state) {
        farm.KeepWalking();
        Engine::Frame();
    }
    state.counters["objects"] = static_cast<double>(farm.scene.objects.size());
    state.counters["blocked_cells"] = static_cast<double>(farm.scene.map->LockField.size());
}
BENCHMARK(BM_FrameUpdate)->Unit(benchmark::kMicrosecond);

void BM_RouteFinding(benchmark::State& state) {
    auto& farm = TheFarm();
    for (auto _ : state) farm.NewGoals();
    state.counters["walkers"] = static_cast<double>(1 + farm.scene.characters.size());
}
BENCHMARK(BM_RouteFinding)->Unit(benchmark::kMicrosecond);

void BM_FrameDraw(benchmark::State& state) {
    auto& farm = TheFarm();
    using namespace platform::render;
    RenderServer::Install();
    Engine::Frame();
    RenderServer::Build();
    const View view = View::FromCamera(*farm.scene.map->MapCamera());
    Canvas canvas(Capture::kScreenWidth, Capture::kScreenHeight);
    canvas.DrawView(RenderServer::List(), view);  // converts the textures once
    for (auto _ : state) {
        canvas.DrawView(RenderServer::List(), view);
        benchmark::DoNotOptimize(canvas.Data());
    }
    state.counters["items"] = static_cast<double>(RenderServer::List().Items().size());
}
BENCHMARK(BM_FrameDraw)->Unit(benchmark::kMillisecond);

// The same farm while the camera pans by a fraction of a pixel every frame,
// so nothing drawn before can be reused.
void BM_FrameDrawPanning(benchmark::State& state) {
    auto& farm = TheFarm();
    using namespace platform::render;
    RenderServer::Install();
    Engine::Frame();
    RenderServer::Build();
    View view = View::FromCamera(*farm.scene.map->MapCamera());
    Canvas canvas(Capture::kScreenWidth, Capture::kScreenHeight);
    canvas.DrawView(RenderServer::List(), view);
    for (auto _ : state) {
        view.worldToPixel.x0 += 0.37f;
        canvas.DrawView(RenderServer::List(), view);
        benchmark::DoNotOptimize(canvas.Data());
    }
}
BENCHMARK(BM_FrameDrawPanning)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    platform::render::RenderServer::Shutdown();
    return 0;
}
