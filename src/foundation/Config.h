#pragma once
// Settings read from the configuration file, a JSON object of text values:
//   the file named by TARVEL_CONFIG when that variable is set, else
//   <resources root>/config/default.json, where the resources root is
//   TARVEL_RESOURCES when set, else the resources folder of the source tree;
//   then the keys of the file named by TARVEL_CONFIG_OVERRIDE, when set,
//   replace or add single settings.
// A missing or unreadable file leaves every setting at its default; the reason
// is kept in LastError(). Values may be secrets (keys): nothing here logs them.
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace Tarvel {

class Config {
  public:
    static Config& Instance();

    // The value of `key`, or `fallback` when the key is absent or not a text.
    std::string GetString(std::string_view key, std::string_view fallback) const;
    bool Contains(std::string_view key) const;

    // Reads the file again from the path rules above.
    void Reload();
    // Reads the given file in place of the configured one.
    void LoadFile(const std::filesystem::path& path);
    // The file the settings came from.
    std::filesystem::path Path() const;
    // Why the last read failed; empty when it succeeded.
    std::string LastError() const;

    // Overrides the resources root (tests); an empty value restores the rules.
    static void SetResourcesRoot(std::optional<std::filesystem::path> root);
    static std::filesystem::path ResourcesRoot();
    // The configuration file the path rules name now.
    static std::filesystem::path DefaultPath();

  private:
    Config();
    void LoadLocked(const std::filesystem::path& path);

    mutable std::mutex mu_;
    std::map<std::string, std::string, std::less<>> values_;
    std::filesystem::path path_;
    std::string error_;
};

}  // namespace Tarvel
