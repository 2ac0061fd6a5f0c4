/*
 * Keeps a currency balance split into a paid and a free part, and spends from it. The setters cap
 * the part they store against the other one, and sums are taken in 128 bits so they cannot wrap.
 * Subtraction returns a changed copy that also records what each part gave.
 */
#include "data/records/Property.h"

#include <limits>

#include "platform/base/Errors.h"

namespace Data {
namespace {

__extension__ using Wide = __int128;

std::int64_t Narrow(Wide v) {
    if (v < std::numeric_limits<std::int64_t>::min() ||
        v > std::numeric_limits<std::int64_t>::max())
        throw platform::OverflowException("Currency amount outside the 64-bit range");
    return static_cast<std::int64_t>(v);
}

// The part to store so that other + part stays within the cap.
std::int64_t Capped(std::int64_t v, std::int64_t other, std::int64_t max) {
    // With a cap of 100 and 70 in the other part, 50 is stored as 30.
    if (static_cast<Wide>(other) + v <= max) return v;
    return Narrow(static_cast<Wide>(max) - other);
}

std::int64_t Minus(std::int64_t a, std::int64_t b) {
    std::int64_t r = 0;
    if (__builtin_sub_overflow(a, b, &r))
        throw platform::OverflowException("Currency amount outside the 64-bit range");
    return r;
}

Wide Total(const Property& p) {
    return static_cast<Wide>(p.purchase) + p.nonPurchase;
}

}  // namespace

void Property::SetPurchase(std::int64_t v) {
    purchase = Capped(v, nonPurchase, MaxValue());
}

void Property::SetNonPurchase(std::int64_t v) {
    nonPurchase = Capped(v, purchase, MaxValue());
}

std::int64_t Property::Value() const {
    return Narrow(Total(*this));
}

// Compares the wide sum, so it gives an answer even where Value would throw.
bool operator<(const Property& p, std::int64_t amount) {
    return Total(p) < amount;
}
bool operator>(const Property& p, std::int64_t amount) {
    return Total(p) > amount;
}
bool operator<=(const Property& p, std::int64_t amount) {
    return Total(p) <= amount;
}
bool operator>=(const Property& p, std::int64_t amount) {
    return Total(p) >= amount;
}

// Free units go first. Taking 40 from 30 free and 50 paid leaves 0 free and 40 paid, with 30 and
// 10 recorded as taken.
Property operator-(const Property& p, std::int64_t amount) {
    Property r = p;
    r.resultPurchase = 0;
    r.resultNonPurchase = 0;
    bool done = false;
    if (r.nonPurchase > 0) {
        r.SetNonPurchase(Minus(r.nonPurchase, amount));
        r.resultNonPurchase = amount;
        if (r.nonPurchase >= 0) {
            done = true;
        } else {
            // The free part ran out: the rest comes from the paid part.
            const std::int64_t shortfall = Minus(0, r.nonPurchase);
            // Cleared before the paid part is set, because SetPurchase caps against it.
            r.SetNonPurchase(0);
            r.resultNonPurchase = p.nonPurchase;
            amount = shortfall;
        }
    }
    if (!done && amount > 0) {
        r.SetPurchase(Minus(r.purchase, amount));
        r.resultPurchase = amount;
    }
    // Only the copy has changed so far, so a throw leaves the caller's balance as it was.
    if (r.purchase < 0) throw platform::ArithmeticException("The balance is too small");
    return r;
}

}  // namespace Data
