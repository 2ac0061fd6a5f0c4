// One small farm drawn by the software renderer through the map camera:
// ground tiles with the grid overlay, three placed objects and the avatar.
#include <gtest/gtest.h>

#include "core/DataManager.h"
#include "platform/engine/Application.h"
#include "platform/engine/Engine.h"
#include "platform/render/Canvas.h"
#include "platform/render/RenderList.h"
#include "tests/data/player/UserFixture.h"
#include "tests/platform/render/Golden.h"
#include "tools/play/FarmScene.h"

namespace TarvelTest {
namespace {

// Renders a farm scene onto a fixed 400 x 240 screen and compares the captured picture with the
// stored one called map_small_farm. SetUp starts from an emptied engine and a newly installed
// render server, then makes the fixture's user the owner, because the ground takes its overlay
// from the owner's options. TearDown undoes these process-wide settings, so the next test in the
// same program does not inherit them.
class GoldenFarmTest : public UserTest {
  protected:
    void SetUp() override {
        UserTest::SetUp();
        platform::engine::Engine::Reset();
        platform::render::RenderServer::Reset();
        platform::render::RenderServer::Install();
        platform::engine::Application::SetScreenSize(400, 240);
        auto& manager = Tarvel::DataManager::Instance();
        savedOwner = manager.Owner;
        manager.Owner = user;
    }
    void TearDown() override {
        Tarvel::DataManager::Instance().Owner = savedOwner;
        platform::engine::Engine::Reset();
        platform::render::RenderServer::Reset();
        platform::engine::Application::ResetSettings();
        UserTest::TearDown();
    }
    std::shared_ptr<Data::User> savedOwner;
};

TEST_F(GoldenFarmTest, ASmallFarm) {
    // Has to be in place before the frames below, which put the overlay into the picture.
    user->Option()->Add("Grid", Data::Option{"id", "Grid", true});
    tarvel_play::FarmSceneOptions options;
    options.groundRadius = 3;
    options.objects = 3;
    auto scene = tarvel_play::BuildFarmScene(options);
    scene.map->MapCamera()->SetOrthographicSize(2.2f);
    platform::engine::Engine::Frame();
    platform::engine::Engine::Frame();
    const auto picture = platform::render::Capture::Screen();
    // A wrong size stops the test here, before two pictures of different shape are compared.
    ASSERT_EQ(picture->Width(), 400);
    EXPECT_TRUE(tarvel_test::MatchesGolden(*picture, "map_small_farm"));
}

}  // namespace
}  // namespace TarvelTest
