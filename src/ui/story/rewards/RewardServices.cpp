/*
 * Binds the reward screens to live game state and enters them in the lookup tables.
 * RegisterRewardScreens first assigns closures to the reward members of ScreenServices, then
 * registers dialogs, cells and screen components under string names. Screens such as ShopUI and
 * StoreDialog later reach the game tables through those members and test them for being empty
 * first. The closures ask for their manager when they are called, not when they are installed.
 */
#include "ui/story/rewards/RewardServices.h"

#include "core/DataManager.h"
#include "core/MasterData.h"
#include "core/SwitchScene.h"
#include "foundation/Define.h"
#include "map/actors/Snapshot.h"
#include "platform/device/VideoPlayer.h"
#include "ui/framework/BaseUI.h"
#include "ui/framework/DialogRegistry.h"
#include "ui/framework/FeatureLinks.h"
#include "ui/framework/cells/FarmCells.h"
#include "ui/story/rewards/AlbumUI.h"
#include "ui/story/rewards/DebugAids.h"
#include "ui/story/rewards/DressUI.h"
#include "ui/story/rewards/EventPresentDialog.h"
#include "ui/story/rewards/GachaAnimationRoot.h"
#include "ui/story/rewards/GachaResultDialogs.h"
#include "ui/story/rewards/GachaUI.h"
#include "ui/story/rewards/LevelUpDialog.h"
#include "ui/story/rewards/LoginBonusUI.h"
#include "ui/story/rewards/MailboxDialog.h"
#include "ui/story/rewards/ShopUI.h"
#include "ui/story/rewards/StoreDialog.h"
#include "ui/story/rewards/StoryCell.h"
#include "ui/story/rewards/StoryDialogs.h"

namespace Tarvel::UI {

namespace Rewards {

// A lookup that was not installed gives nullopt too, so callers such as the story-present dialog
// have a single empty case to handle.
std::optional<::Data::Item> GetItem(const std::string& code) {
    auto& f = ScreenServices::Get().GetItem;
    return f ? f(code) : std::nullopt;
}

}  // namespace Rewards

namespace {

void InstallRewardDefaults() {
    auto& s = ScreenServices::Get();
    s.Gacha = [](::Data::GachaCategory c, std::int32_t count, Progress progress) {
        return DataManager::Instance().Gacha(c, count, std::move(progress));
    };
    s.LoginBonusOrder = [] { return DataManager::Instance().LoginBonusOrder; };
    // The return type is spelled out to keep the reference. A deduced one would drop it and return
    // a copy of the map, so changes made through it would be lost.
    s.LoginBonus = []() -> std::map<::Data::BonusCategory, std::vector<::Data::Bonus>>& {
        return DataManager::Instance().LoginBonus;
    };
    s.OpenCurtain = [] { SwitchScene::Instance().End(); };
    // There is one callback slot: a second registration replaces the first, and ClearCurtainOpened
    // empties it.
    s.OnCurtainOpened = [](std::function<void()> f) {
        SwitchScene::Instance().openCallback = std::move(f);
    };
    s.ClearCurtainOpened = [] { SwitchScene::Instance().openCallback = nullptr; };
    s.GetItem = [](const std::string& code) { return DataManager::GetItem(code); };
    // Copies the values into a list of its own, so the caller's list does not change with the
    // table.
    s.Items = [] {
        std::vector<::Data::Item> out;
        for (const auto& item : DataManager::Items().Values()) out.push_back(item);
        return out;
    };
    s.LoadStore = [](::Data::StoreCategory c) { return MasterData::LoadStore(c); };
    s.LoadChapter = [](std::int64_t id) { return MasterData::LoadChapter(id); };
    s.LoadStory = [](::Data::StoryCategory c, const std::string& code) {
        return MasterData::LoadStory(c, code);
    };
    s.LoadEvents = [] { return MasterData::LoadEvents(); };
    s.LoadLove = [](::Data::StoryCategory c) { return MasterData::LoadLove(c); };
    s.PageUrl = [](bool info) { return info ? Define::INFO_URL() : Define::EVENT_URL(); };
    // Does nothing when there is no Snapshot instance. Otherwise the empty error handler absorbs
    // the failure, so the caller does not hear of it.
    s.UploadAvatar = [] {
        // A failed upload (no picture, no network) is not retried.
        if (auto* snapshot = MapObjects::Snapshot::Instance())
            snapshot->Upload().Subscribe([](const auto&) {}, [](std::exception_ptr) {});
    };
}

}  // namespace

// The strings are lookup keys: ShopUI::Buy, for one, opens "StoryReleaseDialog" by that name, so a
// renamed entry has to be changed at its callers as well.
void RegisterRewardScreens() {
    InstallRewardDefaults();
    platform::device::RegisterComponents();
    using R = DialogRegistry;
    R::Register<StoreDialog>("StoreDialog");
    R::Register<LevelUpDialog>("LevelUpDialog");
    R::Register<LoveUpDialog>("LoveUpDialog");
    R::Register<StoryReleaseDialog>("StoryReleaseDialog");
    R::Register<StoryPresentDialog>("StoryPresentDialog");
    R::Register<MailboxDialog>("MailboxDialog");
    R::Register<PresentDialog>("PresentDialog");
    R::Register<EventRewardDialog>("EventRewardDialog");
    R::Register<EventPresentDialog>("EventPresentDialog");
    R::Register<StoryGachaResultDialog>("StoryGachaResultDialog");
    R::Register<DecoGachaResultDialog>("DecoGachaResultDialog");
    R::Register<LoginGetItemDialog>("LoginGetItemDialog");
    Cells::RegisterStoryCell();
    // The decoration result cells.
    Cells::RegisterFarmCells();
    // Screens and their parts go to the component registry, not the dialog table.
    platform::engine::ComponentRegistry::Register<AlbumUI>("AlbumUI");
    platform::engine::ComponentRegistry::Register<ShopUI>("ShopUI");
    platform::engine::ComponentRegistry::Register<DressUI>("DressUI");
    RegisterDebugAids();
    platform::engine::ComponentRegistry::Register<LoginBonusUI>("LoginBonusUI");
    platform::engine::ComponentRegistry::Register<GachaUI>("GachaUI");
    platform::engine::ComponentRegistry::Register<GachaAnimationRoot>("GachaAnimationRoot");
    platform::engine::ComponentRegistry::Register<BookPage>("BookPage");
    platform::engine::ComponentRegistry::Register<GachaBookOpenAnime>("GachaBookOpenAnime");
}

}  // namespace Tarvel::UI
