/*
 * Checks how logical asset names become signed file names and which copy then answers: the
 * downloaded one in the cache, or the built-in one under the resources root. Raw tables are read
 * straight from files, while templates and scenes go through bundles that stay open between calls.
 * Configuration, open bundles, resource index and active scene are all process-wide, so the
 * fixtures set them up on temporary folders and put them back. A test that replaces a bundle file
 * must call Destroy before the new content can be seen.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <string>

#include "core/assets/AssetManager.h"
#include "foundation/Config.h"
#include "platform/base/Log.h"
#include "platform/engine/Bundle.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Scene.h"
#include "platform/engine/Template.h"
#include "tests/core/AssetFolders.h"

namespace coretest {
namespace {

using platform::engine::LogCapture;
using platform::engine::LogLevel;
using Tarvel::AssetManager;
using Tarvel::Config;

// Loads a configuration with the given hash key for the test's lifetime.
class HashKeyConfig {
  public:
    // The key goes into the JSON text unescaped, so it must hold no quote or backslash.
    explicit HashKeyConfig(const std::string& key) {
        // The process id keeps test processes running side by side apart. Within one process the
        // path is the same each time, so only one such object may live at once.
        path_ =
            fs::temp_directory_path() / ("tarvel-hashkey-" + std::to_string(::getpid()) + ".json");
        // The unnamed stream closes at the end of this statement, so the whole file is on disk
        // before it is loaded.
        std::ofstream(path_) << "{\"hashKey\": \"" << key << "\"}";
        Config::Instance().LoadFile(path_);
    }
    // Later tests sign with the regular key again. The error code overload keeps a failed removal
    // from throwing out of the destructor.
    ~HashKeyConfig() {
        Config::Instance().Reload();
        std::error_code ec;
        fs::remove(path_, ec);
    }

  private:
    fs::path path_;
};

TEST(AssetManagerSign, IsLowerCaseHexHmacSha1UnderTheConfiguredKey) {
    // RFC 2202, HMAC-SHA1 test case 2.
    HashKeyConfig config("Jefe");
    // One known answer settles the algorithm, the use of the configured key and the lower-case hex
    // form together.
    EXPECT_EQ(AssetManager::SignText("what do ya want for nothing?"),
              "effcdf6ae5eb2fa2d27416d5f184df9c259a7c79");
    // Any value is signed through its text form.
    EXPECT_EQ(AssetManager::Sign(std::int64_t{1020}), AssetManager::SignText("1020"));
    EXPECT_EQ(AssetManager::Sign(Tarvel::String("shop.bytes")),
              AssetManager::SignText("shop.bytes"));
    EXPECT_EQ(AssetManager::Sign(Tarvel::String()), AssetManager::SignText(""));
    // UTF-8 bytes of the text.
    EXPECT_NE(AssetManager::SignText("データ"), AssetManager::SignText("data"));
}

TEST(AssetManagerSign, TheShippedDevelopmentKeyIsASettingAndIsNeverLogged) {
    // Drops whatever configuration an earlier test loaded, so the key examined is the regular one.
    Config::Instance().Reload();
    ASSERT_TRUE(Config::Instance().Contains(AssetManager::HashKeyKey));
    const std::string key = Config::Instance().GetString(AssetManager::HashKeyKey, "");
    // Also guards the log search below, since an empty key would be found in every message.
    ASSERT_EQ(key.size(), 26u);
    for (const char c : key) EXPECT_TRUE(c >= 0x20 && c < 0x7f) << "not printable ASCII";

    LogCapture log;
    const std::string sign = AssetManager::SignText("shop.bytes");
    // A SHA-1 digest has 20 bytes, two hex digits each.
    EXPECT_EQ(sign.size(), 40u);
    for (const char c : sign)
        EXPECT_TRUE(std::isxdigit(static_cast<unsigned char>(c)) && !std::isupper(c));
    (void)AssetManager::LoadData("no-such-table");
    // The failed table load above logs an error, so there is at least one message to search.
    for (const auto& e : log.Entries()) EXPECT_EQ(e.message.find(key), std::string::npos);

    // A different key names files differently.
    HashKeyConfig other("another-key-of-26-chars-xx");
    // The other key is 26 characters long as well, so the names differ through the key's content
    // and not its length.
    EXPECT_NE(AssetManager::SignText("shop.bytes"), sign);
}

// The extension is read from the last path segment and then removed wherever it occurs:
// "x.bytes/y.bytes" has the extension ".bytes", which goes from both segments and leaves "x/y". A
// lone final dot is no extension.
TEST(AssetManagerWithoutExtension, RemovesEveryOccurrenceOfTheExtension) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"shop.bytes", "shop"},
        {"shop", "shop"},
        {"Story/c01/LoveStory.bytes", "Story/c01/LoveStory"},
        {"a.bytes.bytes", "a"},
        {"x.bytes/y.bytes", "x/y"},
        {"dir.v2/name", "dir.v2/name"},  // a dot before the last segment is no extension
        {"name.", "name."},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(AssetManager::WithoutExtension(c.in), c.out) << c.in;
}

using AssetManagerLoadData = AssetFolders;

TEST_F(AssetManagerLoadData, ReadsTheCachedCopyNamedBySignWithOrWithoutExtension) {
    PutCached("shop.bytes", BytesOf("cached"));
    // The two copies differ in content, so the result tells which one was read.
    PutBuiltIn("shop.bytes", BytesOf("built-in"));
    EXPECT_EQ(AssetManager::LoadData("shop.bytes"), BytesOf("cached"));
    EXPECT_EQ(AssetManager::LoadData("shop"), BytesOf("cached"));
    // The folder is part of the signed text and not of the path: the file lies directly in the
    // cache folder under one hash.
    PutCached("Mission/Multi.bytes", BytesOf("multi"));
    EXPECT_EQ(AssetManager::LoadData("Mission/Multi.bytes"), BytesOf("multi"));
}

TEST_F(AssetManagerLoadData, FallsBackToTheBuiltInCopy) {
    PutBuiltIn("levels.bytes", BytesOf("levels"));
    PutBuiltIn("Story/c01/LoveStory.bytes", BytesOf("story"));
    LogCapture log;
    EXPECT_EQ(AssetManager::LoadData("levels"), BytesOf("levels"));
    EXPECT_EQ(AssetManager::LoadData("Story/c01/LoveStory.bytes"), BytesOf("story"));
    // Missing the cached copy is normal as long as the built-in one answers, so it logs no error.
    EXPECT_EQ(log.Count(LogLevel::Error), 0u);
}

TEST_F(AssetManagerLoadData, MissingEverywhereIsLoggedAndGivesNone) {
    LogCapture log;
    EXPECT_EQ(AssetManager::LoadData("shop.bytes"), std::nullopt);
    // The message carries the name without its extension.
    EXPECT_TRUE(log.Contains(LogLevel::Error, "dataがない!!shop"));
    // A folder under the file's name is no file.
    fs::create_directories(CachedPath("events.bytes"));
    EXPECT_EQ(AssetManager::LoadData("events"), std::nullopt);
}

TEST_F(AssetManagerLoadData, BuiltInLookupStaysInsideTheDataFolder) {
    // Files next to and above the data folder that a crafted name could reach.
    WriteFile(resources_ / "secret.bytes", BytesOf("secret"));
    // Seen from resources/data, "../secret" leads to the file above and "../../outside" to this
    // one, so a lookup that followed the dots would return bytes instead of none.
    WriteFile(root_ / "outside.bytes", BytesOf("outside"));
    // Exists so that "Love//c01" and "Love/./c01" would open a real file on disk; they are refused
    // for their spelling alone.
    PutBuiltIn("Love/c01.bytes", BytesOf("love"));
    LogCapture log;
    for (const char* name : {"../secret", "../../outside", "Love/../../secret", "/etc/hostname",
                             "Love//c01", "Love/./c01", "Love/c01 ", "Love\\c01"})
        EXPECT_EQ(AssetManager::LoadData(name), std::nullopt) << name;
    // One error for each of the eight names.
    EXPECT_EQ(log.Count(LogLevel::Error), 8u);
    // The cached copy of such a name is still found: its file name is a hash.
    PutCached("../secret.bytes", BytesOf("cached"));
    EXPECT_EQ(AssetManager::LoadData("../secret"), BytesOf("cached"));
}

// Downloaded bundles and built-in resources side by side.
class AssetManagerLoad : public AssetFolders {
  protected:
    using Category = ::Data::AssetCategory;
    using Template = platform::engine::Template;
    using Scenes = platform::engine::Scenes;

    // The base set-up comes first because it creates the folders written to here. The resources
    // are reloaded only after the index and the template are in place.
    void SetUp() override {
        AssetFolders::SetUp();
        platform::engine::Templates::SetRoot(resources_);
        WriteFile(resources_ / "index.json", BytesOf(R"({"entries": [
            {"name": "Prefabs", "type": "template", "folder": "templates", "extension": ".json"}]})"));
        WriteFile(resources_ / "templates/Components/item.json", BytesOf(R"({"name": "builtin"})"));
        platform::engine::Resources::Reload();
        // Makes a neutral scene active, because the scene "Top" changes the order in which copies
        // are tried.
        Scenes::Register("Blank", [](platform::engine::Scene&) {});
        Scenes::Load("Blank");
    }
    // Bundles are closed and the template root is put back before the base class deletes the
    // folders they refer to.
    void TearDown() override {
        Tarvel::AssetManager::Destroy();
        platform::engine::Templates::ResetRoot();
        platform::engine::Resources::Reload();
        AssetFolders::TearDown();
    }
    static Bytes Json(std::string_view text) { return BytesOf(text); }
    // A bundle of templates named "{name}" -> {"name": "{name}:{tag}"}.
    void PutTemplates(const std::string& bundle, std::initializer_list<const char*> names,
                      const std::string& tag = "dl") {
        platform::engine::BundleWriter w;
        for (const char* n : names)
            w.Add("template", n, Json(std::string(R"({"name": ")") + n + ":" + tag + "\"}"));
        // Template bundles are signed by their bare folder name, with no extension. Writing again
        // replaces the file but not a bundle that is already open.
        w.Write(CachedPath(bundle).string());
    }
    // A null or rootless template becomes "(none)", so a failed load shows as a readable mismatch
    // instead of a crash.
    static std::string RootName(const std::shared_ptr<Template>& t) {
        return t && !t->Roots().empty() ? t->Roots()[0].name : "(none)";
    }
    void PutScene(Tarvel::SceneName s) {
        platform::engine::BundleWriter w;
        w.AddScene("Scenes/" + Tarvel::ToString(s) + ".scene", Json(R"({"name": "root"})"));
        // The manager itself supplies the path, so the scene tests hold no naming rule of their
        // own.
        w.Write(AssetManager::ScenePath(s));
    }
};

TEST_F(AssetManagerLoad, TemplatesOfOneFolderShareTheBundleOfItsFirstSegment) {
    PutTemplates("Components", {"item", "friend"});
    EXPECT_EQ(RootName(AssetManager::Load<Template>("Components/item", Category::Prefab)),
              "item:dl");
    // Open bundles are looked up by signed name. The next step means something only if this one is
    // open.
    ASSERT_TRUE(AssetManager::HasAsset(AssetManager::SignText("Components")));
    // The open bundle serves the next name: a newer file is not read.
    PutTemplates("Components", {"item", "friend"}, "newer");
    EXPECT_EQ(RootName(AssetManager::Load<Template>("Components/friend", Category::Prefab)),
              "friend:dl");
    // Without its file the built-in resource answers, and a name found nowhere
    // is logged as none.
    fs::remove(CachedPath("Components"));
    // Removing the file is not enough: the open bundle would go on answering until it is
    // destroyed.
    AssetManager::Destroy();
    EXPECT_FALSE(AssetManager::HasAsset(AssetManager::SignText("Components")));
    EXPECT_EQ(RootName(AssetManager::Load<Template>("Components/item", Category::Prefab)),
              "builtin");
    LogCapture log;
    // The built-in folder holds only "item", so "friend" is found in neither place.
    EXPECT_EQ(AssetManager::Load<Template>("Components/friend", Category::Prefab), nullptr);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "該当asset なし:Components/friend@"));
}

TEST_F(AssetManagerLoad, ReopensAfterDestroyAndKeepsCachedBundles) {
    PutTemplates("Components", {"item"}, "v1");
    PutTemplates("Shared", {"frame"}, "v1");
    EXPECT_EQ(RootName(AssetManager::Load<Template>("Components/item", Category::Prefab)),
              "item:v1");
    // The last argument keeps the bundle open through Destroy. The one in TearDown does not close
    // it either, so another test using the name "Shared" could meet this content.
    EXPECT_EQ(RootName(AssetManager::Load<Template>("Shared/frame", Category::Prefab, true)),
              "frame:v1");
    PutTemplates("Components", {"item"}, "v2");
    PutTemplates("Shared", {"frame"}, "v2");
    AssetManager::Destroy();
    EXPECT_EQ(RootName(AssetManager::Load<Template>("Components/item", Category::Prefab)),
              "item:v2");
    // Asked without the flag this time: what counts is how the bundle was first opened.
    EXPECT_EQ(RootName(AssetManager::Load<Template>("Shared/frame", Category::Prefab)),
              "frame:v1");  // cached for the run
}

TEST_F(AssetManagerLoad, BundleNamesByCategoryAndRefusals) {
    using Tarvel::AssetManager;
    EXPECT_EQ(AssetManager::BundleName("se_tap", Category::Audio, false), "se_tap.mp3");
    EXPECT_EQ(AssetManager::BundleName("Slot/Atlas", Category::Atlas, false),
              "Slot/Atlas.spriteatlas");
    // The flag changes the suffix for the same category: an atlas is ".spriteatlas" without it and
    // ".prefab" with it.
    EXPECT_EQ(AssetManager::BundleName("UI/Common", Category::Atlas, true), "UI/Common.prefab");
    EXPECT_EQ(AssetManager::BundleName("BackGround/bg", Category::Texture, false),
              "BackGround/bg.png");
    // Built-in paths start with a folder for the category and drop the extension.
    EXPECT_EQ(AssetManager::ResourcePath("bgm/town.mp3", Category::Audio), "Audio/bgm/town");
    EXPECT_EQ(AssetManager::ResourcePath("Slot/Atlas", Category::Atlas), "AtlasPath/Slot/Atlas");
    // With a single segment there is no folder to name the bundle, which is an error of the caller
    // and throws.
    EXPECT_THROW(AssetManager::Load<Template>("item", Category::Prefab),
                 platform::ArgumentException);
    // The name "a/b" is well formed, so it is the category that is refused.
    for (auto c : {Category::Data, Category::Scene, static_cast<Category>(9)})
        EXPECT_THROW(AssetManager::Load<Template>("a/b", c), platform::ArgumentException);
    // Names that are not plain logical names find nothing, anywhere.
    LogCapture log;
    // Unlike the refusals above, a malformed name gives null and does not throw.
    for (const char* s : {"Components/../item", "Components/it em\\x", "Components//item"})
        EXPECT_EQ(AssetManager::Load<Template>(s, Category::Prefab), nullptr) << s;
}

TEST_F(AssetManagerLoad, TheTitleSceneTakesTheBuiltInResourceFirst) {
    PutTemplates("Components", {"item"});
    // A one-segment name throws in other scenes, so this file shows that the title scene finds it
    // before that rule applies.
    WriteFile(resources_ / "templates/item.json", BytesOf(R"({"name": "plain"})"));
    platform::engine::Resources::Reload();
    Scenes::Register("Top", [](platform::engine::Scene&) {});
    Scenes::Load("Top");
    EXPECT_EQ(RootName(AssetManager::Load<Template>("Components/item", Category::Prefab)),
              "builtin");
    // Before any name rule, and without opening the downloaded bundle.
    EXPECT_EQ(RootName(AssetManager::Load<Template>("item", Category::Prefab)), "plain");
    // The bundle file is there, yet neither load has opened it.
    EXPECT_FALSE(AssetManager::HasAsset(AssetManager::SignText("Components")));
    // Leaving the title scene is enough to bring the downloaded copy back for the same name.
    Scenes::Load("Blank");
    EXPECT_EQ(RootName(AssetManager::Load<Template>("Components/item", Category::Prefab)),
              "item:dl");
}

TEST_F(AssetManagerLoad, LoadAllTakesTheWholeBundleElseTheResourceFolder) {
    PutTemplates("Components", {"a", "b", "c"});
    // Only the first segment selects the bundle, and all three templates come back although none
    // is called "x".
    EXPECT_EQ(AssetManager::LoadAll<Template>("Components/x", Category::Prefab).size(), 3u);
    fs::remove(CachedPath("Components"));
    AssetManager::Destroy();
    LogCapture log;
    // The built-in lookup uses the whole name as a folder, and "Components/x" does not exist yet.
    EXPECT_TRUE(AssetManager::LoadAll<Template>("Components/x", Category::Prefab).empty());
    EXPECT_TRUE(log.Contains(LogLevel::Error, "該当asset なし:Components/x"));
    // The built-in folder "Prefabs/Components" holds the one template.
    WriteFile(resources_ / "templates/Components/x/one.json", BytesOf(R"({"name": "one"})"));
    // The file was added after the last reload, so the resources are read again before it can be
    // found.
    platform::engine::Resources::Reload();
    // Only the template inside "x" counts; "item" lies one folder higher.
    EXPECT_EQ(AssetManager::LoadAll<Template>("Components/x", Category::Prefab).size(), 1u);
}

TEST_F(AssetManagerLoad, AnUnreadableBundleIsKeptAndFallsBack) {
    WriteFile(CachedPath("Components"), BytesOf("not a bundle"));
    LogCapture log;
    EXPECT_EQ(RootName(AssetManager::Load<Template>("Components/item", Category::Prefab)),
              "builtin");
    // The failed bundle stays registered under its signed name while the built-in copy answers.
    EXPECT_TRUE(AssetManager::HasAsset(AssetManager::SignText("Components")));
}

TEST_F(AssetManagerLoad, SingleSceneLoadsCloseEarlierBundlesAdditiveOnesKeepThem) {
    using platform::engine::LoadMode;
    using Tarvel::SceneName;
    // No scene file has been written yet, and the call itself throws instead of returning an
    // operation.
    EXPECT_THROW(AssetManager::LoadSceneAsync(SceneName::Map, LoadMode::Single),
                 platform::ArgumentNullException);
    for (auto s : {SceneName::Map, SceneName::Gacha, SceneName::Story}) PutScene(s);
    auto op = AssetManager::LoadSceneAsync(SceneName::Map, LoadMode::Single);
    // Scene operations complete while a frame runs, so each one below is followed by a frame
    // before its result is checked.
    platform::engine::Engine::Frame();
    EXPECT_TRUE(op->IsDone());
    EXPECT_EQ(Scenes::ActiveScene().Name(), "Map");
    AssetManager::LoadSceneAsync(SceneName::Gacha, LoadMode::Additive);
    platform::engine::Engine::Frame();
    // The additive load leaves the bundle of the earlier scene open beside its own.
    EXPECT_TRUE(AssetManager::HasSceneBundle(SceneName::Map));
    EXPECT_TRUE(AssetManager::HasSceneBundle(SceneName::Gacha));
    // Unloading closes the scene's bundle.
    AssetManager::UnloadSceneAsync(SceneName::Gacha);
    platform::engine::Engine::Frame();
    EXPECT_FALSE(AssetManager::HasSceneBundle(SceneName::Gacha));
    EXPECT_EQ(Scenes::GetLoadedScene("Gacha"), nullptr);
    AssetManager::LoadSceneAsync(SceneName::Story, LoadMode::Single);
    platform::engine::Engine::Frame();
    // Map was the one bundle still open from before, and the single load closes it.
    EXPECT_FALSE(AssetManager::HasSceneBundle(SceneName::Map));
    EXPECT_TRUE(AssetManager::HasSceneBundle(SceneName::Story));
    EXPECT_EQ(Scenes::ActiveScene().Name(), "Story");
    // Leaves the scene before TearDown destroys the bundle it came from.
    Scenes::Load("Blank");
}

}  // namespace
}  // namespace coretest
