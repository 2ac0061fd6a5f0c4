// tarvel-server-load: a load test of the stand-in server on loopback.
//
//   tarvel-server-load [--clients N] [--seconds S]
//
// Starts the server in-process with a fresh test CA and data folder, then runs
// N simulated clients (default 100) for S seconds (default 60): each logs in
// once, then repeats an upload of its changed record (newer ticks each time)
// and a sync. Reports requests per second, p50 and p99 latency, errors, and
// whether every player's stored record is exactly the one it sent last.
#include <httplib.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "data/player/User.h"
#include "serialization/Services.h"
#include "tools/server/GameServer.h"
#include "tools/server/TestCa.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
// Drives a server in this same process over TLS and then checks what it stored. main starts the
// server, gives each client thread its own result slot and a shared end time, and joins them all
// before it reads a slot, so the slots need no lock. Latencies and errors are then merged, and the
// database is read while the server still runs. The key below goes into both the server's config
// and the clients' headers.
constexpr const char* kKey = "load-test-key-0123456789abcdefgh";

// Written by one client thread and read by main after the join. An id still 0 means the login
// failed, and that player counts as differing in the final check.
struct ClientResult {
    std::int64_t id = 0;
    std::vector<std::uint8_t> lastSent;
    std::vector<double> latenciesMs;
    long errors = 0;
};

std::shared_ptr<Data::User> NewRecord(int n) {
    auto u = std::make_shared<Data::User>();
    u->SetName("load" + std::to_string(n));
    u->SetNickName("shop");
    u->SetItem(std::make_shared<Data::User::ItemDictionary>());
    u->SetWagon(std::make_shared<Data::User::WagonList>());
    return u;
}

httplib::Headers Headers(const std::string& uuid, std::int64_t ticks) {
    return {{"X-TARVEL-KEY", kKey},
            {"X-TARVEL-UUID", uuid},
            {"X-TARVEL-TICKS", std::to_string(ticks)},
            {"X-TARVEL-PLATFORM", "LinuxPlayer"},
            {"X-TARVEL-VERSION", "1.0.0"},
            {"X-TARVEL-LANGUAGE", "Japanese"}};
}

void RunClient(int n, int port, const std::string& ca, Clock::time_point end, ClientResult& r) {
    httplib::SSLClient http("127.0.0.1", port);
    http.set_ca_cert_path(ca);
    http.enable_server_certificate_verification(true);
    http.set_read_timeout(10, 0);
    http.set_keep_alive(true);  // as the game's client does
    auto record = NewRecord(n);
    // Failed requests add a latency too, so the percentiles cover them. An error is either no
    // response at all or a status other than 200.
    auto timed = [&](auto&& send) -> httplib::Result {
        const auto t0 = Clock::now();
        httplib::Result res = send();
        r.latenciesMs.push_back(
            std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
        if (!res || res->status != 200) ++r.errors;
        return res;
    };
    const auto body = record->SizedByteArray();
    auto login = timed([&] {
        return http.Post("/api/1.0/users/login", Headers("", 0),
                         std::string(body.begin(), body.end()), "application/octet-stream");
    });
    if (!login || login->status != 200) return;
    const std::vector<std::uint8_t> loginBytes(login->body.begin(), login->body.end());
    // The server's answer replaces the local record, so later uploads carry the id and UUID it
    // gave.
    record = Data::User::Deserialize(loginBytes, false);
    const std::string uuid = record->UUID().str();
    r.id = record->Id();
    std::int64_t ticks = 638000000000000000LL;
    std::int64_t coins = 0;
    while (Clock::now() < end) {
        Data::Property coin;
        // The count rises with each upload, so two successive bodies differ and a stale stored
        // record shows up in the byte comparison.
        coin.SetNonPurchase(++coins);
        record->SetCoin(coin);
        const auto bytes = record->SizedByteArray();
        ticks += 10000;
        auto up = timed([&] {
            return http.Post("/api/1.0/users/update/Coin", Headers(uuid, ticks),
                             std::string(bytes.begin(), bytes.end()), "application/octet-stream");
        });
        // Only an upload answered with 200 becomes the expected record; after a failed one the
        // earlier bytes stay.
        if (up && up->status == 200) r.lastSent = bytes;
        timed([&] { return http.Get("/api/1.0/users/sync", Headers(uuid, ticks)); });
    }
}

}  // namespace

int main(int argc, char** argv) {
    int clients = 100, seconds = 60;
    // Arguments are read in pairs: a last flag without a value is ignored, and an unknown flag is
    // skipped with its value. Text that is no number reads as 0 and is raised to 1.
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string a = argv[i];
        if (a == "--clients")
            clients = std::max(1, std::atoi(argv[i + 1]));
        else if (a == "--seconds")
            seconds = std::clamp(std::atoi(argv[i + 1]), 1, 600);
    }
    Tarvel::Formatters::InstallServices();
    const fs::path dir = fs::temp_directory_path() / ("tarvel-load-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    const auto ca = Tarvel::Server::MakeTestCa(dir / "ca");
    Tarvel::Server::ServerConfig config;
    config.port = 0;
    config.dataFolder = (dir / "data").string();
    config.apiKey = kKey;
    config.certFile = ca.serverCert.string();
    config.keyFile = ca.serverKey.string();
    // Stays above the client count: 100 clients give 128, 200 give 216.
    config.threads = std::max(128, clients + 16);
    // Every client comes from the loopback address.
    config.registrationsPerHour = 0;
    config.behaviorPerHourAddress = 0;
    Tarvel::Server::GameServer server(config);
    const int port = server.Start();
    std::printf("tarvel-server-load: %d clients for %d s against %s\n", clients, seconds,
                server.BaseUrl().c_str());

    // Sized before the threads start, since each holds a reference to its element and a
    // reallocation would leave it dangling.
    std::vector<ClientResult> results(static_cast<std::size_t>(clients));
    std::vector<std::thread> threads;
    const auto start = Clock::now();
    const auto end = start + std::chrono::seconds(seconds);
    for (int i = 0; i < clients; ++i)
        threads.emplace_back(RunClient, i, port, ca.caCert.string(), end,
                             std::ref(results[static_cast<std::size_t>(i)]));
    for (auto& t : threads) t.join();
    // Measured after the join, because a client past the end time still finishes its current
    // upload and sync.
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();

    std::vector<double> all;
    long errors = 0;
    for (const auto& r : results) {
        all.insert(all.end(), r.latenciesMs.begin(), r.latenciesMs.end());
        errors += r.errors;
    }
    std::sort(all.begin(), all.end());
    // Takes the sample at the truncated rank: with 250 samples, 0.99 gives 247.5 and so index 247.
    // The min keeps the index inside the vector.
    auto pct = [&](double p) {
        return all.empty()
                   ? 0.0
                   : all[std::min(all.size() - 1, static_cast<std::size_t>(p * all.size()))];
    };

    // Every player's stored record must be the bytes it sent last.
    int mismatched = 0;
    sqlite3* db = nullptr;
    sqlite3_open_v2(server.DatabasePath().c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db, "SELECT record FROM players WHERE id = ?1", -1, &s, nullptr);
    for (const auto& r : results) {
        // SQLite refuses to bind on a statement that has been stepped and not reset. The reset
        // also ends the previous row, whose blob pointer is invalid from here on.
        sqlite3_reset(s);
        sqlite3_bind_int64(s, 1, r.id);
        bool same = false;
        if (r.id > 0 && sqlite3_step(s) == SQLITE_ROW) {
            const auto* p = static_cast<const std::uint8_t*>(sqlite3_column_blob(s, 0));
            same = std::vector<std::uint8_t>(p, p + sqlite3_column_bytes(s, 0)) == r.lastSent;
        }
        mismatched += same ? 0 : 1;
    }
    sqlite3_finalize(s);
    sqlite3_close(db);
    server.Stop();
    fs::remove_all(dir);

    std::printf("requests: %zu in %.1f s = %.0f requests/s\n", all.size(), elapsed,
                all.size() / elapsed);
    std::printf("latency: p50 %.2f ms, p99 %.2f ms, max %.2f ms\n", pct(0.50), pct(0.99),
                all.empty() ? 0.0 : all.back());
    std::printf("errors: %ld\n", errors);
    std::printf("last-record check: %d of %d players differ\n", mismatched, clients);
    return errors == 0 && mismatched == 0 ? 0 : 1;
}
