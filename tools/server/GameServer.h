#pragma once
// The stand-in game server and content host: one HTTPS process that serves the
// game API under "/api/1.0/users/..." and the content host's files at the root
// ("/banner/banners.bin", "/assets/{key}", "/avatar/{key}.png").
//
// Every API request carries the client's header set; a request with the wrong
// API key, an unknown player UUID or a body that does not decode gets the JSON
// error reply ({"code", "title", "message"}, non-2xx) and changes nothing.
// Each request runs in one database transaction.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

#include "tools/server/ServerConfig.h"

namespace Tarvel::Server {

// The JSON error codes of the API.
enum class ErrorCode : int {
    Internal = 0,
    BadKey = 1,         // missing or wrong API key
    UnknownPlayer = 2,  // the UUID names no player
    BadRequest = 3,     // a body, path part or header that does not decode
    NotFound = 4,       // no such player, code, table or route
    Refused = 5,        // a game rule refuses (coins, storage, sold out, names)
    Limit = 6,          // a per-player limit is reached (invitation rewards)
    NoCrystals = 7,     // too few crystals: the client offers its crystal store
    Stale = 8,          // an upload older than the stored record: the client drops it
};

class GameServer {
  public:
    // Loads the content tables and opens the database; throws
    // std::runtime_error when either fails or no API key is set.
    explicit GameServer(ServerConfig config);
    ~GameServer();
    GameServer(const GameServer&) = delete;
    GameServer& operator=(const GameServer&) = delete;

    // Binds (port 0: a free port) and serves on the transport's threads
    // (tools/server/Transport.h); returns the bound port. Throws
    // std::runtime_error when the certificate does not load or the address
    // cannot be bound.
    int Start();
    // Stops accepting, finishes the running handlers and joins.
    void Stop();
    // Blocks until Stop (from another thread or a signal handler's flag).
    void Wait();

    int Port() const { return port_; }
    // "https://{address}:{port}": the content host's base.
    std::string BaseUrl() const;
    // BaseUrl() + "/api/1.0": the game server's base.
    std::string ApiUrl() const { return BaseUrl() + "/api/1.0"; }
    const std::string& DatabasePath() const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    int port_ = 0;
};

}  // namespace Tarvel::Server
