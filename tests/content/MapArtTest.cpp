// The sample content's map objects drawn from their templates and skeletons:
// every kind stands on its own footprint with a picture of its own. Only the
// drawing parts of the templates are stood up (the objects' game components
// need a loaded farm).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include <nlohmann/json.hpp>

#include "core/assets/AssetManager.h"
#include "foundation/Config.h"
#include "platform/engine/Application.h"
#include "platform/engine/Bundle.h"
#include "platform/engine/Camera.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Template.h"
#include "platform/render/Canvas.h"
#include "platform/render/RenderList.h"
#include "platform/skeleton/SkeletonAnimation.h"
#include "platform/skeleton/SkeletonAssets.h"
#include "platform/skeleton/SkeletonData.h"
#include "tests/platform/render/Golden.h"
#include "tools/content/Art.h"
#include "tools/content/ContentBuilder.h"

namespace contenttest {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;
using platform::engine::Engine;

// The template without game components: scene objects, transforms and
// skeletons only.
Json DrawingPart(const Json& node) {
    Json out = Json::object();
    for (const char* key : {"name", "transform", "active"})
        if (node.contains(key)) out[key] = node.at(key);
    Json comps = Json::array();
    for (const Json& c : node.value("components", Json::array()))
        if (c.at("type") == "SkeletonAnimation") comps.push_back(c);
    out["components"] = comps;
    if (node.contains("children")) {
        Json children = Json::array();
        for (const Json& c : node.at("children")) children.push_back(DrawingPart(c));
        out["children"] = children;
    }
    return out;
}

TEST(MapArt, EveryKindOfObjectDrawsItsOwnPicture) {
    const fs::path resources = fs::path(TARVEL_SOURCE_DIR) / "resources";
    Tarvel::Config::Instance().LoadFile(resources / "config/default.json");
    const auto built = Tarvel::Content::BuildContent(resources);
    Engine::Reset();
    platform::render::RenderServer::Reset();
    platform::render::RenderServer::Install();
    platform::engine::Application::SetScreenSize(640, 360);
    platform::skeleton::SkeletonAnimation::RegisterComponents();
    std::map<std::string, std::shared_ptr<platform::engine::Bundle>> bundles;
    platform::skeleton::SkeletonAnimation::SetDataResolver([&](const std::string& name) {
        auto& b = bundles[name];
        if (!b) {
            const auto& bytes =
                built.files.at("assets/" + Tarvel::AssetManager::SignText(name + ".spriteatlas"));
            b = platform::engine::Bundle::FromBytes(bytes, name);
        }
        return std::shared_ptr<const platform::skeleton::SkeletonData>(
            b->Load<platform::skeleton::SkeletonData>(
                platform::engine::AssetNames::LastSegment(name)));
    });

    auto* camera = Engine::CreateObject("Camera")->AddComponent<platform::engine::Camera>();
    camera->SetBackgroundColor({0.45f, 0.7f, 0.95f, 1});
    camera->SetOrthographicSize(10);
    const char* codes[] = {"field",        "apple_tree",  "cow_house",  "chicken_house",
                           "silo",         "warehouse",   "home",       "mailbox",
                           "bell",         "wagon",       "wish_board", "multi_board",
                           "bakery_house", "smallrock_a", "grass_land", "deco_snow_man"};
    int i = 0;
    for (const char* code : codes) {
        SCOPED_TRACE(code);
        const Json t =
            Json::parse(std::ifstream(resources / "templates/map" / (std::string(code) + ".json")));
        const auto tmpl = platform::engine::Template::FromJson(DrawingPart(t), code);
        ASSERT_NE(tmpl, nullptr);
        auto* object = tmpl->Instantiate();
        ASSERT_NE(object, nullptr);
        object->GetTransform().SetPosition(
            {-13.5f + static_cast<float>(i % 4) * 9, 5.5f - static_cast<float>(i / 4) * 5.2f, 0});
        const auto skeletons =
            object->GetComponentsInChildren<platform::skeleton::SkeletonAnimation>(true);
        ASSERT_FALSE(skeletons.empty());
        EXPECT_NE(skeletons.front()->GetSkeletonData(), nullptr);
        ++i;
    }
    Engine::Frame();
    Engine::Frame();
    const auto picture = platform::render::Capture::Screen();
    EXPECT_TRUE(tarvel_test::MatchesGolden(*picture, "map_objects_content"));
    platform::skeleton::SkeletonAnimation::SetDataResolver(nullptr);
    Engine::Reset();
    platform::render::RenderServer::Reset();
    platform::engine::Application::ResetSettings();
    Tarvel::Content::ReleaseArt();
}

}  // namespace
}  // namespace contenttest
