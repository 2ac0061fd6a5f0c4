#pragma once
// The writer of change snapshots. Each snapshot is written when its change is
// published, on the main thread: the record is encoded into a buffer used
// again (no fresh pages), written to a temporary and renamed over the
// snapshot's path, so a killed process leaves the file whole or absent and
// never loses a change it made. Only the flush to the disk, which a power loss
// needs, runs later on the worker pool; a reader that needs the files flushed
// (a pause, the end of life) asks Drain. After each flush the worker makes the
// next file ready (a spare of the last size, its pages in the cache), so the
// main thread's write only copies the bytes and names the file; the worker
// flushes and closes it through the descriptor the write used.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/base/Files.h"
#include "platform/codec/MsgPack.h"

namespace Tarvel {

class SnapshotWriter : public std::enable_shared_from_this<SnapshotWriter> {
  public:
    using Bytes = platform::codec::Bytes;
    using Encoding = std::shared_ptr<const Bytes>;
    using Encoder = std::function<void(Bytes&)>;

    // Main thread: the record as `encode` writes it into a buffer of this
    // writer (or other bytes of its size, such as a sync reply on its way to a
    // worker). The buffer is used again once nobody holds the encoding. Null
    // when the encoding failed (logged: the record keeps the change, and the
    // next snapshot, which holds the whole record, carries it).
    Encoding Encode(const Encoder& encode);
    // Main thread: replaces the file at path with bytes (a temporary renamed
    // over it) and queues its flush to the disk. False when the write failed
    // (logged, as above).
    bool Write(const std::string& path, const Bytes& bytes);
    // Main thread: the same write at the next frame, for a snapshot that holds
    // no change of the player's (the merge of a sync reply, which the server
    // sends again), so that its encoding and its write fall in two frames.
    // Drain writes it at once, Discard drops it.
    void WriteNextFrame(const std::string& path, Encoding bytes);
    // Any thread: makes the free buffers (two at most) hold room for `size`
    // bytes with their pages touched, so that the next encodings of a record
    // of that size neither grow a buffer nor fault fresh pages in, and makes
    // the next file ready in `folder` when none is. Runs on the calling
    // thread: meant for a worker that learnt the size.
    void Warm(std::size_t size, const std::string& folder);

    // Main thread: writes the snapshots kept for the next frame, then flushes
    // every file written so far to the disk, on the calling thread
    // when no worker has taken them yet, else by waiting for the worker; false
    // when that takes longer than the time-out.
    bool Drain(std::chrono::milliseconds timeout = std::chrono::seconds(30));
    // Drops the kept snapshots and the flushes not yet started, and waits for
    // the flush running.
    void Discard();

    // Files written and flushed so far (for tests and benchmarks).
    std::uint64_t Written() const;
    std::uint64_t Flushed() const;

  private:
    void Schedule();
    // Writes the snapshots kept for the next frame (main thread).
    void WriteKept();
    void WarmBuffers(std::size_t size);
    // Flushes queued files until none is left (the lock is released while
    // flushing).
    void DrainLocked(std::unique_lock<std::mutex>& lock);

    // Buffers nobody holds, given back by the last holder of an encoding (the
    // save's worker, perhaps after this writer is gone).
    struct Pool {
        std::mutex mu;
        std::vector<std::unique_ptr<Bytes>> free;
    };
    std::shared_ptr<Pool> pool_ = std::make_shared<Pool>();
    // The snapshots to write at the next frame, oldest first (main thread).
    std::vector<std::pair<std::string, Encoding>> kept_;

    mutable std::mutex mu_;
    std::condition_variable flushed_;
    // A file written and not flushed yet: the spare it was written into, held
    // open for the flush, or only its path.
    struct Pending {
        std::string path;
        platform::SpareFile file;
    };
    std::deque<Pending> queue_;
    std::uint64_t written_ = 0;
    std::uint64_t done_ = 0;  // flushed or dropped
    std::uint64_t flushedCount_ = 0;
    bool draining_ = false;
    bool scheduled_ = false;
    // The next file, made ready by the worker in the folder of the last write.
    platform::SpareFile spare_;
    std::string spareFolder_;
    std::size_t spareSize_ = 0;
    bool spareSupported_ = true;
};

}  // namespace Tarvel
