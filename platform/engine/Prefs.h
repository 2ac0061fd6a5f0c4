#pragma once
// Device preferences: 32-bit integers by key, kept in memory and written to
// "prefs.json" in the private files folder by Save (temporary file, flush,
// rename; owner-only). Read lazily on first use; an unreadable or damaged file
// is logged and read as empty. Thread-safe.
#include <cstdint>
#include <string>

namespace platform::engine {

class Prefs {
  public:
    static std::int32_t GetInt(const std::string& key, std::int32_t defaultValue = 0);
    static void SetInt(const std::string& key, std::int32_t value);
    static bool HasKey(const std::string& key);
    static void DeleteKey(const std::string& key);
    static void DeleteAll();
    // Writes the values to the file; a failure is an IOException.
    static void Save();
    // Drops what is in memory; the next use reads the file again.
    static void Reload();

    static constexpr const char* kFileName = "prefs.json";
};

}  // namespace platform::engine
