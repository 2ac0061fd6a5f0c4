// Wagon trade, gacha draws and account transfer.
#include <numeric>

#include "core/DataManager.h"
#include "core/net/NetworkManager.h"
#include "foundation/Exceptions.h"
#include "platform/base/Errors.h"
#include "platform/engine/Log.h"
#include "serialization/Serializer.h"

namespace Tarvel {

using platform::rx::Observable;
using platform::rx::Subject;

namespace {

std::int64_t Stock(const std::vector<::Data::UserItem>& items) {
    std::int64_t sum = 0;
    for (const auto& i : items) sum += i.Count;
    return sum;
}

// The local checks of a trade; the first failure is thrown.
void CheckTrade(const ::Data::User& owner, const ::Data::Wagon& wagon) {
    const ::Data::Property coin = owner.Coin();
    if (coin.Purchase() + coin.NonPurchase() < wagon.Sale()) throw NotCoinException();
    const auto item = DataManager::GetItem(wagon.Code);
    if (!item) throw NotItemCodeException();
    switch (item->SaveCategory) {
        case ::Data::SaveCategory::Warehouse:
            if (Stock(owner.WarehouseItem()) + wagon.Count > owner.MaxWarehouse())
                throw MaxWarehouseException();
            break;
        case ::Data::SaveCategory::Silo:
            if (Stock(owner.SiloItem()) + wagon.Count > owner.MaxSilo()) throw MaxSiloException();
            break;
        default:
            throw NotItemCodeException();
    }
}

}  // namespace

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
        Release("Trade");
        subject.OnError(std::current_exception());
        return Held(subject);
    }
    ::Data::Post post;
    post.UserId = Other ? Other->Id() : 0;
    post.Index = index;
    post.Target = ::Data::PostTarget::Wagon;
    auto fail = [this, subject](std::exception_ptr e) {
        Release("Trade");
        subject.OnError(e);
    };
    userUpload().ObserveOnMainThread().Subscribe(
        [](const Unit&) {}, fail,
        [this, subject, fail, post, progress] {
            if (tradeTask) tradeTask->Dispose();
            tradeTask = NetworkManager::Instance()
                            .Trade(MessagePackSerializer::Serialize(post), progress)
                            .Do([this](const HTTPResponse& r) { Load(r.Bytes, Owner); })
                            .Subscribe([](const HTTPResponse&) {},
                                       [fail](std::exception_ptr e) {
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
            auto result = std::make_shared<std::optional<::Data::GachaResult>>();
            gachaTask =
                NetworkManager::Instance()
                    .Gacha(category, count, progress)
                    .Do([this, result, category](const HTTPResponse& r) {
                        auto decoded = ObservableHttp::ReadReply(r.Url, [&] {
                            return MessagePackSerializer::Deserialize<::Data::GachaResult>(r.Bytes);
                        });
                        Owner->ExecuteGacha(decoded, category);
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
