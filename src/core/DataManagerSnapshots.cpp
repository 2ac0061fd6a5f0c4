#include "core/DataManagerSnapshots.h"

#include <exception>
#include <filesystem>
#include <set>
#include <utility>
#include <vector>

#include "platform/base/Files.h"
#include "platform/base/Log.h"
#include "platform/rx/Dispatcher.h"
#include "platform/rx/Scheduler.h"

namespace Tarvel {

SnapshotWriter::Encoding SnapshotWriter::Encode(const Encoder& encode) {
    // A buffer nobody holds (the save's worker may hold another), else a new
    // one; it goes back to the pool when the last holder lets go of it.
    std::unique_ptr<Bytes> buffer;
    {
        std::lock_guard lock(pool_->mu);
        if (!pool_->free.empty()) {
            buffer = std::move(pool_->free.back());
            pool_->free.pop_back();
        }
    }
    if (!buffer) buffer = std::make_unique<Bytes>();
    try {
        encode(*buffer);
    } catch (const std::exception& e) {
        platform::engine::Log::Error(std::string("cannot encode the player record: ") + e.what());
        return nullptr;
    }
    return Encoding(buffer.release(), [pool = pool_](const Bytes* done) {
        std::unique_ptr<Bytes> back(const_cast<Bytes*>(done));
        std::lock_guard lock(pool->mu);
        if (pool->free.size() < 2) pool->free.push_back(std::move(back));
    });
}

bool SnapshotWriter::Write(const std::string& path, const Bytes& bytes) {
    platform::SpareFile spare;
    {
        std::lock_guard lock(mu_);
        spare = std::move(spare_);
    }
    try {
        // Without a spare (none ready yet, or the name is taken by a change of
        // the same topic in the same tick) a temporary is renamed over it.
        if (!spare.Publish(path, bytes))
            platform::engine::Files::WriteAtomicallyUnflushed(path, bytes);
    } catch (const std::exception& e) {
        platform::engine::Log::Error(std::string("cannot write a change snapshot: ") + e.what());
        return false;
    }
    std::lock_guard lock(mu_);
    ++written_;
    queue_.push_back({path, std::move(spare)});
    spareFolder_ = std::filesystem::path(path).parent_path().string();
    spareSize_ = bytes.size();
    Schedule();
    return true;
}

void SnapshotWriter::WriteNextFrame(const std::string& path, Encoding bytes) {
    if (!bytes) return;
    kept_.emplace_back(path, std::move(bytes));
    if (kept_.size() > 1) return;  // the frame's write is asked for already
    auto& d = platform::rx::MainThreadDispatcher::Instance();
    d.ScheduleAtFrame(d.FrameCount() + 1, [weak = weak_from_this()] {
        if (const auto self = weak.lock()) self->WriteKept();
    });
}

void SnapshotWriter::WriteKept() {
    auto kept = std::move(kept_);
    kept_.clear();
    for (const auto& [path, bytes] : kept) Write(path, *bytes);
}

void SnapshotWriter::Warm(std::size_t size, const std::string& folder) {
    // Only a head start: what fails here is done by the write itself.
    try {
        WarmBuffers(size);
        {
            std::lock_guard lock(mu_);
            if (spare_.Valid() || !spareSupported_ || folder.empty()) return;
        }
        platform::SpareFile made = platform::SpareFile::Prepare(folder, size);
        std::lock_guard lock(mu_);
        if (!made.Valid())
            spareSupported_ = false;
        else if (!spare_.Valid())
            spare_ = std::move(made);
    } catch (const std::exception&) {
    }
}

void SnapshotWriter::WarmBuffers(std::size_t size) {
    constexpr std::size_t kKept = 2;  // the bound of the free buffers
    const std::size_t room = size + size / 8 + 64;
    std::size_t missing = kKept;
    {
        std::lock_guard lock(pool_->mu);
        for (const auto& b : pool_->free)
            if (missing > 0 && b->capacity() >= room) --missing;
    }
    std::vector<std::unique_ptr<Bytes>> made;
    for (std::size_t i = 0; i < missing; ++i) {
        auto b = std::make_unique<Bytes>();
        b->resize(room);  // writes every byte: the pages are in from here on
        b->clear();
        made.push_back(std::move(b));
    }
    std::vector<std::unique_ptr<Bytes>> small;  // freed after the lock
    std::lock_guard lock(pool_->mu);
    auto& free = pool_->free;
    for (auto it = free.begin(); it != free.end() && !made.empty();) {
        if ((*it)->capacity() >= room) {
            ++it;
            continue;
        }
        small.push_back(std::move(*it));
        *it = std::move(made.back());
        made.pop_back();
        ++it;
    }
    while (!made.empty() && free.size() < kKept) {
        free.push_back(std::move(made.back()));
        made.pop_back();
    }
}

void SnapshotWriter::Schedule() {
    if (draining_ || scheduled_) return;
    scheduled_ = true;
    platform::rx::Scheduler::WorkerPool().Schedule([weak = weak_from_this()] {
        const auto self = weak.lock();
        if (!self) return;
        std::unique_lock lock(self->mu_);
        self->scheduled_ = false;
        if (self->draining_) return;  // that drain takes the queue too
        self->DrainLocked(lock);
    });
}

void SnapshotWriter::DrainLocked(std::unique_lock<std::mutex>& lock) {
    draining_ = true;
    while (!queue_.empty()) {
        std::deque<Pending> work;
        work.swap(queue_);
        lock.unlock();
        std::uint64_t flushed = 0;
        std::set<std::string> folders;
        for (auto& [path, file] : work) {
            try {
                if (file.Published()) {
                    file.FlushToDisk();
                    ++flushed;
                } else if (platform::engine::Files::FlushToDisk(path)) {
                    ++flushed;  // a file already uploaded and deleted needs no flush
                }
            } catch (const std::exception& e) {
                platform::engine::Log::Error(std::string("cannot flush a change snapshot: ") +
                                             e.what());
            }
            folders.insert(std::filesystem::path(path).parent_path().string());
        }
        work.clear();  // the descriptors are closed here, off the main thread
        // The renames, once for each folder.
        for (const auto& folder : folders) platform::engine::Files::FlushFolderToDisk(folder);
        lock.lock();
        done_ += work.size();
        flushedCount_ += flushed;
        flushed_.notify_all();
        if (!spare_.Valid() && spareSupported_ && !spareFolder_.empty()) {
            const std::string folder = spareFolder_;
            // The size of the last record: the next one is most often the
            // same size, so the write neither grows nor cuts the file.
            const std::size_t size = spareSize_;
            lock.unlock();
            platform::SpareFile made = platform::SpareFile::Prepare(folder, size);
            lock.lock();
            if (!made.Valid())
                spareSupported_ = false;
            else if (!spare_.Valid())
                spare_ = std::move(made);
        }
    }
    draining_ = false;
    flushed_.notify_all();
}

bool SnapshotWriter::Drain(std::chrono::milliseconds timeout) {
    WriteKept();
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::unique_lock lock(mu_);
    const std::uint64_t target = written_;
    while (done_ < target) {
        if (!draining_) {
            if (queue_.empty()) break;
            DrainLocked(lock);
            continue;
        }
        if (flushed_.wait_until(lock, deadline) == std::cv_status::timeout) return done_ >= target;
    }
    return true;
}

void SnapshotWriter::Discard() {
    kept_.clear();
    std::unique_lock lock(mu_);
    done_ += queue_.size();
    queue_.clear();
    flushed_.wait(lock, [this] { return !draining_; });
}

std::uint64_t SnapshotWriter::Written() const {
    std::lock_guard lock(mu_);
    return written_;
}

std::uint64_t SnapshotWriter::Flushed() const {
    std::lock_guard lock(mu_);
    return flushedCount_;
}

}  // namespace Tarvel
