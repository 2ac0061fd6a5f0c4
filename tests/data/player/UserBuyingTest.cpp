// Charging prices and exchanging crystals.
#include "foundation/Exceptions.h"
#include "tests/data/player/UserFixture.h"

namespace TarvelTest {
namespace {

using Data::CostResult;
using Data::UserAccess;

// Checks how prices are charged and how crystals are exchanged for missing items or store
// products. UserAccess::execItem only takes payment and logs it, buy adds the gain of one unit,
// and ExecuteExchange pays in crystals and credits the goods. Balances have a free and a paid
// part, and the free part is spent first. A failed purchase must leave balances and logs
// untouched, which the tests verify with a Recorder created after the balances are set.
class UserBuyingTest : public UserTest {
  protected:
    void SetUp() override {
        UserTest::SetUp();
        // Four default ticket balances, so that the tests can set and read the separate ticket
        // kinds.
        user->SetTickets(Tarvel::MakeArray<Data::Property>(std::vector<Data::Property>(4)));
        // Plenty of room, so that storage capacity plays no part in the results.
        user->SetMaxSilo(1000);
        user->SetMaxWarehouse(1000);
    }
    Data::Item Row(const char* code) { return *Tarvel::GameState::GetItem(code); }
    // In a store product, Purchase is the price in crystals and Count is the amount credited; this
    // Purchase is unrelated to the paid part of a balance, which has the same name.
    Data::Store Product(Data::StoreCategory category, const char* code, std::int64_t price,
                        std::int64_t count) {
        Data::Store s;
        s.Category = category;
        s.Code = code;
        s.Purchase = price;
        s.Count = count;
        return s;
    }
};

TEST_F(UserBuyingTest, CoinPriceTakesTheFreePartFirstAndLogsTheSplit) {
    user->SetCoin(Amount(50, 60));
    Recorder rec(*user);
    const auto result = UserAccess::execItem(*user, Row("bench"));
    EXPECT_EQ(result, (CostResult{Cost::COIN, 100, -1}));
    EXPECT_EQ(user->Coin().Purchase(), 10);
    EXPECT_EQ(user->Coin().NonPurchase(), 0);
    ASSERT_EQ(rec.behaviors.size(), 1u);
    const auto& p = rec.behaviors[0];
    EXPECT_EQ(p.action, "execItem");
    EXPECT_EQ(p.code, "bench");
    // The price of 100 takes all 60 free coins first and then 40 of the 50 paid ones, leaving 10.
    EXPECT_EQ(p.coin_purchase, 40);
    EXPECT_EQ(p.coin_nonpurchase, 60);
    EXPECT_EQ(p.gem_purchase + p.gem_nonpurchase, 0);
}

TEST_F(UserBuyingTest, WardrobePartAlreadyHeldIsNotCharged) {
    user->SetGem(Amount(0, 100));
    EXPECT_EQ(UserAccess::execItem(*user, Row("hat_a")), (CostResult{Cost::GEM, 30, -1}));
    EXPECT_EQ(user->Gem().Value(), 70);
    // execItem has only charged so far, so the unit is added separately to make the second call
    // find the hat already held.
    user->ExecuteItemGet("hat_a", 1);
    Recorder rec(*user);
    EXPECT_EQ(UserAccess::execItem(*user, Row("hat_a")), std::nullopt);
    EXPECT_EQ(user->Gem().Value(), 70);
    EXPECT_TRUE(rec.behaviors.empty());
}

TEST_F(UserBuyingTest, TicketPricesAddUp) {
    user->SetTicketA(Amount(0, 2));
    user->SetTicketB(Amount(5, 0));
    const auto result = UserAccess::execItem(*user, Row("lantern"));
    // The lantern costs 2 of ticket A and 3 of ticket B. The result reports the sum, 5, under a
    // single ticket cost.
    EXPECT_EQ(result, (CostResult{Cost::TICKET, 5, -1}));
    EXPECT_EQ(user->TicketA().Value(), 0);
    EXPECT_EQ(user->TicketB().Value(), 2);
}

TEST_F(UserBuyingTest, NoPriceStillLogsAndReturnsGemZero) {
    Recorder rec(*user);
    // A free item returns a cost of zero, unlike a wardrobe part already held, which returns no
    // cost and logs nothing.
    EXPECT_EQ(UserAccess::execItem(*user, Row("corn")), (CostResult{Cost::GEM, 0, -1}));
    EXPECT_EQ(rec.behaviors.size(), 1u);
}

// A shortfall at a later currency used to leave the earlier payments taken.
TEST_F(UserBuyingTest, FailedPurchaseChargesNothing) {
    auto item = Row("bench");
    // The local copy now costs 100 coins and 10 crystals. The coins suffice but the 3 crystals do
    // not, so every currency has to be checked before the first one is taken.
    item.Gem = 10;
    user->SetCoin(Amount(0, 500));
    user->SetGem(Amount(0, 3));
    Recorder rec(*user);
    EXPECT_THROW(UserAccess::execItem(*user, item), Tarvel::NotGemException);
    EXPECT_EQ(user->Coin().Value(), 500);
    EXPECT_EQ(user->Gem().Value(), 3);
    EXPECT_TRUE(rec.behaviors.empty());
    EXPECT_TRUE(rec.topics.empty());

    item = Row("lantern");
    user->SetTicketA(Amount(0, 2));  // B is short
    EXPECT_THROW(UserAccess::execItem(*user, item), Tarvel::NotTicketException);
    EXPECT_EQ(user->TicketA().Value(), 2);
}

TEST_F(UserBuyingTest, BuyChargesThenGainsOneUnit) {
    user->SetCoin(Amount(0, 100));
    // The balance matches the price of 100 exactly, which is enough: only a smaller balance counts
    // as short.
    UserAccess::buy(*user, Row("bench"));
    EXPECT_EQ(Count("bench"), 1);
    EXPECT_EQ(user->Coin().Value(), 0);
}

TEST_F(UserBuyingTest, ExchangeOfMissingItems) {
    // 3 wheat at 1 crystal and 2 eggs at 2 crystals: 7 crystals.
    auto missing = Tarvel::MakeArray<Tarvel::NotItem>(
        {Tarvel::NotItem{"wheat", 3}, Tarvel::NotItem{"egg", 2}, Tarvel::NotItem{"nope", 9}});
    const Tarvel::NotItemException err(missing);

    user->SetGem(Amount(0, 6));
    {
        Recorder rec(*user);
        // The unknown code "nope" adds nothing to the price, so 6 crystals fall one short of 7.
        // This overload reports the shortfall to the recorder and returns false, where execItem
        // throws.
        EXPECT_FALSE(user->ExecuteExchange(err));
        EXPECT_EQ(rec.ErrorsOf<Tarvel::NotGemException>(), 1u);
        EXPECT_EQ(user->Gem().Value(), 6);
        EXPECT_EQ(Count("wheat"), 0);
    }
    user->SetGem(Amount(2, 5));
    Recorder rec(*user);
    EXPECT_TRUE(user->ExecuteExchange(err));
    EXPECT_EQ(Count("wheat"), 3);
    EXPECT_EQ(Count("egg"), 2);
    EXPECT_EQ(user->GetItemLimit("egg"), 2);
    EXPECT_EQ(user->Gem().Value(), 0);
    std::vector<Data::Payload> exchanges;
    // Filtered by action, so that records logged by the item gains themselves do not disturb the
    // count. The unknown code leaves no exchange record, hence two.
    for (const auto& p : rec.behaviors)
        if (p.action == "ExecuteExchange") exchanges.push_back(p);
    ASSERT_EQ(exchanges.size(), 2u);
    EXPECT_EQ(exchanges[0].volume, 3);
    // The items are paid in list order: wheat takes 3 of the 5 free crystals, then the eggs' price
    // of 4 takes the remaining 2 free and the 2 paid ones.
    EXPECT_EQ(exchanges[0].gem_nonpurchase, 3);
    EXPECT_EQ(exchanges[1].volume, 2);
    EXPECT_EQ(exchanges[1].gem_nonpurchase, 2);
    EXPECT_EQ(exchanges[1].gem_purchase, 2);
}

TEST_F(UserBuyingTest, CoinProductGoesToThePaidPart) {
    user->SetGem(Amount(0, 100));
    Recorder rec(*user);
    EXPECT_TRUE(user->ExecuteExchange(Product(Data::StoreCategory::Coin, "coin_5000", 100, 5000)));
    EXPECT_EQ(user->Gem().Value(), 0);
    // Coins bought with crystals count as paid even though the crystals spent here were free.
    EXPECT_EQ(user->Coin().Purchase(), 5000);
    EXPECT_EQ(rec.Count(Target::Gem), 1u);
    EXPECT_EQ(rec.Count(Target::Coin), 1u);
    ASSERT_EQ(rec.behaviors.size(), 1u);
    EXPECT_EQ(rec.behaviors[0].code, "coin_5000");
    // For a product the logged volume is the price of 100 crystals, not the 5000 coins credited;
    // for missing items it is the number of units.
    EXPECT_EQ(rec.behaviors[0].volume, 100);
    EXPECT_EQ(rec.behaviors[0].gem_nonpurchase, 100);
}

TEST_F(UserBuyingTest, TicketProductCreditsTheNamedKind) {
    user->SetGem(Amount(10, 0));
    EXPECT_TRUE(user->ExecuteExchange(Product(Data::StoreCategory::Ticket, "ticket_c", 10, 3)));
    // The product's code selects the ticket balance, and its count of 3 goes to the paid part.
    EXPECT_EQ(user->TicketC().Purchase(), 3);
    EXPECT_EQ(user->Gem().Value(), 0);
}

// A ticket product with an unknown code used to take the crystals and credit
// nothing.
TEST_F(UserBuyingTest, TicketProductWithUnknownCodeIsRefusedBeforeCharging) {
    user->SetGem(Amount(0, 10));
    Recorder rec(*user);
    EXPECT_FALSE(user->ExecuteExchange(Product(Data::StoreCategory::Ticket, "ticket_z", 10, 3)));
    EXPECT_EQ(user->Gem().Value(), 10);
    EXPECT_TRUE(rec.behaviors.empty());
    EXPECT_TRUE(rec.topics.empty());
}

TEST_F(UserBuyingTest, OtherProductsAndShortCrystals) {
    user->SetGem(Amount(0, 5));
    Recorder rec(*user);
    EXPECT_FALSE(user->ExecuteExchange(Product(Data::StoreCategory::Gem, "gem_pack", 1, 1)));
    EXPECT_FALSE(user->ExecuteExchange(Product(Data::StoreCategory::Special, "x", 1, 1)));
    // Categories that this call does not sell return false silently. Checking here, before the
    // coin product, keeps that case apart from the shortfall, which also returns false but reports
    // an error.
    EXPECT_TRUE(rec.errors.empty());
    EXPECT_FALSE(user->ExecuteExchange(Product(Data::StoreCategory::Coin, "coin", 6, 100)));
    EXPECT_EQ(rec.ErrorsOf<Tarvel::NotGemException>(), 1u);
    EXPECT_EQ(user->Gem().Value(), 5);
    EXPECT_EQ(user->Coin().Value(), 0);
}

// Only the shortfall becomes NotGemException; other failures pass unchanged and
// charge nothing.
TEST_F(UserBuyingTest, NonShortfallErrorsPassThroughUncharged) {
    user->SetGem(Amount(0, 10));
    // A credit that does not fit in 64 bits.
    user->SetCoin(Amount(1, 0));
    // The price of 1 is affordable, so the failure can only come from the credit: 1 + INT64_MAX is
    // one more than the paid part can hold. The crystals must still be there afterwards.
    Data::Store product = Product(Data::StoreCategory::Coin, "coin", 1, INT64_MAX);
    Recorder rec(*user);
    EXPECT_THROW(user->ExecuteExchange(product), platform::OverflowException);
    EXPECT_TRUE(rec.errors.empty());
    EXPECT_EQ(user->Gem().Value(), 10);
}

}  // namespace
}  // namespace TarvelTest
