// tarvel-play: plays a scenario (by default the first day of a new player)
// with the headless client against the stand-in server, writing a screenshot
// of every step that asks for one and index.html into the output folder.
//
//   tarvel-play [--script F] [--out DIR] [--seed N] [--keep] [--check]
//               [--server URL --ca CA.pem --api-key-file FILE] [--content DIR]
//               [--resume] [--client DIR] [--server-data DIR] [--start TIME]
//   tarvel-play --screens DIR
//
// Without --server the stand-in server runs in this process on a free
// loopback port, with a test CA made for the run, a fresh database under the
// output folder, the client's virtual clock and the seed; --keep leaves it
// serving after the day (its clock running on in real time) until the process
// is interrupted. --check plays the scenario twice (in child processes) and
// compares the player files and the screenshots byte for byte.
//
// A device is resumed by a later process: --resume keeps the output folder's
// client/ and server-data/ as they are, --client and --server-data choose
// (and keep) other folders. The virtual clock starts at --start ("now", Unix
// seconds or 2026-01-01T09:30:00Z); without it at the real time against a
// --server (whose own clock is real unless its own --start set it), on a
// resumed device where its previous process stopped (the player file's
// stamp: every save stamps it with the virtual time, so a killed process
// leaves its last save's), and otherwise at 2026-01-01 00:00 UTC.
//
// --screens checks the texts a run wrote beside its screenshots (NN_name.json)
// as a player reads them: no unfilled placeholder, no markup or animation
// state shown as text, nothing cut by the screen's edge, no item cell without
// its picture. It prints every finding and fails when there is one.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#include <charconv>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <limits>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/DataManager.h"
#include "core/net/ObservableHttp.h"
#include "foundation/Config.h"
#include "foundation/Define.h"
#include "platform/base/Log.h"
#include "platform/base/Random.h"
#include "platform/device/Services.h"
#include "platform/engine/Application.h"
#include "platform/engine/Engine.h"
#include "platform/net/HttpClient.h"
#include "platform/net/TestCertificates.h"
#include "platform/render/RenderList.h"
#include "platform/rx/Dispatcher.h"
#include "tools/play/Driver.h"
#include "tools/play/ScreenText.h"
#include "tools/records/RecordsTool.h"
#include "tools/server/GameServer.h"
#include "ui/Install.h"

namespace {

namespace fs = std::filesystem;

const char* const kUsage =
    "usage: tarvel-play [--script F] [--out DIR] [--seed N] [--keep] [--check]\n"
    "                   [--server URL --ca CA.pem --api-key-file FILE] [--content DIR]\n"
    "                   [--resume] [--client DIR] [--server-data DIR] [--start TIME]\n"
    "       tarvel-play --screens DIR\n";

// The first frame when nothing else sets it: 2026-01-01 00:00:00 UTC.
constexpr double kFixedStart = 1767225600.0;

struct Options {
    fs::path script, out = "out/play", content, screens;
    std::uint64_t seed = 1;
    std::string server, ca, apiKeyFile;
    bool keep = false, check = false;
    // The device's folders and whether they are kept as they are.
    fs::path client, serverData;
    bool keepDevice = false;
    std::optional<double> start;
};

// A whole number of a flag, all of it, within [least, most].
std::uint64_t WholeFlag(const std::string& flag, const std::string& text, std::uint64_t least,
                        std::uint64_t most) {
    std::uint64_t v = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || v < least ||
        v > most)
        throw std::runtime_error(flag + " takes a whole number from " + std::to_string(least) +
                                 " to " + std::to_string(most) + ", not \"" + text + "\"");
    return v;
}

double RealNow() {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

fs::path ExeDir() {
    return fs::read_symlink("/proc/self/exe").parent_path();
}

Options Parse(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string flag = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) throw std::runtime_error(flag + " needs a value");
            return argv[++i];
        };
        if (flag == "--script")
            o.script = value();
        else if (flag == "--out")
            o.out = value();
        else if (flag == "--seed")
            o.seed = WholeFlag(flag, value(), 0, std::numeric_limits<std::uint64_t>::max());
        else if (flag == "--resume")
            o.keepDevice = true;
        else if (flag == "--client")
            o.client = value();
        else if (flag == "--server-data")
            o.serverData = value();
        else if (flag == "--start")
            o.start = Tarvel::Server::ParseStartTime(flag, value());
        else if (flag == "--server")
            o.server = value();
        else if (flag == "--ca")
            o.ca = value();
        else if (flag == "--api-key-file")
            o.apiKeyFile = value();
        else if (flag == "--content")
            o.content = value();
        else if (flag == "--keep")
            o.keep = true;
        else if (flag == "--check")
            o.check = true;
        else if (flag == "--screens")
            o.screens = value();
        else
            throw std::runtime_error("unknown flag " + flag);
    }
    if (!o.server.empty()) {
        if (o.server.rfind("https://", 0) != 0)
            throw std::runtime_error("--server must be https://");
        if (o.ca.empty() || o.apiKeyFile.empty())
            throw std::runtime_error("--server needs --ca and --api-key-file");
        if (!o.serverData.empty())
            throw std::runtime_error("--server-data is the stand-in server's, not --server's");
    }
    if (o.check && (o.keepDevice || !o.client.empty() || !o.serverData.empty()))
        throw std::runtime_error(
            "--check plays twice from a fresh device (no --resume, "
            "--client or --server-data)");
    // A chosen folder is kept as it is; the default ones are emptied unless
    // --resume keeps them.
    if (!o.client.empty() || !o.serverData.empty()) o.keepDevice = true;
    if (o.client.empty()) o.client = o.out / "client";
    if (o.serverData.empty()) o.serverData = o.out / "server-data";
    // The build puts the program in build/bin and the content in build/content;
    // the scenarios sit in the source tree's resources/play.
    if (o.content.empty()) o.content = ExeDir().parent_path() / "content";
    if (o.script.empty()) o.script = fs::path(TARVEL_SOURCE_DIR) / "resources/play/first-day.json";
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

void WriteOwnerOnly(const fs::path& file, const std::string& text) {
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out << text;
    }
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write,
                    fs::perm_options::replace);
}

// A key for this run only: it never leaves the process and the owner-only
// client settings.
std::string FreshKey() {
    std::random_device rd;
    const char* const digits = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string key;
    for (int i = 0; i < 32; ++i) key += digits[rd() % 36];
    return key;
}

// The client's settings: the default configuration with the server, the key
// and the CA of this run; owner-only, as it holds the key.
void WriteClientConfig(const std::string& base, const std::string& key, const fs::path& ca,
                       const fs::path& file) {
    nlohmann::json j;
    {
        std::ifstream in(Tarvel::Config::DefaultPath());
        in >> j;
    }
    j["game_server_base"] = base;
    j["content_host_base"] = base;
    j["apiKey"] = key;
    j["caBundle"] = fs::absolute(ca).string();
    WriteOwnerOnly(file, j.dump());
    Tarvel::Config::Instance().LoadFile(file);
}

// The stand-in server has no web pages: the terms page is answered here, and
// byte progress is left out so that only whole replies reach the client (their
// frame does not depend on how the bytes happened to arrive).
class PlayTransport final : public platform::net::IHttpTransport {
  public:
    explicit PlayTransport(std::shared_ptr<platform::net::IHttpTransport> inner)
        : inner_(std::move(inner)) {}
    std::shared_ptr<platform::net::HttpCall> Send(platform::net::HttpRequest request,
                                                  platform::net::HttpCompletion done,
                                                  platform::net::HttpProgress) override {
        if (request.url.rfind(Tarvel::Define::RULE_URL(), 0) == 0) {
            platform::rx::MainThreadDispatcher::Instance().Post([done] {
                done(platform::net::HttpResponse::Ok(
                    200,
                    "<html><body><h1>利用規約</h1><p>遊んでくれてありがとう。</p></body></html>"));
            });
            return nullptr;
        }
        // A reply reaches the client at the frame after the one that sent it,
        // never within it: a fast reply could otherwise beat that frame's
        // queue drain or miss it, and the day would differ by a frame.
        const std::int64_t sentIn = platform::engine::Engine::FrameCount();
        auto deliver = [sentIn, done = std::move(done)](platform::net::HttpResponse&& r) mutable {
            if (platform::engine::Engine::FrameCount() != sentIn) return done(std::move(r));
            platform::rx::MainThreadDispatcher::Instance().Post(
                [done = std::move(done), r = std::move(r)]() mutable { done(std::move(r)); });
        };
        return inner_->Send(std::move(request), std::move(deliver), {});
    }

  private:
    std::shared_ptr<platform::net::IHttpTransport> inner_;
};

long PeakKilobytes() {
    rusage r{};
    getrusage(RUSAGE_SELF, &r);
    return r.ru_maxrss;
}

volatile std::sig_atomic_t g_stop = 0;

// The scene goes first, so that no widget holds a font when the renderer
// lets go of its caches.
void Finish(Tarvel::Server::GameServer* server) {
    platform::engine::Engine::Reset();
    platform::render::RenderServer::Shutdown();
    if (server) server->Stop();
    std::fflush(stdout);
}

// The player file of a client folder.
fs::path PlayerFile(const fs::path& client) {
    return client / "private" / "user.bin";
}

std::string UtcText(double unixSeconds) {
    const auto t = static_cast<std::time_t>(unixSeconds);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return text;
}

// Every save stamps the player file with the virtual time; a run that ends
// stamps it once more with the clock as it stands (a kept server's clock runs
// on after the last save), so that the next process continues from there.
void StampPlayerFile(const fs::path& client) {
    const fs::path file = PlayerFile(client);
    std::error_code error;
    if (!fs::exists(file, error)) return;
    const auto at = std::chrono::sys_time<std::chrono::milliseconds>(
        std::chrono::milliseconds(tarvel_play::Driver::NowMillis()));
    fs::last_write_time(file, std::chrono::file_clock::from_sys(at), error);
}

double StartOf(const Options& o) {
    if (o.start) return *o.start;
    // A server started by hand keeps real time: the starting farm it gives
    // is planted now.
    if (!o.server.empty()) return RealNow();
    std::error_code error;
    const fs::path file = PlayerFile(o.client);
    if (o.keepDevice && fs::exists(file, error)) {
        const auto stamp = fs::last_write_time(file, error);
        if (!error)
            return std::chrono::duration<double>(
                       std::chrono::file_clock::to_sys(stamp).time_since_epoch())
                .count();
    }
    return kFixedStart;
}

int Play(const Options& o) {
    using namespace platform;
    const auto scenario = tarvel_play::LoadScenario(o.script);
    fs::create_directories(o.out);
    const fs::path client = o.client;
    if (!o.keepDevice) {
        fs::remove_all(client);
        fs::remove_all(o.serverData);
    }
    const double start = StartOf(o);
    fs::create_directories(client / "private");
    fs::create_directories(client / "cache");
    // The log goes to play.log while the day runs, and back to its earlier
    // sink when this function leaves (the file goes with it).
    auto log = std::make_shared<std::ofstream>(o.out / "play.log", std::ios::trunc);
    struct SinkGuard {
        engine::Log::Sink previous;
        ~SinkGuard() { engine::Log::SetSink(std::move(previous)); }
    } sinkGuard{engine::Log::SetSink(
        [log](engine::LogLevel, const std::string& line) { *log << line << '\n'; })};
    engine::Application::SetPrivateFilesFolder((client / "private").string());
    engine::Application::SetTemporaryCacheFolder((client / "cache").string());
    engine::Application::SetScreenSize(1334, 750);
    engine::Application::SetPlaying(true);
    Random::Instance().Seed(o.seed);

    std::unique_ptr<Tarvel::Server::GameServer> server;
    std::string base = o.server, key;
    fs::path ca = o.ca;
    if (o.server.empty()) {
        const fs::path dir = o.out / "ca";
        fs::create_directories(dir);
        net::TestCertificateAuthority authority("Tarvel Play CA");
        const net::PemCertificate cert = authority.IssueLoopback();
        WriteOwnerOnly(dir / "server.pem", cert.certificatePem);
        WriteOwnerOnly(dir / "server-key.pem", cert.privateKeyPem);
        WriteOwnerOnly(dir / "ca.pem", authority.Root().certificatePem);
        ca = dir / "ca.pem";
        key = FreshKey();
        Tarvel::Server::ServerConfig c;
        c.address = "127.0.0.1";
        c.port = 0;
        c.dataFolder = o.serverData.string();
        c.contentFolder = o.content.string();
        c.apiKey = key;
        c.certFile = (dir / "server.pem").string();
        c.keyFile = (dir / "server-key.pem").string();
        c.threads = 64;  // one per open connection: the download opens many at once
        c.seed = o.seed;
        c.nowMillis = [] { return tarvel_play::Driver::NowMillis(); };
        server = std::make_unique<Tarvel::Server::GameServer>(c);
        server->Start();
        base = server->BaseUrl();
    } else {
        key = ReadKey(o.apiKeyFile);
    }
    std::cout << "play: " << scenario.name << " (" << scenario.steps.size() << " steps) against "
              << base << (server ? " (stand-in server in this process)" : "") << std::endl;

    WriteClientConfig(base, key, ca, client / "client.json");
    net::HttpClientSettings http;
    http.caBundleFile = fs::absolute(ca).string();
    auto https = std::make_shared<net::HttpClient>(http);
    net::InstallTransport(std::make_shared<PlayTransport>(https));
    Tarvel::ObservableHttp::SetTransport(nullptr);
    device::ResetDeviceServices();
    render::RenderServer::Install();
    // The client starts as on a device: its entry points run once the engine
    // has loaded, at the first frame.
    Tarvel::UI::InstallClient();

    tarvel_play::DriverOptions d;
    d.out = o.out;
    d.seed = o.seed;
    d.startTime = start;
    d.progress = &std::cout;
    std::cout << "play: the clock starts at " << UtcText(start) << std::endl;
    tarvel_play::Driver driver(d, https);
    tarvel_play::DayFigures figures;
    try {
        figures = driver.Run(scenario);
    } catch (...) {
        Finish(server.get());
        StampPlayerFile(client);
        throw;
    }
    Tarvel::DataManager::Instance().Owner->Save();
    const long peak = PeakKilobytes();
    std::printf(
        "play: %d steps passed in %.1f s real time; %.0f s of game time (%lld frames), %.1fx real "
        "time; peak memory %.1f MB; %lld screenshots and index.html in %s\n",
        figures.steps, figures.realSeconds, figures.gameSeconds,
        static_cast<long long>(figures.frames),
        figures.realSeconds > 0 ? figures.gameSeconds / figures.realSeconds : 0.0, peak / 1024.0,
        static_cast<long long>(figures.shots), o.out.string().c_str());
    const auto& split = figures.split;
    std::printf(
        "play: real time split: frames %.1f s, render lists %.1f s, drawing %.1f s, PNG "
        "encoding %.1f s, the rest (server replies, steps) %.1f s\n",
        split.frames, split.renderList, split.draw, split.png,
        std::max(0.0,
                 figures.realSeconds - split.frames - split.renderList - split.draw - split.png));
    nlohmann::json sceneMemory = nlohmann::json::array();
    std::string sizes;
    for (const auto& m : figures.sceneMemory) {
        sceneMemory.push_back(
            {{"step", m.step}, {"scene", m.scene}, {"resident_kb", m.residentKb}});
        sizes += (sizes.empty() ? "" : " ") + std::to_string((m.residentKb + 512) / 1024);
    }
    if (!sizes.empty())
        std::printf("play: resident size after each scene change (MB): %s\n", sizes.c_str());
    std::ofstream(o.out / "summary.json", std::ios::trunc)
        << nlohmann::json{{"steps", figures.steps},
                          {"real_seconds", figures.realSeconds},
                          {"game_seconds", figures.gameSeconds},
                          {"frames", figures.frames},
                          {"peak_kb", peak},
                          {"scene_memory", sceneMemory},
                          {"screenshots", figures.shots},
                          {"split_seconds",
                           {{"frames", split.frames},
                            {"render_lists", split.renderList},
                            {"draw", split.draw},
                            {"png", split.png}}}}
               .dump(2)
        << '\n';
    if (server && o.keep) {
        tarvel_play::Driver::RunClockOnInRealTime();
        std::cout << "play: the server keeps running on " << base << " (CA " << ca.string()
                  << "); Ctrl-C stops it" << std::endl;
        std::signal(SIGINT, [](int) { g_stop = 1; });
        std::signal(SIGTERM, [](int) { g_stop = 1; });
        while (!g_stop) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // After the client's last save (its manager saves once more when the
    // scene goes).
    Finish(server.get());
    StampPlayerFile(client);
    return 0;
}

std::vector<char> ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The server issues the player's UUID and transfer code from a strong random
// source (they are credentials, so no seed makes them repeat). The player
// file is compressed, so other bytes shift with them as well: two player
// files are compared as their whole decoded records with those two blanked.
void MaskCredentials(std::vector<char>& file) {
    std::istringstream in(std::string(file.begin(), file.end()));
    std::ostringstream out, err;
    if (Tarvel::Tools::RunRecordsTool({"decode", "User"}, in, out, err) != 0) return;
    auto record = nlohmann::json::parse(out.str());
    for (const char* key : {"UUID", "ExtendCode"})
        if (record.contains(key) && record[key].is_string()) record[key] = "*";
    const std::string text = record.dump();
    file.assign(text.begin(), text.end());
}

// Plays twice in child processes and compares what both wrote.
int Check(int argc, char** argv, const Options& o) {
    std::vector<fs::path> outs = {o.out / "run-1", o.out / "run-2"};
    for (const auto& out : outs) {
        std::vector<std::string> args = {"/proc/self/exe"};
        for (int i = 1; i < argc; ++i) {
            const std::string a = argv[i];
            if (a == "--check" || a == "--keep") continue;
            if (a == "--out") {
                ++i;
                continue;
            }
            args.push_back(a);
        }
        args.push_back("--out");
        args.push_back(out.string());
        std::cout << "play --check: run into " << out.string() << std::endl;
        const pid_t pid = fork();
        if (pid < 0) throw std::runtime_error("cannot start a run");
        if (pid == 0) {
            std::vector<char*> cargs;
            for (auto& a : args) cargs.push_back(a.data());
            cargs.push_back(nullptr);
            execv(cargs[0], cargs.data());
            _exit(127);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            std::cerr << "play --check: the run into " << out.string() << " failed\n";
            return 1;
        }
    }
    std::vector<fs::path> files = {"client/private/user.bin"};
    for (const auto& e : fs::directory_iterator(outs[0]))
        if (e.path().extension() == ".png") files.push_back(e.path().filename());
    std::sort(files.begin(), files.end());
    int differ = 0;
    for (const auto& f : files) {
        auto a = ReadAll(outs[0] / f), b = ReadAll(outs[1] / f);
        if (f.extension() == ".bin") {
            MaskCredentials(a);
            MaskCredentials(b);
        }
        if (a.empty() || a != b) {
            std::cerr << "play --check: " << f.string() << " differs between the runs\n";
            ++differ;
        }
    }
    std::size_t pictures = 0;
    for (const auto& e : fs::directory_iterator(outs[1]))
        if (e.path().extension() == ".png") ++pictures;
    if (pictures + 1 != files.size()) {
        std::cerr << "play --check: the runs wrote different numbers of screenshots\n";
        ++differ;
    }
    if (differ) return 1;
    std::cout << "play --check: both runs wrote the same player file (its server-issued "
                 "UUID and transfer code aside) and "
              << files.size() - 1 << " identical screenshots" << std::endl;
    return 0;
}

// The allocator's defaults suit small, short-lived blocks; a day's memory is
// mostly pictures of megabytes that come and go with the scenes.
// glibc raises its mmap threshold each time such a block is freed, after
// which new pictures land in the heap between longer-lived blocks, and each
// screenshot worker keeps an arena of its own: both hold freed pages that
// the next scene does not reuse. A fixed threshold gives large blocks back to
// the system when they are freed, and two arenas are enough for one main
// thread and the screenshot writers.
void TuneAllocator() {
#if defined(__GLIBC__)
    // Called first thing in main, before any thread starts.
    mallopt(M_MMAP_THRESHOLD, 4 << 20);  // NOLINT(concurrency-mt-unsafe)
    mallopt(M_ARENA_MAX, 2);             // NOLINT(concurrency-mt-unsafe)
#endif
}

}  // namespace

int main(int argc, char** argv) {
    TuneAllocator();
    try {
        const Options o = Parse(argc, argv);
        if (!o.screens.empty()) return tarvel_play::CheckScreens(o.screens, std::cout);
        return o.check ? Check(argc, argv, o) : Play(o);
    } catch (const std::exception& e) {
        std::cerr << "\ntarvel-play: " << e.what() << '\n';
        if (dynamic_cast<const std::runtime_error*>(&e) &&
            std::string(e.what()).rfind("unknown flag", 0) == 0)
            std::cerr << kUsage;
        return 1;
    }
}
