/*
 * Draws pseudo-random numbers from one shared 64-bit Mersenne Twister engine. The public draws
 * take mu_ and then call Next64, which takes no lock itself, because a std::mutex must not be
 * locked twice by one thread. Instance builds the object on the first call, and the constructor
 * seeds it from the clock.
 */
#include "platform/base/Random.h"

#include <chrono>

#include "platform/base/Errors.h"

namespace platform {

Random& Random::Instance() {
    static Random r;
    return r;
}

Random::Random() {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    engine_.seed(static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()));
}

void Random::Seed(std::uint64_t seed) {
    std::lock_guard lock(mu_);
    engine_.seed(seed);
}

std::uint64_t Random::Next64() {
    return engine_();
}

int Random::Next(int minInclusive, int maxExclusive) {
    if (minInclusive > maxExclusive)
        throw ArgumentOutOfRangeException("minInclusive",
                                          "minInclusive must not be above maxExclusive");
    // Widened to 64 bits first, as the span can exceed an int: from INT_MIN to INT_MAX it is
    // 4294967295.
    const std::uint64_t range =
        static_cast<std::uint64_t>(static_cast<std::int64_t>(maxExclusive) - minInclusive);
    if (range == 0) return minInclusive;
    std::lock_guard lock(mu_);
    // Rejection sampling: draws from the largest multiple of range below 2^64,
    // so every value is equally likely.
    const std::uint64_t limit = UINT64_MAX - (UINT64_MAX % range + 1) % range;
    std::uint64_t v;
    // For a range of 6, 2^64 leaves 4 over, so the top four values are drawn again; for 8 none
    // are.
    do {
        v = Next64();
    } while (v > limit);
    return static_cast<int>(static_cast<std::int64_t>(minInclusive) +
                            static_cast<std::int64_t>(v % range));
}

std::uint32_t Random::NextUInt32() {
    std::lock_guard lock(mu_);
    return static_cast<std::uint32_t>(Next64() >> 32);
}

double Random::NextDouble() {
    std::lock_guard lock(mu_);
    // The top 53 bits fill a double's precision exactly, so the largest result is 1 - 2^-53, never
    // 1.
    return static_cast<double>(Next64() >> 11) * 0x1.0p-53;
}

}  // namespace platform
