#pragma once
// What the reward screens and dialogs need of the game below them: the own
// record, scene changes, the draw request, the login bonus series, sounds and
// the game tables. RegisterRewardScreens fills every member from the
// game-state manager; tests replace single members.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/SceneName.h"
#include "core/Screens.h"
#include "data/player/User.h"
#include "data/records/Event.h"
#include "data/records/Item.h"
#include "data/records/ServerPayload.h"
#include "data/records/Store.h"
#include "data/records/Story.h"
#include "platform/engine/Scene.h"
#include "platform/rx/Observable.h"

namespace Tarvel::UI {

struct RewardServices {
    using Unit = platform::rx::Unit;
    using Mode = platform::engine::LoadMode;

    std::function<std::shared_ptr<::Data::User>()> Owner;
    std::function<platform::rx::Observable<Unit>(SceneName, bool animation, bool force, Mode,
                                                 std::optional<SceneName> back)>
        ChangeScene;
    std::function<void(SceneName)> BackScene;
    std::function<platform::rx::Observable<::Data::GachaResult>(::Data::GachaCategory, std::int32_t,
                                                                Progress)>
        Gacha;
    // The login bonus series still to show (the login fills it).
    std::function<std::map<::Data::BonusCategory, std::vector<::Data::Bonus>>&()> LoginBonus;
    // The categories of LoginBonus in the order the server sent them.
    std::function<std::vector<::Data::BonusCategory>()> LoginBonusOrder;
    std::function<void(const std::string&)> BGM;
    std::function<void(const std::string&)> SE;
    // Plays a voice clip; the stream reports its is-playing state.
    std::function<platform::rx::Observable<bool>(const std::string&)> PlayVoice;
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
    // The build-menu category the farm screen opens on (the farm screen
    // installs it).
    std::function<void(::Data::ItemCategory)> SelectBuildCategory;

    static RewardServices& Get();
};

// Shorthands of the members that every caller guards the same way.
namespace Rewards {

std::shared_ptr<::Data::User> Owner();
void BGM(const std::string& name);
void SE(const std::string& name);
std::optional<::Data::Item> GetItem(const std::string& code);
// An animated scene change whose failure goes to the current screen's error
// display, after onFailed.
void ChangeScene(SceneName scene, bool force = false,
                 platform::engine::LoadMode mode = platform::engine::LoadMode::Single,
                 std::optional<SceneName> back = std::nullopt,
                 std::function<void()> onFailed = nullptr);

}  // namespace Rewards

// Fills RewardServices from the game-state manager and registers the reward
// screens and dialogs with the dialog table.
void RegisterRewardScreens();

}  // namespace Tarvel::UI
