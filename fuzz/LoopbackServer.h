/*
 * StartServer fills a temporary folder, runs a GameServer inside this process and leaves it, with
 * its client, in the global session that Register, Send and Stop work on. It has to run before
 * Send. A caller names a request by numbers alone, and Send turns them into a path, headers and
 * body for a blocking call over the shared client. The API key, clock and seed are fixed.
 */
#pragma once
// The stand-in server on a loopback port for the fuzz programs: the sample
// shop table, two registered players and one kept-alive HTTPS client.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <httplib.h>

#include "data/player/User.h"
#include "tools/server/GameServer.h"
#include "tools/server/ServerConfig.h"
#include "tools/server/TestCa.h"

namespace fuzz {

namespace fs = std::filesystem;

// Goes into both the server's config and the headers of each request, so the two sides agree.
inline constexpr const char* kKey = "fuzz-key-0123456789abcdefghijklmn";

struct Route {
    const char* method;
    const char* path;  // "{n}" takes the number of the third byte
};

// The position is the route number: make_seeds passes plain indices such as 8 for sync and 14 for
// update, so a reordering or insertion redirects them.
inline const Route kRoutes[] = {
    {"POST", "login"},       {"GET", "loginbonus"}, {"POST", "validate"},    {"GET", "asset/{n}"},
    {"POST", "nextchapter"}, {"POST", "incentive"}, {"POST", "gacha/{n}/1"}, {"GET", "search/{n}"},
    {"GET", "sync"},         {"POST", "trade"},     {"POST", "capture"},     {"POST", "restore"},
    {"GET", "likes"},        {"POST", "like/{n}"},  {"POST", "update/{n}"},  {"POST", "behavior"},
};

struct Session {
    fs::path root;
    std::unique_ptr<Tarvel::Server::GameServer> server;
    std::unique_ptr<httplib::SSLClient> http;
    std::string uuids[2];
};

// Null until StartServer runs; Stop empties the object but does not delete it.
inline Session* session = nullptr;

// An empty uuid still sends the UUID header, with a blank value.
inline httplib::Headers HeadersOf(const std::string& uuid) {
    return {{"X-TARVEL-KEY", kKey},
            {"X-TARVEL-UUID", uuid},
            {"X-TARVEL-TICKS", "638000000000000000"},
            {"X-TARVEL-PLATFORM", "LinuxPlayer"},
            {"X-TARVEL-VERSION", "1.0.0"},
            {"X-TARVEL-LANGUAGE", "Japanese"}};
}

// Logs in with a blank UUID header and takes the player's UUID from the record in the reply.
inline std::string Register(const std::string& name) {
    auto u = std::make_shared<Data::User>();
    u->SetName(name);
    u->SetNickName(name);
    u->SetItem(std::make_shared<Data::User::ItemDictionary>());
    u->SetWagon(std::make_shared<Data::User::WagonList>());
    u->SetPresent(std::make_shared<Data::User::PresentList>());
    u->SetFollows(std::make_shared<Data::User::FriendList>());
    const auto body = u->SizedByteArray();
    const auto r =
        session->http->Post("/api/1.0/users/login", HeadersOf(""),
                            std::string(body.begin(), body.end()), "application/octet-stream");
    if (!r || r->status != 200) std::abort();
    const auto record =
        Data::User::Deserialize(platform::codec::Bytes(r->body.begin(), r->body.end()), false);
    return record->UUID().str();
}

// The client goes first, closing its kept-alive connection before the server is destroyed.
inline void Stop() {
    if (!session) return;
    session->http.reset();
    session->server.reset();
    // With the error code a failed removal does not throw, which would terminate the program in an
    // exit handler.
    std::error_code ec;
    fs::remove_all(session->root, ec);
}

// Sends a request of the route (an index into kRoutes) with the headers of
// `who` (0, 1: the players; 2: an unknown player; 3: none) and the number n
// in its path.
inline httplib::Result Send(std::size_t route, int who, int n, const std::string& body) {
    // The index wraps: with 16 routes, 17 selects loginbonus.
    const Route& r = kRoutes[route % std::size(kRoutes)];
    std::string uuid;
    if (who == 0 || who == 1) uuid = session->uuids[who];
    if (who == 2) uuid = "00000000-0000-0000-0000-000000000000";
    std::string path = std::string("/api/1.0/users/") + r.path;
    // For example, gacha/{n}/1 with n = 5 ends in gacha/5/1.
    if (const auto at = path.find("{n}"); at != std::string::npos)
        path.replace(at, 3, std::to_string(n));
    // A GET route drops the body.
    if (std::string(r.method) == "GET") return session->http->Get(path.c_str(), HeadersOf(uuid));
    return session->http->Post(path.c_str(), HeadersOf(uuid), body, "application/octet-stream");
}

// Starts the server and registers the two players; stopped at exit.
inline void StartServer() {
    session = new Session;
    // The process id keeps programs running side by side in separate folders.
    session->root =
        fs::temp_directory_path() / ("tarvel-fuzz-server-" + std::to_string(::getpid()));
    fs::create_directories(session->root / "content/tables");
    fs::copy_file(fs::path(TARVEL_SOURCE_DIR) / "resources/data/shop.bytes",
                  session->root / "content/tables/shop.bytes");
    const auto ca = Tarvel::Server::MakeTestCa(session->root / "ca");
    Tarvel::Server::ServerConfig config;
    config.address = "127.0.0.1";
    // Port 0 lets the system choose a free port; Start returns the one to connect to.
    config.port = 0;
    config.dataFolder = (session->root / "data").string();
    config.contentFolder = (session->root / "content").string();
    config.apiKey = kKey;
    config.certFile = ca.serverCert.string();
    config.keyFile = ca.serverKey.string();
    config.threads = 4;
    config.maxBody = 256 * 1024;
    config.seed = 7;
    // The hourly limits are raised to 1,073,741,824 because the constant nowMillis below never
    // lets an hour pass.
    config.registrationsPerHour = 1 << 30;
    config.behaviorPerHourAddress = 1 << 30;
    config.behaviorPerHourPlayer = 1 << 30;
    config.nowMillis = [] { return std::int64_t{1'700'000'000'000}; };
    session->server = std::make_unique<Tarvel::Server::GameServer>(config);
    const int port = session->server->Start();
    session->http = std::make_unique<httplib::SSLClient>("127.0.0.1", port);
    session->http->set_ca_cert_path(ca.caCert.c_str());
    session->http->enable_server_certificate_verification(true);
    session->http->set_keep_alive(true);
    session->http->set_tcp_nodelay(true);
    session->http->set_read_timeout(10, 0);
    // Register posts through session->http, so the client must be set up by now.
    session->uuids[0] = Register("fuzz-a");
    session->uuids[1] = Register("fuzz-b");
    std::atexit(Stop);
}

}  // namespace fuzz
