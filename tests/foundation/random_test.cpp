/*
 * Checks that the shared random generator repeats its sequence after reseeding and stays within
 * the requested half-open ranges. Both tests reseed the single instance first, so neither depends
 * on draws made elsewhere.
 */
#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "platform/base/Errors.h"
#include "platform/base/Random.h"

using platform::Random;

TEST(Random, SeedRestartsTheSequence) {
    auto& r = Random::Instance();
    r.Seed(99);
    // Elements of a braced list are evaluated left to right, so both lists draw in the same order.
    // Function arguments would not guarantee that.
    const std::vector<std::uint64_t> a{r.NextUInt32(), static_cast<std::uint64_t>(r.Next(0, 1000)),
                                       static_cast<std::uint64_t>(r.NextDouble() * 1e9)};
    r.Seed(99);
    const std::vector<std::uint64_t> b{r.NextUInt32(), static_cast<std::uint64_t>(r.Next(0, 1000)),
                                       static_cast<std::uint64_t>(r.NextDouble() * 1e9)};
    EXPECT_EQ(a, b);
}

TEST(Random, NextStaysInItsRange) {
    auto& r = Random::Instance();
    r.Seed(1);
    struct Range {
        int lo, hi;
    };
    // The full int range has a width of 2^32 - 1, which does not fit a signed int. Ranges of width
    // 1 leave a single possible result, the lower bound.
    for (const auto& [lo, hi] : {Range{0, 1}, Range{-5, 5}, Range{INT_MIN, INT_MAX},
                                 Range{INT_MAX - 1, INT_MAX}, Range{INT_MIN, INT_MIN + 2}}) {
        for (int i = 0; i < 2000; ++i) {
            const int v = r.Next(lo, hi);
            ASSERT_GE(v, lo);
            ASSERT_LT(v, hi);
        }
    }
    // An empty range returns its bound, while a reversed one is an error.
    EXPECT_EQ(r.Next(7, 7), 7);
    EXPECT_THROW(r.Next(2, 1), platform::ArgumentOutOfRangeException);
    for (int i = 0; i < 2000; ++i) {
        const double d = r.NextDouble();
        ASSERT_GE(d, 0.0);
        ASSERT_LT(d, 1.0);
    }
}
