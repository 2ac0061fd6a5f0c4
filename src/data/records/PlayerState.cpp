/*
 * Works out a wagon slot's proceeds with a checked multiplication, so an overflow throws instead
 * of wrapping.
 */
#include "data/records/PlayerState.h"

#include "platform/base/Errors.h"

namespace Data {

std::int64_t Wagon::Sale() const {
    std::int64_t sale = 0;
    if (__builtin_mul_overflow(Count, Coin, &sale))
        throw platform::OverflowException("Wagon proceeds outside the 64-bit range");
    return sale;
}

}  // namespace Data
