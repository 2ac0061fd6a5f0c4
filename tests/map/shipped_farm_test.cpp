// The farm map of the shipped "Map.scene" as the client loads it from the
// built content (the asset cache is the content's asset folder): ground
// pieces with their atlas and grid, the avatar and the visiting characters
// on their spots, and a tap that makes the avatar walk.
#include <gtest/gtest.h>

#include <filesystem>

#include <nlohmann/json.hpp>

#include "core/DataManager.h"
#include "core/assets/AssetManager.h"
#include "map/Area.h"
#include "map/Map.h"
#include "map/Piece.h"
#include "map/Registration.h"
#include "map/actors/Hero.h"
#include "map/actors/Player.h"
#include "map/actors/Transport.h"
#include "platform/engine/Application.h"
#include "platform/engine/Bundle.h"
#include "platform/engine/Camera.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Template.h"
#include "platform/render/Canvas.h"
#include "platform/render/Material.h"
#include "platform/render/RenderList.h"
#include "platform/skeleton/SkeletonAnimation.h"
#include "tests/data/player/UserFixture.h"

namespace TarvelTest {
namespace {

namespace fs = std::filesystem;
using platform::engine::Engine;
using platform::engine::SceneObject;

class ShippedFarmTest : public UserTest {
  protected:
    void SetUp() override {
        UserTest::SetUp();
        Engine::Reset();
        platform::engine::Application::SetScreenSize(1334, 750);
        cache_ = platform::engine::Application::TemporaryCacheFolder();
        const fs::path assets = fs::path(TARVEL_BINARY_DIR) / "content/assets";
        ASSERT_TRUE(fs::is_directory(assets)) << "build the content first";
        platform::engine::Application::SetTemporaryCacheFolder(assets.string());
        platform::engine::Camera::RegisterComponents();
        Tarvel::Map::RegisterComponents();
        auto& manager = Tarvel::DataManager::Instance();
        savedOwner = manager.Owner;
        manager.Owner = user;
        user->SetTutorialCode(Data::TutorialCode::Complete);
    }
    void TearDown() override {
        Tarvel::DataManager::IsOwner = true;
        Tarvel::DataManager::Instance().Owner = savedOwner;
        Engine::Reset();
        Tarvel::AssetManager::Destroy();
        platform::engine::Application::SetTemporaryCacheFolder(cache_);
        UserTest::TearDown();
    }

    // The map of the shipped farm scene (its first root; the second is the
    // farm screen's layout), loaded from the scene bundle in the cache.
    Tarvel::Map::Map* LoadMap() {
        const auto bundle =
            platform::engine::Bundle::Open(Tarvel::AssetManager::ScenePath(Tarvel::SceneName::Map));
        const auto text = bundle->Load<platform::engine::TextAsset>("Scenes/Map.scene");
        EXPECT_NE(text, nullptr);
        if (!text) return nullptr;
        const auto scene = nlohmann::json::parse(text->Text());
        auto* root = platform::engine::Template::FromJson(scene.at(0), "Map.scene")->Instantiate();
        Engine::Frame();
        return root ? root->GetComponent<Tarvel::Map::Map>() : nullptr;
    }

    std::string cache_;
    std::shared_ptr<Data::User> savedOwner;
};

TEST_F(ShippedFarmTest, TheGroundDrawsBehindEverythingWithTheGridOfTheOption) {
    for (const bool grid : {false, true}) {
        TearDown();
        SetUp();
        if (grid) {
            user->Option()->Add("Grid", Data::Option{"id", "Grid", true});
            platform::render::RenderServer::Reset();
            platform::render::RenderServer::Install();
        }
        auto* map = LoadMap();
        ASSERT_NE(map, nullptr);
        ASSERT_NE(map->atlas, nullptr);
        ASSERT_NE(map->GetSpriteData("grass_a"), nullptr);
        const auto pieces =
            map->background()->Object().GetComponentsInChildren<Tarvel::Map::Piece>(true);
        ASSERT_EQ(pieces.size(), 4u);
        for (auto* piece : pieces) {
            auto* renderer = piece->meshRenderer();
            ASSERT_NE(renderer, nullptr);
            EXPECT_EQ(piece->MeshName(), "Background_mesh");
            EXPECT_EQ(renderer->SortingOrder(), -30000);
            ASSERT_NE(renderer->GetMesh(), nullptr);
            EXPECT_FALSE(renderer->GetMesh()->Triangles().empty());
            EXPECT_EQ(renderer->OwnMaterial().Shader(), platform::render::Shaders::kGround);
            EXPECT_EQ(renderer->OwnMaterial().GetFloat("_GridEnabled"), grid ? 1.0f : 0.0f);
            EXPECT_EQ(piece->texture(), map->atlas->Texture());
            EXPECT_GT(piece->Bounds().size.x, 10.0f);
        }
        if (!grid) continue;
        // The farm with the grid, avatar and characters as a picture to look at.
        Engine::Frame();
        Engine::Frame();
        const auto picture = platform::render::Capture::Screen();
        const fs::path dir = fs::path(TARVEL_BINARY_DIR) / "screenshots";
        fs::create_directories(dir);
        platform::render::Capture::WritePng(*picture, (dir / "shipped_farm_grid.png").string());
        platform::render::RenderServer::Reset();
    }
}

TEST_F(ShippedFarmTest, TheAvatarAndTheCharactersStandOnTheirSpotsAndTheAvatarWalks) {
    // The map's own load at its wake fills the spots (no screen reloads it).
    auto* map = LoadMap();
    ASSERT_NE(map, nullptr);
    Engine::Frame();  // the walkers made before the first frame enter the map
    auto* avatar = dynamic_cast<MapObjects::Player*>(map->Player());
    ASSERT_NE(avatar, nullptr);
    // The avatar's skeleton carries the wardrobe's part regions under a body
    // of its own, which stays when nothing is worn.
    const auto skeletons = avatar->skeletonAnimations();
    ASSERT_FALSE(skeletons.empty());
    const auto& data = skeletons.front()->GetSkeletonData();
    ASSERT_NE(data, nullptr);
    EXPECT_GE(data->FindSlot("body"), 0);
    EXPECT_GE(data->FindSlot("dress/dress_mad_body"), 0);
    EXPECT_GE(data->FindSlot("hair/front/hair_sideamikomi_default_front"), 0);
    EXPECT_EQ(skeletons.front()->AnimationName(), "wait");

    std::vector<std::string> heroes;
    for (auto* h : map->Object().GetComponentsInChildren<MapObjects::Hero>(false)) {
        heroes.push_back(h->heroCode);
        EXPECT_FALSE(h->skeletonAnimations().empty()) << h->heroCode;
    }
    std::sort(heroes.begin(), heroes.end());
    EXPECT_EQ(heroes, (std::vector<std::string>{"lun", "mio", "org", "ren"}));
    EXPECT_EQ(Engine::FindObjectsWithTag("Gateway").size(), 2u);

    // A tap on free ground: the avatar runs there.
    Tarvel::Map::MapData goal;
    goal.X = 8;
    goal.Y = 14;
    EXPECT_TRUE(avatar->OnEvent({Tarvel::Map::EventState::Clicked, goal}, [] {}));
    EXPECT_EQ(avatar->state(), MapObjects::BaseActor::State::dash);
    for (int i = 0; i < 150; ++i) Engine::Frame();
    EXPECT_EQ(avatar->data().X, 8);
    EXPECT_EQ(avatar->data().Y, 14);

    // A visited farm shows the avatar alone.
    Tarvel::DataManager::IsOwner = false;
    Tarvel::DataManager::Instance().Other = user;
    map->Load();
    Engine::Frame();
    EXPECT_NE(map->Player(), nullptr);
    EXPECT_TRUE(map->Object().GetComponentsInChildren<MapObjects::Hero>(false).empty());
}

// The avatar wears the own record's items with the part pictures the content
// ships as texture assets: worn regions show the item, others stay clear.
TEST_F(ShippedFarmTest, TheAvatarWearsItsItemsFromTheShippedPartPictures) {
    Data::Avatar worn;
    worn.Hat = "hat_straw";
    worn.Dress = "dress_apron";
    worn.Hair = "hair_short";
    user->SetAvatar(worn);
    platform::render::RenderServer::Reset();
    platform::render::RenderServer::Install();
    auto* map = LoadMap();
    ASSERT_NE(map, nullptr);
    Engine::Frame();
    auto* avatar = dynamic_cast<MapObjects::Player*>(map->Player());
    ASSERT_NE(avatar, nullptr);
    const auto& data = avatar->skeletonAnimations().front()->GetSkeletonData();
    ASSERT_NE(data, nullptr);
    ASSERT_FALSE(data->Atlases().empty());
    auto& atlas = *data->Atlases().front();
    const auto& page = atlas.PageTexture();
    // The alpha at a region's centre (rows counted from the page's top).
    const auto centreAlpha = [&](const std::string& region) {
        const auto* r = atlas.GetAtlas().FindRegion(region);
        EXPECT_NE(r, nullptr) << region;
        if (!r) return 0;
        return int(page.GetPixel32(r->x + r->PackedWidth() / 2,
                                   page.Height() - 1 - (r->y + r->PackedHeight() / 2))
                       .a);
    };
    for (const char* region :
         {"accessory/hat/hat_mad", "dress/dress_mad_body", "dress/dress_mad_arm_l",
          "hair/front/hair_sideamikomi_default_front", "hair/back/hair_sideamikomi_default_back"})
        EXPECT_GT(centreAlpha(region), 0) << region;
    for (const char* region : {"accessory/bag/bag_biscuits", "accessory/glasses/glasses_noframe"})
        EXPECT_EQ(centreAlpha(region), 0) << region;

    // The dressed avatar on the farm as a picture to look at, the camera
    // over it.
    if (auto* camera = map->MapCamera()) {
        auto& t = camera->Object().GetTransform();
        const auto at = avatar->Object().GetTransform().Position();
        t.SetPosition({at.x, at.y, t.Position().z});
    }
    Engine::Frame();
    const auto picture = platform::render::Capture::Screen();
    const fs::path dir = fs::path(TARVEL_BINARY_DIR) / "screenshots";
    fs::create_directories(dir);
    platform::render::Capture::WritePng(*picture,
                                        (dir / "shipped_farm_dressed_avatar.png").string());
    platform::render::RenderServer::Reset();

    // Taking the hat off clears its region again.
    avatar->ChangeParts("hat_straw_remove", Data::ItemCategory::Hat);
    EXPECT_EQ(centreAlpha("accessory/hat/hat_mad"), 0);
}

}  // namespace
}  // namespace TarvelTest
