// One sync tick of a large farm, frame by frame: 30 pending change snapshots of
// a 1,000-object record are uploaded (the newest one is sent, all 30 deleted)
// and the server's copy is fetched and merged. The transport answers from its
// own thread after a few milliseconds, like a network would. Printed: the
// main-thread time of every frame from the tick until both exchanges ended,
// against the frame budget of 3% of 33.3 ms.
//
//   sync_bench [rounds]
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/SampleFarm.h"
#include "core/DataManager.h"
#include "core/net/ObservableHttp.h"
#include "data/player/User.h"
#include "platform/base/Clock.h"
#include "platform/base/Files.h"
#include "platform/base/Log.h"
#include "platform/engine/Application.h"
#include "platform/engine/Engine.h"
#include "platform/rx/Dispatcher.h"
#include "platform/rx/Scheduler.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    std::string pattern = (fs::temp_directory_path() / "tarvel-sync-bench-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) return 1;
    const fs::path folder = pattern;
    platform::engine::Application::SetPrivateFilesFolder((folder / "private").string());
    platform::engine::Application::SetTemporaryCacheFolder((folder / "cache").string());
    platform::engine::Log::SetSink([](platform::engine::LogLevel, const std::string&) {});
    platform::Clock::Instance().SetUnixSeconds(1700000000.0);

    // The server: uploads get an empty 200, the sync the stored copy.
    platform::codec::Bytes serverCopy;
    Tarvel::ObservableHttp::SetTransport([&serverCopy](Tarvel::HttpCall call,
                                                       Tarvel::ObservableHttp::DoneFn done,
                                                       Tarvel::ObservableHttp::ProgressFn) {
        // The reply is made on the transport's thread and moved to the main
        // thread, as a network delivers it: the main thread copies nothing.
        const bool sync = call.url.find("/users/sync") != std::string::npos;
        std::thread([done, sync, &serverCopy] {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            auto outcome = std::make_shared<Tarvel::HttpOutcome>(
                Tarvel::HttpOutcome{Tarvel::HttpOutcome::State::Finished, 200,
                                    sync ? serverCopy : platform::codec::Bytes{}});
            platform::rx::MainThreadDispatcher::Instance().Post(
                [done, outcome] { done(std::move(*outcome)); });
        }).detach();
    });

    // One millisecond of game time per frame: the 60-second sync timer stays
    // out of the rounds.
    platform::engine::Engine::SetTargetFrameRate(1000);
    auto& dm = Tarvel::DataManager::Instance();
    Tarvel::DataManager::SetItems({});
    for (int i = 0; i < 3; ++i) platform::engine::Engine::Frame();
    Tarvel::DataManager::isLoad = true;
    dm.Owner->SetId(7);
    dm.Owner->SetUUID(Tarvel::String("bench-uuid"));
    bench::AddSampleFarm(*dm.Owner);
    Tarvel::DataManager::isLoad = false;
    const auto plain = dm.Owner->SizedByteArray();
    serverCopy = plain;
    const std::string updates = Tarvel::DataManager::updatePath();
    platform::engine::Files::EnsureFolder(updates);

    std::vector<double> all;
    double worst = 0;
    std::size_t frames = 0;
    for (int r = 0; r < rounds; ++r) {
        for (auto& e : fs::directory_iterator(updates)) fs::remove(e.path());
        char prefix[32];
        std::snprintf(prefix, sizeof prefix, "2024010100%02d", r % 100);
        for (int s = 0; s < 30; ++s) {
            char stamp[64];
            std::snprintf(stamp, sizeof stamp, "%s%02d000", prefix, s);
            platform::engine::Files::WriteAtomically(updates + "/" + stamp + "_Coin.bin", plain);
        }
        platform::rx::Scheduler::WorkerPool().WaitIdle(std::chrono::seconds(5));
        std::vector<double> round;
        auto t0 = Clock::now();
        // Inside a frame, as the timer calls it.
        platform::rx::MainThreadDispatcher::Instance().Post([&dm] { dm.SyncTick(); });
        platform::engine::Engine::Frame();
        round.push_back(Ms(Clock::now() - t0));
        const auto deadline = Clock::now() + std::chrono::seconds(10);
        // The merge of the sync reply writes a new snapshot (the followers topic),
        // so the round waits for its own 30 files only.
        auto ours = [&] {
            int n = 0;
            for (auto& e : fs::directory_iterator(updates))
                n += e.path().filename().string().rfind(prefix, 0) == 0;
            return n;
        };
        while ((dm.IsProcessed("userUpload") || ours() > 0) && Clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            t0 = Clock::now();
            platform::engine::Engine::Frame();
            round.push_back(Ms(Clock::now() - t0));
        }
        // A few more frames for the sync reply and its merge.
        for (int i = 0; i < 20; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            t0 = Clock::now();
            platform::engine::Engine::Frame();
            round.push_back(Ms(Clock::now() - t0));
        }
        if (ours() > 0) std::printf("round %d: snapshots left\n", r);
        frames += round.size();
        const double w = *std::max_element(round.begin(), round.end());
        worst = std::max(worst, w);
        std::string heavy;  // the frames over half a millisecond: "index:ms"
        for (std::size_t i = 0; i < round.size(); ++i)
            if (round[i] > 0.5)
                heavy += " " + std::to_string(i) + ":" + std::to_string(round[i]).substr(0, 4);
        std::printf("round %2d: %3zu frames, first %.2f ms, worst %.2f ms;%s\n", r, round.size(),
                    round.front(), w, heavy.c_str());
        all.insert(all.end(), round.begin(), round.end());
    }
    std::sort(all.begin(), all.end());
    const double budget = 0.03 * 33.3;
    std::printf(
        "record %zu bytes plain; %d rounds, %zu frames: median %.3f ms, p99 %.3f ms, worst %.3f ms "
        "(budget %.3f ms: %s)\n",
        plain.size(), rounds, frames, all[all.size() / 2], all[all.size() * 99 / 100], worst,
        budget, worst <= budget ? "met" : "over");
    Tarvel::ObservableHttp::SetTransport(nullptr);
    std::error_code ec;
    fs::remove_all(folder, ec);
    std::fflush(stdout);
    std::_Exit(0);
}
