/*
 * Checks a balance made of a paid and a free part: spending, the cap on the total, and comparison
 * with an amount. Amount() builds a balance through the setters, and subtraction returns a new
 * Property that also records how much came from each part. Spending too much or leaving the
 * integer range throws and never yields a wrapped balance.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "data/records/Property.h"
#include "platform/base/Errors.h"

namespace {

using Data::Property;

// The paid part is set first. The setters trim to the room left under the cap, so near the cap it
// is the free part that would be cut.
Property Amount(std::int64_t paid, std::int64_t free) {
    Property p;
    p.SetPurchase(paid);
    p.SetNonPurchase(free);
    return p;
}

struct SpendCase {
    std::int64_t paid, free, amount;
    std::int64_t wantPaid, wantFree, wantResultPaid, wantResultFree;
};

class PropertySpend : public ::testing::TestWithParam<SpendCase> {};

TEST_P(PropertySpend, TakesTheFreePartFirstAndRecordsTheSplit) {
    const SpendCase c = GetParam();
    const Property before = Amount(c.paid, c.free);
    const Property after = before - c.amount;
    EXPECT_EQ(after.Purchase(), c.wantPaid);
    EXPECT_EQ(after.NonPurchase(), c.wantFree);
    EXPECT_EQ(after.ResultPurchase(), c.wantResultPaid);
    EXPECT_EQ(after.ResultNonPurchase(), c.wantResultFree);
    EXPECT_EQ(before, Amount(c.paid, c.free));  // the left side is never changed
}

// In the first case 100 is spent from 50 paid and 60 free: the free part gives all 60, the paid
// part the remaining 40, leaving 10 and 0.
INSTANTIATE_TEST_SUITE_P(Cases, PropertySpend,
                         ::testing::Values(SpendCase{50, 60, 100, 10, 0, 40, 60},
                                           SpendCase{50, 60, 60, 50, 0, 0, 60},
                                           SpendCase{50, 0, 30, 20, 0, 30, 0},
                                           SpendCase{0, 0, 0, 0, 0, 0, 0},
                                           SpendCase{50, 60, 10, 50, 50, 0, 10},
                                           // a negative free part is skipped entirely
                                           SpendCase{50, -5, 20, 30, -5, 20, 0}));

TEST(PropertySpendFailure, TooSmallBalanceIsAnArithmeticError) {
    const Property p = Amount(5, 3);
    // The total is 5 + 3 = 8, one short of 9. The failed subtraction leaves both parts of p as
    // they were.
    EXPECT_THROW((void)(p - 9), platform::ArithmeticException);
    EXPECT_EQ(p.Purchase(), 5);
    EXPECT_EQ(p.NonPurchase(), 3);
}

TEST(PropertySpendFailure, ExtremeAmountsFailInsteadOfWrapping) {
    // 3 minus the int64 minimum does not fit in int64, so unchecked arithmetic would wrap. The
    // second amount only exceeds the balance.
    EXPECT_THROW((void)(Amount(5, 3) - std::numeric_limits<std::int64_t>::min()),
                 platform::ArithmeticException);
    EXPECT_THROW((void)(Amount(5, 0) - std::numeric_limits<std::int64_t>::max()),
                 platform::ArithmeticException);
}

TEST(PropertyCap, SettersKeepTheTotalUnderTheCap) {
    Property p = Amount(20, 0);
    p.SetMaxValue(100);
    // The paid part already uses 20 of the cap of 100, so a request for 90 is trimmed to 80
    // instead of being rejected.
    p.SetNonPurchase(90);
    EXPECT_EQ(p.NonPurchase(), 80);
    EXPECT_EQ(p.Value(), 100);

    Property q;  // default cap 9999999
    EXPECT_EQ(q.MaxValue(), 9999999);
    EXPECT_EQ(q.MinValue(), 0);
    q.SetPurchase(9999999);
    q.SetNonPurchase(5);
    EXPECT_EQ(q.Purchase(), 9999999);
    EXPECT_EQ(q.NonPurchase(), 0);
    // The room is worked out without overflow even for the largest possible request.
    q.SetPurchase(std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(q.Purchase(), 9999999);
    // Nothing bounds a part from below.
    q.SetNonPurchase(-7);
    EXPECT_EQ(q.NonPurchase(), -7);
}

TEST(PropertyCompare, ComparesTheTotalWithAnAmount) {
    const Property p = Amount(3, 4);
    EXPECT_EQ(p.Value(), 7);
    EXPECT_TRUE(p < 8);
    EXPECT_TRUE(p >= 7);
    EXPECT_TRUE(p <= 7);
    EXPECT_FALSE(p > 7);
    EXPECT_FALSE(p < 7);
}

TEST(PropertyCompare, HugePartsCompareWithoutOverflow) {
    Property p;
    p.SetMaxValue(std::numeric_limits<std::int64_t>::max());
    // The fields are written directly because the setters would trim the total to the cap.
    p.purchase = std::numeric_limits<std::int64_t>::max();
    p.nonPurchase = 1;
    // The true total is one more than the int64 maximum. The comparison must still answer
    // correctly, while Value() has to return that total and throws.
    EXPECT_TRUE(p > std::numeric_limits<std::int64_t>::max());
    EXPECT_THROW((void)p.Value(), platform::OverflowException);
}

}  // namespace
