// The item pictures the content server ships reach the widgets that name their
// atlas ("Item/ItemShopAvatar"), as list cells and flying icons do.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "core/CoreServices.h"
#include "core/assets/AssetManager.h"
#include "foundation/Config.h"
#include "foundation/Define.h"
#include "platform/engine/Application.h"
#include "platform/engine/Engine.h"
#include "platform/widgets/Atlas.h"
#include "platform/widgets/Sprite.h"
#include "tools/content/Art.h"
#include "tools/content/ContentBuilder.h"

namespace contenttest {
namespace {

namespace fs = std::filesystem;

TEST(ItemAtlas, ShippedItemPicturesReachWidgetsThroughTheDownloadedBundle) {
    const fs::path resources = fs::path(TARVEL_SOURCE_DIR) / "resources";
    Tarvel::Config::Instance().LoadFile(resources / "config/default.json");
    const auto built = Tarvel::Content::BuildContent(resources);
    std::string pattern = (fs::temp_directory_path() / "tarvel-atlas-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const fs::path cache = pattern;
    platform::engine::Application::SetTemporaryCacheFolder(cache.string());
    Tarvel::InstallWidgetAtlases();

    // Before the download only built-in atlases exist: no item pictures.
    const std::string atlasName(Tarvel::Define::ItemAtlasName);
    EXPECT_EQ(platform::widgets::UIAtlas::Load(atlasName), nullptr);

    const std::string key = Tarvel::AssetManager::SignText(atlasName + ".prefab");
    const auto& bytes = built.files.at("assets/" + key);
    std::ofstream(cache / key, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));

    ASSERT_NE(platform::widgets::UIAtlas::Load(atlasName), nullptr);
    auto* object = platform::engine::Engine::CreateObject("Icon");
    auto* sprite = object->AddComponent<platform::widgets::Sprite>();
    sprite->SetAtlasName(atlasName);
    for (const char* code : {"wheat", "egg", "bread", "coin", "gem"}) {
        EXPECT_TRUE(sprite->HasSprite(code)) << code;
    }
    sprite->SetSpriteName("egg");
    sprite->MakePixelPerfect();
    EXPECT_GT(sprite->Width(), 0);

    platform::engine::Engine::Destroy(object);
    Tarvel::Content::ReleaseArt();
    platform::widgets::UIAtlas::SetResolver({});
    platform::engine::Application::SetTemporaryCacheFolder("");
    std::error_code ec;
    fs::remove_all(cache, ec);
}

}  // namespace
}  // namespace contenttest
