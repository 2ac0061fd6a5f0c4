/*
 * Connects the screens to the game's managers through one shared table of replaceable functions.
 * InstallDefaults fills the table with functions that reach the data, network and audio managers
 * when they are called, not when they are installed. The free functions at the end go through the
 * table and treat an empty entry as nothing to do, returning null or an empty stream where a
 * result is expected, so they can be called before the table is filled.
 */
#include "ui/framework/FlowServices.h"

#include "core/DataManager.h"
#include "core/MasterData.h"
#include "core/audio/AudioManager.h"
#include "core/net/NetworkManager.h"
#include "platform/base/Log.h"
#include "platform/engine/Application.h"

namespace Tarvel::UI {

FlowServices& FlowServices::Get() {
    static FlowServices s;
    return s;
}

void FlowServices::InstallDefaults() {
    // Overwrites the entries it sets, so a replacement for one of them has to be put in after this
    // call.
    auto& s = Get();
    s.Owner = [] { return DataManager::Instance().Owner; };
    s.Manifest = [](std::int64_t id, Progress p) {
        return DataManager::Instance().Manifest(id, std::move(p));
    };
    s.AssetCount = []() -> std::optional<std::size_t> {
        const auto& list = DataManager::Instance().AssetList();
        // No value means there is no list yet, which differs from a count of 0 for a list that is
        // there and empty.
        if (!list) return std::nullopt;
        return list->size();
    };
    s.ReAssetList = [] { DataManager::Instance().ReAssetList(); };
    s.ResetAssetList = [] { DataManager::Instance().ResetAssetList(); };
    s.AssetLoad = [](Progress p) {
        const auto& list = DataManager::Instance().AssetList();
        // Here a list that is not there is passed on as an empty one.
        return NetworkManager::Instance().AssetLoad(list ? *list : std::vector<::Data::Asset>{},
                                                    std::move(p));
    };
    s.Login = [](Progress p) { return DataManager::Instance().Login(std::move(p)); };
    s.Validate = [](Progress p) { return NetworkManager::Instance().Validate(std::move(p)); };
    s.ValidateTexts = [](const std::string& name, const std::string& nick,
                         const std::string& message) {
        auto owner = DataManager::Instance().Owner;
        // Without a record there is nowhere to put the texts, so the plain request is made.
        if (!owner) return NetworkManager::Instance().Validate();
        // The request body is taken when the request is made: the texts are in
        // the record for that moment only, with no change topic published, so
        // that no change snapshot of them is written before the server agrees.
        const auto oldName = owner->Name(), oldNick = owner->NickName(),
                   oldMessage = owner->Message();
        // The earlier value is kept rather than assumed false, so that a load already under way
        // stays marked as one.
        const bool wasLoading = DataManager::isLoad;
        DataManager::isLoad = true;
        owner->SetName(String(name));
        owner->SetNickName(String(nick));
        owner->SetMessage(String(message));
        auto request = NetworkManager::Instance().Validate();
        // The old texts go back before the flag does; in the other order, restoring them could
        // publish the very changes this avoids.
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
        // A category can be present with no rows, so the map not being empty is not enough.
        for (const auto& [category, rows] : DataManager::Instance().LoginBonus)
            if (!rows.empty()) return true;
        return false;
    };
    s.ChangeScene = [](SceneName scene, bool force, platform::engine::LoadMode mode,
                       std::optional<SceneName> back) {
        return DataManager::Instance().ChangeScene(scene, true, force, mode, back);
    };
    s.Restore = [](platform::codec::Bytes code) {
        return DataManager::Instance().Restore(std::move(code));
    };
    s.CacheClear = [] { DataManager::CacheClear(); };
    s.Actors = [] {
        std::vector<::Data::Hero> out;
        // A failure while reading the table is logged and the heroes gathered so far are returned,
        // so the caller gets a list, perhaps an empty one, and not an exception.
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
        const auto it = all.find(c);
        // A category without an entry gives an empty list, so callers need no separate test.
        return it == all.end() ? std::vector<::Data::Banner>{} : it->second;
    };
    s.Version = [] { return platform::engine::Application::Version(); };
    s.BGM = [](const std::string& n) { AudioManager::Instance().BGM(n); };
    s.BgmStop = [] { AudioManager::Instance().bgmStop(); };
    s.BgmPlay = [] { AudioManager::Instance().bgmPlay(); };
    s.SE = [](const std::string& n) { AudioManager::Instance().SE(n); };
    s.LoadClip = [](const std::string& n) { return AudioManager::LoadClip(n); };
    s.PlayVoice = [](const std::shared_ptr<platform::audio::AudioClip>& c) {
        return AudioManager::Instance().PlayVoice(c);
    };
}

void PlayBGM(const std::string& name) {
    if (auto& f = FlowServices::Get().BGM) f(name);
}

void PlaySE(const std::string& name) {
    if (auto& f = FlowServices::Get().SE) f(name);
}

platform::rx::Observable<bool> PlayVoiceClip(
    const std::shared_ptr<platform::audio::AudioClip>& clip) {
    auto& f = FlowServices::Get().PlayVoice;
    // A null clip is accepted, so the result of VoiceClip can be passed straight in; the stream
    // then ends without a value.
    if (!clip || !f) return platform::rx::Empty<bool>();
    return f(clip);
}

std::shared_ptr<platform::audio::AudioClip> VoiceClip(const std::string& name) {
    auto& f = FlowServices::Get().LoadClip;
    return f ? f(name) : nullptr;
}

// Returns null when no Owner function is installed or when it has no record to give, so test the
// result before use.
std::shared_ptr<::Data::User> OwnRecord() {
    auto& s = FlowServices::Get();
    return s.Owner ? s.Owner() : nullptr;
}

void GoToScene(SceneName scene, bool force) {
    auto& s = FlowServices::Get();
    if (s.ChangeScene)
        s.ChangeScene(scene, force, platform::engine::LoadMode::Single, std::nullopt).Subscribe();
}

}  // namespace Tarvel::UI
