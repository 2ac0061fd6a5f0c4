/*
 * Caches decoded PNG pictures under a hash of their bytes, holding the pixels as LZ4 blocks so
 * that a repeat can skip the PNG decoder. Get tries pixels still in use, then warmed ones, then
 * the packed block, and last the decoder, whose result goes through Keep. Entries are ordered from
 * newest to oldest use, and Trim drops blocks from the old end. Warm queues keys, TopUp posts them
 * to background threads within a byte budget, and Get claims the result. mu_ guards the lists and
 * counters, while packing, unpacking and PNG decoding run outside it.
 */
#include "platform/engine/DecodedPictures.h"

#include <lz4.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <thread>

namespace platform::engine {

namespace {

// FNV-1a over eight bytes at a time, then the tail; two seeds make two
// independent hashes of 64 bits.
std::uint64_t Hash(std::span<const std::uint8_t> b, std::uint64_t seed) {
    std::uint64_t h = seed;
    std::size_t i = 0;
    for (; i + 8 <= b.size(); i += 8) {
        std::uint64_t w;
        // Copied because the bytes may not be aligned for a 64-bit read. The word takes the
        // machine's byte order, so hashes differ between little-endian and big-endian machines.
        std::memcpy(&w, b.data() + i, 8);
        h = (h ^ w) * 0x100000001b3ULL;
        // Multiplying carries changes upwards only; the shift brings the high bits back down into
        // the low ones.
        h ^= h >> 29;
    }
    for (; i < b.size(); ++i) h = (h ^ b[i]) * 0x100000001b3ULL;
    return h;
}

std::size_t PixelBytes(std::int32_t width, std::int32_t height) {
    // Widened before multiplying: 30000 x 30000 x 4 is 3,600,000,000, too much for a 32-bit int.
    return static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
}

// The LZ4 block of the pixels, sized to fit; null when LZ4 cannot take them.
std::shared_ptr<const std::vector<std::uint8_t>> Pack(const std::vector<std::uint8_t>& pixels) {
    if (pixels.size() > static_cast<std::size_t>(LZ4_MAX_INPUT_SIZE)) return nullptr;
    const int plain = static_cast<int>(pixels.size());
    // LZ4_compressBound gives the worst case, so even pixels that do not compress fit. The copy at
    // the end drops the spare room.
    std::vector<std::uint8_t> out(static_cast<std::size_t>(LZ4_compressBound(plain)));
    const int n = LZ4_compress_default(reinterpret_cast<const char*>(pixels.data()),
                                       reinterpret_cast<char*>(out.data()), plain,
                                       static_cast<int>(out.size()));
    if (n <= 0) return nullptr;
    return std::make_shared<const std::vector<std::uint8_t>>(out.begin(), out.begin() + n);
}

// The pixels of a packed picture; null when the block does not unpack to
// exactly that size.
Texture::SharedPixels Unpack(const std::vector<std::uint8_t>& packed, std::size_t size) {
    std::vector<std::uint8_t> pixels(size);
    const int n = LZ4_decompress_safe(reinterpret_cast<const char*>(packed.data()),
                                      reinterpret_cast<char*>(pixels.data()),
                                      static_cast<int>(packed.size()), static_cast<int>(size));
    // LZ4 returns a negative number for a malformed block and otherwise the bytes written, so a
    // block that is too short is caught as well.
    if (n < 0 || static_cast<std::size_t>(n) != size) return nullptr;
    return std::make_shared<const std::vector<std::uint8_t>>(std::move(pixels));
}

// A texture of the pixels that can let them go and unpack them again.
std::shared_ptr<Texture> Restorable(std::int32_t width, std::int32_t height,
                                    Texture::SharedPixels pixels,
                                    std::shared_ptr<const std::vector<std::uint8_t>> packed) {
    Texture::PixelSource again;
    // The closure shares ownership of the block, so the texture can restore its pixels even after
    // the cache has trimmed or cleared the entry. Without a block the source stays empty.
    if (packed)
        again = [packed = std::move(packed), size = PixelBytes(width, height)] {
            return Unpack(*packed, size);
        };
    return Texture::FromShared(width, height, std::move(pixels), std::move(again));
}

// The threads that unpack warmed pictures: a fixed few, started on first use
// and kept for the run (they wait while there is nothing to unpack).
class WarmThreads {
  public:
    static WarmThreads& Shared() {
        // Deliberately not deleted: the detached threads use its mutex and queue until the process
        // ends.
        static WarmThreads* threads = new WarmThreads;
        return *threads;
    }
    void Post(std::function<void()> job) {
        {
            std::lock_guard lock(mu_);
            jobs_.push_back(std::move(job));
        }
        ready_.notify_one();
    }

  private:
    WarmThreads() {
        // The threads start in the constructor body, when the mutex, the condition and the queue
        // already exist.
        for (int i = 0; i < kCount; ++i) std::thread([this] { Run(); }).detach();
    }
    [[noreturn]] void Run() {
        for (;;) {
            std::function<void()> job;
            {
                std::unique_lock lock(mu_);
                // The predicate covers jobs posted before the wait began as well as spurious
                // wake-ups.
                ready_.wait(lock, [&] { return !jobs_.empty(); });
                job = std::move(jobs_.front());
                jobs_.pop_front();
            }
            // Runs after the lock is released, so the other threads can fetch jobs and Post is not
            // held up by the unpacking.
            job();
        }
    }

    static constexpr int kCount = 4;
    std::mutex mu_;
    std::condition_variable ready_;
    std::deque<std::function<void()>> jobs_;
};

}  // namespace

// One warmed picture, shared by the cache, the queued job and the Get that claims it. Run and Take
// settle under mu who does the work: if Take comes first, Run returns without unpacking; if Run
// comes first, Take waits for its result.
struct DecodedPictures::WarmSlot {
    std::uint64_t bytes = 0;
    std::mutex mu;
    std::condition_variable done;
    bool started = false;          // a thread unpacks them
    bool taken = false;            // a Get came first and unpacks them itself
    bool finished = false;         // pixels are set
    Texture::SharedPixels pixels;  // null: they did not unpack

    void Run(const std::vector<std::uint8_t>& packed) {
        {
            std::lock_guard lock(mu);
            if (taken) return;
            started = true;
        }
        auto p = engine::Unpack(packed, static_cast<std::size_t>(bytes));
        {
            std::lock_guard lock(mu);
            pixels = std::move(p);
            // Set even when unpacking failed and pixels is null, as Take would otherwise wait
            // forever.
            finished = true;
        }
        done.notify_all();
    }
    // The pixels once unpacked; null at once when no thread has started on
    // them (the caller then unpacks them itself).
    Texture::SharedPixels Take() {
        std::unique_lock lock(mu);
        taken = true;
        if (!started) return nullptr;
        done.wait(lock, [&] { return finished; });
        return pixels;
    }
};

DecodedPictures::Key DecodedPictures::KeyOf(std::span<const std::uint8_t> png) {
    // Two hashes and the length identify a picture, so the cache needs no copy of the PNG.
    return {Hash(png, 0xcbf29ce484222325ULL), Hash(png, 0x84222325cbf29ce4ULL), png.size()};
}

std::shared_ptr<Texture> DecodedPictures::Get(std::span<const std::uint8_t> png) {
    const Key key = KeyOf(png);
    std::shared_ptr<const std::vector<std::uint8_t>> packed;
    std::shared_ptr<WarmSlot> slot;
    std::int32_t width = 0, height = 0;
    {
        std::lock_guard lock(mu_);
        // Each key is noted once, in the order of first use, until kMaxRecorded is reached.
        if (recording_ && recorded_.size() < kMaxRecorded &&
            std::find(recorded_.begin(), recorded_.end(), key) == recorded_.end())
            recorded_.push_back(key);
        // A picture asked for now is not warmed any more.
        if (const auto p = std::find(pending_.begin(), pending_.end(), key); p != pending_.end())
            pending_.erase(p);
        const auto it = std::find_if(entries_.begin(), entries_.end(),
                                     [&](const Entry& e) { return e.key == key; });
        if (it != entries_.end()) {
            entries_.splice(entries_.begin(), entries_, it);
            packed = it->packed;
            // Some texture still holds these pixels, so the new one shares them and nothing is
            // unpacked.
            if (auto live = it->live.lock()) {
                ++counts_.shared;
                return Restorable(it->width, it->height, std::move(live), std::move(packed));
            }
            // Copied out because the entry may be trimmed once the lock is released.
            width = it->width;
            height = it->height;
        }
        // Warmed pixels stand in for the unpacking below, and only for it.
        if (packed) slot = TakeSlot(key);
    }
    // Anything but the exact size decodes the PNG instead.
    auto unpacked = slot ? slot->Take() : nullptr;
    // Runs when nothing was warmed, when no thread had begun on it, or when the warmed unpacking
    // failed.
    if (!unpacked && packed) unpacked = Unpack(*packed, PixelBytes(width, height));
    if (auto pixels = std::move(unpacked)) {
        std::lock_guard lock(mu_);
        ++counts_.unpacked;
        // The entry is looked up again, since the list may have changed while the lock was free.
        // If another Get has set live pixels in the meantime, those stay.
        for (auto& e : entries_)
            if (e.key == key && e.live.expired()) e.live = pixels;
        return Restorable(width, height, std::move(pixels), std::move(packed));
    }
    // Reached for a new picture, for one whose block was trimmed and whose pixels are gone, and
    // for a block that did not unpack.
    const auto decoded = Texture::FromPNG(png);
    auto pixels = decoded->SharePixels();
    return Restorable(decoded->Width(), decoded->Height(), pixels,
                      Keep(key, decoded->Width(), decoded->Height(), pixels));
}

std::shared_ptr<const std::vector<std::uint8_t>> DecodedPictures::Keep(
    const Key& key, std::int32_t width, std::int32_t height, const Texture::SharedPixels& pixels) {
    auto packed = Pack(*pixels);
    std::lock_guard lock(mu_);
    ++counts_.decoded;
    // Another Get may have decoded the same picture meanwhile, so an existing entry is reused
    // rather than doubled.
    auto it = std::find_if(entries_.begin(), entries_.end(),
                           [&](const Entry& e) { return e.key == key; });
    if (it == entries_.end()) {
        entries_.push_front({key, width, height, pixels, nullptr});
        it = entries_.begin();
    } else {
        entries_.splice(entries_.begin(), entries_, it);
        if (it->live.expired()) it->live = pixels;
    }
    // A block larger than the whole budget is not stored, as it would push out the others and then
    // itself. The caller still receives it, so its texture can be restored.
    if (!it->packed && packed && packed->size() <= maxPackedBytes_) {
        packedBytes_ += packed->size();
        it->packed = packed;
    }
    Trim();
    return packed;
}

void DecodedPictures::Trim() {
    // Walks from the oldest entry forward. With a limit of 100 and blocks of 40, 50 and 30 from
    // newest to oldest, dropping the 30 leaves 90 and the rest stay. An entry without a block
    // remains while its pixels are in use; erase returns the following element, so the next step
    // back is still right.
    for (auto it = entries_.end(); it != entries_.begin();) {
        --it;
        if (packedBytes_ > maxPackedBytes_ && it->packed) {
            packedBytes_ -= it->packed->size();
            it->packed.reset();
        }
        if (!it->packed && it->live.expired()) it = entries_.erase(it);
    }
}

DecodedPictures::Counts DecodedPictures::Stats() const {
    std::lock_guard lock(mu_);
    Counts c = counts_;
    c.packedBytes = packedBytes_;
    // Entries whose pixels have expired and that have no block stay listed until the next Trim, so
    // they are left out of the count.
    c.pictures = static_cast<std::size_t>(
        std::count_if(entries_.begin(), entries_.end(),
                      [](const Entry& e) { return e.packed || !e.live.expired(); }));
    return c;
}

void DecodedPictures::Clear() {
    std::lock_guard lock(mu_);
    // Textures and posted jobs share ownership of their blocks and go on working. The running
    // counts and any recording are left as they are.
    entries_.clear();
    packedBytes_ = 0;
    pending_.clear();
    warm_.clear();
    warmBytes_ = 0;
}

// The caller must hold mu_. Claiming a slot gives its bytes back to the look-ahead, and TopUp uses
// the room for the next pending pictures.
std::shared_ptr<DecodedPictures::WarmSlot> DecodedPictures::TakeSlot(const Key& key) {
    const auto it =
        std::find_if(warm_.begin(), warm_.end(), [&](const auto& w) { return w.first == key; });
    if (it == warm_.end()) return nullptr;
    auto slot = std::move(it->second);
    warm_.erase(it);
    warmBytes_ -= slot->bytes;
    TopUp();
    return slot;
}

void DecodedPictures::StartRecording() {
    std::lock_guard lock(mu_);
    recording_ = true;
    recorded_.clear();
}

std::vector<DecodedPictures::Key> DecodedPictures::StopRecording() {
    std::lock_guard lock(mu_);
    recording_ = false;
    return std::exchange(recorded_, {});
}

void DecodedPictures::Warm(const std::vector<Key>& keys) {
    std::lock_guard lock(mu_);
    // Replaces the keys still waiting from an earlier call; slots already posted stay.
    pending_.assign(keys.begin(), keys.end());
    TopUp();
}

// The caller must hold mu_. A picture is wanted if it has a block, no live pixels and no slot yet.
void DecodedPictures::TopUp() {
    while (!pending_.empty()) {
        const Key key = pending_.front();
        const auto it = std::find_if(entries_.begin(), entries_.end(),
                                     [&](const Entry& e) { return e.key == key; });
        const bool wanted =
            it != entries_.end() && it->packed && it->live.expired() &&
            std::none_of(warm_.begin(), warm_.end(), [&](const auto& w) { return w.first == key; });
        // The iterator is end() for an unknown key, so the size is read just for a wanted one.
        const std::uint64_t bytes = wanted ? PixelBytes(it->width, it->height) : 0;
        // In order, no further ahead than the look-ahead (one at least).
        if (wanted && warmBytes_ != 0 && warmBytes_ + bytes > kWarmAheadBytes) return;
        // Reached once the look-ahead has room; the return above leaves the key in front for the
        // next call. A picture that would exceed the total limit is dropped from the queue, and a
        // smaller one behind it may still fit.
        pending_.pop_front();
        if (!wanted || packedBytes_ + warmBytes_ + bytes > maxPackedBytes_) continue;
        auto slot = std::make_shared<WarmSlot>();
        slot->bytes = bytes;
        warm_.emplace_back(key, slot);
        warmBytes_ += bytes;
        // The job owns the slot and the block jointly, so neither Trim nor Clear can pull them
        // away. Posting under mu_ cannot deadlock, because the job does not take mu_.
        WarmThreads::Shared().Post([slot, packed = it->packed] { slot->Run(*packed); });
    }
}

void DecodedPictures::DropWarm() {
    std::lock_guard lock(mu_);
    // Jobs already posted still run, but their slots are no longer found, and the pixels go when
    // the last owner lets go. The packed blocks stay cached.
    pending_.clear();
    warm_.clear();
    warmBytes_ = 0;
}

std::uint64_t DecodedPictures::WarmBytes() const {
    std::lock_guard lock(mu_);
    return warmBytes_;
}

DecodedPictures& DecodedPictures::Shared() {
    static DecodedPictures pictures(kSharedMaxPackedBytes);
    return pictures;
}

}  // namespace platform::engine
