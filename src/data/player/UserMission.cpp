// The mission board: drawing missions, fulfilling offer lines, departures and
// renewals.
#include <limits>

#include "data/CoreServices.h"
#include "data/player/Guid.h"
#include "data/player/User.h"
#include "foundation/Define.h"
#include "platform/base/Errors.h"
#include "platform/base/Format.h"
#include "platform/base/Numeric.h"

namespace Data {

using platform::CheckedAdd;

namespace {

constexpr std::int64_t kRenewPrice = 4;

// The cache key of the multi quest table.
std::string MultiTableSign() {
    return Tarvel::CoreServices::Get()->Sign(platform::Format(
        "Mission/{0}.bytes", Tarvel::CoreServices::Get()->Name(::Data::MissionCategory::Multi)));
}

// Unix seconds of now plus a number of seconds (range-checked).
std::int64_t UnixAfter(double seconds) {
    const auto ticks = platform::CheckedTruncate<std::int64_t>(
        seconds * static_cast<double>(Tarvel::TimeSpan::TicksPerSecond));
    return Tarvel::CoreEx::UnixTime(Tarvel::DateTime::UtcNow() +
                                    Tarvel::TimeSpan::FromTicks(ticks));
}

// The bits of offer line i: 1 << (i mod 32) as a 32-bit value, sign-extended.
std::int64_t LineMask(std::size_t i) {
    const auto bit = static_cast<std::int32_t>(1u << (i % 32));
    return static_cast<std::int64_t>(bit);
}

bool IsFulfilled(std::int64_t operationCount, std::size_t i) {
    const std::int64_t mask = LineMask(i);
    return (operationCount & mask) == mask;
}

const ::Data::UserCrafting& FirstSlot(const ::Data::UserItem& board) {
    if (Tarvel::Length(board.Craftings) == 0)
        throw platform::InvalidOperationException("The mission board holds no mission");
    return board.Craftings->front();
}

}  // namespace

::Data::UserCrafting User::newMission(double addSeconds) {
    const auto table = Tarvel::CoreServices::Get()->LoadMission(::Data::MissionCategory::Multi);
    std::vector<::Data::Quest> rows;
    if (table)
        for (const auto& row : *table)
            if (row.Lv == lv_.Lv) rows.push_back(row);
    const ::Data::Quest pick = Tarvel::CoreEx::RandomElementAt(rows);

    ::Data::UserCrafting slot;
    slot.Id = NewTimeGuid();
    slot.Serialize = pick.Serialize();
    slot.FixTime = UnixAfter(static_cast<double>(Tarvel::Define::MissionStartSecond) + addSeconds);
    slot.State = 0;
    slot.IsBooking = false;
    return slot;
}

void User::OpenMission(std::int32_t index) {
    if (index == -1) return;
    ::Data::UserItem board = placedObject(index);
    const auto row = board.Item();
    if (!row) throw platform::InvalidOperationException("The mission board has no item row");
    SetExp(CheckedAdd(exp_, row->FixExp));

    try {
        ::Data::UserCrafting slot = newMission(0);
        if (!board.Craftings) board.Craftings = Tarvel::MakeArray<::Data::UserCrafting>();
        board.Craftings->push_back(std::move(slot));
    } catch (const std::exception&) {
        publishException(Tarvel::BadDataException(MultiTableSign()));
    }
    mapping_->Set(index, board);
}

void User::ExecuteOffer(std::int32_t index, std::int32_t key, bool lastItemException) {
    ::Data::UserItem board = placedObject(index);
    if (key < 0) throw platform::ArgumentOutOfRangeException("key");
    const auto k = static_cast<std::size_t>(key);
    if (IsFulfilled(board.OperationCount, k)) return;

    const ::Data::Quest mission = FirstSlot(board).Quest();
    if (k >= Tarvel::Length(mission.Offer)) throw platform::ArgumentOutOfRangeException("key");
    const ::Data::Gift line = (*mission.Offer)[k];

    ExecuteItemUse(line.Code, line.Count, lastItemException);

    board.OperationCount |= LineMask(k);
    mapping_->Set(index, board);

    ::Data::Property coin = coin_;
    coin.SetNonPurchase(CheckedAdd(coin.NonPurchase(), line.Coin));
    SetCoin(coin);
    SetExp(CheckedAdd(exp_, line.Exp));
}

std::optional<::Data::MissionResult> User::DeliveryMission(std::int32_t index, double nextSeconds) {
    if (index == -1) return std::nullopt;
    ::Data::UserItem board = placedObject(index);
    const ::Data::Quest mission = FirstSlot(board).Quest();

    bool fulfilled = true;
    for (std::size_t i = 0; i < Tarvel::Length(mission.Offer); ++i)
        if (!(*mission.Offer)[i].Code.IsNullOrEmpty() && !IsFulfilled(board.OperationCount, i))
            fulfilled = false;

    // The cleared mask and the return time are in place before anything is
    // paid, so a reward step that fails (a level-up among them) can never pay
    // this mission twice; the next mission is drawn after the rewards, at the
    // level they reach.
    board.FixTime = UnixAfter(nextSeconds);
    board.OperationCount = 0;
    // The board's writes of one departure report Mapping once, at its end (or
    // when a reward step fails), so one snapshot is written for them.
    mapping_->SetWithoutCallback(index, board);

    std::optional<::Data::MissionResult> result;
    try {
        if (fulfilled) {
            result = ::Data::MissionResult{Tarvel::String(""), mission.Exp, mission.Coin};
            // Experience first: coins granted by a level-up stay in the balance
            // that the mission's coins are then added to.
            SetExp(CheckedAdd(exp_, mission.Exp));
            ::Data::Property coin = coin_;
            coin.SetNonPurchase(CheckedAdd(coin.NonPurchase(), mission.Coin));
            SetCoin(coin);
            if (!mission.Present.Code.IsNullOrEmpty()) {
                userItemUpdate(mission.Present.Code, mission.Present.Count, true);
                result->bonusItem = mission.Present.Code;
            }
        }
    } catch (...) {
        publish(Target::Mapping);
        throw;
    }

    // The next mission into slot 0; a failed draw keeps the old one.
    try {
        ::Data::UserItem drawn = placedObject(index);
        const ::Data::UserCrafting next = newMission(nextSeconds);
        // A new slot list: the old one may be shared with copies of the board.
        drawn.Craftings = Tarvel::MakeArray<::Data::UserCrafting>(*drawn.Craftings);
        (*drawn.Craftings)[0] = next;
        mapping_->SetWithoutCallback(index, drawn);
    } catch (const std::exception&) {
        publishException(Tarvel::BadDataException(MultiTableSign()));
    }
    publish(Target::Mapping);
    return result;
}

bool User::ExecuteRenewMission(std::int32_t index) {
    ::Data::UserItem board = placedObject(index);
    // The mission must exist before anything is charged.
    ::Data::UserCrafting slot = FirstSlot(board);
    if (gem_ < kRenewPrice) {
        publishException(Tarvel::NotGemException());
        return false;
    }
    const ::Data::Property gem = gem_ - kRenewPrice;
    SetGem(gem);

    ::Data::Payload payload;
    payload.action = "ExecuteRenewMission";
    payload.code = "";
    payload.volume = 0;
    payload.gem_purchase = gem.ResultPurchase();
    payload.gem_nonpurchase = gem.ResultNonPurchase();
    publishBehavior(payload);

    slot.FixTime = UnixAfter(static_cast<double>(Tarvel::Define::MissionStartSecond));
    (*board.Craftings)[0] = slot;
    board.FixTime = 0;
    mapping_->Set(index, board);
    return true;
}

}  // namespace Data
