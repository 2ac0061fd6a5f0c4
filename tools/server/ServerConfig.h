#pragma once
// Settings of the stand-in server, from a JSON config file and command-line
// flags (flags win). The API key is a setting like any other; it is never
// printed or logged.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace Tarvel::Server {

struct ServerConfig {
    std::string address = "127.0.0.1";
    int port = 8443;  // 0: pick a free port
    std::string dataFolder = "server-data";
    std::string contentFolder;  // built content (bundles, manifest, tables)
    std::string apiKey;         // required
    std::string certFile;       // server certificate (PEM)
    std::string keyFile;        // its private key (PEM)
    // Public base of the content host, used in manifest addresses; empty:
    // "https://{address}:{port}".
    std::string contentBase;
    int threads = 128;               // worker pool; one per open connection
    std::size_t maxBody = 4u << 20;  // request body limit in bytes
    int timeoutSeconds = 5;          // read and write time-out of a connection
    // Error code every sync answers with (16 or 17, for tests); 0: none.
    int syncErrorCode = 0;
    int inviteMarks = 5;  // invitation rewards per player
    int inviteGem = 2;    // crystals per invitation reward
    std::vector<std::string> refusedWords = {"運営", "管理者", "admin", "gm_"};
    std::optional<std::uint64_t> seed;  // gacha random source; none: from the OS
    bool verbose = false;               // one line per request
    // Unix time in milliseconds; none: the system clock. Tests set it.
    std::function<std::int64_t()> nowMillis;
};

// Reads a JSON object with the keys "address", "port", "data", "content",
// "api_key", "cert", "key", "content_base", "threads", "max_body",
// "timeout", "sync_error", "invite_marks", "invite_gem", "refused_words",
// "seed", "verbose". Throws std::runtime_error with the reason.
void LoadConfigFile(const std::string& path, ServerConfig& config);

// What the command line asks for.
struct CommandLine {
    ServerConfig config;
    std::string makeTestCa;  // --make-test-ca DIR: write a CA and exit
    bool help = false;
};

// Parses flags (after an optional --config FILE, read first). Throws
// std::runtime_error naming a bad flag.
CommandLine ParseCommandLine(const std::vector<std::string>& args);

extern const char* const kUsage;

}  // namespace Tarvel::Server
