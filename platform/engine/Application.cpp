/*
 * Keeps the application's settings in one process-wide record behind one mutex, and works out and
 * creates the two folders on request. Getters return copies, so no caller holds a reference into
 * the record after the lock is released. File work and the reloading of preferences happen outside
 * the lock: the mutex is not recursive, and code called from there may ask for a setting itself.
 */
#include "platform/engine/Application.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <system_error>

#include "platform/base/Errors.h"
#include "platform/engine/Prefs.h"

namespace platform::engine {

namespace {

struct Settings {
    std::string platform = "Linux";
    std::string language = "Japanese";
    std::string version = "1.0.0";
    bool playing = true;
    std::int32_t width = 640;
    std::int32_t height = 1136;
    std::string privateFolder;  // empty: default
    std::string cacheFolder;    // empty: default
};

// A function-local static is built on first use, so this works even when called while other static
// objects are being initialised.
std::mutex& Mu() {
    static std::mutex m;
    return m;
}

Settings& S() {
    static Settings s;
    return s;
}

// A lone "/" is kept because it is the root: "/data//" becomes "/data", while "/" stays as it is.
std::string StripTrailingSeparator(std::string p) {
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    return p;
}

// Creates the folder (and its parents); a folder made here is owner-only.
void CreateFolder(const std::string& path) {
    std::error_code ec;
    // True only when this call made the folder, so one that already existed keeps the permissions
    // its owner chose.
    const bool created = std::filesystem::create_directories(path, ec);
    if (ec) throw IOException("Cannot create folder " + path + ": " + ec.message());
    if (created) std::filesystem::permissions(path, std::filesystem::perms::owner_all, ec);
    if (!std::filesystem::is_directory(path, ec)) throw IOException("Not a folder: " + path);
}

std::string DefaultPrivateFolder() {
    // A relative or empty value is passed over in favour of HOME: with XDG_DATA_HOME "data" and
    // HOME "/home/u" the result is "/home/u/.local/share/tarvel".
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg && xdg[0] == '/')
        return std::string(xdg) + "/tarvel";
    const char* home = std::getenv("HOME");
    if (!home || !*home) throw IOException("No home folder for the private files folder");
    return std::string(home) + "/.local/share/tarvel";
}

// The shared temporary folder is writable by everyone: the cache folder there
// must be ours, a real folder, and closed to others.
std::string DefaultCacheFolder() {
    std::error_code ec;
    auto tmp = std::filesystem::temp_directory_path(ec);
    if (ec) tmp = "/tmp";
    const std::string path = (tmp / ("tarvel-cache-" + std::to_string(::getuid()))).string();
    // An existing entry is not an error here, since the folder normally remains from an earlier
    // run; the checks below decide whether it is accepted.
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        throw IOException("Cannot create folder " + path + ": " +
                          std::generic_category().message(errno));
    struct stat st {};
    // lstat does not follow links, so a link at this path fails the folder test even when it
    // points to a real folder.
    if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid())
        throw IOException("The cache folder " + path + " is not a folder owned by this user");
    // The mask picks the group and other bits: mode 0755 leaves 0055 and is changed to 0700, while
    // 0700 leaves 0 and needs no change.
    if ((st.st_mode & 0077) != 0 && ::chmod(path.c_str(), 0700) != 0)
        throw IOException("Cannot restrict the cache folder " + path);
    return path;
}

}  // namespace

std::string Application::Platform() {
    std::lock_guard lock(Mu());
    return S().platform;
}
void Application::SetPlatform(std::string name) {
    std::lock_guard lock(Mu());
    S().platform = std::move(name);
}

std::string Application::SystemLanguage() {
    std::lock_guard lock(Mu());
    return S().language;
}
void Application::SetSystemLanguage(std::string name) {
    std::lock_guard lock(Mu());
    S().language = std::move(name);
}

std::string Application::Version() {
    std::lock_guard lock(Mu());
    return S().version;
}
void Application::SetVersion(std::string version) {
    std::lock_guard lock(Mu());
    S().version = std::move(version);
}

bool Application::IsPlaying() {
    std::lock_guard lock(Mu());
    return S().playing;
}
void Application::SetPlaying(bool playing) {
    std::lock_guard lock(Mu());
    S().playing = playing;
}

std::int32_t Application::ScreenWidth() {
    std::lock_guard lock(Mu());
    return S().width;
}
std::int32_t Application::ScreenHeight() {
    std::lock_guard lock(Mu());
    return S().height;
}
void Application::SetScreenSize(std::int32_t width, std::int32_t height) {
    // Checked before the lock is taken and anything is stored, so a refused size leaves both old
    // values in place.
    if (width <= 0 || height <= 0)
        throw ArgumentOutOfRangeException("width", "The screen size must be positive");
    std::lock_guard lock(Mu());
    S().width = width;
    S().height = height;
}

std::string Application::PrivateFilesFolder() {
    std::string path;
    {
        std::lock_guard lock(Mu());
        path = S().privateFolder;
    }
    // An empty setting is resolved on each call and not stored, so a change to the environment
    // shows at the next call.
    if (path.empty()) path = DefaultPrivateFolder();
    path = StripTrailingSeparator(path);
    CreateFolder(path);
    return path;
}

void Application::SetPrivateFilesFolder(std::string path) {
    {
        std::lock_guard lock(Mu());
        S().privateFolder = std::move(path);
    }
    // Preferences live in that folder: read them again from the new one.
    Prefs::Reload();
}

std::string Application::TemporaryCacheFolder() {
    std::string path;
    {
        std::lock_guard lock(Mu());
        path = S().cacheFolder;
    }
    // The default folder is created and checked by its own function; a folder that was set goes
    // through the same steps as the private one.
    if (path.empty()) return DefaultCacheFolder();
    path = StripTrailingSeparator(path);
    CreateFolder(path);
    return path;
}

void Application::SetTemporaryCacheFolder(std::string path) {
    std::lock_guard lock(Mu());
    S().cacheFolder = std::move(path);
}

void Application::ResetSettings() {
    {
        std::lock_guard lock(Mu());
        // Replacing the whole record means a field added to Settings returns to its initial value
        // here without further code.
        S() = Settings{};
    }
    Prefs::Reload();
}

}  // namespace platform::engine
