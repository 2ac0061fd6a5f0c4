#include "platform/engine/Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "platform/base/Errors.h"

namespace platform::engine {

namespace fs = std::filesystem;

namespace {

std::string ErrnoText(const char* what, const std::string& path) {
    return std::string(what) + " " + path + ": " + std::strerror(errno);
}

}  // namespace

// Creates the folder (and its parents) owner-only when it does not exist yet.
void Files::EnsureFolder(const fs::path& folder) {
    if (folder.empty() || fs::exists(folder)) return;
    EnsureFolder(folder.parent_path());
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        throw IOException(ErrnoText("cannot create", folder.string()));
}

// Writes bytes to path atomically: a temporary file in the same folder, owner
// read-write only, flushed to disk, then renamed over path. On any failure the
// previous file stays as it was.
void Files::WriteAtomically(const std::string& path, std::span<const std::uint8_t> bytes) {
    static std::atomic<std::uint64_t> counter{0};
    const fs::path target(path);
    EnsureFolder(target.parent_path());
    const std::string temp =
        path + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter.fetch_add(1));
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) throw IOException(ErrnoText("cannot create", temp));
    auto fail = [&](const char* what) {
        const std::string message = ErrnoText(what, temp);
        ::close(fd);
        ::unlink(temp.c_str());
        throw IOException(message);
    };
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            fail("cannot write");
        }
        done += static_cast<std::size_t>(n);
    }
    if (::fsync(fd) != 0) fail("cannot flush");
    if (::close(fd) != 0) {
        const std::string message = ErrnoText("cannot close", temp);
        ::unlink(temp.c_str());
        throw IOException(message);
    }
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        const std::string message = ErrnoText("cannot replace", path);
        ::unlink(temp.c_str());
        throw IOException(message);
    }
    // Make the rename itself durable.
    const std::string folder = target.parent_path().empty() ? "." : target.parent_path().string();
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

}  // namespace platform::engine
