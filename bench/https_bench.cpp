// HTTPS download throughput: 500 GETs of 64 KiB files from a loopback HTTPS server,
// 20 in flight at a time, through our client and through the curl command-line
// tool (--parallel --parallel-max 20) in the same run. Prints the median of our
// time / curl's time over alternating rounds at the end.
//
// Our client's completions arrive through the main-thread dispatcher; the loop
// here ticks it continuously, as a main loop that is not bound to a frame rate
// would, so that the figure is the transport's and not the frame pacing's.
#include <benchmark/benchmark.h>

#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <thread>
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
    static std::int64_t frame = 0;
    const auto start = std::chrono::steady_clock::now();
    // A fresh client each round, as curl starts with no open connection.
    HttpClient client(settings);
    int next = 0, done = 0, failed = 0;
    std::function<void()> sendNext = [&] {
        HttpRequest r;
        r.url = f.Url(next++);
        client.Send(std::move(r), [&](const HttpResponse& res) {
            ++done;
            if (!res.IsSuccess() || res.body.size() != kFileSize) ++failed;
            if (next < kFiles) sendNext();
        });
    };
    for (int i = 0; i < kParallel; ++i) sendNext();
    while (done < kFiles) {
        platform::rx::MainThreadDispatcher::Instance().Tick(++frame);
        std::this_thread::sleep_for(std::chrono::microseconds(100));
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

template <double (*Run)()>
void BM_Downloads(benchmark::State& state) {
    for (auto _ : state) {
        const double seconds = Run();
        if (seconds < 0) {
            state.SkipWithError("downloads failed (is the curl command installed?)");
            break;
        }
        state.SetIterationTime(seconds);
    }
    state.SetBytesProcessed(state.iterations() * kFiles * static_cast<std::int64_t>(kFileSize));
}

BENCHMARK_TEMPLATE(BM_Downloads, RunOurs)
    ->Name("OurClient")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK_TEMPLATE(BM_Downloads, RunCurl)
    ->Name("CurlTool")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The ratio comes from rounds that alternate the two, so that a change in the
    // machine's load falls on both alike.
    std::vector<double> ours, curl, ratios;
    for (int round = 0; round < 9; ++round) {
        const double a = RunOurs();
        const double b = RunCurl();
        if (a < 0 || b < 0) {
            std::printf("a round failed; no ratio\n");
            return 1;
        }
        ours.push_back(a);
        curl.push_back(b);
        ratios.push_back(a / b);
    }
    std::printf(
        "median over 9 alternating rounds: ours %.3f s, curl %.3f s; "
        "median of our time / curl's time = %.2f (goal <= 1.2)\n",
        Median(ours), Median(curl), Median(ratios));
    return 0;
}
