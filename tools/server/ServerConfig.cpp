/*
 * Builds the server's settings in one ServerConfig from several sources, the later ones overriding
 * the earlier. ParseCommandLine drives it: the struct's defaults stand first, LoadConfigFile
 * writes the JSON file's values over them, the environment may supply the API key, and the flags
 * are applied last. Start times from the file and from the flag go through the same
 * ParseStartTime, so both accept the same forms. Bad input ends in a std::runtime_error whose text
 * names the flag or the file, and no partly filled settings are returned.
 */
#include "tools/server/ServerConfig.h"

#include <charconv>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <stdexcept>

#include <nlohmann/json.hpp>

namespace Tarvel::Server {

// A const at namespace scope is private to its source file unless an earlier declaration says
// extern; the header included above has that declaration, which lets other files link to this
// text.
const char* const kUsage =
    "usage: tarvel-server [--config FILE] [--address A] [--port N] [--data DIR]\n"
    "                     [--content DIR] [--api-key-file FILE] [--cert PEM] [--key PEM]\n"
    "                     [--content-base URL] [--threads N] [--max-body BYTES]\n"
    "                     [--timeout SECONDS] [--sync-error CODE] [--seed N] [--verbose]\n"
    "                     [--max-clock-ahead SECONDS] [--registrations-per-hour N]\n"
    "                     [--behavior-per-hour N] [--start TIME] [--request-timeout SECONDS]\n"
    "                     [--max-connections-per-address N]\n"
    "       tarvel-server --make-test-ca DIR\n"
    "The API key comes from --api-key-file, the config file's \"api_key\" or the\n"
    "environment variable TARVEL_SERVER_API_KEY. --start sets the clock (\"now\", Unix\n"
    "seconds or 2026-01-01T09:30:00Z), which runs on in real time from there.\n";

namespace {

// Both bounds are inclusive. std::from_chars skips no spaces and takes no plus sign, and p must
// reach the end, so "", " 80" and "80x" are all refused. A number too large for long long sets ec
// and gets the same message as one outside lo..hi.
long long ToInt(const std::string& flag, const std::string& text, long long lo, long long hi) {
    long long v = 0;
    const char* end = text.data() + text.size();
    const auto [p, ec] = std::from_chars(text.data(), end, v);
    if (ec != std::errc() || p != end || v < lo || v > hi)
        throw std::runtime_error(flag + ": not a number in " + std::to_string(lo) + ".." +
                                 std::to_string(hi));
    return v;
}

// Only the first line counts. Binary mode can leave the '\r' of a CRLF line in place, so it is
// stripped along with trailing spaces; otherwise it would become part of the key and clients' keys
// would not match. Leading spaces and tabs stay, and an empty file gives an empty key.
std::string ReadKeyFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read the API key file " + path);
    std::string key;
    std::getline(in, key);
    while (!key.empty() && (key.back() == '\r' || key.back() == ' ')) key.pop_back();
    return key;
}

}  // namespace

double ParseStartTime(const std::string& flag, const std::string& text) {
    if (text == "now")
        return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    constexpr long long kLast = 253402300799;  // 9999-12-31 23:59:59 UTC
    // Text of digits alone is always Unix seconds: "2026" means 2026 seconds after the epoch, not
    // a year. A negative number such as "-5" falls through to the date pattern and is refused
    // there.
    if (!text.empty() && text.find_first_not_of("0123456789") == std::string::npos)
        return static_cast<double>(ToInt(flag, text, 0, kLast));
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, sec = 0, used = 0;
    char t = 0;
    // %n stores how many characters were read but does not add to the result, hence 7 for eight
    // targets. %c skips no white space, so it captures the "T" or the space itself for the check
    // below.
    const bool read = std::sscanf(text.c_str(), "%4d-%2d-%2d%c%2d:%2d:%2d%n", &y, &mo, &d, &t, &h,
                                  &mi, &sec, &used) == 7;
    // What follows the seconds: for 2026-01-01T09:30:00Z used is 19 and rest is "Z". An offset
    // such as "+09:00" lands here too and is refused rather than silently dropped.
    const std::string rest = read ? text.substr(static_cast<std::size_t>(used)) : "";
    std::tm tm{};
    // std::tm counts years from 1900 and months from 0, so 2026-01 becomes 126 and 0.
    tm.tm_year = y - 1900;
    tm.tm_mon = mo - 1;
    tm.tm_mday = d;
    tm.tm_hour = h;
    tm.tm_min = mi;
    tm.tm_sec = sec;
    std::tm back = tm;
    // timegm reads the fields as UTC, whatever the machine's time zone, and normalises back in
    // place. A second of 60 thus returns as 0 of the next minute and is refused. The year needs no
    // comparison, since a carry into it changes the month as well.
    const std::time_t at = read ? timegm(&back) : -1;
    // timegm carries days over (02-30 becomes 03-02): a date that comes back
    // changed did not exist.
    if (!read || (t != 'T' && t != ' ') || (!rest.empty() && rest != "Z") || y < 1970 || at < 0 ||
        back.tm_mday != d || back.tm_mon != mo - 1 || back.tm_hour != h || back.tm_min != mi ||
        back.tm_sec != sec)
        throw std::runtime_error(flag +
                                 " takes \"now\", Unix seconds or a UTC time like "
                                 "2026-01-01T09:30:00Z, not \"" +
                                 text + "\"");
    return static_cast<double>(at);
}

// The current value of a field is passed as the default, so an absent key leaves it alone and a
// second file adds to the first. Unknown keys are ignored; a value of the wrong type throws, with
// the fields read before it already changed.
void LoadConfigFile(const std::string& path, ServerConfig& c) {
    std::ifstream in(path);
    if (!in) throw std::runtime_error("cannot read the config file " + path);
    nlohmann::json j;
    try {
        j = nlohmann::json::parse(in);
    } catch (const nlohmann::json::exception& e) {
        throw std::runtime_error("config file " + path + ": " + e.what());
    }
    if (!j.is_object()) throw std::runtime_error("config file " + path + ": not an object");
    try {
        c.address = j.value("address", c.address);
        c.port = j.value("port", c.port);
        c.dataFolder = j.value("data", c.dataFolder);
        c.contentFolder = j.value("content", c.contentFolder);
        c.apiKey = j.value("api_key", c.apiKey);
        c.certFile = j.value("cert", c.certFile);
        c.keyFile = j.value("key", c.keyFile);
        c.contentBase = j.value("content_base", c.contentBase);
        c.threads = j.value("threads", c.threads);
        c.maxBody = j.value("max_body", c.maxBody);
        c.timeoutSeconds = j.value("timeout", c.timeoutSeconds);
        c.requestSeconds = j.value("request_timeout", c.requestSeconds);
        c.maxHeaderBytes = j.value("max_header_bytes", c.maxHeaderBytes);
        c.maxHeaderFields = j.value("max_header_fields", c.maxHeaderFields);
        c.maxConnections = j.value("max_connections", c.maxConnections);
        c.maxConnectionsPerAddress =
            j.value("max_connections_per_address", c.maxConnectionsPerAddress);
        c.maxClockAheadSeconds = j.value("max_clock_ahead", c.maxClockAheadSeconds);
        c.maxListEntries = j.value("max_list_entries", c.maxListEntries);
        c.maxRecordEntries = j.value("max_record_entries", c.maxRecordEntries);
        c.maxDecodedBytes = j.value("max_decoded_bytes", c.maxDecodedBytes);
        c.maxDecodingBytes = j.value("max_decoding_bytes", c.maxDecodingBytes);
        c.registrationsPerHour = j.value("registrations_per_hour", c.registrationsPerHour);
        c.behaviorPerHourPlayer = j.value("behavior_per_hour", c.behaviorPerHourPlayer);
        c.behaviorPerHourAddress = j.value("behavior_per_hour_address", c.behaviorPerHourAddress);
        c.maxBehaviorBytes = j.value("max_behavior_bytes", c.maxBehaviorBytes);
        c.syncErrorCode = j.value("sync_error", c.syncErrorCode);
        c.inviteGem = j.value("invite_gem", c.inviteGem);
        // A list in the file replaces the built-in words; it is not added to them.
        c.refusedWords = j.value("refused_words", c.refusedWords);
        // "seed" and "start" fill optionals, where absence has its own meaning, so they are
        // touched only when present. "start" must be a JSON string even for Unix seconds:
        // "1767225600" in quotes.
        if (j.contains("seed")) c.seed = j.at("seed").get<std::uint64_t>();
        if (j.contains("start"))
            c.startSeconds = ParseStartTime("config file " + path + ": \"start\"",
                                            j.at("start").get<std::string>());
        c.verbose = j.value("verbose", c.verbose);
    } catch (const nlohmann::json::exception& e) {
        throw std::runtime_error("config file " + path + ": " + e.what());
    }
}

// Makes two passes over args. A --config standing last without a file name is skipped by the first
// pass and refused by the second.
CommandLine ParseCommandLine(const std::vector<std::string>& args) {
    CommandLine cl;
    ServerConfig& c = cl.config;
    // The config file first, so that flags override it wherever they stand.
    for (std::size_t i = 0; i + 1 < args.size(); ++i)
        if (args[i] == "--config") LoadConfigFile(args[i + 1], c);
    // Runs between the passes: a key from the config file beats the environment, and
    // --api-key-file beats both.
    if (c.apiKey.empty())
        if (const char* env = std::getenv("TARVEL_SERVER_API_KEY")) c.apiKey = env;

    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Moves i onto the value, so the loop's own ++i then steps past it: with --port at 0,
        // args[1] is returned and parsing goes on at 2. The reference a still names the flag
        // afterwards, which keeps error messages right.
        auto value = [&]() -> const std::string& {
            if (i + 1 >= args.size()) throw std::runtime_error(a + " needs a value");
            return args[++i];
        };
        // --config calls value() only to step over the file name already loaded. --help does not
        // stop the loop, so a bad flag after it still throws. The upper bounds given to ToInt keep
        // the casts to int from overflowing.
        if (a == "--help" || a == "-h")
            cl.help = true;
        else if (a == "--config")
            value();
        else if (a == "--make-test-ca")
            cl.makeTestCa = value();
        else if (a == "--address")
            c.address = value();
        else if (a == "--port")
            c.port = static_cast<int>(ToInt(a, value(), 0, 65535));
        else if (a == "--data")
            c.dataFolder = value();
        else if (a == "--content")
            c.contentFolder = value();
        else if (a == "--api-key-file")
            c.apiKey = ReadKeyFile(value());
        else if (a == "--cert")
            c.certFile = value();
        else if (a == "--key")
            c.keyFile = value();
        else if (a == "--content-base")
            c.contentBase = value();
        else if (a == "--threads")
            c.threads = static_cast<int>(ToInt(a, value(), 1, 8192));
        else if (a == "--max-body")
            c.maxBody = static_cast<std::size_t>(ToInt(a, value(), 1024, 1ll << 30));
        else if (a == "--timeout")
            c.timeoutSeconds = static_cast<int>(ToInt(a, value(), 1, 3600));
        else if (a == "--request-timeout")
            c.requestSeconds = static_cast<int>(ToInt(a, value(), 1, 3600));
        else if (a == "--max-connections-per-address")
            c.maxConnectionsPerAddress = static_cast<std::size_t>(ToInt(a, value(), 1, 1 << 20));
        else if (a == "--max-clock-ahead")
            c.maxClockAheadSeconds = static_cast<int>(ToInt(a, value(), 0, 1 << 30));
        else if (a == "--registrations-per-hour")
            c.registrationsPerHour = static_cast<int>(ToInt(a, value(), 0, 1 << 30));
        else if (a == "--behavior-per-hour")
            c.behaviorPerHourPlayer = static_cast<int>(ToInt(a, value(), 0, 1 << 30));
        else if (a == "--sync-error")
            c.syncErrorCode = static_cast<int>(ToInt(a, value(), 0, 99));
        else if (a == "--seed")
            c.seed = static_cast<std::uint64_t>(ToInt(a, value(), 0, 1ll << 62));
        else if (a == "--start")
            c.startSeconds = ParseStartTime(a, value());
        else if (a == "--verbose")
            c.verbose = true;
        else
            throw std::runtime_error("unknown flag " + a);
    }
    return cl;
}

}  // namespace Tarvel::Server
