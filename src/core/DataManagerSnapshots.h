#pragma once
// The writer of change snapshots. The main thread names each snapshot when its
// change is published (Add); at the next flush the record is encoded once for
// every snapshot named since the last one, and the files are written, in the
// order they were named, by one drain at a time on the worker pool (each file
// written to a temporary, flushed to the disk and renamed, so a file is whole
// or absent). When the writes fall behind, the queued snapshots are all written
// with the newest encoding, which holds every change they name: no file is
// lost or reordered, only encodings that no reader would ever see are dropped.
//
// A reader that needs every snapshot named so far on the disk asks WhenDurable
// (it is called back once they are) or Drain (it waits for them).
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/codec/MsgPack.h"

namespace Tarvel {

class SnapshotWriter : public std::enable_shared_from_this<SnapshotWriter> {
  public:
    using Bytes = platform::codec::Bytes;
    using Encoding = std::shared_ptr<const Bytes>;

    // Main thread: a snapshot at this path, holding the record as the next
    // flush encodes it. True when it is the first one since the last flush.
    bool Add(std::string path);
    bool HasPending() const { return !pending_.empty(); }
    // Main thread: encodes the record once for the pending snapshots and queues
    // their writes. Returns the encoding, or null when nothing was pending or the
    // encoding failed (then the pending snapshots are dropped and logged: the
    // next snapshot, which holds the whole record, carries their changes).
    Encoding Flush(const std::function<Bytes()>& encode);

    // Runs `done` once every snapshot queued so far is on the disk: at once on
    // the calling thread when they are, else on the thread that wrote the last
    // of them.
    void WhenDurable(std::function<void()> done);
    // Writes what is queued on the calling thread, or waits for the drain that
    // writes it; false when that takes longer than the time-out.
    bool Drain(std::chrono::milliseconds timeout = std::chrono::seconds(30));
    // Drops the pending snapshots and the queued writes not yet started, and
    // waits for the writes already started.
    void Discard();

    // Snapshots queued and written so far (for tests and benchmarks).
    std::uint64_t Queued() const;
    std::uint64_t Written() const;

  private:
    struct Batch {
        std::uint64_t last;  // number of the last snapshot of the batch
        std::vector<std::string> paths;
        Encoding bytes;
    };
    struct Waiter {
        std::uint64_t upTo;
        std::function<void()> done;
    };
    void Schedule();
    // Writes queued batches until none is left, calling back the waiters of
    // each as it is on the disk (with the lock released).
    void DrainLocked(std::unique_lock<std::mutex>& lock);
    static void Write(const std::vector<std::string>& paths, const Bytes& bytes);

    std::vector<std::string> pending_;  // main thread

    mutable std::mutex mu_;
    std::condition_variable written_;
    std::deque<Batch> queue_;
    std::vector<Waiter> waiters_;
    std::uint64_t queued_ = 0;
    std::uint64_t durable_ = 0;
    bool draining_ = false;
    bool scheduled_ = false;
};

}  // namespace Tarvel
