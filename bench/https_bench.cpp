// HTTPS download throughput: 500 GETs of 64 KiB files from a loopback HTTPS server,
// 20 in flight at a time, through our client, through an in-process libcurl
// multi handle (the reference: 20 transfers at once, connections kept and
// reused, every body kept in memory, as ours does) and through the curl
// command-line tool (--parallel --parallel-max 20, which also pays for starting
// a process) in the same run. Prints min / median / max of our time / theirs
// over interleaved rounds at the end.
//
// All rows do the same work: one server, a fresh client with no open
// connection each round, the same trusted root (and no other), peer and host
// verification on, 20 connections opened and kept for the round; a round is
// timed until the last body is in, not while the connections close. Each
// benchmark runs one round untimed first (the server's threads, the
// allocator's arenas), then times ten.
//
// Our client is handed all 500 requests at once and runs 20 of them at a time
// (maxParallelRequests): its network thread starts the next one as one ends,
// as the libcurl loop below gives its easy handle the next file, so neither
// waits on a round trip through its caller. Completions arrive through the
// main-thread dispatcher; the loop here waits for the client to post one and
// ticks at once, as a main loop that is not bound to a frame rate would, so
// that the figure is the transport's and not the frame pacing's.
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <time.h>
#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "platform/net/HttpClient.h"
#include "platform/rx/Dispatcher.h"
#include "tests/platform/net/LoopbackHttps.h"

namespace {

using namespace platform::net;

constexpr int kFiles = 500;
constexpr int kParallel = 20;
constexpr std::size_t kFileSize = 64 * 1024;

struct Fixture {
    TestCertificateAuthority ca;
    testing::LoopbackHttpsServer server{ca.IssueLoopback(), kParallel + 4};
    std::filesystem::path dir;
    std::filesystem::path caFile;
    std::filesystem::path curlConfig;

    Fixture() {
        const std::string body(kFileSize, 'z');
        server.Server().Get(R"(/f/(\d+))", [body](const httplib::Request&, httplib::Response& res) {
            res.set_content(body, "application/octet-stream");
        });
        server.Start();
        dir = std::filesystem::temp_directory_path() /
              ("tarvel_https_bench_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        caFile = dir / "ca.pem";
        std::ofstream(caFile) << ca.Root().certificatePem;
        curlConfig = dir / "urls.cfg";
        std::ofstream cfg(curlConfig);
        for (int i = 0; i < kFiles; ++i) {
            cfg << "url = \"" << Url(i) << "\"\noutput = \"/dev/null\"\n";
        }
    }
    ~Fixture() { std::filesystem::remove_all(dir); }
    std::string Url(int i) const { return server.Url("/f/" + std::to_string(i)); }
};

Fixture& Shared() {
    static Fixture f;
    return f;
}

// One round of 500 downloads through our client; seconds, or a negative value when
// a download failed.
double RunOurs() {
    Fixture& f = Shared();
    HttpClientSettings settings;
    settings.caBundlePem = f.ca.Root().certificatePem;
    settings.maxParallelRequests = kParallel;
    static std::int64_t frame = 0;
    const auto start = std::chrono::steady_clock::now();
    // A fresh client each round, as curl starts with no open connection.
    HttpClient client(settings);
    int done = 0, failed = 0;
    for (int i = 0; i < kFiles; ++i) {
        HttpRequest r;
        r.url = f.Url(i);
        client.Send(std::move(r), [&](const HttpResponse& res) {
            ++done;
            if (!res.IsSuccess() || res.body.size() != kFileSize) ++failed;
        });
    }
    while (done < kFiles) {
        client.WaitForCompletion(std::chrono::milliseconds(100));
        platform::rx::MainThreadDispatcher::Instance().Tick(++frame);
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return failed > 0 ? -1 : seconds;
}

// The same 500 downloads through the curl command-line tool.
double RunCurl() {
    Fixture& f = Shared();
    const std::string command = "curl --parallel --parallel-max " + std::to_string(kParallel) +
                                " -s -S --no-progress-meter --fail --cacert '" + f.caFile.string() +
                                "' -K '" + f.curlConfig.string() + "'";
    const auto start = std::chrono::steady_clock::now();
    const int rc = std::system(command.c_str());
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return rc != 0 ? -1 : seconds;
}

// The same 500 downloads through libcurl's multi interface in this process: a
// fresh multi handle each round (no open connection, as ours), 20 transfers
// at once, each easy handle given the next file when its transfer ends.
double RunCurlMulti() {
    Fixture& f = Shared();
    struct Slot {
        CURL* easy = nullptr;
        std::string body;
    };
    const auto keep = [](char* data, std::size_t size, std::size_t n, void* user) {
        static_cast<std::string*>(user)->append(data, size * n);
        return size * n;
    };
    const std::string pem = f.ca.Root().certificatePem;
    curl_blob blob{const_cast<char*>(pem.data()), pem.size(), CURL_BLOB_COPY};
    const auto start = std::chrono::steady_clock::now();
    CURLM* multi = curl_multi_init();
    std::vector<Slot> slots(kParallel);
    int next = 0, done = 0, failed = 0;
    const auto give = [&](Slot& slot) {
        slot.body.clear();
        slot.body.reserve(kFileSize);
        curl_easy_setopt(slot.easy, CURLOPT_URL, f.Url(next++).c_str());
        curl_multi_add_handle(multi, slot.easy);
    };
    for (auto& slot : slots) {
        slot.easy = curl_easy_init();
        curl_easy_setopt(slot.easy, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(slot.easy, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(slot.easy, CURLOPT_SSL_VERIFYHOST, 2L);
        curl_easy_setopt(slot.easy, CURLOPT_CAINFO_BLOB, &blob);
        // As ours: the given root and no folder of the system's besides.
        curl_easy_setopt(slot.easy, CURLOPT_CAPATH, nullptr);
        // As ours: no TLS session resumed, every connection shows its certificate.
        curl_easy_setopt(slot.easy, CURLOPT_SSL_SESSIONID_CACHE, 0L);
        curl_easy_setopt(slot.easy, CURLOPT_TCP_KEEPALIVE, 1L);
        curl_easy_setopt(slot.easy, CURLOPT_WRITEFUNCTION, static_cast<curl_write_callback>(+keep));
        curl_easy_setopt(slot.easy, CURLOPT_WRITEDATA, &slot.body);
        curl_easy_setopt(slot.easy, CURLOPT_PRIVATE, &slot);
        give(slot);
    }
    while (done < kFiles) {
        int running = 0;
        curl_multi_perform(multi, &running);
        int left = 0;
        while (CURLMsg* m = curl_multi_info_read(multi, &left)) {
            if (m->msg != CURLMSG_DONE) continue;
            Slot* slot = nullptr;
            curl_easy_getinfo(m->easy_handle, CURLINFO_PRIVATE, &slot);
            long status = 0;
            curl_easy_getinfo(m->easy_handle, CURLINFO_RESPONSE_CODE, &status);
            if (m->data.result != CURLE_OK || status != 200 || slot->body.size() != kFileSize)
                ++failed;
            ++done;
            curl_multi_remove_handle(multi, m->easy_handle);
            if (next < kFiles) give(*slot);
        }
        if (done < kFiles) curl_multi_poll(multi, nullptr, 0, 100, nullptr);
    }
    // The last body is in; closing the connections is not timed, as ours
    // closes its client after its clock stops.
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    for (auto& slot : slots) {
        curl_multi_remove_handle(multi, slot.easy);
        curl_easy_cleanup(slot.easy);
    }
    curl_multi_cleanup(multi);
    return failed > 0 ? -1 : seconds;
}

double ProcessCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

template <double (*Run)()>
void BM_Downloads(benchmark::State& state) {
    if (Run() < 0) {
        state.SkipWithError("downloads failed (is the curl command installed?)");
        return;
    }
    double cpu = 0;
    for (auto _ : state) {
        const double cpuStart = ProcessCpuSeconds();
        const double seconds = Run();
        cpu += ProcessCpuSeconds() - cpuStart;
        if (seconds < 0) {
            state.SkipWithError("downloads failed (is the curl command installed?)");
            break;
        }
        state.SetIterationTime(seconds);
    }
    state.SetBytesProcessed(state.iterations() * kFiles * static_cast<std::int64_t>(kFileSize));
    // The whole process's CPU a round, the server's included: the server's
    // share is the same in every row, so the difference is the clients'.
    state.counters["process_cpu_ms"] =
        1e3 * cpu / static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
}

BENCHMARK_TEMPLATE(BM_Downloads, RunOurs)
    ->Name("OurClient")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);
BENCHMARK_TEMPLATE(BM_Downloads, RunCurlMulti)
    ->Name("CurlMultiInProcess")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);
BENCHMARK_TEMPLATE(BM_Downloads, RunCurl)
    ->Name("CurlTool")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

struct Spread {
    double min, median, max;
};
Spread SpreadOf(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return {v.front(), v[v.size() / 2], v.back()};
}

}  // namespace

// With --ratios only the interleaved rounds run; otherwise the benchmarks first.
// --rounds=N sets their number (0: none, for a profile of one benchmark).
int main(int argc, char** argv) {
    bool ratiosOnly = false;
    int rounds = 9;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg(argv[i]);
        if (arg == "--ratios") ratiosOnly = true;
        if (arg.starts_with("--rounds=")) rounds = std::atoi(argv[i] + 9);
    }
    const int kRounds = rounds;
    curl_global_init(CURL_GLOBAL_DEFAULT);
    if (!ratiosOnly) {
        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
    }
    if (kRounds <= 0) {
        curl_global_cleanup();
        return 0;
    }
    // The ratios come from rounds that run the three one after the other, the
    // first one moved along from round to round, so that a change in the
    // machine's load falls on all alike.
    double (*const runs[3])() = {RunOurs, RunCurlMulti, RunCurl};
    std::vector<double> times[3];
    for (int round = 0; round < kRounds; ++round)
        for (int j = 0; j < 3; ++j) {
            const int at = (j + round) % 3;
            const double t = runs[at]();
            if (t < 0) {
                std::printf("a round failed; no ratio\n");
                return 1;
            }
            times[at].push_back(t);
        }
    std::vector<double> toMulti, toTool;
    for (int r = 0; r < kRounds; ++r) {
        toMulti.push_back(times[0][r] / times[1][r]);
        toTool.push_back(times[0][r] / times[2][r]);
    }
    const Spread ours = SpreadOf(times[0]), multi = SpreadOf(times[1]), tool = SpreadOf(times[2]);
    const Spread a = SpreadOf(toMulti), b = SpreadOf(toTool);
    std::printf(
        "%d interleaved rounds (min / median / max): ours %.3f / %.3f / %.3f s, libcurl multi "
        "%.3f / %.3f / %.3f s, curl tool %.3f / %.3f / %.3f s\n",
        kRounds, ours.min, ours.median, ours.max, multi.min, multi.median, multi.max, tool.min,
        tool.median, tool.max);
    std::printf(
        "ours / libcurl multi = %.2f / %.2f / %.2f (goal <= 1.1); ours / curl tool = "
        "%.2f / %.2f / %.2f\n",
        a.min, a.median, a.max, b.min, b.median, b.max);
    curl_global_cleanup();
    return 0;
}
