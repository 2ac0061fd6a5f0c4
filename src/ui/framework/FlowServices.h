#pragma once
// What the title road, the account screens and the story player's asset check
// need of the game-state manager: the manifest, the asset list and its
// download, the login, the registration check, the account transfer and the
// scene changes. RegisterScreens installs the game-state manager's operations;
// tests replace single members.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/SceneName.h"
#include "core/Screens.h"
#include "core/net/ObservableHttp.h"
#include "data/player/User.h"
#include "data/records/ServerPayload.h"
#include "data/records/Story.h"
#include "platform/audio/AudioClip.h"
#include "platform/codec/MsgPack.h"
#include "platform/engine/Scene.h"
#include "platform/rx/Observable.h"
#include "platform/rx/Unit.h"

namespace Tarvel::UI {

struct FlowServices {
    using Unit = platform::rx::Unit;
    using Done = platform::rx::Observable<Unit>;

    // The own player record.
    std::function<std::shared_ptr<::Data::User>()> Owner;
    // Fetches the asset manifest of a chapter id.
    std::function<Done(std::int64_t chapterId, Progress progress)> Manifest;
    // Entries of the asset list; none while there is no list.
    std::function<std::optional<std::size_t>()> AssetCount;
    // Drops the entries whose files are cached already.
    std::function<void()> ReAssetList;
    std::function<void()> ResetAssetList;
    // Downloads the entries of the list: one value per stored file (any
    // thread), started at the call.
    std::function<Done(Progress progress)> AssetLoad;
    // Logs in (started at the call).
    std::function<Done(Progress progress)> Login;
    // Posts the own record to the registration check.
    std::function<platform::rx::Observable<HTTPResponse>(Progress progress)> Validate;
    // Posts the own record as it would be with these three texts to the
    // registration check, leaving the record itself unchanged.
    std::function<platform::rx::Observable<HTTPResponse>(
        const std::string& name, const std::string& nickName, const std::string& message)>
        ValidateTexts;
    // Takes a server copy of the own record over.
    std::function<void(const HTTPResponse& reply)> TakeOver;
    // Rebuilds the item table from the fresh shop table.
    std::function<void()> ReLoadShop;
    // The login gave at least one login-bonus category.
    std::function<bool()> HasLoginBonus;
    std::function<Done(SceneName scene, bool force, platform::engine::LoadMode mode,
                       std::optional<SceneName> back)>
        ChangeScene;
    // Replaces the own record with the record of a transfer code (UTF-8).
    std::function<Done(platform::codec::Bytes code)> Restore;
    // Empties the downloaded-asset cache.
    std::function<void()> CacheClear;
    // The characters listed on the title, download and home screens.
    std::function<std::vector<::Data::Hero>()> Actors;
    // The banners of one category from the login's banner list.
    std::function<std::vector<::Data::Banner>(::Data::BannerCategory)> Banners;
    // The application version shown on the title.
    std::function<std::string()> Version;

    // Sound: music by name, effects by name, voice clips by name (null when
    // missing) and playing them (true while the voice plays).
    std::function<void(const std::string&)> BGM;
    std::function<void()> BgmStop, BgmPlay;
    std::function<void(const std::string&)> SE;
    std::function<std::shared_ptr<platform::audio::AudioClip>(const std::string&)> LoadClip;
    std::function<platform::rx::Observable<bool>(
        const std::shared_ptr<platform::audio::AudioClip>&)>
        PlayVoice;

    static FlowServices& Get();
    // Installs the game-state manager's operations.
    static void InstallDefaults();
};

// The own record, or null.
std::shared_ptr<::Data::User> OwnRecord();
// The sound calls, each skipped when not installed.
void PlayBGM(const std::string& name);
void PlaySE(const std::string& name);
platform::rx::Observable<bool> PlayVoiceClip(
    const std::shared_ptr<platform::audio::AudioClip>& clip);
std::shared_ptr<platform::audio::AudioClip> VoiceClip(const std::string& name);

// A scene change with the curtain, single load and no scene to go back to.
void GoToScene(SceneName scene, bool force = false);

}  // namespace Tarvel::UI
