// Wagon sale slots: loading an empty slot and collecting a sold one.
#include <limits>

#include "data/GameState.h"
#include "data/player/User.h"
#include "platform/base/Errors.h"
#include "platform/base/Numeric.h"

namespace Data {

using platform::CheckedAdd;

void User::ExecuteWagon(std::int32_t index, const ::Data::UserItem& item, std::int32_t saleCount,
                        bool lastItemException) {
    if (!wagon_) throw platform::ArgumentOutOfRangeException("index");
    ::Data::Wagon slot = wagon_->Get(index);
    // Only an empty slot takes a load: a slot on sale or sold still holds the
    // player's goods or proceeds.
    if (slot.State != ::Data::WagonState::None) throw Tarvel::NotStateException();
    const auto row = Tarvel::GameState::GetItem(item.Code);
    if (!row) throw Tarvel::NotItemCodeException();

    ExecuteItemUse(item.Code, saleCount, lastItemException);

    slot.Code = item.Code;
    slot.Count = saleCount;
    slot.Coin = row->SaleCoin;
    slot.CreatedTime = Tarvel::CoreEx::UnixTime(Tarvel::DateTime::UtcNow());
    slot.State = ::Data::WagonState::Shipping;
    wagon_->Set(index, slot);
}

std::optional<::Data::PresentResult> User::ExecuteWagonSold(std::int32_t index) {
    if (!wagon_) throw platform::ArgumentOutOfRangeException("index");
    ::Data::Wagon slot = wagon_->Get(index);
    if (slot.State != ::Data::WagonState::Sold) return std::nullopt;

    // Every amount is worked out before anything is stored.
    const std::int64_t proceeds = slot.Sale();
    if (proceeds < std::numeric_limits<std::int32_t>::min() ||
        proceeds > std::numeric_limits<std::int32_t>::max())
        throw platform::OverflowException("Proceeds outside the 32-bit range");
    ::Data::Property coin = coin_;
    coin.SetNonPurchase(CheckedAdd(coin.NonPurchase(), proceeds));

    slot.State = ::Data::WagonState::None;
    wagon_->Set(index, slot);
    SetCoin(coin);
    return ::Data::PresentResult{Tarvel::String("coin"), static_cast<std::int32_t>(proceeds)};
}

}  // namespace Data
