// Login and the asset manifest.
#include <filesystem>
#include <system_error>

#include "core/DataManager.h"
#include "core/net/NetworkManager.h"
#include "data/DataExAssets.h"
#include "foundation/Exceptions.h"
#include "platform/base/Log.h"
#include "platform/engine/Application.h"
#include "serialization/Serializer.h"

namespace Tarvel {

using platform::rx::Observable;

namespace {

// An asset counts as cached when the marker file that DataEx::TouchPath names for it exists in the
// folder; the asset's own data is not opened. With the error code overload, a file system error
// reads as no marker, so the asset is listed for download again.
bool HasMarker(const ::Data::Asset& asset, const std::string& folder) {
    try {
        std::error_code ec;
        return std::filesystem::exists(DataEx::TouchPath(asset, folder), ec);
    } catch (...) {
        // A key not of the cache form never counts as cached.
        return false;
    }
}

// Keeps the order of the list and drops the assets that have a marker: of three assets with only
// the second marked, the first and third remain.
std::vector<::Data::Asset> Missing(const std::vector<::Data::Asset>& list,
                                   const std::string& folder) {
    std::vector<::Data::Asset> out;
    for (const auto& a : list)
        if (!HasMarker(a, folder)) out.push_back(a);
    return out;
}

}  // namespace

// Fetches the asset list of a chapter and leaves in assetList what the cache still lacks. The old
// list is dropped before the guard is asked, so even a refused call clears it.
Observable<DataManager::Unit> DataManager::Manifest(std::int64_t chapterId, Progress progress) {
    assetList.reset();
    UnitSubject subject;
    if (!TryProcess("Manifest")) return Held(subject);
    const std::string folder = platform::engine::Application::TemporaryCacheFolder();
    if (manifestTask) manifestTask->Dispose();
    manifestTask = NetworkManager::Instance()
                       .Manifest(chapterId, std::move(progress))
                       .Do([this, folder](const HTTPResponse& r) {
                           const auto list = NetworkManager::Decode<Array<::Data::Asset>>(r);
                           // A reply without a list stores an empty vector, not nullopt:
                           // ReAssetList and ChangeScene can then tell nothing to download from no
                           // manifest read.
                           assetList = list ? Missing(*list, folder) : std::vector<::Data::Asset>{};
                       })
                       .Subscribe([](const HTTPResponse&) {},
                                  [this, subject](std::exception_ptr e) {
                                      // The key is freed before the outcome goes out, so a
                                      // subscriber may call Manifest again from its handler.
                                      Release("Manifest");
                                      subject.OnError(e);
                                  },
                                  [this, subject] {
                                      Release("Manifest");
                                      subject.OnCompleted();
                                  });
    return Held(subject);
}

// Checks the markers again after downloads. It filters the list already held, so the list can only
// shrink; an asset dropped earlier does not come back until the next Manifest.
void DataManager::ReAssetList() {
    if (!assetList) return;
    assetList = Missing(*assetList, platform::engine::Application::TemporaryCacheFolder());
}

Observable<DataManager::Unit> DataManager::Login(Progress progress) {
    UnitSubject subject;
    if (!TryProcess("Login")) {
        subject.OnError(ProcessedException());
        return Held(subject);
    }
    platform::engine::Log::Info("user login start");
    // Cleared up front because the replies append to these lists; a login that fails early leaves
    // them empty.
    Banners.clear();
    LoginBonus.clear();
    LoginBonusOrder.clear();
    auto fail = [this, subject](std::exception_ptr e) {
        Release("Login");
        subject.OnError(e);
    };
    // The pending snapshots go up first, since the first login reply is copied over the own
    // record. A failed upload ends the login before its request is sent.
    userUpload().ObserveOnMainThread().Subscribe(
        [](const Unit&) {}, fail,
        [this, subject, fail, progress] {
            platform::engine::Log::Info("user login userUpload comp");
            // Replies are told apart by their position alone, so this count starts at 0 for each
            // login and must match the order in which NetworkManager::Login delivers them.
            auto counter = std::make_shared<int>(0);
            if (loginTask) loginTask->Dispose();
            loginTask =
                NetworkManager::Instance()
                    .Login(progress)
                    // A reply that cannot be read fails the login.
                    .Do([this, counter](const HTTPResponse& r) {
                        switch ((*counter)++) {
                            case 0:
                                Load(r.Bytes, Owner);
                                ResumeBehaviors();
                                break;
                            case 1: {
                                const auto list = NetworkManager::Decode<Array<::Data::Banner>>(r);
                                if (list)
                                    for (const auto& b : *list) Banners[b.Category].push_back(b);
                                break;
                            }
                            case 2: {
                                const auto list = NetworkManager::Decode<Array<::Data::Bonus>>(r);
                                if (list)
                                    for (const auto& b : *list) {
                                        // Asked before the line below creates the category's
                                        // entry. Bonuses of categories B, A, B give the order B,
                                        // A, which the sorted map could not tell.
                                        if (!LoginBonus.count(b.Category))
                                            LoginBonusOrder.push_back(b.Category);
                                        LoginBonus[b.Category].push_back(b);
                                    }
                                break;
                            }
                            default:
                                break;
                        }
                    })
                    .Subscribe([](const HTTPResponse&) {},
                               [fail](std::exception_ptr e) {
                                   platform::engine::Log::Error("userupdate error");
                                   fail(e);
                               },
                               [this, subject] {
                                   Release("Login");
                                   // Saved before completion is reported, so the record taken over
                                   // from the server is handed to the player file before
                                   // subscribers go on.
                                   SaveOwner();
                                   subject.OnCompleted();
                               });
        });
    return Held(subject);
}

}  // namespace Tarvel
