// The links between the screens' areas as the shipped client fills them in:
// what the farm's event view, a reward and the character profile open of
// another area without including it.
#include "tests/core_client/ClientFixture.h"
#include "ui/framework/FeatureLinks.h"
#include "ui/story/rewards/AlbumUI.h"
#include "ui/story/rewards/GachaUI.h"
#include "ui/story/rewards/RewardServices.h"

namespace coretest {
namespace {

using Tarvel::DataManager;
using Tarvel::SceneName;
namespace UI = Tarvel::UI;

TEST_F(ShippedClient, TheEventLinksOpenTheAlbumAndTheGachaOnTheEvent) {
    Download();
    Play(R"([{"name": "Title", "do": "wait", "seconds": 3}])");
    UI::AlbumUI::SelectPage = UI::AlbumUI::Page::Main;
    UI::GachaUI::gachaType.reset();

    UI::Follow(UI::Links().OpenEventAlbum, "OpenEventAlbum");
    EXPECT_EQ(UI::AlbumUI::SelectPage, UI::AlbumUI::Page::Event);
    Play(R"([{"name": "Album", "do": "wait", "seconds": 3}])");
    EXPECT_TRUE(DataManager::IsActiveScene(SceneName::Album));

    UI::Follow(UI::Links().OpenEventGacha, "OpenEventGacha");
    EXPECT_EQ(UI::GachaUI::gachaType, UI::GachaAnimationRoot::GachaType::EVENT);
    Play(R"([{"name": "Gacha", "do": "wait", "seconds": 3}])");
    EXPECT_TRUE(DataManager::IsActiveScene(SceneName::Gacha));

    UI::Follow(UI::Links().OpenHeroAlbum, "OpenHeroAlbum", std::string("org"));
    EXPECT_EQ(UI::AlbumUI::ReaderHero, std::optional<std::string>("org"));
    Play(R"([{"name": "Reader", "do": "wait", "seconds": 3}])");
    EXPECT_TRUE(DataManager::IsActiveScene(SceneName::Album));
    UI::AlbumUI::SelectPage = UI::AlbumUI::Page::Main;
    UI::AlbumUI::ReaderHero.reset();
    UI::GachaUI::gachaType.reset();
}

// The rewards' build tab reaches the farm's build menu: the tab it opens on
// next.
TEST_F(ShippedClient, TheRewardsBuildTabIsTheTabTheFarmsBuildMenuOpensOn) {
    UI::MapUI::SelectedCategory().reset();
    ASSERT_TRUE(UI::Links().SelectBuildCategory);
    UI::Links().SelectBuildCategory(::Data::ItemCategory::Tree);
    EXPECT_EQ(UI::MapUI::SelectedCategory(), ::Data::ItemCategory::Tree);
    UI::MapUI::SelectedCategory().reset();
}

}  // namespace
}  // namespace coretest
