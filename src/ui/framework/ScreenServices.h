#pragma once
// The one table of what the screens need of the game below them (see
// ScreenServices).
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/SceneName.h"
#include "core/Screens.h"
#include "core/net/ObservableHttp.h"
#include "data/player/User.h"
#include "data/records/Event.h"
#include "data/records/Item.h"
#include "data/records/ServerPayload.h"
#include "data/records/Store.h"
#include "data/records/Story.h"
#include "foundation/Exceptions.h"
#include "platform/audio/AudioClip.h"
#include "platform/base/Clock.h"
#include "platform/codec/MsgPack.h"
#include "platform/engine/Scene.h"
#include "platform/rx/Observable.h"
#include "platform/rx/Unit.h"

namespace Tarvel::UI {

// What the screens need of the game below them, in one table. The
// composition root fills it from the game-state manager and the audio manager
// (the title road's and the rewards' members through their registration);
// tests replace single members. The own record, sound and scene changes have
// one slot each here and one door each on BaseUI (Own, PlaySE...,
// ChangeScene...), which every screen, panel, dialog and cell goes through.
struct ScreenServices {
    using Unit = platform::rx::Unit;
    using Done = platform::rx::Observable<Unit>;
    using LoadMode = platform::engine::LoadMode;

    // ---- the own record ----
    // The own player record (null when there is none). Nothing in the screens
    // creates the game-state manager on its own.
    std::function<std::shared_ptr<::Data::User>()> OwnRecord;

    // ---- sound ----
    // Plays a sound effect by name.
    std::function<void(const std::string&)> PlaySE;
    // Plays a piece of music by name; stops and resumes the music.
    std::function<void(const std::string&)> PlayBgm;
    std::function<void()> BgmStop, BgmPlay;
    // Plays a voice by name; the stream reports its is-playing state.
    std::function<platform::rx::Observable<bool>(const std::string&)> PlayVoice;
    // A voice clip by name (null when missing), and playing one.
    std::function<std::shared_ptr<platform::audio::AudioClip>(const std::string&)> LoadClip;
    std::function<platform::rx::Observable<bool>(
        const std::shared_ptr<platform::audio::AudioClip>&)>
        PlayVoiceClip;

    // ---- scene changes ----
    // Changes the scene (with or without the curtain), remembering `back`.
    std::function<platform::rx::Observable<Unit>(SceneName, bool animation, bool force, LoadMode,
                                                 std::optional<SceneName> back)>
        ChangeScene;
    // Closes an added scene and returns to the one under it.
    std::function<void(SceneName)> BackScene;
    // Closes an added scene with or without the curtain; `done` runs after.
    std::function<void(SceneName, bool animation, std::function<void()> done)> PrevScene;
    // Changes to the title scene (curtain on, single load, nothing remembered).
    std::function<void()> ChangeToTop;

    // ---- the title road, the account screens and the story player's asset
    // check (ScreenServices::InstallTitleRoad fills these) ----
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

    // ---- the reward screens and dialogs (RegisterRewardScreens fills these) ----
    std::function<platform::rx::Observable<::Data::GachaResult>(::Data::GachaCategory, std::int32_t,
                                                                Progress)>
        Gacha;
    // The login bonus series still to show (the login fills it).
    std::function<std::map<::Data::BonusCategory, std::vector<::Data::Bonus>>&()> LoginBonus;
    // The categories of LoginBonus in the order the server sent them.
    std::function<std::vector<::Data::BonusCategory>()> LoginBonusOrder;
    // Opens the scene-change curtain at once.
    std::function<void()> OpenCurtain;
    // Sets the action the curtain runs once it has opened.
    std::function<void(std::function<void()>)> OnCurtainOpened;
    // Clears that action.
    std::function<void()> ClearCurtainOpened;

    std::function<std::optional<::Data::Item>(const std::string&)> GetItem;
    std::function<std::vector<::Data::Item>()> Items;
    std::function<Array<::Data::Store>(::Data::StoreCategory)> LoadStore;
    std::function<::Data::Chapter(std::int64_t)> LoadChapter;
    std::function<::Data::Story(::Data::StoryCategory, const std::string&)> LoadStory;
    std::function<Array<::Data::Event>()> LoadEvents;
    std::function<Array<::Data::Love>(::Data::StoryCategory)> LoadLove;
    // The address of the news (true) or event page.
    std::function<std::string(bool info)> PageUrl;
    // Uploads a fresh avatar picture; failures are dropped.
    std::function<void()> UploadAvatar;

    // ---- the rest of the game below ----
    // Hands an address to the operating system.
    std::function<void(const std::string&)> OpenUrl;
    // The own record's failure stream (null when there is no record).
    std::function<std::optional<platform::rx::Observable<std::exception_ptr>>()> Failures;
    // Recounts the own record's silo and warehouse totals.
    std::function<void()> Relation;
    // The first daily boundary after the own record's last login (none when
    // there is no record).
    std::function<std::optional<platform::Clock::TimePoint>()> DayBoundary;
    // The player's option to confirm crystal spending.
    std::function<bool()> PayOption;
    // Exchanges crystals for a store row's goods; false when refused.
    std::function<bool(const ::Data::Store&)> Exchange;
    // The address of the application's store page.
    std::function<std::string()> StoreUrl;
    // Makes sure the game-state manager exists (from the first screen on).
    std::function<void()> Ping;

    // ---- the farm's shortage and storage dialogs ----
    // Crystal price of one unit of an item, none when the item is unknown.
    std::function<std::optional<std::int64_t>(const std::string&)> ItemGem;
    // Buys the missing units of a shortage; false when refused.
    std::function<bool(const NotItemException&)> BuyMissing;
    // "{0}/{1}": stored units and capacity of the silo (true) or warehouse;
    // unset, the own record's entries and capacity are counted.
    std::function<std::string(bool silo)> CountText;
    // Opens the wagon view when the farm has a wagon; false when none.
    std::function<bool()> OpenWagon;

    static ScreenServices& Get();
    // Fills the title road's members from the game-state manager.
    static void InstallTitleRoad();
};

}  // namespace Tarvel::UI
