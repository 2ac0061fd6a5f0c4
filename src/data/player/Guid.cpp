/*
 * Builds id texts from a timestamp, a clock sequence and a node id. The state shared by all
 * callers is read and advanced under one mutex; the text is then formatted from local copies after
 * the lock is released.
 */
#include "data/player/Guid.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <mutex>

#include "platform/base/Clock.h"
#include "platform/base/Random.h"

namespace Data {

namespace {

// 100-ns intervals from 1582-10-15 00:00 UTC to 1970-01-01 00:00 UTC.
constexpr std::uint64_t kGregorianOffset = 0x01B21DD213814000ull;

// All fields are guarded by mu. last is the count most recently handed out, and clockSeq and node
// stay fixed once ready is set.
struct State {
    std::mutex mu;
    bool ready = false;
    std::uint16_t clockSeq = 0;
    std::uint64_t node = 0;
    std::uint64_t last = 0;
};

State& Shared() {
    static State s;
    return s;
}

}  // namespace

std::string NewTimeGuid() {
    State& s = Shared();
    std::uint64_t ts = 0;
    std::uint16_t seq = 0;
    std::uint64_t node = 0;
    {
        std::lock_guard lock(s.mu);
        if (!s.ready) {
            auto& rnd = platform::Random::Instance();
            s.clockSeq = static_cast<std::uint16_t>(rnd.NextUInt32() & 0x3FFFu);
            s.node = ((static_cast<std::uint64_t>(rnd.NextUInt32()) << 16) ^ rnd.NextUInt32()) &
                     0xFFFFFFFFFFFFull;
            s.node |= 0x010000000000ull;  // multicast bit: not a hardware address
            s.ready = true;
        }
        const auto us = platform::Clock::Instance().UtcNow().time_since_epoch();
        const auto ticks = std::chrono::duration_cast<std::chrono::microseconds>(us).count() * 10;
        ts = (static_cast<std::uint64_t>(ticks) + kGregorianOffset) & 0x0FFFFFFFFFFFFFFFull;
        // The clock is read in microseconds, so calls within one get the same count; this step,
        // which also covers a clock set back, keeps counts rising: after 1000, another 1000
        // becomes 1001.
        if (ts <= s.last) ts = s.last + 1;
        s.last = ts;
        seq = s.clockSeq;
        node = s.node;
    }
    const auto timeLow = static_cast<std::uint32_t>(ts & 0xFFFFFFFFu);
    const auto timeMid = static_cast<std::uint16_t>((ts >> 32) & 0xFFFFu);
    const auto timeHi = static_cast<std::uint16_t>(((ts >> 48) & 0x0FFFu) | 0x1000u);
    // The top two bits become 10, so this group starts with 8, 9, a or b.
    const auto seqField = static_cast<std::uint16_t>((seq & 0x3FFFu) | 0x8000u);
    char buf[40];
    std::snprintf(buf, sizeof buf, "%08x-%04x-%04x-%04x-%012llx", timeLow, timeMid, timeHi,
                  seqField, static_cast<unsigned long long>(node));
    return buf;
}

}  // namespace Data
