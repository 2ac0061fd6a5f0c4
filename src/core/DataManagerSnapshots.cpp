#include "core/DataManagerSnapshots.h"

#include <exception>
#include <utility>

#include "platform/base/Files.h"
#include "platform/base/Log.h"
#include "platform/rx/Scheduler.h"

namespace Tarvel {

bool SnapshotWriter::Add(std::string path) {
    pending_.push_back(std::move(path));
    return pending_.size() == 1;
}

SnapshotWriter::Encoding SnapshotWriter::Flush(const std::function<Bytes()>& encode) {
    if (pending_.empty()) return nullptr;
    std::vector<std::string> paths = std::move(pending_);
    pending_.clear();
    Encoding bytes;
    try {
        bytes = std::make_shared<const Bytes>(encode());
    } catch (const std::exception& e) {
        // The changes stay in the record; the next snapshot carries them.
        platform::engine::Log::Error(std::string("cannot write a change snapshot: ") + e.what());
        return nullptr;
    }
    std::lock_guard lock(mu_);
    queued_ += paths.size();
    queue_.push_back({queued_, std::move(paths), bytes});
    Schedule();
    return bytes;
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
        std::deque<Batch> work;
        work.swap(queue_);
        lock.unlock();
        // Every queued snapshot gets the newest encoding: it holds all their
        // changes, and the older ones are freed before the writes.
        const Encoding newest = work.back().bytes;
        for (auto& b : work) b.bytes.reset();
        for (const auto& b : work) Write(b.paths, *newest);
        lock.lock();
        durable_ = work.back().last;
        std::vector<std::function<void()>> ready;
        for (auto it = waiters_.begin(); it != waiters_.end();) {
            if (it->upTo <= durable_) {
                ready.push_back(std::move(it->done));
                it = waiters_.erase(it);
            } else {
                ++it;
            }
        }
        written_.notify_all();
        if (!ready.empty()) {
            lock.unlock();
            for (auto& done : ready) done();
            lock.lock();
        }
    }
    draining_ = false;
    written_.notify_all();
}

void SnapshotWriter::Write(const std::vector<std::string>& paths, const Bytes& bytes) {
    for (const auto& path : paths) {
        try {
            platform::engine::Files::WriteAtomically(path, bytes);
        } catch (const std::exception& e) {
            // The change stays in the record; the next snapshot carries it.
            platform::engine::Log::Error(std::string("cannot write a change snapshot: ") +
                                         e.what());
        }
    }
}

void SnapshotWriter::WhenDurable(std::function<void()> done) {
    {
        std::lock_guard lock(mu_);
        if (durable_ < queued_) {
            waiters_.push_back({queued_, std::move(done)});
            return;
        }
    }
    done();
}

bool SnapshotWriter::Drain(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::unique_lock lock(mu_);
    const std::uint64_t target = queued_;
    while (durable_ < target) {
        if (!draining_) {
            if (queue_.empty()) break;  // dropped by Discard
            DrainLocked(lock);
            continue;
        }
        if (written_.wait_until(lock, deadline) == std::cv_status::timeout)
            return durable_ >= target;
    }
    return true;
}

void SnapshotWriter::Discard() {
    pending_.clear();
    std::vector<std::function<void()>> ready;
    {
        std::unique_lock lock(mu_);
        queue_.clear();
        written_.wait(lock, [this] { return !draining_; });
        durable_ = queued_;
        for (auto& w : waiters_) ready.push_back(std::move(w.done));
        waiters_.clear();
    }
    for (auto& done : ready) done();
}

std::uint64_t SnapshotWriter::Queued() const {
    std::lock_guard lock(mu_);
    return queued_;
}

std::uint64_t SnapshotWriter::Written() const {
    std::lock_guard lock(mu_);
    return durable_;
}

}  // namespace Tarvel
