/*
 * Writes files so that a reader finds either the old content or the complete new one under the
 * final name. Replace does this with a temporary file and a rename, and throws on failure.
 * SpareFile splits the work into Prepare, Publish and FlushToDisk, called in that order; Publish
 * answers false instead of throwing, so its caller can fall back to the first way.
 */
#include "platform/base/Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <random>
#include <system_error>

#include "platform/base/Errors.h"

namespace platform {

namespace fs = std::filesystem;

namespace {

// Reads errno, so it must run before any other call that could change it.
std::string ErrnoText(const char* what, const std::string& path) {
    return std::string(what) + " " + path + ": " + std::generic_category().message(errno);
}

}  // namespace

// Creates the folder (and its parents) owner-only when it does not exist yet.
void Files::EnsureFolder(const fs::path& folder) {
    // The recursion ends at the first folder that exists, or at an empty path for a relative one.
    // With only "a" present, "a/b/c" creates "a/b" and then "a/b/c".
    if (folder.empty() || fs::exists(folder)) return;
    EnsureFolder(folder.parent_path());
    // EEXIST is accepted because another thread or process may create the folder between the check
    // and this call.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        throw IOException(ErrnoText("cannot create", folder.string()));
}

namespace {

// Writes bytes to path atomically: a temporary file in the same folder, owner
// read-write only, flushed to disk when `flush` says so, then renamed over
// path. With `modified` the file carries that modification time. On any
// failure the previous file stays as it was.
void Replace(const std::string& path, std::span<const std::uint8_t> bytes, bool flush,
             std::optional<std::chrono::system_clock::time_point> modified) {
    const fs::path target(path);
    Files::EnsureFolder(target.parent_path());
    // A name no other writer can hold: the process id plus a random part; a
    // leftover of an earlier process with the same id only costs a retry.
    thread_local std::mt19937_64 random{std::random_device{}()};
    std::string temp;
    int fd = -1;
    // Only a taken name is worth another attempt; any other error ends the loop with errno intact
    // for the message below.
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        temp = path + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(random());
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) throw IOException(ErrnoText("cannot create", temp));
    auto fail = [&](const char* what) {
        // The text is built first, since close and unlink may overwrite errno.
        const std::string message = ErrnoText(what, temp);
        ::close(fd);
        ::unlink(temp.c_str());
        throw IOException(message);
    };
    std::size_t done = 0;
    // write may accept fewer bytes than asked, so the loop continues from the count done; a signal
    // that interrupts it is not a failure.
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            fail("cannot write");
        }
        done += static_cast<std::size_t>(n);
    }
    // Stamped after the last write, because writing sets the modification time anew.
    if (modified) {
        using namespace std::chrono;
        const auto ns = duration_cast<nanoseconds>(modified->time_since_epoch()).count();
        const timespec at{static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
        const timespec times[2] = {at, at};
        if (::futimens(fd, times) != 0) fail("cannot stamp");
    }
    if (flush && ::fsync(fd) != 0) fail("cannot flush");
    // close can still report a late write error, so it is checked before the rename. fail is not
    // used here, as it would close the descriptor a second time.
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
    if (flush)
        Files::FlushFolderToDisk(target.parent_path().empty() ? "."
                                                              : target.parent_path().string());
}

}  // namespace

void Files::WriteAtomically(const std::string& path, std::span<const std::uint8_t> bytes,
                            std::optional<std::chrono::system_clock::time_point> modified) {
    Replace(path, bytes, true, modified);
}

void Files::WriteAtomicallyUnflushed(
    const std::string& path, std::span<const std::uint8_t> bytes,
    std::optional<std::chrono::system_clock::time_point> modified) {
    Replace(path, bytes, false, modified);
}

bool Files::FlushToDisk(const std::string& path) {
    // O_NOFOLLOW makes a link at path an error instead of flushing its target.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        if (errno == ENOENT) return false;
        throw IOException(ErrnoText("cannot open", path));
    }
    const int rc = ::fsync(fd);
    // Saved because close may change errno before the message is built.
    const int error = errno;
    ::close(fd);
    if (rc != 0) {
        errno = error;
        throw IOException(ErrnoText("cannot flush", path));
    }
    return true;
}

// Best effort: a folder that cannot be opened or flushed is passed over silently.
void Files::FlushFolderToDisk(const std::string& folder) {
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

int Files::RemoveStaleTemporaries(const std::string& path) {
    const fs::path target(path);
    const fs::path folder = target.parent_path().empty() ? fs::path(".") : target.parent_path();
    const std::string prefix = target.filename().string() + ".tmp-";
    int removed = 0;
    std::error_code ec;
    // A folder that cannot be read ends the loop through ec, so the result is then the count so
    // far, 0 if it never opened.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.compare(0, prefix.size(), prefix) != 0) continue;
        // "{pid}-{rest}": a writer that still runs keeps its file.
        const std::string rest = name.substr(prefix.size());
        const auto dash = rest.find('-');
        if (dash == 0 || dash == std::string::npos) continue;
        const std::string digits = rest.substr(0, dash);
        // At most nine digits keeps the number within the range of stol and of a process id. For
        // "save", the name "save.tmp-412-77" yields 412.
        if (digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos)
            continue;
        const long pid = std::stol(digits);
        // Signal 0 delivers nothing and only tests whether the process exists; EPERM means it does
        // but belongs to another user. An id of 0 is skipped because kill would address the
        // caller's own process group.
        if (pid <= 0 || ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM) continue;
        std::error_code sec;
        // symlink_status looks at the entry itself, so a link to a regular file does not pass.
        if (!fs::is_regular_file(fs::symlink_status(it->path(), sec)) || sec) continue;
        if (::unlink(it->path().c_str()) == 0) ++removed;
    }
    return removed;
}

SpareFile& SpareFile::operator=(SpareFile&& other) noexcept {
    if (this != &other) {
        // The descriptor has one owner: the old one is closed before the new one is taken, and the
        // source is set to -1 so that it cannot close it too.
        if (fd_ >= 0) ::close(fd_);
        fd_ = other.fd_;
        size_ = other.size_;
        named_ = other.named_;
        other.fd_ = -1;
    }
    return *this;
}

SpareFile::~SpareFile() {
    if (fd_ >= 0) ::close(fd_);
}

SpareFile SpareFile::Prepare(const std::string& folder, std::size_t size) {
    SpareFile spare;
#ifdef O_TMPFILE
    // O_EXCL is left out, since together with O_TMPFILE it would forbid naming the file later.
    const int fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0) return spare;
    spare.fd_ = fd;
    static const std::uint8_t zeros[64 << 10] = {};
    std::size_t done = 0;
    while (done < size) {
        // Zeros go out in blocks of up to 64 KiB: with full writes, 150000 bytes take 65536, 65536
        // and 18928.
        const std::size_t n = std::min(sizeof zeros, size - done);
        const ssize_t w = ::write(fd, zeros, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            // The half-filled file is closed by the destructor of spare, and having no name it
            // disappears.
            return SpareFile();
        }
        done += static_cast<std::size_t>(w);
    }
    spare.size_ = size;
#else
    (void)folder;
    (void)size;
#endif
    return spare;
}

bool SpareFile::Publish(const std::string& path, std::span<const std::uint8_t> bytes) {
    if (fd_ < 0 || named_) return false;
    bool ok = true;
    std::size_t done = 0;
    while (ok && done < bytes.size()) {
        // The offset is explicit because Prepare left the file position behind the zeros, where a
        // plain write would append.
        const ssize_t w =
            ::pwrite(fd_, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
        if (w < 0 && errno == EINTR) continue;
        if (w < 0)
            ok = false;
        else
            done += static_cast<std::size_t>(w);
    }
    // Only a shorter content cuts the file: writing past the end grew it.
    if (ok && bytes.size() < size_) ok = ::ftruncate(fd_, static_cast<off_t>(bytes.size())) == 0;
    if (ok) {
        size_ = bytes.size();
        // The unnamed file gets its name through its descriptor's entry.
        const std::string self = "/proc/self/fd/" + std::to_string(fd_);
        // AT_SYMLINK_FOLLOW links the open file rather than the proc entry that points to it.
        // linkat does not overwrite, so an existing path fails here.
        ok = ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0;
    }
    if (!ok) {
        ::close(fd_);
        fd_ = -1;
        return false;
    }
    named_ = true;
    return true;
}

void SpareFile::FlushToDisk() {
    if (fd_ < 0) return;
    const int fd = fd_;
    // Given up before the flush, so the object is empty even when this throws and the destructor
    // cannot close the descriptor again.
    fd_ = -1;
    const int rc = ::fsync(fd);
    const int error = errno;
    ::close(fd);
    if (rc != 0) {
        errno = error;
        throw IOException(ErrnoText("cannot flush", "a published spare file"));
    }
}

}  // namespace platform
