/*
 * Keeps integer settings in one process-wide map behind a mutex and moves them to and from a JSON
 * file. Each accessor takes the lock, makes sure the file has been read, then works on the map
 * alone. Changes reach the disk only through Save, and Reload discards whatever was not saved.
 */
#include "platform/engine/Prefs.h"
#include "platform/engine/JsonParse.h"

#include "platform/base/Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <limits>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/base/Errors.h"
#include "platform/base/Log.h"
#include "platform/engine/Application.h"

namespace platform::engine {

namespace {

// mu guards both other fields; loaded says whether the file was already tried, not whether it held
// anything.
struct Store {
    std::mutex mu;
    bool loaded = false;
    std::map<std::string, std::int32_t> values;
};

Store& St() {
    static Store s;
    return s;
}

std::string FilePath() {
    return Application::PrivateFilesFolder() + "/" + Prefs::kFileName;
}

// Caller holds the lock.
void EnsureLoaded(Store& s) {
    if (s.loaded) return;
    // Set before anything can fail, so a damaged file is warned about once and then counts as
    // empty until Reload, instead of being parsed again on each access.
    s.loaded = true;
    s.values.clear();
    std::string path;
    try {
        path = FilePath();
    } catch (const std::exception& e) {
        Log::Warning(std::string("Preferences not read: ") + e.what());
        return;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) return;  // nothing saved yet
    std::ostringstream text;
    text << in.rdbuf();
    nlohmann::json j;
    try {
        j = ParseJson(text.str(), "Preferences file " + path);
    } catch (const std::exception& e) {
        Log::Warning("Preferences file " + path + " is damaged and was ignored: " + e.what());
        return;
    }
    if (!j.is_object()) {
        Log::Warning("Preferences file " + path + " is damaged and was ignored");
        return;
    }
    for (const auto& [key, value] : j.items()) {
        // Entries that are not integers, such as 1.5 or "3", are skipped. They never enter the
        // map, so the next Save writes a file without them.
        if (!value.is_number_integer()) continue;
        // An unsigned value above the signed range would wrap when read signed.
        if (value.is_number_unsigned() &&
            value.get<std::uint64_t>() >
                static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()))
            continue;
        // Out-of-range values are dropped rather than cut to 32 bits: 3000000000 stops at the
        // unsigned check above, -3000000000 at the signed one below.
        const auto v = value.get<std::int64_t>();
        if (v < std::numeric_limits<std::int32_t>::min() ||
            v > std::numeric_limits<std::int32_t>::max())
            continue;
        s.values[key] = static_cast<std::int32_t>(v);
    }
}

}  // namespace

std::int32_t Prefs::GetInt(const std::string& key, std::int32_t defaultValue) {
    auto& s = St();
    std::lock_guard lock(s.mu);
    EnsureLoaded(s);
    auto it = s.values.find(key);
    return it == s.values.end() ? defaultValue : it->second;
}

void Prefs::SetInt(const std::string& key, std::int32_t value) {
    auto& s = St();
    std::lock_guard lock(s.mu);
    // Loading has to come before the write, since a later first load would clear the map and lose
    // the new value.
    EnsureLoaded(s);
    s.values[key] = value;
}

bool Prefs::HasKey(const std::string& key) {
    auto& s = St();
    std::lock_guard lock(s.mu);
    EnsureLoaded(s);
    return s.values.count(key) != 0;
}

void Prefs::DeleteKey(const std::string& key) {
    auto& s = St();
    std::lock_guard lock(s.mu);
    EnsureLoaded(s);
    s.values.erase(key);
}

void Prefs::DeleteAll() {
    auto& s = St();
    std::lock_guard lock(s.mu);
    // Marks the store as loaded even though its values go at once; otherwise the next access would
    // read the old ones back from the file.
    EnsureLoaded(s);
    s.values.clear();
}

void Prefs::Save() {
    auto& s = St();
    std::string data;
    {
        std::lock_guard lock(s.mu);
        EnsureLoaded(s);
        nlohmann::json j = nlohmann::json::object();
        for (const auto& [k, v] : s.values) j[k] = v;
        // The text is built under the lock as one consistent snapshot; the file is written after
        // the lock is released, so readers do not wait for the disk.
        data = j.dump(1);
    }
    Files::WriteAtomically(FilePath(),
                           std::span<const std::uint8_t>(
                               reinterpret_cast<const std::uint8_t*>(data.data()), data.size()));
}

void Prefs::Reload() {
    auto& s = St();
    std::lock_guard lock(s.mu);
    s.loaded = false;
    s.values.clear();
}

}  // namespace platform::engine
