#pragma once
// Currency amounts: a balance with a paid part and a free part under a cap, and
// the split of the last spend that the behaviour log reports.
#include <cstdint>
#include <optional>

// The currency a price was paid in.
enum class Cost : std::int32_t { COIN = 0, GEM = 1, TICKET = 2 };

namespace Data {

struct Property {
    static constexpr std::int64_t kDefaultMaxValue = 9999999;

    std::int64_t purchase = 0;             // paid part
    std::int64_t nonPurchase = 0;          // free part
    std::optional<std::int64_t> maxValue;  // cap of the total; absent = 9999999
    std::optional<std::int64_t> minValue;  // lower bound; absent = 0; not enforced
    std::int64_t resultPurchase = 0;       // paid part taken by the last subtraction
    std::int64_t resultNonPurchase = 0;    // free part taken by the last subtraction

    std::int64_t Purchase() const { return purchase; }
    // Stores v, or the cap minus the free part when the total would pass the cap.
    void SetPurchase(std::int64_t v);
    std::int64_t NonPurchase() const { return nonPurchase; }
    // Stores v, or the cap minus the paid part when the total would pass the cap.
    void SetNonPurchase(std::int64_t v);

    std::int64_t MaxValue() const { return maxValue.value_or(kDefaultMaxValue); }
    void SetMaxValue(std::int64_t v) { maxValue = v; }
    std::int64_t MinValue() const { return minValue.value_or(0); }
    void SetMinValue(std::int64_t v) { minValue = v; }

    std::int64_t ResultPurchase() const { return resultPurchase; }
    std::int64_t ResultNonPurchase() const { return resultNonPurchase; }
    // Paid plus free (platform::OverflowException when the sum leaves 64 bits).
    std::int64_t Value() const;

    bool operator==(const Property&) const = default;
};

// Value compared with an amount.
bool operator<(const Property& p, std::int64_t amount);
bool operator>(const Property& p, std::int64_t amount);
bool operator<=(const Property& p, std::int64_t amount);
bool operator>=(const Property& p, std::int64_t amount);

// Spends amount, free part first; the result records how much came from each
// part. platform::ArithmeticException when the balance is too small (p itself
// is never changed).
Property operator-(const Property& p, std::int64_t amount);

// The optional result of an operation that charged the player.
struct CostResult {
    ::Cost cost = ::Cost::COIN;  // the currency charged
    std::int32_t count = 0;      // the amount charged
    std::int32_t index = 0;      // a position the operation reports; -1 for none

    bool operator==(const CostResult&) const = default;
};

}  // namespace Data
