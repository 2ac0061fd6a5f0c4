// Change snapshots written when their change is made: what an upload and a
// pause see, and what a process killed in the middle of a burst of changes
// leaves behind.
#include <gmock/gmock.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <thread>

#include "data/player/User.h"
#include "tests/core/CoreFixture.h"

extern char** environ;

namespace coretest {
namespace {

using Target = ::Data::User::Target;
using platform::rx::Scheduler;
using platform::rx::WorkerMode;
using Tarvel::DataManager;

// The files of the snapshot folder as they are now, without waiting.
std::vector<std::string> FilesNow() {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(DataManager::updatePath()))
        out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

platform::codec::Bytes ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return platform::codec::Bytes((std::istreambuf_iterator<char>(in)), {});
}

// Worker work runs only at the start of a frame while it lives, so nothing
// is written behind the test's back.
struct DeterministicWorkers {
    DeterministicWorkers() { Scheduler::WorkerPool().SetMode(WorkerMode::Deterministic); }
    ~DeterministicWorkers() { Scheduler::WorkerPool().SetMode(WorkerMode::Threads); }
};

TEST_F(CoreTest, AChangeIsInTheFolderWhenItsCallReturnsAndTheUploadCarriesIt) {
    DeterministicWorkers workers;
    dm_->WaitForSnapshots();
    const auto written = dm_->Snapshots().Written();
    const auto flushed = dm_->Snapshots().Flushed();
    platform::Clock::Instance().SetUnixSeconds(1700000000.001);
    dm_->Owner->SetMessage("first");
    // No frame and no worker ran: the file is there, whole, flushed later.
    ASSERT_EQ(FilesNow(), std::vector<std::string>{"638355968000010000_Message.bin"});
    EXPECT_EQ(ReadAll(DataManager::updatePath() + "/" + FilesNow()[0]),
              dm_->Owner->SizedByteArray());
    EXPECT_EQ(dm_->Snapshots().Written() - written, 1u);
    EXPECT_EQ(dm_->Snapshots().Flushed() - flushed, 0u);
    platform::Clock::Instance().SetUnixSeconds(1700000000.002);
    dm_->Owner->SetNickName("second");
    EXPECT_EQ(FilesNow().size(), 2u);
    Outcome o;
    o.Watch(dm_->userUpload());
    Pump(8);
    EXPECT_TRUE(o.completed);
    EXPECT_EQ(dm_->Snapshots().Flushed() - flushed, 2u);
    ASSERT_EQ(transport_.Paths(), std::vector<std::string>{"users/update/Message.NickName"});
    const auto call = transport_.Calls()[0];
    EXPECT_EQ(*call.headers.Find("X-TARVEL-TICKS"), "638355968000020000");
    const auto sent = ::Data::User::Deserialize(call.body, false);
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->Message(), "first");
    EXPECT_EQ(sent->NickName(), "second");
    EXPECT_TRUE(FilesNow().empty());
}

TEST_F(CoreTest, APauseFlushesTheSnapshotsToTheDisk) {
    DeterministicWorkers workers;
    dm_->WaitForSnapshots();
    const auto flushed = dm_->Snapshots().Flushed();
    dm_->Owner->SetMessage("before the pause");
    dm_->SaveOwner();  // what a pause does
    EXPECT_EQ(dm_->Snapshots().Flushed() - flushed, 1u);
    const auto files = FilesNow();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_THAT(files[0], ::testing::EndsWith("_Message.bin"));
    EXPECT_EQ(ReadAll(DataManager::updatePath() + "/" + files[0]), dm_->Owner->SizedByteArray());
    EXPECT_TRUE(fs::exists(::Data::User::UserPath()));
}

// Each write after the first goes into a spare file the size of the one before:
// a shorter record must cut it, a longer one grow it, and neither may keep
// bytes of the record before.
TEST_F(CoreTest, ASnapshotShorterOrLongerThanTheOneBeforeHoldsExactlyItsRecord) {
    const std::string texts[] = {std::string(3000, 'a'), "b", std::string(6000, 'c'), "d"};
    double at = 1700000100.0;
    for (const auto& text : texts) {
        dm_->WaitForSnapshots();  // the worker makes the next spare after its flush
        for (const auto& e : fs::directory_iterator(DataManager::updatePath()))
            fs::remove(e.path());
        platform::Clock::Instance().SetUnixSeconds(at += 1.0);
        dm_->Owner->SetMessage(text);
        const auto files = FilesNow();
        ASSERT_EQ(files.size(), 1u) << text.size();
        EXPECT_EQ(ReadAll(DataManager::updatePath() + "/" + files[0]), dm_->Owner->SizedByteArray())
            << text.size();
    }
}

// ---- a kill in the middle of a burst -------------------------------------------

constexpr const char* kChildFolder = "TARVEL_SNAPSHOT_BURST_FOLDER";
constexpr double kBurstStart = 1700000000.0;
// Ticks of kBurstStart; change i is stamped i milliseconds later.
constexpr std::int64_t kBurstTicks = 638355968000000000LL;

// The child: a client that changes its record as fast as it can, several
// changes a frame, and tells each change it made once the change's call has
// returned.
TEST(SnapshotBurstChild, ChangesUntilKilled) {
    const char* folder = std::getenv(kChildFolder);
    if (!folder) GTEST_SKIP() << "run by AKillDuringABurst...";
    platform::engine::Application::SetPrivateFilesFolder(std::string(folder) + "/private");
    platform::engine::Application::SetTemporaryCacheFolder(std::string(folder) + "/cache");
    Tarvel::ObservableHttp::SetTransport([](HttpCall, auto, auto) {});  // nothing answers
    platform::engine::Engine::SetTargetFrameRate(1000);                 // the sync stays away
    platform::Clock::Instance().SetUnixSeconds(kBurstStart);
    auto& dm = DataManager::Instance();
    platform::engine::Engine::Frame();
    std::printf("folder %s\n", DataManager::updatePath().c_str());
    std::fflush(stdout);
    for (int i = 1;; ++i) {
        platform::Clock::Instance().SetUnixSeconds(kBurstStart + i * 1e-3);
        dm.Owner->SetMessage(std::to_string(i));
        std::printf("made %d\n", i);
        std::fflush(stdout);
        if (i % 3 == 0) platform::engine::Engine::Frame();
    }
}

struct Child {
    pid_t pid = -1;
    FILE* out = nullptr;
};

Child StartChild(const fs::path& folder) {
    int pipeFds[2];
    EXPECT_EQ(::pipe(pipeFds), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) env.emplace_back(*e);
    env.push_back(std::string(kChildFolder) + "=" + folder.string());
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string self = fs::read_symlink("/proc/self/exe").string();
    std::string filter = "--gtest_filter=SnapshotBurstChild.*";
    char* argv[] = {self.data(), filter.data(), nullptr};
    Child c;
    EXPECT_EQ(posix_spawn(&c.pid, self.c_str(), &actions, nullptr, argv, envp.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    c.out = ::fdopen(pipeFds[0], "r");
    return c;
}

TEST_F(CoreTest, AKillDuringABurstOfChangesLosesNoMadeChangeAndTearsNoSnapshot) {
    std::mt19937 random(std::random_device{}());
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const fs::path folder = root_ / ("burst" + std::to_string(round));
        Child child = StartChild(folder);
        ASSERT_NE(child.out, nullptr);
        const int after = std::uniform_int_distribution<int>(20, 250)(random);
        std::string snapshotFolder;
        unsigned long long made = 0;
        // Killed some time after its first change, or after 20 s if none ever
        // comes.
        std::atomic<std::int64_t> killAt{0};
        const auto start = std::chrono::steady_clock::now();
        std::thread killer([&] {
            for (;;) {
                const auto now = std::chrono::steady_clock::now();
                const std::int64_t at = killAt.load();
                if ((at != 0 && now.time_since_epoch().count() >= at) ||
                    now - start > std::chrono::seconds(20))
                    break;
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            ::kill(child.pid, SIGKILL);
        });
        char line[4096];
        while (std::fgets(line, sizeof line, child.out)) {
            std::string text(line);
            if (!text.empty() && text.back() == '\n') text.pop_back();
            if (text.rfind("folder ", 0) == 0) snapshotFolder = text.substr(7);
            if (text.rfind("made ", 0) == 0) {
                made = std::stoull(text.substr(5));
                if (killAt.load() == 0)
                    killAt = (std::chrono::steady_clock::now() + std::chrono::milliseconds(after))
                                 .time_since_epoch()
                                 .count();
            }
        }
        if (killer.joinable()) killer.join();
        std::fclose(child.out);
        int status = 0;
        ::waitpid(child.pid, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the child ended by itself";
        ASSERT_FALSE(snapshotFolder.empty());
        ASSERT_GT(made, 0u);

        // What the next start finds: whole files (and perhaps a temporary of
        // the write that was cut short), named after changes 1..n in order.
        std::vector<fs::path> files;
        for (const auto& e : fs::directory_iterator(snapshotFolder)) {
            const std::string name = e.path().filename().string();
            if (name.find(".tmp-") != std::string::npos) continue;
            if (name.size() > 12 && name.substr(name.size() - 12) == "_Message.bin")
                files.push_back(e.path());
        }
        std::sort(files.begin(), files.end());
        // Every change the child told of is on the disk, in its own file.
        ASSERT_GE(files.size(), made) << "a made change is lost";
        long long lastMessage = 0;
        for (std::size_t k = 0; k < files.size(); ++k) {
            const std::string stamp = files[k].filename().string().substr(0, 18);
            const long long change =
                std::llround(static_cast<double>(std::stoll(stamp) - kBurstTicks) / 10000.0);
            ASSERT_EQ(change, static_cast<long long>(k + 1))
                << "a gap or a reorder before " << files[k].filename();
            const auto record = ::Data::User::Deserialize(ReadAll(files[k]), false);
            ASSERT_TRUE(record) << files[k].filename();
            const long long message = std::stoll(record->Message().str());
            // A snapshot holds exactly its own change.
            EXPECT_EQ(message, change) << files[k].filename();
            EXPECT_GE(message, lastMessage) << files[k].filename();
            lastMessage = message;
        }
    }
}

}  // namespace
}  // namespace coretest
