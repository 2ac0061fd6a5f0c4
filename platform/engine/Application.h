#pragma once
// Facts about the running application: platform name, system language, version,
// whether it is playing, screen size, and its two folders (private files and
// temporary cache). All are settings with defaults, so tests and the play
// driver can fix them. The folders are created on first use.
#include <cstdint>
#include <string>

namespace platform::engine {

class Application {
  public:
    // Default "Linux".
    static std::string Platform();
    static void SetPlatform(std::string name);
    // Name of the device's language; default "Japanese".
    static std::string SystemLanguage();
    static void SetSystemLanguage(std::string name);
    // Default "1.0.0".
    static std::string Version();
    static void SetVersion(std::string version);
    // True while the engine runs (the default); false for tools.
    static bool IsPlaying();
    static void SetPlaying(bool playing);

    // Screen size in pixels; default 640 x 1136.
    static std::int32_t ScreenWidth();
    static std::int32_t ScreenHeight();
    static void SetScreenSize(std::int32_t width, std::int32_t height);

    // The private files folder, without a trailing separator. Default
    // $XDG_DATA_HOME/tarvel, else ~/.local/share/tarvel. Created (owner-only)
    // when asked for; a failure is an IOException.
    static std::string PrivateFilesFolder();
    static void SetPrivateFilesFolder(std::string path);
    // The temporary cache folder. Default <system temp>/tarvel-cache-<uid>,
    // which must be a real folder owned by this user (not a link).
    static std::string TemporaryCacheFolder();
    static void SetTemporaryCacheFolder(std::string path);

    // Every setting back to its default.
    static void ResetSettings();
};

}  // namespace platform::engine
