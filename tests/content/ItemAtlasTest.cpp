// The item pictures the content server ships reach the widgets that name their
// atlas ("Item/ItemShopAvatar"), as list cells and flying icons do; and every
// picture a shipped layout or a screen names is in the atlas it names.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>

#include <nlohmann/json.hpp>

#include "core/CoreServices.h"
#include "core/assets/AssetManager.h"
#include "foundation/Config.h"
#include "foundation/Define.h"
#include "platform/engine/Application.h"
#include "platform/engine/Bundle.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Resources.h"
#include "platform/widgets/Atlas.h"
#include "platform/widgets/Sprite.h"
#include "tools/content/Art.h"
#include "tools/content/ContentBuilder.h"

namespace contenttest {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

// The sprites each layout and template names, by atlas.
void NamedSprites(const Json& node, std::map<std::string, std::set<std::string>>& out) {
    // Strings, numbers and other plain values match neither branch, which is where the recursion
    // ends.
    if (node.is_object()) {
        // A pair counts only when one object holds both keys as strings. An empty sprite name is
        // recorded too and passed over later, when the names are checked. The set folds repeated
        // uses of a picture into one entry.
        if (node.contains("atlas") && node.contains("sprite") && node["atlas"].is_string() &&
            node["sprite"].is_string())
            out[node["atlas"].get<std::string>()].insert(node["sprite"].get<std::string>());
        // The walk goes on below an object that was itself recorded, because a nested node can
        // name a different atlas.
        for (const auto& [key, value] : node.items()) NamedSprites(value, out);
    } else if (node.is_array()) {
        for (const Json& child : node) NamedSprites(child, out);
    }
}

// All names are gathered per atlas first, so each atlas is opened once however many layouts use
// it.
TEST(ItemAtlas, EveryNamedPictureIsInItsAtlas) {
    const fs::path resources = fs::path(TARVEL_SOURCE_DIR) / "resources";
    Tarvel::Config::Instance().LoadFile(resources / "config/default.json");
    const auto built = Tarvel::Content::BuildContent(resources);
    std::map<std::string, std::set<std::string>> named;
    for (const char* folder : {"layouts", "templates"})
        for (const auto& f : fs::recursive_directory_iterator(resources / folder))
            if (f.path().extension() == ".json") {
                // Templates for the loader's own tests include broken files.
                const Json layout = Json::parse(std::ifstream(f.path()), nullptr, false);
                // With exceptions turned off, a broken file parses to a discarded value instead of
                // throwing, and is passed over here.
                if (!layout.is_discarded()) NamedSprites(layout, named);
            }
    // Pictures the screens name in code: flying and cost icons, page dots,
    // rarity marks.
    for (const char* name :
         {"icon_money", "icon_jem", "icon_ticket", "img_anm_exp", "img_anm_heart"})
        named["UI/NewUI"].insert(name);
    for (const char* atlas : {"AtlasPath/ui/frame", "AtlasPath/ui/white"})
        for (const char* name : {"img_dotP", "img_dotN"}) named[atlas].insert(name);
    for (const char* name : {"img_rarity1", "img_rarity2", "img_rarity3"})
        named["Item/ItemShopAvatar"].insert(name);

    for (const auto& [atlas, sprites] : named) {
        std::set<std::string> have;
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test. The prefix is 10 characters long: "AtlasPath/ui/frame" becomes "ui/frame" and is
        // read from atlases/ui/frame.json.
        if (atlas.rfind("AtlasPath/", 0) == 0) {
            // A built-in atlas, shipped with the client.
            const Json layout =
                Json::parse(std::ifstream(resources / "atlases" / (atlas.substr(10) + ".json")));
            for (const Json& s : layout.at("sprites")) have.insert(s.at("name").get<std::string>());
        } else {
            // Built files are keyed by the signed form of the atlas name plus ".prefab", so the
            // same text has to be signed here to find the bundle.
            const std::string key = Tarvel::AssetManager::SignText(atlas + ".prefab");
            const auto it = built.files.find("assets/" + key);
            ASSERT_NE(it, built.files.end()) << "no atlas bundle " << atlas;
            const auto bundle = platform::engine::Bundle::FromBytes(it->second, atlas + ".prefab");
            ASSERT_NE(bundle, nullptr) << atlas;
            // The bundle goes by the full atlas name, but the layout inside it by the last segment
            // alone: "Item/ItemShopAvatar" is loaded as "ItemShopAvatar".
            const auto text = bundle->Load<platform::engine::TextAsset>(
                platform::engine::AssetNames::LastSegment(atlas));
            ASSERT_NE(text, nullptr) << atlas;
            const Json layout = Json::parse(text->Text());
            for (const Json& s : layout.at("sprites")) have.insert(s.at("name").get<std::string>());
        }
        // EXPECT lets the loop go on after a miss, so one run lists every absent picture with its
        // atlas.
        for (const std::string& sprite : sprites) {
            if (!sprite.empty()) {
                EXPECT_TRUE(have.count(sprite)) << sprite << " in " << atlas;
            }
        }
    }
    Tarvel::Content::ReleaseArt();
}

TEST(ItemAtlas, ShippedItemPicturesReachWidgetsThroughTheDownloadedBundle) {
    const fs::path resources = fs::path(TARVEL_SOURCE_DIR) / "resources";
    Tarvel::Config::Instance().LoadFile(resources / "config/default.json");
    const auto built = Tarvel::Content::BuildContent(resources);
    // mkdtemp replaces the six X characters in place, so the string must be writable. Afterwards
    // it holds the path of the new folder.
    std::string pattern = (fs::temp_directory_path() / "tarvel-atlas-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const fs::path cache = pattern;
    platform::engine::Application::SetTemporaryCacheFolder(cache.string());
    Tarvel::InstallWidgetAtlases();

    // Before the download only built-in atlases exist: no item pictures.
    const std::string atlasName(Tarvel::Define::ItemAtlasName);
    // This also guards the later load: a failed lookup must not be remembered, since the same name
    // has to succeed once the file is in the cache folder.
    EXPECT_EQ(platform::widgets::UIAtlas::Load(atlasName), nullptr);

    const std::string key = Tarvel::AssetManager::SignText(atlasName + ".prefab");
    const auto& bytes = built.files.at("assets/" + key);
    // The stream is a temporary that closes at the end of this statement, so the bytes are on disk
    // before the next load reads them. The file name is the bare key, without the "assets/" prefix
    // of the built content.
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
    // Having the name is not enough: a width above zero after sizing to the picture shows that its
    // dimensions arrived too.
    sprite->SetSpriteName("egg");
    sprite->MakePixelPerfect();
    EXPECT_GT(sprite->Width(), 0);

    platform::engine::Engine::Destroy(object);
    Tarvel::Content::ReleaseArt();
    // The resolver and the cache folder are set through static calls and would outlast this test,
    // so both are put back before the folder is deleted.
    platform::widgets::UIAtlas::SetResolver({});
    platform::engine::Application::SetTemporaryCacheFolder("");
    std::error_code ec;
    // The error code overload keeps a failed deletion from throwing and failing the test.
    fs::remove_all(cache, ec);
}

}  // namespace
}  // namespace contenttest
