#pragma once
// The process-wide pseudo-random source. Seeded from the time when first used;
// tests call Seed to make a run reproducible. The generator and the range
// reduction are our own fixed algorithms, so a seed gives the same sequence on
// every standard library.
#include <cstdint>
#include <mutex>
#include <random>

namespace platform {

class Random {
  public:
    static Random& Instance();

    // Restarts the sequence from this seed.
    void Seed(std::uint64_t seed);
    // A uniform integer in [minInclusive, maxExclusive); minInclusive when both
    // are equal. ArgumentOutOfRangeException when minInclusive > maxExclusive.
    int Next(int minInclusive, int maxExclusive);
    // A uniform 32-bit value.
    std::uint32_t NextUInt32();
    // A uniform value in [0, 1).
    double NextDouble();

  private:
    Random();
    std::uint64_t Next64();  // caller holds mu_

    std::mutex mu_;
    std::mt19937_64 engine_;
};

}  // namespace platform
