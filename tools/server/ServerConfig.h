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
    // Threads that run the requests' handlers; connections take none while
    // they handshake, send or wait.
    int threads = 32;
    std::size_t maxBody = 4u << 20;  // request body limit in bytes
    // Deadlines: a TLS handshake, and the head of a request (also the wait
    // for the next request of a kept connection); a whole request, head and
    // body.
    int timeoutSeconds = 5;
    int requestSeconds = 30;
    // A request head: bytes of the request line and fields, and fields.
    std::size_t maxHeaderBytes = 16u << 10;
    std::size_t maxHeaderFields = 64;
    // Connections open at once, in all and from one address.
    std::size_t maxConnections = 10000;
    std::size_t maxConnectionsPerAddress = 2000;
    // A request stamped ("X-TARVEL-TICKS") further ahead of the server's
    // clock than this is refused, so that a device clock far in the future
    // cannot make every later upload of its player look old.
    int maxClockAheadSeconds = 300;
    // Entries one list or map of an uploaded record may hold, and all lists
    // and maps of it together; checked before the record is decoded.
    std::size_t maxListEntries = 20000;
    std::size_t maxRecordEntries = 1000000;
    // Memory one uploaded record may take decoded (estimated from its
    // entries before decoding), and all records decoding at once together;
    // a decode waits for its share up to the time-out.
    std::uint64_t maxDecodedBytes = 64u << 20;
    std::uint64_t maxDecodingBytes = 256u << 20;
    // Quotas per hour: new players registered from one address; behaviour
    // records posted by one player and from one address. 0: no quota.
    int registrationsPerHour = 20;
    int behaviorPerHourPlayer = 1200;
    int behaviorPerHourAddress = 6000;
    std::size_t maxBehaviorBytes = 16u << 10;  // one behaviour record
    // Error code every sync answers with (16 or 17, for tests); 0: none.
    int syncErrorCode = 0;
    int inviteGem = 2;  // crystals per invitation reward
    std::vector<std::string> refusedWords = {"運営", "管理者", "admin", "gm_"};
    std::optional<std::uint64_t> seed;  // gacha random source; none: from the OS
    bool verbose = false;               // one line per request
    // Unix time in milliseconds; none: the system clock. Tests set it.
    std::function<std::int64_t()> nowMillis;
    // Unix seconds the clock starts at, running on in real time from there
    // (--start); none: the system clock.
    std::optional<double> startSeconds;
};

// A start time: "now", Unix seconds, or a UTC time 2026-01-01T09:30:00Z (the
// "T" may be a space, the "Z" left out), years 1970 to 9999. Throws
// std::runtime_error naming the flag.
double ParseStartTime(const std::string& flag, const std::string& text);

// Reads a JSON object with the keys "address", "port", "data", "content",
// "api_key", "cert", "key", "content_base", "threads", "max_body",
// "timeout", "request_timeout", "max_header_bytes", "max_header_fields",
// "max_connections", "max_connections_per_address", "max_clock_ahead", "max_list_entries",
// "max_record_entries", "max_decoded_bytes", "max_decoding_bytes", "registrations_per_hour",
// "behavior_per_hour", "behavior_per_hour_address", "max_behavior_bytes", "sync_error",
// "invite_gem", "refused_words", "seed", "start", "verbose". Throws std::runtime_error with
// the reason.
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
