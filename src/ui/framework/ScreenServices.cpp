/*
 * Holds the one shared table of services and fills the title road's part of it. InstallTitleRoad
 * stores lambdas that look the managers up when they are called, so installing by itself touches
 * no manager. It must run before a screen uses these members, because calling an empty
 * std::function throws. Running it again overwrites replacements made in the meantime.
 */
#include "ui/framework/ScreenServices.h"

#include "core/DataManager.h"
#include "core/MasterData.h"
#include "core/net/NetworkManager.h"
#include "platform/base/Log.h"
#include "platform/engine/Application.h"

namespace Tarvel::UI {

ScreenServices& ScreenServices::Get() {
    // Built at the first call, so the table is ready whatever the order of start-up code.
    static ScreenServices s;
    return s;
}

void ScreenServices::InstallTitleRoad() {
    auto& s = Get();
    s.Manifest = [](std::int64_t id, Progress p) {
        return DataManager::Instance().Manifest(id, std::move(p));
    };
    s.AssetCount = []() -> std::optional<std::size_t> {
        const auto& list = DataManager::Instance().AssetList();
        // None means there is no list yet, while 0 means a list with nothing left to download.
        if (!list) return std::nullopt;
        return list->size();
    };
    s.ReAssetList = [] { DataManager::Instance().ReAssetList(); };
    s.ResetAssetList = [] { DataManager::Instance().ResetAssetList(); };
    s.AssetLoad = [](Progress p) {
        const auto& list = DataManager::Instance().AssetList();
        // A missing list is treated as an empty one. The conditional yields a copy, so the call is
        // not handed the manager's own list.
        return NetworkManager::Instance().AssetLoad(list ? *list : std::vector<::Data::Asset>{},
                                                    std::move(p));
    };
    s.Login = [](Progress p) { return DataManager::Instance().Login(std::move(p)); };
    s.Validate = [](Progress p) { return NetworkManager::Instance().Validate(std::move(p)); };
    s.ValidateTexts = [](const std::string& name, const std::string& nick,
                         const std::string& message) {
        auto owner = DataManager::Instance().Owner;
        // Without a record there is nowhere to put the texts, so the plain check is made.
        if (!owner) return NetworkManager::Instance().Validate();
        // The request body is taken when the request is made: the texts are in
        // the record for that moment only, with no change topic published, so
        // that no change snapshot of them is written before the server agrees.
        const auto oldName = owner->Name(), oldNick = owner->NickName(),
                   oldMessage = owner->Message();
        // The earlier value is kept and put back, so a load already under way does not lose its
        // flag.
        const bool wasLoading = DataManager::isLoad;
        DataManager::isLoad = true;
        owner->SetName(String(name));
        owner->SetNickName(String(nick));
        owner->SetMessage(String(message));
        auto request = NetworkManager::Instance().Validate();
        // The old texts return before the flag does, so that putting them back publishes no change
        // either.
        owner->SetName(oldName);
        owner->SetNickName(oldNick);
        owner->SetMessage(oldMessage);
        DataManager::isLoad = wasLoading;
        return request;
    };
    s.TakeOver = [](const HTTPResponse& r) {
        DataManager::Load(r.Bytes, DataManager::Instance().Owner);
    };
    s.ReLoadShop = [] { DataManager::ReLoadShop(); };
    s.HasLoginBonus = [] {
        for (const auto& [category, rows] : DataManager::Instance().LoginBonus)
            if (!rows.empty()) return true;
        return false;
    };
    s.Restore = [](platform::codec::Bytes code) {
        return DataManager::Instance().Restore(std::move(code));
    };
    s.CacheClear = [] { DataManager::CacheClear(); };
    s.Actors = [] {
        std::vector<::Data::Hero> out;
        // A table that fails to load is logged and the caller gets the characters gathered so far,
        // usually none, so the screens can still open.
        try {
            if (auto rows = MasterData::LoadActor())
                for (const auto& h : *rows)
                    if (h.IsDisplay) out.push_back(h);
        } catch (const std::exception& e) {
            platform::engine::Log::Error(std::string("actor table: ") + e.what());
        }
        return out;
    };
    s.Banners = [](::Data::BannerCategory c) {
        const auto& all = DataManager::Instance().Banners;
        // Uses find because the map is read through a const reference; a category the login did
        // not send gives an empty list.
        const auto it = all.find(c);
        return it == all.end() ? std::vector<::Data::Banner>{} : it->second;
    };
    s.Version = [] { return platform::engine::Application::Version(); };
}

}  // namespace Tarvel::UI
