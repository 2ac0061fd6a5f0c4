#pragma once
// File helpers of the engine: owner-only folders and atomic replacement of a
// file (temporary file in the same folder, flushed, renamed over the target).
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

namespace platform {

struct Files {
    // Creates the folder and its missing parents with mode 0700.
    static void EnsureFolder(const std::filesystem::path& folder);
    // Replaces path with bytes (mode 0600). On any failure the previous file
    // stays as it was and an IOException names the step that failed. The
    // temporary file is "{path}.tmp-{pid}-{random}", created exclusively (a
    // name taken already is retried with another). With `modified` the file
    // carries that modification time from the moment it replaces the old one
    // (a process killed later leaves it stamped so).
    static void WriteAtomically(
        const std::string& path, std::span<const std::uint8_t> bytes,
        std::optional<std::chrono::system_clock::time_point> modified = std::nullopt);
    // The same without flushing to the disk: the file is whole or absent after
    // a process kill (the kernel holds what was written), and FlushToDisk makes
    // it survive a power loss later, off the caller's thread.
    static void WriteAtomicallyUnflushed(
        const std::string& path, std::span<const std::uint8_t> bytes,
        std::optional<std::chrono::system_clock::time_point> modified = std::nullopt);
    // Flushes a file to the disk; false when it is gone (a missing file is not
    // an error: it was replaced or deleted meanwhile). Other failures throw.
    static bool FlushToDisk(const std::string& path);
    // Flushes a folder's entries (renames and deletions) to the disk.
    static void FlushFolderToDisk(const std::string& folder);
    // Removes the temporary files WriteAtomically left for path when a process
    // was killed mid-write: regular files "{path}.tmp-{pid}-..." whose process
    // no longer runs. Links and other files are left alone; failures are
    // ignored. Returns how many were removed.
    static int RemoveStaleTemporaries(const std::string& path);
};

// An unnamed file made ready in a folder off the caller's thread, for one
// write that should cost the caller little: it holds zeros of the size to come
// in the page cache, so writing into it copies bytes into pages that exist,
// and Publish then gives it its name. It leaves nothing behind when the
// process dies first. Linux only (O_TMPFILE); elsewhere Prepare gives an empty
// one and the caller writes the usual way.
class SpareFile {
  public:
    SpareFile() = default;
    SpareFile(SpareFile&& other) noexcept
        : fd_(other.fd_), size_(other.size_), named_(other.named_) {
        other.fd_ = -1;
    }
    SpareFile& operator=(SpareFile&& other) noexcept;
    SpareFile(const SpareFile&) = delete;
    SpareFile& operator=(const SpareFile&) = delete;
    ~SpareFile();

    // Owner read-write only; empty when the folder cannot hold one.
    static SpareFile Prepare(const std::string& folder, std::size_t size);
    bool Valid() const { return fd_ >= 0; }
    // Writes bytes as the whole content and names the file path, in the folder
    // it was made in. False on any failure and when path exists (the caller
    // then writes the usual way; the spare is used up). On success the file
    // stays open here, so that FlushToDisk needs no open and the close runs on
    // the thread that flushes or lets go of it.
    bool Publish(const std::string& path, std::span<const std::uint8_t> bytes);
    bool Published() const { return fd_ >= 0 && named_; }
    // Flushes the published file to the disk and closes it; an IOException
    // when the flush fails.
    void FlushToDisk();

  private:
    int fd_ = -1;
    std::size_t size_ = 0;  // the file's length
    bool named_ = false;
};

}  // namespace platform

// The engine's own spelling of these names, which its callers use.
namespace platform::engine {
using platform::Files;
using platform::SpareFile;
}  // namespace platform::engine
