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
    // Removes the temporary files WriteAtomically left for path when a process
    // was killed mid-write: regular files "{path}.tmp-{pid}-..." whose process
    // no longer runs. Links and other files are left alone; failures are
    // ignored. Returns how many were removed.
    static int RemoveStaleTemporaries(const std::string& path);
};

}  // namespace platform

// The engine's own spelling of these names, which its callers use.
namespace platform::engine {
using platform::Files;
}  // namespace platform::engine
