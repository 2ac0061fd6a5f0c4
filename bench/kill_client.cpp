// The client side of scripts/kill-upload-test: a headless game client that
// counts its coins up by one per change and uploads after every change, until it
// reaches the target. It keeps its player file and snapshots in STATE, so a run
// that is killed and started again carries on where the last one stopped.
//
//   kill_client STATE CONFIG TARGET
//
// CONFIG is a client configuration file (server and content host, API key, CA
// bundle). Lines printed (flushed at once, read by the script):
//   start N        coins after the login of this run (the server's copy)
//   confirmed N    an upload of the change to N was answered
//   done N         the target is reached
//   error TEXT     a login or upload failed (the run ends with status 2)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "core/DataManager.h"
#include "foundation/Config.h"
#include "platform/engine/Application.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/rx/Scheduler.h"

namespace {

namespace fs = std::filesystem;

// Steps frames until the observable ends; false with the error text on failure.
bool Run(const platform::rx::Observable<platform::rx::Unit>& o, std::string& error) {
    bool done = false;
    std::exception_ptr failure;
    auto sub = o.Subscribe([](const platform::rx::Unit&) {},
                           [&](std::exception_ptr e) {
                               failure = e;
                               done = true;
                           },
                           [&] { done = true; });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done && std::chrono::steady_clock::now() < deadline) {
        platform::engine::Engine::Frame();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (!done) {
        error = "time-out";
        return false;
    }
    if (!failure) return true;
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        error = e.what();
    } catch (...) {
        error = "unknown";
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: kill_client STATE CONFIG TARGET\n");
        return 64;
    }
    const fs::path state = argv[1];
    const long long target = std::atoll(argv[3]);
    fs::create_directories(state / "private");
    fs::create_directories(state / "cache");
    platform::engine::Application::SetPrivateFilesFolder((state / "private").string());
    platform::engine::Application::SetTemporaryCacheFolder((state / "cache").string());
    platform::engine::Log::SetSink([](platform::engine::LogLevel, const std::string&) {});
    Tarvel::Config::Instance().LoadFile(argv[2]);
    // Game time close to real time: the 60-second sync stays out of the way.
    platform::engine::Engine::SetTargetFrameRate(1000);

    auto& dm = Tarvel::DataManager::Instance();
    Tarvel::DataManager::SetItems({});
    platform::engine::Engine::Frame();
    std::string error;
    // The login uploads what an earlier run left pending, then takes the
    // server's copy over.
    if (!Run(dm.Login(), error)) {
        std::printf("error login: %s\n", error.c_str());
        std::fflush(stdout);
        return 2;
    }
    std::printf("start %lld\n", static_cast<long long>(dm.Owner->Coin().NonPurchase()));
    std::fflush(stdout);
    while (dm.Owner->Coin().NonPurchase() < target) {
        ::Data::Property coin = dm.Owner->Coin();
        const auto next = coin.NonPurchase() + 1;
        coin.SetNonPurchase(next);
        dm.Owner->SetCoin(coin);  // writes the change snapshot
        dm.SaveOwner();
        if (!Run(dm.userUpload(), error)) {
            std::printf("error upload: %s\n", error.c_str());
            std::fflush(stdout);
            return 2;
        }
        std::printf("confirmed %lld\n", static_cast<long long>(next));
        std::fflush(stdout);
    }
    std::printf("done %lld\n", static_cast<long long>(dm.Owner->Coin().NonPurchase()));
    std::fflush(stdout);
    platform::rx::Scheduler::WorkerPool().WaitIdle(std::chrono::seconds(5));
    std::_Exit(0);
}
