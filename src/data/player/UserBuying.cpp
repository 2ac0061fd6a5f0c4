// Charging prices and exchanging crystals.
//
// Every operation here checks all balances it touches before it stores any of
// them, so a failure leaves the wallet as it was. Only a balance that is really
// too small becomes the currency's shortfall error; any other error passes on
// unchanged.
#include <limits>
#include <optional>

#include "data/DataExRows.h"
#include "data/GameState.h"
#include "data/player/User.h"
#include "platform/base/Errors.h"
#include "platform/base/Numeric.h"

namespace Data {

using platform::CheckedAdd;

namespace {

// p minus price; the shortfall error E when the balance is below the price.
template <class E>
::Data::Property Spend(const ::Data::Property& p, std::int64_t price) {
    // The comparison comes before the subtraction, which is reached only when the balance covers
    // the price. The caller chooses the error type, and p itself stays unchanged.
    if (p < price) throw E();
    return p - price;
}

// Multiplies with an overflow test, because a plain signed product beyond 64 bits is undefined and
// could come out as a small or negative price.
std::int64_t CheckedMul(std::int64_t a, std::int64_t b) {
    std::int64_t r = 0;
    if (__builtin_mul_overflow(a, b, &r))
        throw platform::OverflowException("Price outside the 64-bit range");
    return r;
}

// Narrows a price to the 32-bit count of a CostResult; 2147483648 throws instead of turning
// negative.
std::int32_t CheckedInt32(std::int64_t v) {
    if (v < std::numeric_limits<std::int32_t>::min() ||
        v > std::numeric_limits<std::int32_t>::max())
        throw platform::OverflowException("Price outside the 32-bit range");
    return static_cast<std::int32_t>(v);
}

// Position of a ticket kind in the ticket array.
std::optional<std::size_t> TicketIndex(const Tarvel::String& code) {
    // The order matters: "ticket_c" gives 2, and that number is handed to ticketAt and setTicketAt
    // as the position.
    static constexpr const char* kCodes[] = {"ticket_a", "ticket_b", "ticket_c", "ticket_d"};
    for (std::size_t i = 0; i < 4; ++i)
        if (code == std::string_view(kCodes[i])) return i;
    return std::nullopt;
}

}  // namespace

// Charges every positive price on the item, be it coins, crystals or any of four ticket kinds, as
// one step. An avatar the player already owns is not charged and gives nullopt.
std::optional<::Data::CostResult> User::execItem(const ::Data::Item& item) {
    if (Tarvel::DataEx::IsAvatar(item.Category) && GetItemCount(item.Code) > 0) return std::nullopt;

    ::Data::CostResult result{::Cost::GEM, 0, -1};
    // A filled optional holds the new balance to store; an empty one means that currency is not
    // charged and its payload fields are left alone.
    std::optional<::Data::Property> coin;
    std::optional<::Data::Property> gem;
    std::optional<::Data::Property> tickets[4];
    const std::int64_t ticketPrices[4] = {item.TicketA(), item.TicketB(), item.TicketC(),
                                          item.TicketD()};

    // Every balance on a copy first.
    if (item.Coin > 0) {
        coin = Spend<Tarvel::NotCoinException>(coin_, item.Coin);
        result.cost = ::Cost::COIN;
        // Narrowed before anything is stored, so a price too large for the result throws with the
        // wallet unchanged.
        result.count = CheckedInt32(item.Coin);
    }
    if (item.Gem > 0) {
        gem = Spend<Tarvel::NotGemException>(gem_, item.Gem);
        // The result names one currency, and the later one wins: an item priced in both coins and
        // crystals reports crystals.
        result.cost = ::Cost::GEM;
        result.count = CheckedInt32(item.Gem);
    }
    for (std::size_t k = 0; k < 4; ++k) {
        if (ticketPrices[k] <= 0) continue;
        tickets[k] = Spend<Tarvel::NotTicketException>(ticketAt(k), ticketPrices[k]);
        result.cost = ::Cost::TICKET;
        // Ticket prices add up across kinds. An item costing only 2 of one kind and 3 of another
        // reports 5.
        result.count = CheckedInt32(CheckedAdd(result.count, ticketPrices[k]));
    }

    // Then store them all and log the one record.
    ::Data::Payload payload;
    payload.action = "execItem";
    payload.code = item.Code;
    if (coin) {
        SetCoin(*coin);
        payload.coin_purchase = coin->ResultPurchase();
        payload.coin_nonpurchase = coin->ResultNonPurchase();
    }
    if (gem) {
        SetGem(*gem);
        payload.gem_purchase = gem->ResultPurchase();
        payload.gem_nonpurchase = gem->ResultNonPurchase();
    }
    // Pointers to the payload fields in the same order as tickets, so one loop can store each
    // balance and fill its pair.
    std::int64_t* ticketFields[4][2] = {
        {&payload.ticket_a_purchase, &payload.ticket_a_nonpurchase},
        {&payload.ticket_b_purchase, &payload.ticket_b_nonpurchase},
        {&payload.ticket_c_purchase, &payload.ticket_c_nonpurchase},
        {&payload.ticket_d_purchase, &payload.ticket_d_nonpurchase},
    };
    for (std::size_t k = 0; k < 4; ++k) {
        if (!tickets[k]) continue;
        setTicketAt(k, *tickets[k]);
        *ticketFields[k][0] = tickets[k]->ResultPurchase();
        *ticketFields[k][1] = tickets[k]->ResultNonPurchase();
    }
    publishBehavior(payload);
    return result;
}

std::optional<::Data::CostResult> User::buy(const ::Data::Item& item) {
    // Paying comes first, so a shortfall throws before the item is handed over.
    auto result = execItem(item);
    userItemUpdate(item.Code, 1, false);
    return result;
}

// Buys the items listed in the error for crystals, in two passes: the first prices all lines, the
// second grants and charges them one at a time. An absent list gives a total of 0.
bool User::ExecuteExchange(const Tarvel::NotItemException& err) {
    struct Line {
        Tarvel::NotItem need;
        std::int64_t price = 0;
    };
    std::vector<Line> lines;
    std::int64_t total = 0;
    if (err.ItemList()) {
        for (const auto& need : *err.ItemList()) {
            const auto row = Tarvel::GameState::GetItem(need.Code);
            // An item without a row has no price, so it is neither charged nor granted.
            if (!row) continue;
            const std::int64_t price = CheckedMul(row->Gem, need.Count);
            total = CheckedAdd(total, price);
            lines.push_back({need, price});
        }
    }
    // Tested against the whole sum: with 40 crystals and lines of 30 and 20, nothing is bought,
    // not even the first line.
    if (gem_ < total) {
        publishException(Tarvel::NotGemException());
        return false;
    }
    for (const auto& line : lines) {
        userItemUpdate(line.need.Code, line.need.Count, true);
        // gem_ is read again for each line because the previous line lowered it, so each record
        // shows the balance after its own charge.
        const ::Data::Property gem = gem_ - line.price;
        SetGem(gem);
        ::Data::Payload payload;
        payload.action = "ExecuteExchange";
        payload.code = line.need.Code;
        payload.volume = line.need.Count;
        payload.gem_purchase = gem.ResultPurchase();
        payload.gem_nonpurchase = gem.ResultNonPurchase();
        publishBehavior(payload);
    }
    return true;
}

// Exchanges crystals for coins or for one ticket kind: Purchase is the price and Count the amount
// received.
bool User::ExecuteExchange(const ::Data::Store& store) {
    std::optional<std::size_t> ticket;
    if (store.Category == ::Data::StoreCategory::Ticket) {
        // A ticket product must name one of the four kinds: refused before
        // anything is taken.
        ticket = TicketIndex(store.Code);
        if (!ticket) return false;
    } else if (store.Category != ::Data::StoreCategory::Coin) {
        // Any other category is refused without publishing an error, unlike a crystal shortfall.
        return false;
    }

    if (gem_ < store.Purchase) {
        publishException(Tarvel::NotGemException());
        return false;
    }
    const ::Data::Property gem = gem_ - store.Purchase;
    ::Data::Property credited = ticket ? ticketAt(*ticket) : coin_;
    // The amount goes to the purchased part of the balance, whereas CompleteQuest adds quest coins
    // to the non-purchased part. It is computed before the crystals are stored, so a failing
    // addition takes nothing.
    credited.SetPurchase(CheckedAdd(credited.Purchase(), store.Count));

    SetGem(gem);
    if (ticket)
        setTicketAt(*ticket, credited);
    else
        SetCoin(credited);

    ::Data::Payload payload;
    payload.action = "ExecuteExchange";
    payload.code = store.Code;
    // The record's volume is the crystals paid, not the coins or tickets received.
    payload.volume = static_cast<std::int32_t>(store.Purchase);
    payload.gem_purchase = gem.ResultPurchase();
    payload.gem_nonpurchase = gem.ResultNonPurchase();
    publishBehavior(payload);
    return true;
}

}  // namespace Data
