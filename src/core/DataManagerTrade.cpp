// Wagon trade, gacha draws and account transfer.
#include <array>
#include <numeric>

#include "core/DataManager.h"
#include "core/net/NetworkManager.h"
#include "foundation/Exceptions.h"
#include "platform/base/Errors.h"
#include "platform/base/Log.h"
#include "serialization/Serializer.h"

namespace Tarvel {

using platform::rx::Observable;
using platform::rx::Subject;

namespace {

// Runs three exchanges with the server: a wagon trade, a gacha draw and an account transfer. Each
// claims its named slot with TryProcess, gives it back with Release when it ends either way, and
// reports through a subject that is returned by way of Held. Trade and Gacha wait for userUpload
// to complete before they send anything, while Restore sends at once. The replies change the
// player's record: Trade and Restore hand the bytes to Load, and Gacha applies the decoded result
// through ExecuteGachaAtOnce. These changes are made before the subject signals success, so
// subscribers find the new state in Owner.
std::int64_t Stock(const std::vector<::Data::UserItem>& items) {
    std::int64_t sum = 0;
    for (const auto& i : items) sum += i.Count;
    return sum;
}

// The local checks of a trade; the first failure is thrown.
void CheckTrade(const ::Data::User& owner, const ::Data::Wagon& wagon) {
    const ::Data::Property coin = owner.Coin();
    // Both kinds of coin count together and an exact match is enough: 30 purchased and 70 others
    // pay a price of 100, but not 101. The price is tested before the item code, so a wagon
    // failing both reports the coins.
    if (coin.Purchase() + coin.NonPurchase() < wagon.Sale()) throw NotCoinException();
    const auto item = DataManager::GetItem(wagon.Code);
    if (!item) throw NotItemCodeException();
    switch (item->SaveCategory) {
        case ::Data::SaveCategory::Warehouse:
            // Stock adds up the counts of the entries, not the number of entries. With 95 units
            // held and a limit of 100, a wagon of 5 still fits and one of 6 throws.
            if (Stock(owner.WarehouseItem()) + wagon.Count > owner.MaxWarehouse())
                throw MaxWarehouseException();
            break;
        case ::Data::SaveCategory::Silo:
            if (Stock(owner.SiloItem()) + wagon.Count > owner.MaxSilo()) throw MaxSiloException();
            break;
        default:
            // An item kept anywhere but the warehouse or the silo cannot be traded, and it fails
            // with the same exception as an unknown code.
            throw NotItemCodeException();
    }
}

// The draw is taken in as one change: its topics are published once all of it
// is in the record, so the first snapshot written after the reply already holds
// the crystals and every drawn item. A stop part-way through never leaves a
// snapshot charged for only part of the draw (the server delivers a draw that
// no later snapshot shows at the next login).
void ExecuteGachaAtOnce(::Data::User& owner, const ::Data::GachaResult& result,
                        ::Data::GachaCategory category) {
    // These values are read before the draw because ExecuteGacha changes the record, and the
    // comparisons further down need the earlier state.
    const auto coin = owner.Coin();
    const auto exp = owner.Exp();
    const auto lv = owner.Lv();
    const auto nextLv = owner.NextLv();
    const std::array<::Data::Property, 4> tickets = {owner.TicketA(), owner.TicketB(),
                                                     owner.TicketC(), owner.TicketD()};
    GameState::isLoad = true;
    try {
        owner.ExecuteGacha(result, category);
    } catch (...) {
        // The flag lives outside this function, so it must be lowered on the failing path too. The
        // rethrow then skips the publishing, and no topic goes out for a failed draw.
        GameState::isLoad = false;
        throw;
    }
    GameState::isLoad = false;
    const auto& topics = owner.ObserveProperty();
    if (!topics) return;
    using T = ::Data::User::Target;
    // These four topics go out after each successful draw without a comparison. The ones added
    // below go out only when their value differs from the one read beforehand.
    std::vector<T> changed = {T::Gem, T::Item, T::Reader, T::Badges};
    if (!(owner.Coin() == coin)) changed.push_back(T::Coin);
    if (owner.Exp() != exp) changed.push_back(T::Exp);
    if (!(owner.Lv() == lv)) changed.push_back(T::Lv);
    if (owner.NextLv() != nextLv) changed.push_back(T::NextLv);
    if (!(tickets == std::array<::Data::Property, 4>{owner.TicketA(), owner.TicketB(),
                                                     owner.TicketC(), owner.TicketD()}))
        changed.push_back(T::Ticket);
    for (const T topic : changed) topics->OnNext(topic);
}

}  // namespace

// Failures of the local checks are not thrown at the caller but arrive as an error on the returned
// stream, just like failures of the upload or the request. The wagon serves only for these checks;
// the server is told the index.
Observable<DataManager::Unit> DataManager::Trade(std::int32_t index, const ::Data::Wagon& wagon,
                                                 Progress progress) {
    UnitSubject subject;
    if (!TryProcess("Trade")) {
        subject.OnError(ProcessedException());
        return Held(subject);
    }
    platform::engine::Log::Info("user trade start");
    try {
        if (!Owner) throw platform::InvalidOperationException("no own record");
        CheckTrade(*Owner, wagon);
    } catch (...) {
        // The slot was claimed above, so it has to be given back here as well, or this failed
        // check would keep it taken.
        Release("Trade");
        subject.OnError(std::current_exception());
        return Held(subject);
    }
    ::Data::Post post;
    // The user id is fixed now and travels in a copy of the post, so a change of Other during the
    // upload does not redirect the trade. Without an Other record the id is 0.
    post.UserId = Other ? Other->Id() : 0;
    post.Index = index;
    post.Target = ::Data::PostTarget::Wagon;
    // Shared by the upload and the request. The slot is released before the error is delivered, so
    // a subscriber may start another trade from its error handler.
    auto fail = [this, subject](std::exception_ptr e) {
        Release("Trade");
        subject.OnError(e);
    };
    // The request is built in the completion callback, so a failed upload goes to fail and no
    // trade is sent.
    userUpload().ObserveOnMainThread().Subscribe(
        [](const Unit&) {}, fail,
        [this, subject, fail, post, progress] {
            if (tradeTask) tradeTask->Dispose();
            tradeTask = NetworkManager::Instance()
                            .Trade(MessagePackSerializer::Serialize(post), progress)
                            .Do([this](const HTTPResponse& r) { Load(r.Bytes, Owner); })
                            .Subscribe([](const HTTPResponse&) {},
                                       [fail](std::exception_ptr e) {
                                           // Rethrowing is the way to reach the message inside an
                                           // exception_ptr. An exception not derived from
                                           // std::exception is left out of the log but is still
                                           // passed to fail.
                                           try {
                                               std::rethrow_exception(e);
                                           } catch (const std::exception& x) {
                                               platform::engine::Log::Error(
                                                   std::string("load error:") + x.what());
                                           } catch (...) {
                                           }
                                           fail(e);
                                       },
                                       [this, subject] {
                                           Release("Trade");
                                           subject.OnCompleted();
                                       });
        });
    return Held(subject);
}

Observable<::Data::GachaResult> DataManager::Gacha(::Data::GachaCategory category,
                                                   std::int32_t count, Progress progress) {
    Subject<::Data::GachaResult> subject;
    if (!TryProcess("Gacha")) return Held(subject);
    auto fail = [this, subject](std::exception_ptr e) {
        Release("Gacha");
        subject.OnError(e);
    };
    userUpload().ObserveOnMainThread().Subscribe(
        [](const Unit&) {}, fail,
        [this, subject, fail, category, count, progress] {
            if (gachaTask) gachaTask->Dispose();
            // The reply step fills this holder and the completion step reads it, so both lambdas
            // share it. It stays empty if the request completes without a reply, and the subject
            // then completes without a value.
            auto result = std::make_shared<std::optional<::Data::GachaResult>>();
            gachaTask =
                NetworkManager::Instance()
                    .Gacha(category, count, progress)
                    .Do([this, result, category](const HTTPResponse& r) {
                        auto decoded = ObservableHttp::ReadReply(r.Url, [&] {
                            return MessagePackSerializer::Deserialize<::Data::GachaResult>(r.Bytes);
                        });
                        // The record takes in the draw before the result is stored for the
                        // subscriber; if applying it throws, the holder stays empty.
                        ExecuteGachaAtOnce(*Owner, decoded, category);
                        *result = std::move(decoded);
                    })
                    .Subscribe([](const HTTPResponse&) {}, fail,
                               [this, subject, result] {
                                   Release("Gacha");
                                   if (*result) subject.OnNext(**result);
                                   subject.OnCompleted();
                               });
        });
    return Held(subject);
}

// Replaces the local account with the one in the reply. No upload comes first, unlike in Trade and
// Gacha.
Observable<DataManager::Unit> DataManager::Restore(platform::codec::Bytes data) {
    UnitSubject subject;
    if (!TryProcess("Restore")) {
        subject.OnError(ProcessedException());
        return Held(subject);
    }
    if (restoreTask) restoreTask->Dispose();
    restoreTask = NetworkManager::Instance()
                      .Restore(std::move(data))
                      .Do([this](const HTTPResponse& r) {
                          ObservableHttp::ReadReply(r.Url, [&] {
                              // The decoded record is only tested here and then dropped. The test
                              // must come before DeleteSnapshots and Load, so that a reply without
                              // a player record leaves the snapshots and Owner as they were.
                              if (!::Data::User::Deserialize(r.Bytes, false))
                                  throw platform::FormatException("no player record");
                          });
                          Release("Restore");
                          // Snapshots of the replaced account must never be
                          // uploaded under the transferred one.
                          DeleteSnapshots();
                          Load(r.Bytes, Owner);
                          assetList.reset();
                      })
                      .Subscribe([](const HTTPResponse&) {},
                                 [this, subject](std::exception_ptr e) {
                                     Release("Restore");
                                     subject.OnError(e);
                                 },
                                 [subject] { subject.OnCompleted(); });
    return Held(subject);
}

}  // namespace Tarvel
