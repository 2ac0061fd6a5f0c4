// Finishing construction and production early for crystals, and starting the
// one-per-farm producers and the mission board for coins.
#include <algorithm>

#include "data/DataEx.h"
#include "data/GameState.h"
#include "data/player/User.h"
#include "platform/base/Errors.h"
#include "platform/base/Numeric.h"

namespace Data {

namespace {

// Each operation works from the placed object at an index, prices the change, checks the balance,
// stores the lowered balance, logs a record and only then writes the new finish time. Too few
// crystals are published as an error and give nullopt, while too few coins are thrown. Finishing
// means moving FixTime to the current Unix second; the finishing operations write no state flag
// beside it.
std::int64_t NowUnix() {
    return Tarvel::CoreEx::UnixTime(Tarvel::DateTime::UtcNow());
}

// The crystals that finish a remaining fraction of a duration at once: the
// fraction times the finish-now rate, up to the next whole crystal. No time
// remains for a duration of 0 or less, and a negative rate costs nothing.
std::int32_t FinishPrice(double countdown, std::int32_t fixSecond, std::int64_t fixGem) {
    // The negated comparison also catches a NaN fraction, which countdown <= 0 would let through
    // to the rounding.
    if (fixSecond <= 0 || !(countdown > 0) || fixGem <= 0) return 0;
    // With 900 of 3600 seconds left and a rate of 10, 0.25 x 10 = 2.5 costs 3 crystals. A single
    // second left still costs 1.
    return platform::CheckedCeiling<std::int32_t>(countdown * static_cast<double>(fixGem));
}

// Seconds left of a duration as its remaining fraction; 0 once done.
double Fraction(const Tarvel::TimeSpan& left, std::int32_t fixSecond) {
    const double seconds = left.TotalSeconds();
    if (fixSecond <= 0 || !(seconds > 0)) return 0;
    return seconds / static_cast<double>(fixSecond);
}

}  // namespace

// Finishes the placed object itself rather than one of its slots. With no time left the price is
// 0, and the call still logs a record and sets FixTime to now.
std::optional<::Data::CostResult> User::ExecuteAbbreviated(std::int32_t index) {
    ::Data::UserItem placed = placedObject(index);
    const auto row = placed.Item();
    if (!row) throw platform::InvalidOperationException("The placed object has no item row");
    const std::int32_t price =
        FinishPrice(Fraction(placed.TimeLimit(), row->FixSecond), row->FixSecond, row->FixGem);

    if (gem_ < price) {
        publishException(Tarvel::NotGemException());
        return std::nullopt;
    }
    const ::Data::Property gem = gem_ - price;
    SetGem(gem);

    ::Data::Payload payload;
    payload.action = "ExecuteAbbreviated";
    payload.code = placed.Code;
    payload.volume = 0;
    payload.gem_purchase = gem.ResultPurchase();
    payload.gem_nonpurchase = gem.ResultNonPurchase();
    publishBehavior(payload);

    // placed is a local copy, so the new time reaches the farm only through the Set that follows.
    placed.FixTime = NowUnix();
    mapping_->Set(index, placed);
    return ::Data::CostResult{::Cost::GEM, price, 0};
}

// Finishes one crafting slot, or all of them with isAll, for the price of the named slot alone.
// Without isAll, isOnly decides whether the other slots keep their times or move earlier by the
// same amount.
std::optional<::Data::CostResult> User::ExecuteAbbreviated(std::int32_t index, std::int32_t slot,
                                                           bool isAll, bool isOnly) {
    const ::Data::UserItem placed = placedObject(index);
    if (slot < 0 || static_cast<std::size_t>(slot) >= Tarvel::Length(placed.Craftings))
        throw platform::ArgumentOutOfRangeException("slot");
    // The list is shared with the stored object: writing through slots changes it in place even
    // though placed is const. That is why no Set follows and the mapping is published by hand at
    // the end.
    auto& slots = *placed.Craftings;
    const ::Data::UserCrafting t = slots[static_cast<std::size_t>(slot)];

    std::int32_t price = 0;
    // Recipe and item row are looked up only while time is left, so a finished slot costs 0 and
    // needs no row.
    if (t.TimeLimit().TotalSeconds() > 0) {
        const ::Data::Crafting recipe = t.Crafting();
        const auto row = Tarvel::GameState::GetItem(recipe.Code);
        if (!row) throw platform::InvalidOperationException("The product has no item row");
        price =
            FinishPrice(Fraction(t.TimeLimit(), recipe.FixSecond), recipe.FixSecond, row->FixGem);
    }

    if (gem_ < price) {
        publishException(Tarvel::NotGemException());
        return std::nullopt;
    }
    const ::Data::Property gem = gem_ - price;
    SetGem(gem);

    ::Data::Payload payload;
    payload.action = "ExecuteAbbreviated";
    payload.volume = 0;
    payload.gem_purchase = gem.ResultPurchase();
    payload.gem_nonpurchase = gem.ResultNonPurchase();
    publishBehavior(payload);

    if (isAll) {
        const std::int64_t now = NowUnix();
        // One clock reading serves all slots, so they end on the same second; slots that were
        // already done move to it too.
        for (auto& s : slots) s.FixTime = now;
    } else {
        // Taken from the finish time before the change. With a finish at 1000 and now at 700,
        // saved is 300, and another slot due at 1600 moves to 1300.
        const std::int64_t saved = t.FixTime - NowUnix();
        if (saved > 0) {
            slots[static_cast<std::size_t>(slot)].FixTime = NowUnix();
            if (!isOnly)
                for (std::size_t i = 0; i < slots.size(); ++i)
                    if (i != static_cast<std::size_t>(slot)) slots[i].FixTime -= saved;
        }
    }
    publish(Target::Mapping);
    return ::Data::CostResult{::Cost::GEM, price, 0};
}

void User::StartUnique(std::int32_t index, std::int32_t state) {
    ::Data::UserItem placed = placedObject(index);
    const auto row = placed.Item();
    if (!row) throw platform::InvalidOperationException("The placed object has no item row");
    // A negative price is never subtracted.
    const std::int64_t price = std::max<std::int64_t>(0, row->Coin);
    if (coin_ < price) throw Tarvel::NotCoinException();
    const ::Data::Property coin = coin_ - price;
    SetCoin(coin);

    // The row gives the finish as a date-time; FixTime is kept in Unix seconds.
    placed.FixTime = Tarvel::CoreEx::UnixTime(Tarvel::DataEx::FixTime(*row));
    placed.State = state;
    mapping_->Set(index, placed);

    ::Data::Payload payload;
    payload.action = "StartUnique";
    payload.code = placed.Code;
    payload.volume = 0;
    payload.coin_purchase = coin.ResultPurchase();
    payload.coin_nonpurchase = coin.ResultNonPurchase();
    publishBehavior(payload);
}

}  // namespace Data
