/*
 * Turns an asset's key and version into paths inside the cache folder and keeps the cached file
 * and its version marker in step. The public functions check their arguments before they touch the
 * disk, then check that the joined path lies directly in its folder. Store, Touch and DeleteCache
 * share the recursive delete, and their order of steps is what makes a marker trustworthy. Nothing
 * is locked, so calls that change the same key have to be kept apart by the caller.
 */
#include "data/DataExAssets.h"

#include "platform/base/Files.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "platform/base/Errors.h"
#include "platform/base/Format.h"

namespace Tarvel::DataEx {

namespace fs = std::filesystem;

namespace {

// Marker folders hold plain files; anything nested deeper than this is not ours.
constexpr int kMaxDeleteDepth = 8;

void CheckFolder(const std::string& cacheFolder) {
    if (cacheFolder.empty()) throw platform::ArgumentException("No cache folder", "cacheFolder");
}

void CheckKey(const Tarvel::String& key) {
    if (!IsCacheKey(key))
        throw platform::ArgumentException("Not a cache key: \"" + key.str() + "\"", "Key");
}

void CheckAsset(const ::Data::Asset& asset, const std::string& cacheFolder) {
    CheckFolder(cacheFolder);
    CheckKey(asset.Key);
    if (asset.Version < 0)
        throw platform::ArgumentOutOfRangeException("Version", "Asset version below 0");
}

// Works on the text alone and never asks the disk. A folder given as "." becomes the empty path,
// which equals the parent of "./_ab" once that is normalised to "_ab".
fs::path Normal(const fs::path& p) {
    fs::path n = p.lexically_normal();
    if (!n.has_filename() && n.has_relative_path()) n = n.parent_path();  // "a/b/" -> "a/b"
    if (n == ".") return {};
    return n;
}

// The joined path must name an entry directly inside the folder.
void CheckDirectlyInside(const fs::path& folder, const std::string& joined) {
    // Both sides are normalised before comparing: "C/_K/3" has the parent "C/_K" and passes for
    // that folder, while "C/../x" shrinks to "x", whose parent is empty and not "C".
    const fs::path child = Normal(joined);
    const fs::path name = child.filename();
    if (name.empty() || name == "." || name == ".." || child.parent_path() != Normal(folder))
        throw platform::ArgumentException("Path leaves its folder: " + joined, "Key");
}

// Does no check itself; Touch calls it only after TouchPath has accepted the same key and folder.
std::string MarkerFolder(const ::Data::Asset& asset, const std::string& cacheFolder) {
    return platform::Format("{0}/_{1}", cacheFolder, asset.Key.str());
}

std::string MarkerFolderOf(const Tarvel::String& key, const std::string& cacheFolder) {
    const std::string dir = platform::Format("{0}/_{1}", cacheFolder, key.str());
    CheckDirectlyInside(cacheFolder, dir);
    return dir;
}

std::string CachedFileOf(const Tarvel::String& key, const std::string& cacheFolder) {
    const std::string file = platform::Format("{0}/{1}", cacheFolder, key.str());
    CheckDirectlyInside(cacheFolder, file);
    return file;
}

// Deletes p and, for a real folder, what it holds. A symbolic link is removed
// itself; its target is never touched.
void RemoveTree(const fs::path& p, int depth) {
    const fs::file_status st = fs::symlink_status(p);
    if (st.type() == fs::file_type::not_found) return;
    if (st.type() == fs::file_type::directory) {
        // The top folder counts as depth 0, so a folder at depth 8 throws before its own entries
        // are read. Entries deleted earlier in the walk stay deleted.
        if (depth >= kMaxDeleteDepth)
            throw fs::filesystem_error("cache folder nested too deeply", p,
                                       std::make_error_code(std::errc::too_many_links));
        // The names are collected first, because removing entries while a directory_iterator runs
        // leaves it unspecified what the iterator still sees.
        std::vector<fs::path> entries;
        for (const auto& entry : fs::directory_iterator(p)) entries.push_back(entry.path());
        for (const auto& entry : entries) RemoveTree(entry, depth + 1);
    }
    fs::remove(p);
}

void CreateEmptyFile(const std::string& path) {
    // O_EXCL makes the call fail when the name already exists, even as a link, so a marker is
    // always a newly made file.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        throw fs::filesystem_error("cannot create the version marker", path,
                                   std::error_code(errno, std::generic_category()));
    ::close(fd);
}

}  // namespace

bool IsCacheKey(const Tarvel::String& key) {
    // Keys hold no underscore, so a marker folder "_K" can't collide with the cached file of
    // another key.
    if (key.IsNull() || key.size() != 40) return false;
    for (const char c : key.view())
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

std::string SavePath(const ::Data::Asset& asset, const std::string& cacheFolder) {
    CheckAsset(asset, cacheFolder);
    return CachedFileOf(asset.Key, cacheFolder);
}

std::string TouchPath(const ::Data::Asset& asset, const std::string& cacheFolder) {
    CheckAsset(asset, cacheFolder);
    const std::string dir = MarkerFolderOf(asset.Key, cacheFolder);
    const std::string marker =
        platform::Format("{0}/_{1}/{2}", cacheFolder, asset.Key.str(), asset.Version);
    CheckDirectlyInside(dir, marker);
    return marker;
}

bool Touch(const ::Data::Asset& asset, const std::string& cacheFolder) {
    const std::string marker = TouchPath(asset, cacheFolder);
    const std::string dir = MarkerFolder(asset, cacheFolder);
    // Only a regular file counts; a folder or link of that name leads to a rebuild. With marker 3
    // on disk and version 4 asked for, the folder goes, marker 4 is made and the result is false.
    // The cached file isn't looked at, so it must be complete before this call.
    if (fs::symlink_status(marker).type() == fs::file_type::regular) return true;
    RemoveTree(dir, 0);
    // Makes one level only, so the cache folder itself must exist.
    fs::create_directory(dir);
    CreateEmptyFile(marker);
    return false;
}

void Store(const ::Data::Asset& asset, const std::string& cacheFolder,
           std::span<const std::uint8_t> bytes) {
    const std::string file = SavePath(asset, cacheFolder);
    // Without a marker the asset counts as missing until the new file is whole.
    RemoveTree(MarkerFolderOf(asset.Key, cacheFolder), 0);

    platform::engine::Files::WriteAtomically(file, bytes);
    Touch(asset, cacheFolder);
}

void DeleteCache(const Tarvel::String& key, const std::string& cacheFolder) {
    CheckFolder(cacheFolder);
    CheckKey(key);
    // The markers go first: if deleting the file then fails, the asset already counts as missing.
    RemoveTree(MarkerFolderOf(key, cacheFolder), 0);
    RemoveTree(CachedFileOf(key, cacheFolder), 0);
}

}  // namespace Tarvel::DataEx
