/*
 * Loads a flat map of text settings from a JSON file and answers lookups from it. Reload works out
 * the path, reads the base file, then merges an optional second file over it. The settings, path
 * and error of the instance are guarded by mu_, while the static resources root has a mutex of its
 * own. A file that cannot be read or parsed leaves its reason in error_ instead of throwing.
 */
#include "foundation/Config.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "platform/engine/JsonParse.h"

namespace Tarvel {

namespace {

// Function-local statics are built on first use, so the root can be set before the Config instance
// exists.
std::mutex& RootMutex() {
    static std::mutex m;
    return m;
}
std::optional<std::filesystem::path>& RootOverride() {
    static std::optional<std::filesystem::path> r;
    return r;
}

// A variable set to an empty text counts as unset.
std::optional<std::string> Env(const char* name) {
    const char* v = std::getenv(name);
    if (!v || !*v) return std::nullopt;
    return std::string(v);
}

// The source tree's resources folder: this file is src/foundation/Config.cpp.
std::filesystem::path SourceResources() {
#ifdef TARVEL_SOURCE_DIR
    return std::filesystem::path(TARVEL_SOURCE_DIR) / "resources";
#else
    // Three steps up from the file: src/foundation, src, then the root of the tree.
    return std::filesystem::path(__FILE__).parent_path().parent_path().parent_path() / "resources";
#endif
}

}  // namespace

// The first call reads the files; a root or variable changed later takes effect at the next
// Reload().
Config& Config::Instance() {
    static Config c;
    return c;
}

Config::Config() {
    Reload();
}

void Config::SetResourcesRoot(std::optional<std::filesystem::path> root) {
    std::lock_guard lock(RootMutex());
    RootOverride() = std::move(root);
}

std::filesystem::path Config::ResourcesRoot() {
    {
        std::lock_guard lock(RootMutex());
        if (RootOverride()) return *RootOverride();
    }
    if (auto env = Env("TARVEL_RESOURCES")) return *env;
    return SourceResources();
}

std::filesystem::path Config::DefaultPath() {
    if (auto env = Env("TARVEL_CONFIG")) return *env;
    return ResourcesRoot() / "config" / "default.json";
}

void Config::Reload() {
    std::lock_guard lock(mu_);
    LoadLocked(DefaultPath());
    // A second file may override single settings (a developer's keys, a test
    // server's address) without copying the whole configuration.
    if (auto overlay = Env("TARVEL_CONFIG_OVERRIDE")) {
        // LoadLocked clears the values, path and error, so the base file's are set aside first.
        const std::string base = error_;
        auto kept = values_;
        const auto basePath = path_;
        LoadLocked(*overlay);
        if (error_.empty()) {
            // Base a=1, b=2 with overlay b=3 ends as a=1, b=3; a failed overlay leaves the base
            // values as they were.
            for (auto& [k, v] : values_) kept[k] = v;
        }
        values_ = std::move(kept);
        path_ = basePath;
        // When both files fail, the base file's reason is kept.
        if (!error_.empty()) error_ = base.empty() ? error_ : base;
    }
}

void Config::LoadFile(const std::filesystem::path& path) {
    std::lock_guard lock(mu_);
    LoadLocked(path);
}

// The caller must hold mu_, which is not recursive. Old settings are dropped first, so an early
// return leaves an empty map.
void Config::LoadLocked(const std::filesystem::path& path) {
    values_.clear();
    path_ = path;
    error_.clear();
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error_ = "configuration file not found: " + path.string();
        return;
    }
    std::ostringstream text;
    text << in.rdbuf();
    // The reader's own messages can quote the file's content, which may hold
    // keys, so only the kind of failure is kept.
    nlohmann::json j;
    try {
        j = platform::engine::ParseJson(text.str(), "configuration file");
    } catch (const std::exception&) {
        // A thrown parse error becomes a discarded value, so one check below handles both.
        j = nlohmann::json(nlohmann::json::value_t::discarded);
    }
    if (j.is_discarded()) {
        error_ = "configuration file is not valid JSON: " + path.string();
        return;
    }
    if (!j.is_object()) {
        error_ = "configuration file is not a JSON object: " + path.string();
        return;
    }
    // Values that are not text are skipped without an error: a bare number 5 reads as an absent
    // key.
    for (const auto& [key, value] : j.items())
        if (value.is_string()) values_[key] = value.get<std::string>();
}

// Returns a copy, which stays valid when a later load replaces the map.
std::string Config::GetString(std::string_view key, std::string_view fallback) const {
    std::lock_guard lock(mu_);
    const auto it = values_.find(key);
    return it == values_.end() ? std::string(fallback) : it->second;
}

bool Config::Contains(std::string_view key) const {
    std::lock_guard lock(mu_);
    return values_.find(key) != values_.end();
}

std::filesystem::path Config::Path() const {
    std::lock_guard lock(mu_);
    return path_;
}

std::string Config::LastError() const {
    std::lock_guard lock(mu_);
    return error_;
}

}  // namespace Tarvel
