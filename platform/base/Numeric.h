#pragma once
// Range-checked numeric conversions: a float-to-integer conversion outside the
// target's range (or NaN) is an OverflowException instead of undefined behaviour.
#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>

#include "platform/base/Errors.h"

namespace platform {

// Truncates toward zero, like a cast, but checks the range first.
template <class Int, class Float>
Int CheckedTruncate(Float v) {
    static_assert(std::is_integral_v<Int> && std::is_floating_point_v<Float>);
    if (std::isnan(v)) throw OverflowException("NaN cannot be converted to an integer");
    const long double t = std::trunc(static_cast<long double>(v));
    if (t < static_cast<long double>(std::numeric_limits<Int>::min()) ||
        t > static_cast<long double>(std::numeric_limits<Int>::max()))
        throw OverflowException("Value was either too large or too small for an integer");
    return static_cast<Int>(t);
}

// Round half to even, then a checked conversion.
template <class Int, class Float>
Int CheckedRoundEven(Float v) {
    return CheckedTruncate<Int>(std::nearbyint(static_cast<long double>(v)));
}

template <class Int, class Float>
Int CheckedCeiling(Float v) {
    return CheckedTruncate<Int>(std::ceil(v));
}

// 64-bit addition that reports overflow instead of wrapping.
inline std::int64_t CheckedAdd(std::int64_t a, std::int64_t b,
                               const char* message = "Amount outside the 64-bit range") {
    std::int64_t r = 0;
    if (__builtin_add_overflow(a, b, &r)) throw OverflowException(message);
    return r;
}

}  // namespace platform
