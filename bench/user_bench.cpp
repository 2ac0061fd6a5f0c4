// The player file and the change snapshot of a large farm: 1,000 placed objects
// with production slots and 500 inventory entries.
//   Save / Load           the LZ4 player file, written atomically and read back
//   SnapshotWrite         one change snapshot as the game writes it: the whole
//                         record as plain MessagePack, written to a temporary,
//                         flushed to the disk, renamed, the folder flushed (the
//                         work a change used to do on the main thread)
//   ChangeOnTheMainThread one change through the game-state manager (a placed
//                         object updated: its snapshot encoded and written to
//                         the kernel before the call returns) and the next
//                         frame: what the main thread pays; the flush to the
//                         disk runs on a worker and is waited for outside the
//                         timing
//   Encode / Compress     the plain encoding alone, and the LZ4 container of the
//                         same bytes alone
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "bench/SampleFarm.h"
#include "core/DataManager.h"
#include "data/player/User.h"
#include "platform/base/Files.h"
#include "platform/base/Log.h"
#include "platform/codec/Lz4Container.h"
#include "platform/engine/Application.h"
#include "platform/engine/Engine.h"

namespace {

namespace fs = std::filesystem;

struct Farm {
    fs::path folder;
    std::shared_ptr<Data::User> user;

    Farm() {
        std::string pattern = (fs::temp_directory_path() / "tarvel-user-bench-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) std::abort();
        folder = pattern;
        platform::engine::Application::SetPrivateFilesFolder((folder / "private").string());
        platform::engine::Log::SetSink([](platform::engine::LogLevel, const std::string&) {});
        Tarvel::DataManager::SetItems({});  // no item rows: no storage counting
        user = Data::User::Load();

        bench::AddSampleFarm(*user);
    }
    ~Farm() {
        user->Dispose();
        std::error_code ec;
        fs::remove_all(folder, ec);
        platform::engine::Log::SetSink(nullptr);
    }
};

Farm& TheFarm() {
    static Farm farm;
    return farm;
}

void BM_Save(benchmark::State& state) {
    auto& farm = TheFarm();
    for (auto _ : state) farm.user->Save();
    state.counters["file_bytes"] = static_cast<double>(fs::file_size(Data::User::UserPath()));
}
BENCHMARK(BM_Save)->Unit(benchmark::kMillisecond);

void BM_Load(benchmark::State& state) {
    auto& farm = TheFarm();
    farm.user->Save();
    for (auto _ : state) {
        auto loaded = Data::User::Load();
        benchmark::DoNotOptimize(loaded);
        loaded->Dispose();
    }
}
BENCHMARK(BM_Load)->Unit(benchmark::kMillisecond);

void BM_SnapshotWrite(benchmark::State& state) {
    auto& farm = TheFarm();
    const fs::path path = farm.folder / "snapshot.bin";
    for (auto _ : state)
        platform::engine::Files::WriteAtomically(path.string(), farm.user->SizedByteArray());
    state.counters["plain_bytes"] = static_cast<double>(fs::file_size(path));
}
BENCHMARK(BM_SnapshotWrite)->Unit(benchmark::kMillisecond);

// The own record of the game-state manager with the same farm.
Tarvel::DataManager& TheManager() {
    static Tarvel::DataManager& dm = [&]() -> Tarvel::DataManager& {
        TheFarm();                                           // the folders
        platform::engine::Engine::SetTargetFrameRate(1000);  // the sync stays away
        // A fresh record whatever ran before: BM_Save leaves the farm in the
        // player file, and adding it again would add its entries twice.
        std::error_code ec;
        fs::remove(Data::User::UserPath(), ec);
        auto& m = Tarvel::DataManager::Instance();
        for (int i = 0; i < 3; ++i) platform::engine::Engine::Frame();
        Tarvel::DataManager::isLoad = true;
        bench::AddSampleFarm(*m.Owner);
        Tarvel::DataManager::isLoad = false;
        return m;
    }();
    return dm;
}

void BM_ChangeOnTheMainThread(benchmark::State& state) {
    auto& dm = TheManager();
    auto& mapping = *dm.Owner->Mapping();
    std::int64_t round = 0;
    for (auto _ : state) {
        Data::UserItem placed = mapping.Get(static_cast<std::int32_t>(round % mapping.Count()));
        placed.FixTime += 1;
        mapping.Set(static_cast<std::int32_t>(round % mapping.Count()), placed);
        platform::engine::Engine::Frame();
        ++round;
        state.PauseTiming();
        dm.WaitForSnapshots();
        for (const auto& e : fs::directory_iterator(Tarvel::DataManager::updatePath()))
            fs::remove(e.path());
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ChangeOnTheMainThread)->Unit(benchmark::kMillisecond);

void BM_EncodePlain(benchmark::State& state) {
    auto& farm = TheFarm();
    for (auto _ : state) benchmark::DoNotOptimize(farm.user->SizedByteArray());
}
BENCHMARK(BM_EncodePlain)->Unit(benchmark::kMillisecond);

void BM_CompressOnly(benchmark::State& state) {
    const auto plain = TheFarm().user->SizedByteArray();
    for (auto _ : state) benchmark::DoNotOptimize(platform::codec::Lz4Pack(plain));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(plain.size()));
}
BENCHMARK(BM_CompressOnly)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
